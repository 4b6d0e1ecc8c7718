#pragma once

#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QObject>

// One terminal's call-control entry: may it send, may it receive.
class VELHALAPI_EXPORT QTerminalInfo : public QObject
{
    Q_OBJECT
public:
    explicit QTerminalInfo(int id, int status = TERMINAL_CALL_SEND_RECV);

    int getID() const { return m_id; }
    int getStatus() const { return m_status; }
    void setStatus(int status) { m_status = status; }
    // What the terminal itself last reported (TLV type 11); TERMINAL_CALL_UNREGISTERED until it reports.
    int getReportedStatus() const { return m_reportedStatus; }
    void setReportedStatus(int status) { m_reportedStatus = status; }

private:
    int m_id;
    int m_status;
    int m_reportedStatus = TERMINAL_CALL_UNREGISTERED;
};
