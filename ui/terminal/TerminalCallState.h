#pragma once

#include <QPoint>
#include <QString>
#include <QVector>

// Call-control rules of the terminal tiles, without widgets: how the send and receive buttons change a
// terminal's status, which images the buttons show per status, and where tiles go in the grid.
namespace TerminalCallState {

// Width of every tile; the grid gets as many columns as whole tiles fit.
constexpr int kTileWidth = 130;

// Status after a click on the send button (send permission toggled) or on the receive button
// (receive permission toggled). Only the statuses 1 to 4 change; any other value is returned as it is.
int statusAfterSend(int status);
int statusAfterRecv(int status);
bool isSwitchable(int status);

// Style sheets of the two buttons for a status: the "En" image while the permission is on, "Dis" while
// it is off, the opposite image while pressed. Null for a status outside 0 ... 4 (style left unchanged).
QString sendStyleSheet(int status);
QString recvStyleSheet(int status);

// Number of grid columns whose tiles fit whole into `width` pixels, with `spacing` pixels between two
// columns and `margins` pixels (left plus right) around them. At least one column, so that a panel narrower
// than a tile still lays its tiles out (the only case a horizontal scroll bar is needed).
int columnsForWidth(int width, int spacing, int margins);
// Grid cell (x = column, y = row) of each of `count` tiles in display order.
QVector<QPoint> gridCells(int count, int width, int spacing, int margins);

} // namespace TerminalCallState
