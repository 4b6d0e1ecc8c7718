#include "QWxBs.h"

#include "Clock.h"

#include "ReportCache.h"
#include "WxConfigCodec.h"
#include "WxLink.h"
#include "WxPlatform.h"

#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QtEndian>
#include <cerrno>
#include <cstring>

Q_LOGGING_CATEGORY(lcLink, "velms.link")

namespace {
// At 25 000 voice datagrams per second a default buffer holds about 12 ms of traffic. Recording writes on the
// GUI thread can wait a second or two while the kernel writes back a large amount of dirty data; 32 MB asked
// (Linux grants double) rides that out at 500 talk paths. The memory is only used while a backlog exists.
constexpr int ReceiveBufferRequest = 32 * 1024 * 1024;
// One datagram per socket per pass lost voice at 500 talk paths during such stalls; a bounded drain halves
// the cost per datagram and still returns to the event loop within a fraction of a millisecond.
constexpr int DefaultDatagramsPerPass = 128;
// Datagrams one batch call takes at most.
constexpr int BatchCapacity = 64;
quint32 networkOrder(const QHostAddress &a)
{
    return qToBigEndian<quint32>(a.toIPv4Address());
}

// One byte beyond the largest frame tells an oversized datagram from one that fits exactly.
constexpr int kReceiveCapacity = WxLink::MaxFrame + 1;
}

QWxBs::QWxBs(QObject *parent)
    : QObject(parent)
    , m_datagramsPerPass(DefaultDatagramsPerPass)
    , m_groupConfig(QString::fromLatin1(WxLink::GroupConfig))
    , m_groupVoice(QString::fromLatin1(WxLink::GroupVoice))
{
    m_sendBuffer = std::make_unique<char[]>(WxLink::MaxFrame);
    m_reports = std::make_unique<ReportCache>();
    m_gatherTimer.setSingleShot(true);
    m_gatherTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_gatherTimer, &QTimer::timeout, this, &QWxBs::on_gatherTimeout);
    m_receiveBuffer = std::make_unique<char[]>(kReceiveCapacity);
}

int QWxBs::receiveBufferWanted()
{
    return ReceiveBufferRequest;
}

QWxBs::~QWxBs()
{
    closeSockets();
}

void QWxBs::setAddressSource(AddressSource source)
{
    m_addressSource = std::move(source);
}

void QWxBs::setDatagramsPerPass(int count)
{
    m_datagramsPerPass = qMax(1, count);
}

void QWxBs::setReceiveRestMs(int ms)
{
    // At 25 000 voice datagrams per second the wake-ups cost more than the reads; a longer rest only delays
    // voice and the reports.
    m_receiveRestMs = qBound(0, ms, MaxReceiveRestMs);
}

QList<QHostAddress> QWxBs::upInterfaceAddresses()
{
    QList<QHostAddress> lan;
    QList<QHostAddress> loopback;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (!iface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        const bool isLoopback = iface.flags().testFlag(QNetworkInterface::IsLoopBack);
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &e : entries) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                (isLoopback ? loopback : lan) << e.ip();
        }
    }
    return lan.isEmpty() ? loopback : lan;
}

