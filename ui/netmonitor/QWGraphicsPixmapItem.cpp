#include "QWGraphicsPixmapItem.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
// Room between the text and the edge of its backing, in screen pixels.
constexpr qreal LabelPadX = 3;
constexpr qreal LabelPadY = 1;
// Opaque: the picture is then copied, not blended, whenever a blinking image beneath it is repainted.
const QColor LabelBacking(250, 250, 250);
const QColor LabelBorder(200, 200, 200);
const QColor LabelText(32, 32, 32);
const QColor AlarmColour(214, 0, 0);
// The halo around a station in alarm, in screen pixels: its distance from the image and its line width.
constexpr int HaloGap = 2;
constexpr int HaloWidth = 3;
static_assert(HaloGap + HaloWidth == QWGraphicsPixmapItem::HaloExtent, "the halo's reach is its gap and line");
}

QWGraphicsPixmapItem::QWGraphicsPixmapItem(const QPixmap &pixmap, QGraphicsItem *parent)
    : QGraphicsPixmapItem(pixmap, parent)
{
    m_labelText.setTextFormat(Qt::PlainText);
}

void QWGraphicsPixmapItem::setLabel(const QString &text, qreal x, qreal y)
{
    prepareGeometryChange();
    m_label = text;
    m_labelX = x;
    m_labelY = y;
    m_labelFont = QApplication::font();
    m_labelText.setText(text);
    m_labelText.prepare(QTransform(), m_labelFont);
    m_labelPicture[0] = QPixmap();
    m_labelPicture[1] = QPixmap();
    m_labelSize = QSizeF();
    if (!text.isEmpty()) {
        const QFontMetricsF metrics(m_labelFont);
        // The full line height, so labels of one map line up whatever their glyphs.
        m_labelSize = QSizeF(std::ceil(metrics.horizontalAdvance(text) + 2 * LabelPadX),
                             std::ceil(metrics.height() + 2 * LabelPadY));
        m_textAt = QPointF(LabelPadX, LabelPadY);
    }
    placeLabel();
    update();
}

void QWGraphicsPixmapItem::setLabelPos(const QPointF &pos)
{
    if (pos == labelPos())
        return;
    prepareGeometryChange();
    m_labelX = pos.x();
    m_labelY = pos.y();
    placeLabel();
}

void QWGraphicsPixmapItem::setLabelShown(bool shown)
{
    if (shown == m_labelShown)
        return;
    prepareGeometryChange();
    m_labelShown = shown;
    placeLabel();
}

void QWGraphicsPixmapItem::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    prepareGeometryChange();
    m_hovered = hovered;
    // A label shown for the pointer lies over its neighbours.
    setZValue(hovered ? 1 : 0);
    placeLabel();
}

void QWGraphicsPixmapItem::setAlarm(bool alarm)
{
    if (alarm == m_alarm)
        return;
    prepareGeometryChange();
    m_alarm = alarm;
    update();
}

QRectF QWGraphicsPixmapItem::haloRect() const
{
    if (!m_alarm)
        return QRectF();
    const qreal out = (HaloGap + HaloWidth) / m_viewScale;
    return QGraphicsPixmapItem::boundingRect().adjusted(-out, -out, out, out);
}

void QWGraphicsPixmapItem::setLabelViewScale(qreal viewScale)
{
    const qreal s = viewScale > 0 ? viewScale : 1;
    if (s == m_viewScale)
        return;
    prepareGeometryChange();
    m_viewScale = s;
    placeLabel();
}

void QWGraphicsPixmapItem::placeLabel()
{
    if (!isLabelVisible()) {
        m_labelRect = QRectF();
        return;
    }
    const QSizeF inItem = m_labelSize / m_viewScale;
    m_labelRect = QRectF(QPointF(m_labelX, m_labelY - inItem.height()), inItem);
}

