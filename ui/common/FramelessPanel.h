#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// The look of the frameless panels (enlarged monitor, placement editor dialogs): a white panel inside a
// five-pixel soft shadow, or plain white when maximised. Called from the panels' paintEvent.
void paintFramelessPanel(QWidget *widget, bool maximised);

// Places a frameless window once, as it is first shown: centred over its parent's window (or its screen when it
// has no parent), no larger than the screen's available area and wholly inside it. A frameless window left to the
// window manager is put somewhere Qt is not told of: Qt keeps taking it for (0, 0), and every pop-up it opens (combo
// boxes) lands shifted by the window's real position. A window placed by the program keeps its place.
void placeFramelessPanelOnShow(QWidget *panel);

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
