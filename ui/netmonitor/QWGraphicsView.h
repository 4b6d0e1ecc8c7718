#pragma once

#include <QGraphicsView>
#include <QImage>
#include <QRegion>
#include <QVector>

#include <functional>

// The panorama view: dragging with the left button pans the scene so that it follows the mouse, and the
// wheel zooms in and out around the point under the pointer, from the scale that fits the scene (set by the
// owner) up to MaxZoom times that. Presses, moves and releases stay with the view; scene items never see them.
//
// With a picture key, the view keeps what it painted for the last two pictures and copies a repaint of a
// picture it already holds instead of drawing the scene again: blinking stations flip between two pictures
// five times a second, and drawing hundreds of items each time costs far more than one copy.
class QWGraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    // Everything the scene's picture depends on, as the scene's owner knows it (items' images, labels,
    // rebuilds); the view adds its own geometry. Two equal keys must mean equal pictures.
    using PictureKey = std::function<QVector<qint64>()>;

    // One wheel notch zooms by this factor; the zoom stays between 1 (the fitted scene) and MaxZoom.
    static constexpr qreal ZoomStep = 1.25;
    static constexpr qreal MaxZoom = 8;

    explicit QWGraphicsView(QWidget *parent = nullptr);

    // The scale at which the scene fits the view; the view shows it times the zoom.
    void setFitScale(qreal scale);
    qreal fitScale() const { return m_fitScale; }
    qreal zoom() const { return m_zoom; }
    // Zooms to factor times the fitted scale (clamped) keeping the scene point under viewport point at still.
    void zoomAt(qreal factor, const QPoint &at);

    // An empty key (the default) paints every repaint afresh, as a plain graphics view does.
    void setPictureKey(PictureKey key);
    // Repaints drawn from the scene and repaints copied from a kept picture, since construction.
    int picturesDrawn() const { return m_picturesDrawn; }
    int picturesCopied() const { return m_picturesCopied; }

signals:
    // The view's scale of the scene changed (a resize fitted it anew, or the wheel zoomed).
    void scaleChanged(qreal scale);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct KeptPicture
    {
        QVector<qint64> key;
        QImage image;
        // The part of the viewport painted under this key so far.
        QRegion valid;
    };
    QVector<qint64> currentKey() const;
    void keep(const QVector<qint64> &key, const QRegion &region);
    void applyScale();

    PictureKey m_pictureKey;
    // Most recently used first.
    QVector<KeptPicture> m_kept;
    int m_picturesDrawn = 0;
    int m_picturesCopied = 0;
    double m_pressX = 0;
    double m_pressY = 0;
    double m_centreX = 0;
    double m_centreY = 0;
    qreal m_fitScale = 1;
    qreal m_zoom = 1;
    bool m_dragging = false;
    bool m_dragStarted = false;
};
