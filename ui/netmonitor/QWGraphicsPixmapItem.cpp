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
    m_labelText.setText(text);
    m_labelText.setTextFormat(Qt::PlainText);
    m_labelX = x;
    m_labelY = y;
    m_labelRect = QRectF();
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
    const qreal ascent = QFontMetricsF(painter->font()).ascent();
    painter->drawStaticText(QPointF(m_labelX, m_labelY - ascent), m_labelText);
}

void QWGraphicsPixmapItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsPixmapItem::mouseDoubleClickEvent(event);
}