bool QWxBs::initSockets()
{
    // Sockets exist once; a second call would duplicate every datagram sent and received.
    if (m_pSend)
        return true;
    const QList<QHostAddress> addresses = m_addressSource ? m_addressSource() : upInterfaceAddresses();
    if (addresses.isEmpty()) {
        qCWarning(lcLink) << "no local address: the link neither sends nor receives";
        return false;
    }

    closeSockets();
    m_receiveBufferGranted = 0;
    const auto noteGranted = [this](int reported) {
        const int usable = WxPlatform::usableReceiveBuffer(reported);
        m_receiveBufferGranted = m_receiveBufferGranted == 0 ? usable : qMin(m_receiveBufferGranted, usable);
    };
    for (const QHostAddress &address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        auto *socket = new QUdpSocket;
        // No other user may bind the port beside the link: the protocol has no authentication, so whoever
        // reads the datagrams would have the devices' reports and voice.
        if (WxPlatform::bindOwnUser(*socket, address, WxLink::Port)) {
            socket->joinMulticastGroup(m_groupConfig);
            socket->joinMulticastGroup(m_groupVoice);
            noteGranted(WxPlatform::setReceiveBuffer(socket->socketDescriptor(), ReceiveBufferRequest));
            connect(socket, &QUdpSocket::readyRead, this, &QWxBs::on_readyRead);
            m_receivers << socket;
        } else {
            // Still sends, from a port the system picks, and never receives. Bound now rather than at the
            // first write so that the TTL below applies.
            qCWarning(lcLink) << "cannot bind" << address.toString() << qt_error_string(errno);
            socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
        }
        // Qt drops options set before the socket exists, so the TTL is set once it is bound.
        socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
        m_sockets << socket;
    }

    if (WxPlatform::groupsNeedWildcardSocket() && !m_sockets.isEmpty()) {
        // Group datagrams reach only a socket bound to the wildcard address here; unicast still goes to the
        // more specific per-address sockets, so each datagram is read by exactly one socket.
        m_groupSocket = new QUdpSocket;
        if (WxPlatform::bindOwnUser(*m_groupSocket, QHostAddress(QHostAddress::AnyIPv4), WxLink::Port)) {
            const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
            for (const QNetworkInterface &iface : interfaces) {
                if (!iface.flags().testFlag(QNetworkInterface::IsUp))
                    continue;
                m_groupSocket->joinMulticastGroup(m_groupConfig, iface);
                m_groupSocket->joinMulticastGroup(m_groupVoice, iface);
            }
            // Also on the default interface, in case the route to the groups names none of the above; a
            // repeated membership is refused harmlessly.
            m_groupSocket->joinMulticastGroup(m_groupConfig);
            m_groupSocket->joinMulticastGroup(m_groupVoice);
            m_receiveBufferSize = WxPlatform::setReceiveBuffer(m_groupSocket->socketDescriptor(), ReceiveBufferRequest);
            noteGranted(m_receiveBufferSize);
            connect(m_groupSocket, &QUdpSocket::readyRead, this, &QWxBs::on_readyRead);
            m_receivers << m_groupSocket;
        } else {
            qCWarning(lcLink) << "cannot bind the group socket:" << qt_error_string(errno);
        }
    } else if (!m_receivers.isEmpty()) {
        m_receiveBufferSize
            = WxPlatform::setReceiveBuffer(m_receivers.first()->socketDescriptor(), ReceiveBufferRequest);
    }
    // The recorder judges a talker's pause by when voice reached the machine: frames that waited in the
    // buffer while the program stalled were no pause.
    if (m_receiveTimes && WxPlatform::hasBatchReceive()) {
        for (QUdpSocket *s : qAsConst(m_receivers))
            WxPlatform::enableReceiveTimes(s->socketDescriptor());
    }
    qCDebug(lcLink) << "link up:" << m_sockets.size() << "sockets, receive buffer" << m_receiveBufferGranted << "of"
                    << ReceiveBufferRequest << "bytes asked";

    m_pSend = m_sendBuffer.get();
    m_busy = 0;
    m_sequence = 0;
    return true;
}

void QWxBs::closeSockets()
{
    for (QUdpSocket *s : qAsConst(m_sockets)) {
        s->close();
        delete s;
    }
    m_sockets.clear();
    if (m_groupSocket) {
        m_groupSocket->close();
        delete m_groupSocket;
        m_groupSocket = nullptr;
    }
    m_receivers.clear();
    m_queueEmptiedMs.clear();
    m_disarmed.clear();
    m_gatherTimer.stop();
}

qint64 QWxBs::receiveDrops() const
{
    QVector<qintptr> descriptors;
    descriptors.reserve(m_receivers.size());
    for (const QUdpSocket *s : m_receivers)
        descriptors.append(s->socketDescriptor());
    return WxPlatform::receiveDrops(descriptors);
}

int QWxBs::sendAutoDiscovery()
{
    return sendFrame(0, WxLink::CmdDiscovery, 0, nullptr, 0);
}

