#include "QTerminalManager.h"

#include "QDataProcess.h"
#include "QTerminalInfo.h"
#include "RegistryLog.h"
#include "VelHalDef.h"

#include <cstring>

namespace {
// The terminals learn their statuses in this order.
const int kBroadcastOrder[] = { TERMINAL_CALL_NONE, TERMINAL_CALL_RECV, TERMINAL_CALL_SEND, TERMINAL_CALL_SEND_RECV };
const int kCallCtrlHeader = 3; // 0xFF, status, count
}

QVector<QByteArray> buildCallCtrlRecords(const QVector<TerminalCallEntry> &entries)
{
    QVector<QByteArray> records;
    for (int status : kBroadcastOrder) {
        QByteArray value;
        auto flush = [&] {
            value[2] = char(value.size() - kCallCtrlHeader);
            records.append(value);
            value.clear();
        };
        for (const TerminalCallEntry &e : entries) {
            if (e.status != status || !isTerminalIdInRange(e.id))
                continue;
            if (value.isEmpty()) {
                value.append(char(0xFF));
                value.append(char(status));
                value.append(char(0));
            }
            value.append(char(e.id));
            if (value.size() - kCallCtrlHeader == QTerminalManager::MaxIdsPerRecord)
                flush();
        }
        if (!value.isEmpty())
            flush();
    }
    return records;
}

QTerminalManager::QTerminalManager() = default;

QTerminalManager::~QTerminalManager()
{
    qDeleteAll(m_terminals);
}

QTerminalInfo *QTerminalManager::find(int id) const
{
    for (QTerminalInfo *t : m_terminals) {
        if (t->getID() == id)
            return t;
    }
    return nullptr;
}

void QTerminalManager::changeStatus(QTerminalInfo *t, int status)
{
    if (t->getStatus() == status)
        return;
    t->setStatus(status);
    emit terminalStatusChanged(t->getID(), status);
}

void QTerminalManager::addTerminal(int id)
{
    if (find(id))
        return;
    if (!isTerminalIdInRange(id)) {
        qCWarning(lcRegistry) << "terminal" << id << "is outside" << MinTerminalId << "to" << MaxTerminalId
                              << "and cannot be addressed; not registered";
        return;
    }
    m_terminals.append(new QTerminalInfo(id, TERMINAL_CALL_SEND_RECV));
    emit terminalStatusChanged(id, TERMINAL_CALL_SEND_RECV);
}

void QTerminalManager::removeTerminal(int id)
{
    if (QTerminalInfo *t = find(id)) {
        m_terminals.removeOne(t);
        delete t;
        emit terminalStatusChanged(id, TERMINAL_CALL_UNREGISTERED);
    }
}

int QTerminalManager::getTerminalStatus(int id)
{
    const QTerminalInfo *t = find(id);
    return t ? t->getStatus() : TERMINAL_CALL_UNREGISTERED;
}

void QTerminalManager::setTerminalStatus(int id, int status)
{
    if (QTerminalInfo *t = find(id))
        changeStatus(t, status);
}

void QTerminalManager::on_reportTerminalCallCtrl(uchar, uint, void *)
{
    // Call-control records are the library's own broadcast coming back; nothing to do.
}

int QTerminalManager::getReportedStatus(int id)
{
    const QTerminalInfo *t = find(id);
    return t ? t->getReportedStatus() : TERMINAL_CALL_UNREGISTERED;
}

void QTerminalManager::on_reportTerminalCallStatus(uchar, uint len, void *pData)
{
    // The value is terminal ID and status; anything shorter carries no status.
    if (!pData || len < 2)
        return;
    const auto *value = static_cast<const unsigned char *>(pData);
    const int status = value[1];
    if (status < TERMINAL_CALL_NONE || status > TERMINAL_CALL_SEND_RECV) {
        qCDebug(lcRegistry) << "terminal" << value[0] << "reported an unknown status" << status;
        return;
    }
    // What the terminal does is kept beside what the operator decided, never in its place: a terminal cannot
    // lift its own mute, and the next broadcast still carries the operator's decision.
    if (QTerminalInfo *t = find(int(value[0]))) {
        t->setReportedStatus(status);
        emit terminalStatusReported(t->getID(), status);
    }
}

void QTerminalManager::on_reportTerminalCallGetStatus(uchar, uint, void *) { }

void QTerminalManager::on_TerminalCallCtrlSend()
{
    QVector<TerminalCallEntry> entries;
    entries.reserve(m_terminals.size());
    for (const QTerminalInfo *t : qAsConst(m_terminals))
        entries.append({ t->getID(), t->getStatus() });
    // Built first and sent afterwards, so a receiver that changes the terminals cannot disturb the pass.
    for (const QByteArray &record : buildCallCtrlRecords(entries)) {
        std::memset(m_value, 0, sizeof m_value);
        std::memcpy(m_value, record.constData(), size_t(record.size()));
        emit sendTlvData(QDataProcess::TlvTerminalCallCtrl, uchar(record.size()), m_value);
    }
}
