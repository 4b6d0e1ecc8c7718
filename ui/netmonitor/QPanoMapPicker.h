#pragma once

#include <QPixmap>
#include <QPoint>
#include <QVector>
#include <QWidget>

// A small picture of the whole map (the monitor's scene, map pixels 1800 x 950) on which a click picks the
// point where a station goes. The other stations show as grey dots, the picked point as a red cross.
class QPanoMapPicker : public QWidget
{
    Q_OBJECT
public:
    explicit QPanoMapPicker(QWidget *parent = nullptr);

    // map: the map image at its own pixel size, drawn at the scene's top-left corner.
    void setMap(const QPixmap &map);
    void setOthers(const QVector<QPoint> &others);
    // A point outside the scene clears the mark.
    void setMarker(const QPoint &mapPoint);
    QPoint marker() const { return m_marker; }
    // Where a widget point lies on the map, clamped to the scene.
    QPoint toMap(const QPoint &widgetPoint) const;
    QPoint fromMap(const QPoint &mapPoint) const;

    QSize sizeHint() const override;

signals:
    void pointPicked(const QPoint &mapPoint);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRectF sceneArea() const;

    QPixmap m_map;
    QVector<QPoint> m_others;
    QPoint m_marker { -1, -1 };
};
