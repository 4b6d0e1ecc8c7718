#pragma once

#include "VelHalApiGlobal.h"

#include <QObject>
#include <QVector>

// One TLV record found in received data: its type, its value length and where its value starts.
struct TlvRecordRef
{
    uchar type;
    uchar len;
    uint valueOffset;
};

// The records of data, walked from its first byte. A record whose header or value would run past
// dataLen is not returned and ends the walk: nothing outside the data is read.
VELHALAPI_EXPORT QVector<TlvRecordRef> walkTlvRecords(const uchar *data, uint dataLen);

// Writes the record (type, len, value) into out: the record's length, or -1 when it does not fit
// (or a value is missing) and nothing was written.
VELHALAPI_EXPORT int wrapTlvRecord(uchar type, uchar len, const void *value, uchar *out, int outSize);

// Between the link and the terminal manager: walks received data frames into TLV records and reports the
// known ones; wraps one outgoing record for the link to send as relayed data.
class VELHALAPI_EXPORT QDataProcess : public QObject
{
    Q_OBJECT
public:
    static constexpr uchar TlvTerminalCallCtrl = 10;
    static constexpr uchar TlvTerminalCallStatus = 11;
    // An outgoing record is type, length and at most this many value bytes.
    static constexpr int MaxSendValue = 62;

    QDataProcess();

signals:
    void reportTerminalCallCtrl(uchar type, uint len, void *pData);
    void reportTerminalCallStatus(uchar type, uint len, void *pData);
    void sendDataRelay(void *pData, uint dataLen);
    // Declared for the devices' dispatch records; no record type is routed to them yet.
    void reportDispatchData(uchar type, uint len, void *pData);
    void reportDispatchAckData(uchar type, uint len, void *pData);
    void reportDispatchReleaseData(uchar type, uint len, void *pData);
    void reportTerminalCallGetStatus(uchar type, uint len, void *pData);

public slots:
    // Take the link's reportRelayData / reportProxyData exactly as emitted: pData is the frame's payload.
    // A negative length (a frame shorter than its header) holds no records.
    void on_recvDataRelay(char *pData, short dataLen);
    void on_recvDataProxy(char *pData, short dataLen);
    void on_sendTlvData(uchar type, uchar len, void *pData);

private:
    uchar m_sendBuffer[2 + MaxSendValue] = {};
};