int QWxBs::sendFrame(quint32 address, uchar command, short zoneTag, const char *payload, ushort length)
{
    if (!m_pSend || m_busy)
        return ResultFailed;
    if (length > WxLink::MaxPayload)
        return ResultTooLong;
    char *frame = m_pSend;
    char *payloadArea = frame + WxLink::HeaderSize;
    if (length && !payload)
        return ResultFailed;
    m_busy = 1;
    if (length && payload != payloadArea)
        std::memmove(payloadArea, payload, length);
    WxLink::writeHeader(frame, command, length, m_sequence, quint16(zoneTag));

    if (WxLink::groupForCommand(command)) {
        const QHostAddress &group = command == WxLink::CmdRelayVoice ? m_groupVoice : m_groupConfig;
        const QHostAddress to(qFromBigEndian<quint32>(address));
        const qint64 size = qint64(length) + WxLink::HeaderSize;
        // Every socket sends the same sequence value; the counter still advances once per socket.
        for (QUdpSocket *s : qAsConst(m_sockets)) {
            s->writeDatagram(frame, size, group, WxLink::Port);
            s->writeDatagram(frame, size, to, WxLink::Port);
            m_sequence = WxLink::nextSequence(m_sequence);
        }
    }
    m_busy = 0;
    return ResultOk;
}

void QWxBs::setZoneFilter(int filter)
{
    m_zoneFilter = filter;
}

void QWxBs::parseReport(char *text, short length)
{
    if (length > WxLink::MaxPayload)
        return;
    ++m_reportsReceived;
    char serial[SERIAL_BUFFER_SIZE];
    BS_CONFIG cfg;
    if (m_reports->decode(text, length, serial, &cfg))
        emit BsDiscovery(serial, &cfg);
}

int QWxBs::encodeType(int devType, const char *serial, PBS_CONFIG cfg)
{
    if (!m_pSend || m_busy || !cfg)
        return ResultFailed;
    const int n
        = WxConfigCodec::encodeConfig(devType, serial, *cfg, m_pSend + WxLink::HeaderSize, WxLink::MaxConfigText);
    if (n < 0)
        return ResultFailed;
    return sendConfigText(n, cfg->IPAddress);
}

int QWxBs::sendConfigText(int textLength, quint32 deviceAddress)
{
    // Both copies reach the group; the second also goes to the device's own address.
    const char *text = m_pSend + WxLink::HeaderSize;
    sendFrame(networkOrder(m_groupConfig), WxLink::CmdConfigSet, 0, text, ushort(textLength));
    sendFrame(deviceAddress, WxLink::CmdConfigSet, 0, text, ushort(textLength));
    return ResultOk;
}

int QWxBs::encodeBs(const char *serial, PBS_CONFIG cfg)
{
    return encodeType(DEV_TYPE_BS, serial, cfg);
}

int QWxBs::encodeRp(const char *serial, PBS_CONFIG cfg)
{
    return encodeType(DEV_TYPE_RP, serial, cfg);
}

int QWxBs::encodeCt(const char *serial, PBS_CONFIG cfg)
{
    return encodeType(DEV_TYPE_CT, serial, cfg);
}

int QWxBs::encodeDt(const char *serial, PBS_CONFIG cfg)
{
    return encodeType(DEV_TYPE_DT, serial, cfg);
}

int QWxBs::encodeIf(const char *serial, PBS_CONFIG cfg)
{
    return encodeType(DEV_TYPE_IF, serial, cfg);
}

int QWxBs::on_downloadConfig(char *Serial, PBS_CONFIG pCfg)
{
    // The codec picks the type's key set; a type without a configuration text sends nothing. The answer is 0
    // either way: the caller has no use for a send failure it cannot repair.
    if (pCfg)
        encodeType(pCfg->DevType, Serial, pCfg);
    return ResultOk;
}

