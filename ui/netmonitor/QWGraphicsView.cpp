#include "QWGraphicsView.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QtMath>

QWGraphicsView::QWGraphicsView(QWidget *parent)
    : QGraphicsView(parent)
{
}

void QWGraphicsView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->localPos().toPoint();
    m_pressX = pos.x();
    m_pressY = pos.y();
    const QPointF scenePos = mapToScene(pos);
    const double s = transform().m11();
    // Remember the scene point at the middle of the view, so every move can re-centre from the press.
    m_centreX = scenePos.x() + (width() / 2 - m_pressX) / s;
    m_centreY = scenePos.y() + (height() / 2 - m_pressY) / s;
    m_dragging = true;
}

void QWGraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    m_dragging = false;
    m_dragStarted = false;
}

void QWGraphicsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QGraphicsView::mouseDoubleClickEvent(event);
}

void QWGraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // The first move after a press only arms the drag: a click with a little jitter does not pan.
    if (!m_dragStarted) {
        m_dragStarted = true;
        return;
    }
    const QPoint pos = event->localPos().toPoint();
    const double s = transform().m11();
    centerOn(m_centreX - (pos.x() - m_pressX) / s, m_centreY - (pos.y() - m_pressY) / s);
}

void QWGraphicsView::wheelEvent(QWheelEvent *event)
{
    QGraphicsView::wheelEvent(event);
}
