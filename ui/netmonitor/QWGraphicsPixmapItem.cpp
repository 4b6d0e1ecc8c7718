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
}

QWGraphicsPixmapItem::QWGraphicsPixmapItem(const QPixmap &pixmap, QGraphicsItem *parent)
    : QGraphicsPixmapItem(pixmap, parent)
{
    m_labelText.setTextFormat(Qt::PlainText);
}

void QWGraphicsPixmapItem::setLabel(const QString &text, int x, int y)
{
    prepareGeometryChange();
    m_label = text;
    m_labelX = x;
    m_labelY = y;
    m_labelFont = QApplication::font();
    m_labelText.setText(text);
    m_labelText.prepare(QTransform(), m_labelFont);
    m_labelPicture = QPixmap();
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
    if (m_label.isEmpty()) {
        m_labelRect = QRectF();
        return;
    }
    const QSizeF inItem = m_labelSize / m_viewScale;
    m_labelRect = QRectF(QPointF(m_labelX, m_labelY - inItem.height()), inItem);
}

QRectF QWGraphicsPixmapItem::boundingRect() const
{
    if (m_labelRect.isNull())
        return QGraphicsPixmapItem::boundingRect();
    // A device pixel of room for the label's rounding to whole pixels.
    const qreal room = 1 / m_viewScale;
    return QGraphicsPixmapItem::boundingRect().united(m_labelRect.adjusted(-room, -room, room, room));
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
    if (m_label.isEmpty())
        return;
    // Drawn once and copied 1:1 onto device pixels: a blinking station repaints its label with its image five
    // times a second, and shaping the glyphs, or a scaled or blended copy, costs more than the image itself.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    if (m_labelPicture.isNull() || m_labelPicture.devicePixelRatioF() != ratio) {
        m_labelPicture = QPixmap((m_labelSize * ratio).toSize());
        m_labelPicture.setDevicePixelRatio(ratio);
        m_labelPicture.fill(LabelBacking);
        QPainter p(&m_labelPicture);
        p.setPen(LabelBorder);
        p.drawRect(QRectF(QPointF(0, 0), m_labelSize).adjusted(0, 0, -1, -1));
        p.setFont(m_labelFont);
        p.setPen(LabelText);
        p.drawStaticText(m_textAt, m_labelText);
    }
    const QTransform device = painter->deviceTransform();
    if (device.type() > QTransform::TxScale) {
        // Rotated or sheared: never on the map.
        painter->drawPixmap(m_labelRect, m_labelPicture, QRectF(QPointF(0, 0), m_labelPicture.size()));
        return;
    }
    // The label's bottom-left corner in device pixels; the picture goes up from there, whatever the scale.
    const QPoint corner = device.map(QPointF(m_labelX, m_labelY)).toPoint();
    painter->save();
    painter->setWorldTransform(device.inverted() * painter->worldTransform());
    painter->drawPixmap(corner - QPoint(0, qRound(m_labelSize.height())), m_labelPicture);
    painter->restore();
}

void QWGraphicsPixmapItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsPixmapItem::mouseDoubleClickEvent(event);
}