int QWxBs::on_sendDataRelay(void *pData, uint dataLen)
{
    if (!m_pSend || m_busy)
        return ResultFailed;
    if (dataLen > uint(WxLink::MaxRelayData))
        return ResultTooLong;
    if (dataLen && !pData)
        return ResultFailed;
    char *payload = m_pSend + WxLink::HeaderSize;
    WxLink::writeRelayHeader(payload);
    if (dataLen)
        std::memmove(payload + WxLink::RelayHeaderSize, pData, dataLen);
    return sendFrame(networkOrder(m_groupConfig), WxLink::CmdRelayData, 0, payload,
                     ushort(dataLen + WxLink::RelayHeaderSize));
}

void QWxBs::on_readyRead()
{
    auto *signalled = qobject_cast<QUdpSocket *>(sender());
    if (WxPlatform::hasBatchReceive()) {
        if (signalled && !m_disarmed.contains(signalled))
            m_disarmed << signalled;
        const bool more = drainAll();
        if (!m_gatherTimer.isActive())
            m_gatherTimer.start(more ? 0 : m_receiveRestMs);
        return;
    }
    bool signalledWasRead = false;
    for (QUdpSocket *s : qAsConst(m_receivers)) {
        if (drainSocket(s, m_datagramsPerPass) > 0 && s == signalled)
            signalledWasRead = true;
    }
    // Qt turns an unbuffered socket's read notifier off for good when a readyRead is not followed by a read on
    // that socket. A pass started by another socket may already have taken this socket's datagram, leaving its
    // readyRead with nothing to read: one more read attempt (usually finding nothing) re-arms the notifier.
    if (signalled && !signalledWasRead) {
        const qint64 size = signalled->readDatagram(m_receiveBuffer.get(), qint64(kReceiveCapacity));
        if (size >= 0)
            dispatch(m_receiveBuffer.get(), int(size));
    }
}

bool QWxBs::drainAll(int *read)
{
    bool more = false;
    for (QUdpSocket *s : qAsConst(m_receivers)) {
        const int n = drainSocket(s, m_datagramsPerPass);
        if (read)
            *read += n;
        more = n >= m_datagramsPerPass || more;
    }
    return more;
}

int QWxBs::readWaiting(int maxPasses)
{
    int read = 0;
    for (int pass = 0; pass < maxPasses; ++pass) {
        if (!drainAll(&read))
            break;
    }
    return read;
}

void QWxBs::on_gatherTimeout()
{
    // A backlog is read pass by pass, each after the event loop had its turn.
    int read = 0;
    if (drainAll(&read)) {
        m_gatherTimer.start(0);
        return;
    }
    // While datagrams keep coming, the next read follows the rest by the timer alone: turning the notifiers on
    // again costs a read through the socket class and a wake-up for the first datagram of every rest, as much
    // as the batch read itself. A rest that brought nothing ends it.
    if (read > 0 && m_receiveRestMs > 0) {
        m_gatherTimer.start(m_receiveRestMs);
        return;
    }
    // Qt turns an unbuffered socket's read notifier off when a readyRead is not followed by a read through the
    // socket class; one read attempt (usually finding nothing) turns it on again.
    const QList<QUdpSocket *> disarmed = m_disarmed;
    m_disarmed.clear();
    for (QUdpSocket *s : disarmed) {
        const qint64 size = s->readDatagram(m_receiveBuffer.get(), qint64(kReceiveCapacity));
        if (size >= 0)
            dispatch(m_receiveBuffer.get(), int(size));
    }
}

int QWxBs::drainSocket(QUdpSocket *s, int budget)
{
    int read = 0;
    if (WxPlatform::hasBatchReceive()) {
        if (!m_batch)
            m_batch = std::make_unique<WxPlatform::ReceiveBatch>(BatchCapacity, kReceiveCapacity);
        // What waits in the queue arrived after the queue was last found empty: shortly after that, the time
        // a datagram is handled tells when it arrived closely enough, and the kernel's stamps are left unread
        // (a tenth of the receive cost). After a stall of the program they are read.
        const qint64 now = Clock::system()->elapsedMs();
        qint64 &emptied = m_queueEmptiedMs[s];
        m_batch->setReadTimes(m_receiveTimes && (emptied == 0 || now - emptied > ReceiveTimesAfterMs));
        while (read < budget) {
            const int want = qMin(budget - read, m_batch->capacity());
            const int n = WxPlatform::receiveBatch(s->socketDescriptor(), *m_batch, want);
            if (n > 0)
                dispatchBatch(n);
            read += qMax(0, n);
            // Fewer than asked: the queue is empty for now.
            if (n < want) {
                emptied = now;
                break;
            }
        }
        return read;
    }
    for (; read < budget && s->hasPendingDatagrams(); ++read) {
        // One byte more than the largest frame: a datagram that fills it was longer and is dropped.
        const qint64 size = s->readDatagram(m_receiveBuffer.get(), qint64(kReceiveCapacity));
        if (size < 0)
            break;
        dispatch(m_receiveBuffer.get(), int(size));
    }
    return read;
}

