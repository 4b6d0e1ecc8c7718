#pragma once

#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QUdpSocket;
class ReportCache;
namespace WxPlatform {
class ReceiveBatch;
}
namespace WxLink {
struct ReceivedFrame;
}

// The library's only endpoint on the network: one UDP socket per local IPv4 address sends the frames of the
// link protocol; received frames become signals. It knows nothing about devices.
class VELHALAPI_EXPORT QWxBs : public QObject
{
    Q_OBJECT
public:
    // Where the local IPv4 addresses come from; tests hand in their own list.
    using AddressSource = std::function<QList<QHostAddress>()>;

    explicit QWxBs(QObject *parent = nullptr);
    ~QWxBs() override;

    // Replaces the address source; takes effect at initSockets().
    void setAddressSource(AddressSource source);
    // The default source: IPv4 addresses of the interfaces that are up, in interface order, loopback
    // interfaces only when nothing else is up (what a host-name lookup answers on Windows).
    static QList<QHostAddress> upInterfaceAddresses();

    // Opens the sockets; false when the host has no IPv4 address (then every send returns -1).
    bool initSockets();

    int sendAutoDiscovery();
    // The one send path. `address` is an IPv4 address in network byte order, as BS_CONFIG holds it.
    int sendFrame(quint32 address, uchar command, short zoneTag, const char *payload, ushort length);
    void setZoneFilter(int filter);
    int zoneFilter() const { return m_zoneFilter; }

    // Decodes a configuration report and emits BsDiscovery (at most once).
    void parseReport(char *text, short length);
    // Encode one device type's configuration text and send it as a configuration set; 0, or -1 when not
    // initialised.
    int encodeBs(const char *serial, PBS_CONFIG cfg);
    int encodeRp(const char *serial, PBS_CONFIG cfg);
    int encodeCt(const char *serial, PBS_CONFIG cfg);
    int encodeDt(const char *serial, PBS_CONFIG cfg);
    int encodeIf(const char *serial, PBS_CONFIG cfg);

    // Handles one received datagram of `size` bytes as the receive path does (copied into the receive buffer).
    void handleDatagram(const char *data, qint64 size);

