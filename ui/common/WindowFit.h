#pragma once

#include <QMargins>
#include <QRect>

class QBoxLayout;
class QScrollArea;
class QWidget;

// Windows that fit the screen they open on, at any scale (at twice the scale a 1920x1080 screen offers 960x540),
// and dialogs that leave the main window's title bar and alarm bar in sight, so that alarms and the recording
// state stay visible while a dialog is open.
namespace WindowFit {

// Where a window opens, as its client rectangle. `wanted`: its geometry as it would open; `frame`: the window
// manager's frame around it (none without one); `minimum`: the least client size its layout takes; `area`: the
// screen's available area; `anchor`: the window it opens over (centred on it; invalid: the area's centre);
// `keepClear`: what it must not cover, honoured while the window still fits below it; `keepPlace`: the program
// gave the window its place, which is kept as far as the area allows.
QRect place(const QRect &wanted, const QMargins &frame, const QSize &minimum, const QRect &area, const QRect &anchor,
            const QRect &keepClear, bool keepPlace);

// Marks a widget (the title bar, the alarm bar) as one no dialog may cover while its window is shown.
void markKeepClear(QWidget *widget);
// The marked widgets of the shown, not minimised windows, on the screen, as one rectangle (empty: none).
QRect keepClearArea(const QWidget *except = nullptr);

// Fits every dialog and window of the application as it is shown, for as long as `owner` lives (the windows
// marked by placesItself() excepted).
void fitEveryWindow(QWidget *owner);
// Marks a window that places itself (the frameless panels, see FramelessPanel.h).
void placesItself(QWidget *window);

// Puts the nested layout at `index` of `box` into a scroll area in its place (same stretch), so that a long
// form can be shown on a short screen; the area is as wide as the form, and scrolls only vertically while the
// screen allows that width.
QScrollArea *scrollLayoutItem(QBoxLayout *box, int index);
// The same for a widget: a scroll area (child of `parent`) holding `content`.
QScrollArea *scrollWidget(QWidget *content, QWidget *parent);

} // namespace WindowFit
