/*
 * Shows the scene scaled to fit the widget and turns a left click into a map point. sceneArea() is
 * the shared basis: painting, toMap() and fromMap() derive the scale and offset from it at each
 * call, so a resize needs no stored state to be updated. Points are held in map pixels and
 * converted to widget pixels when painted. A click goes through toMap() and setMarker() before
 * pointPicked is emitted.
 */
#include "QPanoMapPicker.h"

#include "NetMonitorLogic.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

QPanoMapPicker::QPanoMapPicker(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumSize(PANO_SCENE_WIDTH / 8, PANO_SCENE_HEIGHT / 8);
}

void QPanoMapPicker::setMap(const QPixmap &map)
{
    m_map = map;
    update();
}

void QPanoMapPicker::setOthers(const QVector<QPoint> &others)
{
    m_others = others;
    update();
}

// Emits nothing, so a caller can move the mark without setting off pointPicked. The point (-1, -1)
// stands for no mark.
void QPanoMapPicker::setMarker(const QPoint &mapPoint)
{
    const bool inside
        = mapPoint.x() >= 0 && mapPoint.y() >= 0 && mapPoint.x() < PANO_SCENE_WIDTH && mapPoint.y() < PANO_SCENE_HEIGHT;
    m_marker = inside ? mapPoint : QPoint(-1, -1);
    update();
}

QSize QPanoMapPicker::sizeHint() const
{
    // At this hint of 360 x 190 a widget pixel spans 5 map pixels, which limits how finely a click
    // can pick.
    return QSize(PANO_SCENE_WIDTH / 5, PANO_SCENE_HEIGHT / 5);
}

QRectF QPanoMapPicker::sceneArea() const
{
    // The smaller ratio keeps the whole scene visible. In a widget of 360 x 200 the ratios are 0.2
    // and about 0.21, so the area is 360 x 190 with 5 pixels left free above and below.
    const qreal s = std::min(width() / qreal(PANO_SCENE_WIDTH), height() / qreal(PANO_SCENE_HEIGHT));
    const QSizeF size(PANO_SCENE_WIDTH * s, PANO_SCENE_HEIGHT * s);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QPoint QPanoMapPicker::toMap(const QPoint &widgetPoint) const
{
    const QRectF area = sceneArea();
    const qreal s = area.width() / PANO_SCENE_WIDTH;
    const int x = qRound((widgetPoint.x() - area.left()) / s);
    const int y = qRound((widgetPoint.y() - area.top()) / s);
    // Rounding can reach one past the end: at scale 2, widget x 3599 gives 1799.5, rounded to 1800
    // and clamped to 1799.
    return QPoint(std::min(PANO_SCENE_WIDTH - 1, std::max(0, x)), std::min(PANO_SCENE_HEIGHT - 1, std::max(0, y)));
}

QPoint QPanoMapPicker::fromMap(const QPoint &mapPoint) const
{
    const QRectF area = sceneArea();
    const qreal s = area.width() / PANO_SCENE_WIDTH;
    return (area.topLeft() + QPointF(mapPoint) * s).toPoint();
}

void QPanoMapPicker::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter p(this);
    const QRectF area = sceneArea();
    p.fillRect(area, QColor(245, 245, 245));
    if (!m_map.isNull()) {
        const qreal s = area.width() / PANO_SCENE_WIDTH;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The map lies at the scene's corner at its own size; what reaches beyond the scene is cut off.
        p.setClipRect(area);
        p.drawPixmap(QRectF(area.topLeft(), QSizeF(m_map.size()) * s), m_map, QRectF(m_map.rect()));
        // Clipping ends here so that dots and the cross near the edge are not cut at the scene's
        // border.
        p.setClipping(false);
    }
    p.setPen(QColor(150, 150, 150));
    p.drawRect(area.adjusted(0, 0, -1, -1));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 110, 110));
    for (const QPoint &other : qAsConst(m_others))
        p.drawEllipse(QPointF(fromMap(other)), 2.5, 2.5);
    if (m_marker.x() >= 0) {
        const QPoint at = fromMap(m_marker);
        p.setPen(QPen(QColor(214, 0, 0), 2));
        p.drawLine(at - QPoint(6, 0), at + QPoint(6, 0));
        p.drawLine(at - QPoint(0, 6), at + QPoint(0, 6));
    }
}

void QPanoMapPicker::mousePressEvent(QMouseEvent *event)
{
    // A click in the free margin is dropped rather than clamped to the nearest edge.
    if (event->button() != Qt::LeftButton || !sceneArea().contains(event->pos()))
        return;
    const QPoint at = toMap(event->pos());
    setMarker(at);
    emit pointPicked(at);
}
