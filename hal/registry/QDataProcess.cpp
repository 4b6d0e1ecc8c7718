/*
 * Splits received buffers into type-length-value records and packs outgoing ones. Both receive
 * slots share one walk, which emits a signal for each call-control or call-status record and
 * passes over other types. In the other direction, a value is wrapped in a member buffer and
 * emitted.
 */
#include "QDataProcess.h"

#include <cstring>

namespace {
const uint kTlvHeader = 2; // type, length
}

QVector<TlvRecordRef> walkTlvRecords(const uchar *data, uint dataLen)
{
    QVector<TlvRecordRef> records;
    if (!data)
        return records;
    uint offset = 0;
    // Records come from the network: a stated length is trusted only as far as the data reaches.
    while (dataLen - offset >= kTlvHeader) {
        const uchar type = data[offset];
        const uchar len = data[offset + 1];
        // The subtraction cannot wrap, since offset never passes dataLen. With 5 bytes, a first
        // length of 3 fits exactly; 4 ends the walk, keeping the records found before.
        if (dataLen - offset - kTlvHeader < len)
            break;
        records.append({ type, len, offset + kTlvHeader });
        offset += kTlvHeader + len;
    }
    return records;
}

int wrapTlvRecord(uchar type, uchar len, const void *value, uchar *out, int outSize)
{
    // A null value is accepted only with length 0; a refusal leaves out untouched.
    if (!out || int(kTlvHeader) + len > outSize || (len > 0 && !value))
        return -1;
    out[0] = type;
    out[1] = len;
    if (len > 0)
        std::memcpy(out + kTlvHeader, value, len);
    return int(kTlvHeader) + len;
}

QDataProcess::QDataProcess() = default;

void QDataProcess::on_recvDataRelay(char *pData, short dataLen)
{
    // A negative length would turn into a huge one in the cast to uint below.
    if (dataLen <= 0)
        return;
    // Walked from the first payload byte: the relay header reads as one record of a type nobody knows.
    auto *data = reinterpret_cast<uchar *>(pData);
    for (const TlvRecordRef &r : walkTlvRecords(data, uint(dataLen))) {
        if (r.type == TlvTerminalCallCtrl)
            emit reportTerminalCallCtrl(r.type, r.len, data + r.valueOffset);
        else if (r.type == TlvTerminalCallStatus)
            emit reportTerminalCallStatus(r.type, r.len, data + r.valueOffset);
    }
}

void QDataProcess::on_recvDataProxy(char *pData, short dataLen)
{
    on_recvDataRelay(pData, dataLen);
}

void QDataProcess::on_sendTlvData(uchar type, uchar len, void *pData)
{
    if (len > MaxSendValue)
        return;
    std::memset(m_sendBuffer, 0, sizeof m_sendBuffer);
    const int recordLen = wrapTlvRecord(type, len, pData, m_sendBuffer, int(sizeof m_sendBuffer));
    if (recordLen < 0)
        return;
    // Receivers get the member buffer itself, which the next send overwrites.
    emit sendDataRelay(m_sendBuffer, uint(recordLen));
}
