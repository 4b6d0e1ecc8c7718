#include "QWGraphicsPixmapItem.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

QWGraphicsPixmapItem::QWGraphicsPixmapItem(const QPixmap &pixmap, QGraphicsItem *parent)
    : QGraphicsPixmapItem(pixmap, parent)
{
}

void QWGraphicsPixmapItem::setLabel(const QString &text, int x, int y)
{
    prepareGeometryChange();
    m_label = text;
    m_labelX = x;
    m_labelY = y;
    update();
}

QRectF QWGraphicsPixmapItem::labelRect() const
{
    if (m_label.isEmpty())
        return QRectF();
    // The painter's default font is the application font.
    const QFontMetricsF metrics(QApplication::font());
    QRectF r = metrics.boundingRect(m_label);
    r.translate(m_labelX, m_labelY);
    return r.adjusted(-1, -1, 1, 1);
}

QRectF QWGraphicsPixmapItem::boundingRect() const
{
    return QGraphicsPixmapItem::boundingRect().united(labelRect());
}

void QWGraphicsPixmapItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    QGraphicsPixmapItem::paint(painter, option, widget);
    if (!m_label.isEmpty())
        painter->drawText(QPointF(m_labelX, m_labelY), m_label);
}

void QWGraphicsPixmapItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsPixmapItem::mouseDoubleClickEvent(event);
}
