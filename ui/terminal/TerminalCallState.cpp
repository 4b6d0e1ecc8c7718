#include "TerminalCallState.h"

#include "VelHalDef.h"

namespace TerminalCallState {

bool sendAllowed(int status)
{
    return status == TERMINAL_CALL_SEND || status == TERMINAL_CALL_SEND_RECV;
}

bool recvAllowed(int status)
{
    return status == TERMINAL_CALL_RECV || status == TERMINAL_CALL_SEND_RECV;
}

namespace {
int statusOf(bool send, bool recv)
{
    if (send && recv)
        return TERMINAL_CALL_SEND_RECV;
    if (send)
        return TERMINAL_CALL_SEND;
    return recv ? TERMINAL_CALL_RECV : TERMINAL_CALL_NONE;
}
} // namespace

int statusWithSend(int status, bool on)
{
    return isSwitchable(status) ? statusOf(on, recvAllowed(status)) : status;
}

int statusWithRecv(int status, bool on)
{
    return isSwitchable(status) ? statusOf(sendAllowed(status), on) : status;
}

bool matchesFilter(int id, const QString &name, const QString &filter)
{
    const QString f = filter.trimmed();
    return f.isEmpty() || name.contains(f, Qt::CaseInsensitive) || QString::number(id).contains(f);
}

bool isSwitchable(int status)
{
    return status >= TERMINAL_CALL_NONE && status <= TERMINAL_CALL_SEND_RECV;
}

int statusAfterSend(int status)
{
    switch (status) {
    case TERMINAL_CALL_NONE:
        return TERMINAL_CALL_SEND;
    case TERMINAL_CALL_SEND:
        return TERMINAL_CALL_NONE;
    case TERMINAL_CALL_RECV:
        return TERMINAL_CALL_SEND_RECV;
    case TERMINAL_CALL_SEND_RECV:
        return TERMINAL_CALL_RECV;
    default:
        return status;
    }
}

int statusAfterRecv(int status)
{
    switch (status) {
    case TERMINAL_CALL_NONE:
        return TERMINAL_CALL_RECV;
    case TERMINAL_CALL_SEND:
        return TERMINAL_CALL_SEND_RECV;
    case TERMINAL_CALL_RECV:
        return TERMINAL_CALL_NONE;
    case TERMINAL_CALL_SEND_RECV:
        return TERMINAL_CALL_SEND;
    default:
        return status;
    }
}

int columnsForWidth(int width, int spacing, int margins, int tileWidth)
{
    // n tiles take n * tileWidth + (n - 1) * spacing + margins.
    const int room = width - margins + qMax(0, spacing);
    return qMax(1, room / (qMax(1, tileWidth) + qMax(0, spacing)));
}

QVector<QPoint> gridCells(int count, int width, int spacing, int margins, int tileWidth)
{
    QVector<QPoint> cells;
    const int columns = columnsForWidth(width, spacing, margins, tileWidth);
    cells.reserve(count);
    for (int j = 0; j < count; ++j)
        cells.append(QPoint(j % columns, j / columns));
    return cells;
}

} // namespace TerminalCallState
