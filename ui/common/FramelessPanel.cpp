#include "FramelessPanel.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

void paintFramelessPanel(QWidget *widget, bool maximised)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const int w = widget->width();
    const int h = widget->height();
    if (maximised) {
        painter.fillRect(QRect(0, 0, w, h), Qt::white);
        return;
    }
    // Corners inclusive: (5, 5) to (w - 6, h - 6).
    painter.fillRect(QRect(QPoint(5, 5), QPoint(w - 6, h - 6)), Qt::white);
    painter.setBrush(Qt::NoBrush);
    static const int alpha[] = { 50, 40, 30, 20, 10 };
    for (int n = 5; n >= 1; --n) {
        QColor c(0, 0, 0, alpha[5 - n]);
        painter.setPen(QPen(c, 1));
        // Pixel centres, so that the antialiased one-pixel outline covers exactly the pixels n to w - 1 - n.
        painter.drawRect(QRectF(n + 0.5, n + 0.5, w - 1 - 2 * n, h - 1 - 2 * n));
    }
}

void FramelessDrag::press(const QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_lastPos = event->globalPos();
    }
}

void FramelessDrag::move(QWidget *window, const QMouseEvent *event)
{
    if (!m_dragging)
        return;
    window->move(window->pos() + (event->globalPos() - m_lastPos));
    m_lastPos = event->globalPos();
}

void FramelessDrag::release(const QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}
