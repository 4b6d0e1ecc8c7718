#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// The look of the frameless panels (enlarged monitor, placement editor dialogs): a white panel inside a
// five-pixel soft shadow, or plain white when maximised. Called from the panels' paintEvent.
void paintFramelessPanel(QWidget *widget, bool maximised);

// Moving a window without a system frame by holding the left button anywhere on it. The window forwards its
// mouse press, move and release events.
class FramelessDrag
{
public:
    void press(const QMouseEvent *event);
    void move(QWidget *window, const QMouseEvent *event);
    void release(const QMouseEvent *event);

private:
    bool m_dragging = false;
    QPoint m_lastPos;
};
