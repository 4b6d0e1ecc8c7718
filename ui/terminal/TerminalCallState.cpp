#include "TerminalCallState.h"

#include "VelHalDef.h"

namespace TerminalCallState {

namespace {

QString buttonStyle(const char *pressedImage, const char *normalImage)
{
    return QStringLiteral(
               "QPushButton::pressed{\tbackground-image: url(:/images/images/%1.png);\tborder:0;\tcolor:black;}"
               "QPushButton{\tbackground-image: url(:/images/images/%2.png);\tborder:0;\tcolor:black;}")
        .arg(QLatin1String(pressedImage), QLatin1String(normalImage));
}

bool sendAllowed(int status)
{
    return status == TERMINAL_CALL_SEND || status == TERMINAL_CALL_SEND_RECV;
}

bool recvAllowed(int status)
{
    return status == TERMINAL_CALL_RECV || status == TERMINAL_CALL_SEND_RECV;
}

bool knownStatus(int status)
{
    return status >= TERMINAL_CALL_UNREGISTERED && status <= TERMINAL_CALL_SEND_RECV;
}

} // namespace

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

QString sendStyleSheet(int status)
{
    if (!knownStatus(status))
        return QString();
    return sendAllowed(status) ? buttonStyle("TerminalSendDis", "TerminalSendEn")
                               : buttonStyle("TerminalSendEn", "TerminalSendDis");
}

QString recvStyleSheet(int status)
{
    if (!knownStatus(status))
        return QString();
    return recvAllowed(status) ? buttonStyle("TerminalRecvDis", "TerminalRecvEn")
                               : buttonStyle("TerminalRecvEn", "TerminalRecvDis");
}

int columnsForWidth(int width, int spacing, int margins)
{
    // n tiles take n * kTileWidth + (n - 1) * spacing + margins.
    const int room = width - margins + qMax(0, spacing);
    return qMax(1, room / (kTileWidth + qMax(0, spacing)));
}

QVector<QPoint> gridCells(int count, int width, int spacing, int margins)
{
    QVector<QPoint> cells;
    const int columns = columnsForWidth(width, spacing, margins);
    cells.reserve(count);
    for (int j = 0; j < count; ++j)
        cells.append(QPoint(j % columns, j / columns));
    return cells;
}

} // namespace TerminalCallState