QRectF QWGraphicsPixmapItem::boundingRect() const
{
    // A device pixel of room for the rounding to whole pixels.
    const qreal room = 1 / m_viewScale;
    QRectF rect = QGraphicsPixmapItem::boundingRect();
    if (m_alarm)
        rect = rect.united(haloRect().adjusted(-2 * room, -2 * room, 2 * room, 2 * room));
    if (m_labelRect.isNull())
        return rect;
    return rect.united(m_labelRect.adjusted(-room, -room, room, room));
}

QPainterPath QWGraphicsPixmapItem::shape() const
{
    QPainterPath path = QGraphicsPixmapItem::shape();
    if (!m_labelRect.isNull())
        path.addRect(m_labelRect);
    return path;
}

void QWGraphicsPixmapItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    QGraphicsPixmapItem::paint(painter, option, widget);
    if (m_alarm) {
        // Around the image, not over it: the halo stays the same while the image blinks. Four filled bars on
        // whole device pixels: far cheaper than stroking a wide pen, with hundreds of stations in alarm.
        const QTransform device = painter->deviceTransform();
        const QRectF image = QGraphicsPixmapItem::boundingRect();
        // Screen pixels are the device's pixels divided by its ratio (2 on a screen at twice the scale).
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
        const int gap = qRound(HaloGap * ratio);
        const int w = qMax(1, qRound(HaloWidth * ratio));
        painter->save();
        if (device.type() <= QTransform::TxScale) {
            painter->setWorldTransform(device.inverted() * painter->worldTransform());
            const QRect inner = device.mapRect(image).toAlignedRect().adjusted(-gap, -gap, gap, gap);
            const QRect outer = inner.adjusted(-w, -w, w, w);
            painter->fillRect(QRect(outer.left(), outer.top(), outer.width(), w), AlarmColour);
            painter->fillRect(QRect(outer.left(), outer.bottom() - w + 1, outer.width(), w), AlarmColour);
            painter->fillRect(QRect(outer.left(), inner.top(), w, inner.height()), AlarmColour);
            painter->fillRect(QRect(outer.right() - w + 1, inner.top(), w, inner.height()), AlarmColour);
        } else {
            const qreal mid = (HaloGap + HaloWidth / 2) / m_viewScale;
            QPen pen(AlarmColour, HaloWidth);
            pen.setCosmetic(true);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(image.adjusted(-mid, -mid, mid, mid));
        }
        painter->restore();
    }
    if (!isLabelVisible())
        return;
    // Drawn once and copied 1:1 onto device pixels: a blinking station repaints its label with its image five
    // times a second, and shaping the glyphs, or a scaled or blended copy, costs more than the image itself.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    QPixmap &picture = m_labelPicture[m_alarm ? 1 : 0];
    if (picture.isNull() || picture.devicePixelRatioF() != ratio) {
        picture = QPixmap((m_labelSize * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        picture.fill(LabelBacking);
        QPainter p(&picture);
        p.setPen(m_alarm ? AlarmColour : LabelBorder);
        p.drawRect(QRectF(QPointF(0, 0), m_labelSize).adjusted(0, 0, -1, -1));
        p.setFont(m_labelFont);
        p.setPen(m_alarm ? AlarmColour : LabelText);
        p.drawStaticText(m_textAt, m_labelText);
    }
    const QTransform device = painter->deviceTransform();
    if (device.type() > QTransform::TxScale) {
        // Rotated or sheared: never on the map.
        painter->drawPixmap(m_labelRect, picture, QRectF(QPointF(0, 0), picture.size()));
        return;
    }
    // The label's bottom-left corner in device pixels; the picture goes up from there, whatever the scale, pixel
    // for pixel (it was drawn at the device's ratio, so it is as large on the screen as the rest of the window).
    const QPoint corner = device.map(QPointF(m_labelX, m_labelY)).toPoint();
    painter->save();
    painter->setWorldTransform(device.inverted() * painter->worldTransform());
    const QRect target(corner - QPoint(0, picture.height()), picture.size());
    painter->drawPixmap(target, picture, QRect(QPoint(0, 0), picture.size()));
    painter->restore();
}

void QWGraphicsPixmapItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsPixmapItem::mouseDoubleClickEvent(event);
}
