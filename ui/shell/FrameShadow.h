#pragma once

#include <QPixmap>
#include <QSize>

class QPainter;
class QRect;
class QRegion;

// The frameless window's drop shadow around its content, blurred once into a small nine-part picture and
// then only copied into the margin: a graphics effect on the content would render and blur the whole window
// again at every repaint of any child (the blinking map repaints five times a second).
class FrameShadow
{
public:
    // margin: the room around the content that the shadow fills; blurRadius as the graphics effect takes it.
    FrameShadow(int margin, qreal blurRadius);

    int margin() const { return m_margin; }
    // Paints the shadow into the margin of `window` (the whole widget's rectangle), within `clip`; the content
    // inside the margin is left untouched. Renders the picture first at the painter's device pixel ratio.
    void paint(QPainter &painter, const QRect &window, const QRegion &clip);

private:
    // parity: the window's width and height in device pixels, modulo 2.
    void render(qreal dpr, const QSize &parity);

    const int m_margin;
    const qreal m_blurRadius;
    // Corner parts are m_corner wide and high (margin plus the blur's reach along the edge); the edge parts
    // are one pixel long and stretched.
    const int m_corner;
    QPixmap m_tile;
    qreal m_dpr = 0;
    QSize m_parity;
};
