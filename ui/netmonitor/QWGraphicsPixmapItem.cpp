#include "QWGraphicsPixmapItem.h"

#include "PanoLabelItem.h"

QWGraphicsPixmapItem::QWGraphicsPixmapItem(const QPixmap &pixmap, QGraphicsItem *parent)
    : QGraphicsPixmapItem(pixmap, parent)
{
}

void QWGraphicsPixmapItem::setLabel(const QString &text, int x, int y)
{
    m_label = text;
    m_labelX = x;
    m_labelY = y;
    if (!m_labelItem)
        m_labelItem = new PanoLabelItem(this);
    m_labelItem->setPos(x, y);
    m_labelItem->setText(text);
}

void QWGraphicsPixmapItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsPixmapItem::mouseDoubleClickEvent(event);
}