    // Receive buffer the system granted on the group receive socket, in bytes as the OS reports it
    // (Linux reports twice the usable size); 0 before initSockets().
    int receiveBufferSize() const { return m_receiveBufferSize; }
    // The smallest buffer obtained over the receiving sockets, in the unit of the request (bytes that hold
    // data; see WxPlatform::usableReceiveBuffer); 0 before initSockets() or when no socket receives.
    int receiveBufferGranted() const { return m_receiveBufferGranted; }
    // The buffer each receiving socket asks for, in bytes.
    static int receiveBufferWanted();
    int socketCount() const { return m_sockets.size(); }
    // Configuration reports handed to the decoder since start (each repeat of a heartbeat counts).
    quint64 reportsReceived() const { return m_reportsReceived; }
    // Datagrams the system dropped on the receiving sockets because their buffers were full, by the kernel's
    // count; 0 before initSockets(), -1 where the system does not tell. Read when asked, not per datagram.
    qint64 receiveDrops() const;
    // Datagrams read from each socket per pass of the event loop (at least 1). A bound keeps the screen
    // responsive during a burst; several per pass keep up with voice where one alone would not.
    void setDatagramsPerPass(int count);
    // Where batch receive is used: after a pass that emptied the queues the notifiers stay off this long
    // (0..MaxReceiveRestMs), so that the datagrams arriving meanwhile are read by one call instead of one
    // wake-up each. Voice waits at most this long; the receive buffer holds seconds of it.
    void setReceiveRestMs(int ms);
    // Reads and handles the datagrams waiting on the sockets now, at most maxPasses bounded passes (the last
    // read before the program ends: what reached the machine is handled too). The number read.
    int readWaiting(int maxPasses);
    int receiveRestMs() const { return m_receiveRestMs; }
    // Every voice frame goes to this handler first, then to the receivers of RelayVoice / ProxyVoice if any:
    // a signal with receivers costs a few hundred nanoseconds a frame, 25 000 frames a second.
    using VoiceHandler
        = std::function<void(bool proxied, uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen)>;
    void setVoiceHandler(VoiceHandler handler) { m_voiceHandler = std::move(handler); }
    // The voice frames of one batch read, told before the batch is dispatched frame by frame in order, so that
    // what they will touch can be brought into the cache together. Only hints belong there: it changes nothing.
    struct VoiceRef
    {
        bool proxied;
        uint DevID;
        uint ZoneMagic;
        uint GroupID;
    };
    using VoicePrefetch = std::function<void(const VoiceRef *frames, int count)>;
    void setVoicePrefetch(VoicePrefetch prefetch) { m_voicePrefetch = std::move(prefetch); }
    // How long before now the datagram being dispatched reached the machine, in ms, from the kernel's receive
    // time (batch receive only); 0 outside a dispatch, on the portable path, and with receive times off.
    qint64 arrivalAgeMs() const { return m_arrivalAgeMs; }
    // Whether the kernel stamps the received datagrams (on by default); set before initSockets().
    void setReceiveTimes(bool on) { m_receiveTimes = on; }
    bool receiveTimes() const { return m_receiveTimes; }
    // Within this time of finding a socket's queue empty, its datagrams are taken as arriving when read:
    // far below the lag the recorder tolerates before it fills a pause (25 frames, 500 ms).
    static constexpr qint64 ReceiveTimesAfterMs = 100;
    // 5 ms: at 500 talk paths a tenth less CPU than 2 ms (fewer wake-ups, fuller batches); without a rest
    // CPU nearly doubled and the kernel dropped voice.
    static constexpr int DefaultReceiveRestMs = 5;
    static constexpr int MaxReceiveRestMs = 20;

signals:
    void BsDiscovery(char *pSerialNo, PBS_CONFIG pCfg);
    void RelayVoice(uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen);
    void ProxyVoice(uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen);
    void reportRelayData(char *pData, short DataLen);
    void reportProxyData(char *pData, short DataLen);

public slots:
    int on_downloadConfig(char *Serial, PBS_CONFIG pCfg);
    int on_sendDataRelay(void *pData, uint dataLen);

private slots:
    void on_readyRead();

private:
    int sendConfigText(int textLength, quint32 deviceAddress);
    int encodeType(int devType, const char *serial, PBS_CONFIG cfg);
    void dispatch(char *data, int size);
    void dispatchFrame(const WxLink::ReceivedFrame &f);
    // The first n datagrams of the batch buffer, in order, after their voice frames were told ahead.
    void dispatchBatch(int n);
    // Reads up to `budget` waiting datagrams of one socket and dispatches them; how many were read.
    int drainSocket(QUdpSocket *socket, int budget);
    // One bounded pass over every receiving socket; true when some socket still had more waiting. Adds the
    // datagrams read to *read when given.
    bool drainAll(int *read = nullptr);
    // The pass that follows a batch read or a rest: the next datagrams; once a rest brought none, the notifiers
    // are turned on again.
    void on_gatherTimeout();
    void closeSockets();

    // Sized in the source: the frame layout stays private to the library.
    std::unique_ptr<char[]> m_sendBuffer;
    char *m_pSend = nullptr;
    int m_busy = 0;
    int m_sequence = 0;
    // One byte beyond the largest frame tells an oversized datagram from one that fits exactly.
    std::unique_ptr<char[]> m_receiveBuffer;
    // Slots of the same size for reading many datagrams in one call where the platform can.
    std::unique_ptr<WxPlatform::ReceiveBatch> m_batch;
    QList<QUdpSocket *> m_sockets;
    int m_zoneFilter = 0;

    // Sockets read on readyRead: the bound per-address sockets, then the group socket where one is needed.
    QList<QUdpSocket *> m_receivers;
    QUdpSocket *m_groupSocket = nullptr;
    // Batch receive: sockets whose readyRead was handled without a read through the socket class, so their
    // notifier is off; it is turned on again once the datagrams arriving meanwhile have been read in one go.
    QList<QUdpSocket *> m_disarmed;
    QTimer m_gatherTimer;
    int m_receiveBufferSize = 0;
    int m_receiveBufferGranted = 0;
    quint64 m_reportsReceived = 0;
    int m_datagramsPerPass;
    int m_receiveRestMs = DefaultReceiveRestMs;
    VoiceHandler m_voiceHandler;
    VoicePrefetch m_voicePrefetch;
    qint64 m_arrivalAgeMs = 0;
    bool m_receiveTimes = true;
    // Per receiving socket: when a read last found its queue empty (monotonic ms; 0: never).
    QHash<QUdpSocket *, qint64> m_queueEmptiedMs;
    std::unique_ptr<ReportCache> m_reports;
    AddressSource m_addressSource;
    QHostAddress m_groupConfig;
    QHostAddress m_groupVoice;
};