void QWxBs::handleDatagram(const char *data, qint64 size)
{
    if (!data || size < 0 || size > WxLink::MaxFrame)
        return;
    std::memcpy(m_receiveBuffer.get(), data, std::size_t(size));
    dispatch(m_receiveBuffer.get(), int(size));
}

void QWxBs::dispatch(char *data, int size)
{
    dispatchFrame(WxLink::parseDatagram(data, size, m_zoneFilter));
}

void QWxBs::dispatchBatch(int n)
{
    if (!m_voicePrefetch) {
        for (int i = 0; i < n; ++i) {
            m_arrivalAgeMs = m_batch->ageMs(i);
            dispatch(m_batch->data(i), m_batch->size(i));
        }
        m_arrivalAgeMs = 0;
        return;
    }
    WxLink::ReceivedFrame frames[BatchCapacity];
    VoiceRef voice[BatchCapacity];
    n = qMin(n, BatchCapacity);
    int voices = 0;
    const int filter = m_zoneFilter;
    for (int i = 0; i < n; ++i) {
        frames[i] = WxLink::parseDatagram(m_batch->data(i), m_batch->size(i), filter);
        const WxLink::ReceivedFrame &f = frames[i];
        if (f.kind == WxLink::ReceivedFrame::RelayVoice || f.kind == WxLink::ReceivedFrame::ProxyVoice)
            voice[voices++] = { f.kind == WxLink::ReceivedFrame::ProxyVoice, f.devId, f.zoneTag, f.groupId };
    }
    if (voices > 1)
        m_voicePrefetch(voice, voices);
    for (int i = 0; i < n; ++i) {
        // A receiver may change the filter halfway through a batch; the datagrams after it are read anew.
        if (m_zoneFilter != filter)
            frames[i] = WxLink::parseDatagram(m_batch->data(i), m_batch->size(i), m_zoneFilter);
        m_arrivalAgeMs = m_batch->ageMs(i);
        dispatchFrame(frames[i]);
    }
    m_arrivalAgeMs = 0;
}

void QWxBs::dispatchFrame(const WxLink::ReceivedFrame &f)
{
    switch (f.kind) {
    case WxLink::ReceivedFrame::Drop:
        break;
    case WxLink::ReceivedFrame::ConfigReport:
        parseReport(f.payload, short(f.payloadLength));
        break;
    case WxLink::ReceivedFrame::RelayVoice:
    case WxLink::ReceivedFrame::ProxyVoice: {
        const bool proxied = f.kind == WxLink::ReceivedFrame::ProxyVoice;
        char *block = f.payload + WxLink::RelayHeaderSize;
        if (m_voiceHandler)
            m_voiceHandler(proxied, f.devId, f.zoneTag, f.groupId, block, WxLink::VoiceBlockSize);
        if (proxied)
            emit ProxyVoice(f.devId, f.zoneTag, f.groupId, block, WxLink::VoiceBlockSize);
        else
            emit RelayVoice(f.devId, f.zoneTag, f.groupId, block, WxLink::VoiceBlockSize);
        break;
    }
    case WxLink::ReceivedFrame::RelayData:
        emit reportRelayData(f.payload, short(f.payloadLength));
        break;
    case WxLink::ReceivedFrame::ProxyData:
        emit reportProxyData(f.payload, short(f.payloadLength));
        break;
    }
}
