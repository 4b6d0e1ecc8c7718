#pragma once

#include <QPoint>
#include <QString>
#include <QVector>

// Call-control rules of the terminal tiles, without widgets: how the send and receive buttons change a
// terminal's status, which images the buttons show per status, and where tiles go in the grid.
namespace TerminalCallState {

// Width and height of every tile, normal and compact; the grid gets as many columns as whole tiles fit.
// Compact tiles let a wall of 60 terminals fit the page at 1366x768.
constexpr int kTileWidth = 130;
constexpr int kTileHeight = 86;
constexpr int kCompactTileWidth = 116;
constexpr int kCompactTileHeight = 64;

// Status after a click on the send button (send permission toggled) or on the receive button
// (receive permission toggled). Only the statuses 1 to 4 change; any other value is returned as it is.
int statusAfterSend(int status);
int statusAfterRecv(int status);
bool isSwitchable(int status);
bool sendAllowed(int status);
bool recvAllowed(int status);
// The status with its send (or receive) permission set to `on`, the other one kept; only 1-4 change.
int statusWithSend(int status, bool on);
int statusWithRecv(int status, bool on);

// Whether a tile shows `name` for a filter text: an empty filter shows every tile; otherwise the text
// (trimmed, case ignored) must occur in the name or in the ID's decimal digits.
bool matchesFilter(int id, const QString &name, const QString &filter);

// Number of grid columns whose tiles fit whole into `width` pixels, with `spacing` pixels between two
// columns and `margins` pixels (left plus right) around them. At least one column, so that a panel narrower
// than a tile still lays its tiles out (the only case a horizontal scroll bar is needed).
int columnsForWidth(int width, int spacing, int margins, int tileWidth = kTileWidth);
// Grid cell (x = column, y = row) of each of `count` tiles in display order.
QVector<QPoint> gridCells(int count, int width, int spacing, int margins, int tileWidth = kTileWidth);

} // namespace TerminalCallState
