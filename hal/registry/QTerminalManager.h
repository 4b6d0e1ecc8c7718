#pragma once

#include "VelHalApiGlobal.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QVector>

class QTerminalInfo;

struct TerminalCallEntry
{
    int id;
    int status;
};

// Terminal IDs the call control can address. The record carries one byte per terminal, so a larger ID
// would reach the terminal whose ID is its low 8 bits (300 would switch 44); 0 is no terminal.
constexpr int MinTerminalId = 1;
constexpr int MaxTerminalId = 255;
inline bool isTerminalIdInRange(qint64 id)
{
    return id >= MinTerminalId && id <= MaxTerminalId;
}

// Values of the call-control records that broadcast these entries, in sending order: statuses 1, 3, 2, 4,
// each one record per 20 terminals or part of 20 (0xFF, status, count, one ID byte per terminal).
// A status no entry has, any status outside 1-4 and any ID outside 1-255 give no record.
VELHALAPI_EXPORT QVector<QByteArray> buildCallCtrlRecords(const QVector<TerminalCallEntry> &entries);

// Per-terminal call-control decisions of the operator and their broadcast.
class VELHALAPI_EXPORT QTerminalManager : public QObject
{
    Q_OBJECT
public:
    // One call-control record names at most this many terminals.
    static constexpr int MaxIdsPerRecord = 20;

    QTerminalManager();
    ~QTerminalManager() override;

    // Appends (id, send and receive) unless the ID is registered already or outside 1-255.
    void addTerminal(int id);
    void removeTerminal(int id);
    // TERMINAL_CALL_UNREGISTERED (0) for an ID that is not registered.
    int getTerminalStatus(int id);
    // Stored unchecked; a status outside 1-4 is never broadcast.
    void setTerminalStatus(int id, int status);
    // The status the terminal last reported itself; TERMINAL_CALL_UNREGISTERED when it has not reported
    // since it was registered (or is not registered).
    int getReportedStatus(int id);

signals:
    void sendTlvData(uchar type, uchar len, void *pData);
    // A terminal's status is now a different one, whoever changed it (operator, device report, adding:
    // TERMINAL_CALL_SEND_RECV, removing: TERMINAL_CALL_UNREGISTERED).
    void terminalStatusChanged(int id, int status);
    // A terminal reported its status (TLV type 11, a value 1-4). Every report is announced, also one that
    // repeats the last: the receiver learns the terminal is still there.
    void terminalStatusReported(int id, int status);

public slots:
    void on_reportTerminalCallCtrl(uchar type, uint len, void *pData);
    void on_reportTerminalCallStatus(uchar type, uint len, void *pData);
    void on_reportTerminalCallGetStatus(uchar type, uint len, void *pData);
    void on_TerminalCallCtrlSend();

private:
    QTerminalInfo *find(int id) const;
    void changeStatus(QTerminalInfo *t, int status);

    QList<QTerminalInfo *> m_terminals;
    unsigned char m_value[128] = {};
};
