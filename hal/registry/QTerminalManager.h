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

// Values of the call-control records that broadcast these entries, in sending order: statuses 1, 3, 2, 4,
// each one record per 20 terminals or part of 20 (0xFF, status, count, one low ID byte per terminal).
// A status no entry has, and any status outside 1-4, gives no record.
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

    // Appends (id, send and receive) unless the ID is registered already.
    void addTerminal(int id);
    void removeTerminal(int id);
    // TERMINAL_CALL_UNREGISTERED (0) for an ID that is not registered.
    int getTerminalStatus(int id);
    // Stored unchecked; a status outside 1-4 is never broadcast.
    void setTerminalStatus(int id, int status);

signals:
    void sendTlvData(uchar type, uchar len, void *pData);
    // A terminal's status is now a different one, whoever changed it (operator, device report, adding:
    // TERMINAL_CALL_SEND_RECV, removing: TERMINAL_CALL_UNREGISTERED).
    void terminalStatusChanged(int id, int status);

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
