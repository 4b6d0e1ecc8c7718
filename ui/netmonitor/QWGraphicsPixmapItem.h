#pragma once

#include <QGraphicsPixmapItem>
#include <QPixmap>
#include <QString>

class PanoLabelItem;

// One station on the panorama: its image with its name over it. The label position is the start of the
// text's baseline in item coordinates, so a label at (0, 0) stands just above the image. The name is a
// child item drawn at screen size (see PanoLabelItem).
class QWGraphicsPixmapItem : public QGraphicsPixmapItem
{
public:
    explicit QWGraphicsPixmapItem(const QPixmap &pixmap, QGraphicsItem *parent = nullptr);

    void setLabel(const QString &text, int x, int y);
    QString label() const { return m_label; }
    QPoint labelPos() const { return QPoint(m_labelX, m_labelY); }
    // Null until a label is set.
    PanoLabelItem *labelItem() const { return m_labelItem; }

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QString m_label;
    PanoLabelItem *m_labelItem = nullptr;
    int m_labelX = 0;
    int m_labelY = 0;
};
