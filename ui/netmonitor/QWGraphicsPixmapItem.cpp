#include "QWGraphicsPixmapItem.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

QWGraphicsPixmapItem::QWGraphicsPixmapItem(const QPixmap &pixmap, QGraphicsItem *parent)
    : QGraphicsPixmapItem(pixmap, parent)
{
}

void QWGraphicsPixmapItem::setLabel(const QString &text, int x, int y)
{
    prepareGeometryChange();
    m_label = text;
    m_labelText.setText(text);
    m_labelText.setTextFormat(Qt::PlainText);
    m_labelX = x;
    m_labelY = y;
    m_labelRect = QRectF();
    m_labelCache = QPixmap();
    if (!m_label.isEmpty()) {
        // The painter's default font is the application font.
        const QFontMetricsF metrics(QApplication::font());
        m_labelRect = metrics.boundingRect(m_label).translated(m_labelX, m_labelY).adjusted(-1, -1, 1, 1);
    }
    update();
}

QRectF QWGraphicsPixmapItem::boundingRect() const
{
    return QGraphicsPixmapItem::boundingRect().united(m_labelRect);
}

void QWGraphicsPixmapItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    QGraphicsPixmapItem::paint(painter, option, widget);
    if (m_label.isEmpty())
        return;
    // A static text is placed by its top-left corner; the label position is its baseline.
    const QFontMetricsF metrics(painter->font());
    const QPointF textAt(m_labelX, m_labelY - metrics.ascent());
    const QTransform device = painter->deviceTransform();
    if (device.type() > QTransform::TxScale) {
        // Rotated or sheared: never on the map, drawn as it is.
        painter->drawStaticText(textAt, m_labelText);
        return;
    }
    // The cache covers the device pixels the text takes in the painter's font and is drawn 1:1, so the text
    // looks as if drawn directly.
    if (m_labelCache.isNull() || device != m_cacheTransform || painter->font() != m_cacheFont
        || painter->pen() != m_cachePen) {
        m_cacheTransform = device;
        m_cacheFont = painter->font();
        m_cachePen = painter->pen();
        // Glyphs may reach past their advance (bearings, smoothing): room of a third of the line height.
        const qreal room = std::ceil(metrics.height() / 3);
        const QRectF inItem
            = metrics.boundingRect(m_label).translated(m_labelX, m_labelY).adjusted(-room, -room, room, room);
        m_cacheTarget = device.mapRect(inItem).toAlignedRect();
        m_labelCache = QPixmap(m_cacheTarget.size());
        m_labelCache.fill(Qt::transparent);
        QPainter p(&m_labelCache);
        p.setRenderHints(painter->renderHints());
        p.setFont(m_cacheFont);
        p.setPen(m_cachePen);
        p.setTransform(device * QTransform::fromTranslate(-m_cacheTarget.left(), -m_cacheTarget.top()));
        p.drawStaticText(textAt, m_labelText);
    }
    // Device coordinates for the copy: undo the item's transform, keep the painter's own redirection.
    painter->save();
    painter->setWorldTransform(device.inverted() * painter->worldTransform());
    painter->drawPixmap(m_cacheTarget.topLeft(), m_labelCache);
    painter->restore();
}

void QWGraphicsPixmapItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsPixmapItem::mouseDoubleClickEvent(event);
}
