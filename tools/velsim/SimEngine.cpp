#include "SimEngine.h"

#include "SimWire.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <QtEndian>
#include <QtMath>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The program holds the port with reuse restricted to its own user; a simulator on the same host (run by that
// user) shares it by asking for the same, plus address reuse for other simulators. The system's reason goes to
// *why: errno is taken right after the call that failed, before close() or Qt can change it.
bool bindSharedPort(QUdpSocket &socket, const QHostAddress &address, quint16 port, QString *why)
{
#ifdef Q_OS_LINUX
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *why = systemReason(errno);
        return false;
    }
    const int on = 1;
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = qToBigEndian<quint16>(port);
    sa.sin_addr.s_addr = qToBigEndian<quint32>(address.toIPv4Address());
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
        *why = systemReason(errno);
        ::close(fd);
        return false;
    }
    if (!socket.setSocketDescriptor(fd, QAbstractSocket::BoundState)) {
        *why = socket.errorString();
        ::close(fd);
        return false;
    }
    return true;
#else
    if (socket.bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return true;
    *why = socket.errorString();
    return false;
#endif
}

// Qt's join reports "Unknown error" for the ENODEV of a host without a multicast route: the join is made here
// on the socket's descriptor, so that the reason is the system's own.
bool joinGroup(QUdpSocket &socket, const QHostAddress &group, const QNetworkInterface &iface, QString *why)
{
#ifdef Q_OS_LINUX
    ip_mreqn req;
    std::memset(&req, 0, sizeof req);
    req.imr_multiaddr.s_addr = qToBigEndian<quint32>(group.toIPv4Address());
    req.imr_address.s_addr = INADDR_ANY;
    req.imr_ifindex = iface.isValid() ? iface.index() : 0;
    if (::setsockopt(int(socket.socketDescriptor()), IPPROTO_IP, IP_ADD_MEMBERSHIP, &req, sizeof req) == 0)
        return true;
    *why = systemReason(errno);
    return false;
#else
    if (iface.isValid() ? socket.joinMulticastGroup(group, iface) : socket.joinMulticastGroup(group))
        return true;
    *why = socket.errorString();
    return false;
#endif
}
} // namespace

using namespace SimWire;

namespace {
// Heartbeat reports of many devices are spread over the interval; the report queue sends this many per pass
// of the event loop so that a fleet's answer to discovery does not arrive as one burst.
constexpr int ReportsPerPass = 32;
constexpr int VoiceTickMs = 5;
constexpr int HeartbeatTickMs = 50;
// The library sends each configuration set several times (to the group and to the device's address);
// the copies arrive within milliseconds and are applied once.
constexpr int DuplicateWindowMs = 1000;
constexpr int ToneAmplitude = 8000;
// Datagrams per pass of the event loop while flooding: as fast as the socket takes them, without starving
// the simulator's own input.
constexpr int FloodPerPass = 256;
} // namespace

SimEngine::SimEngine(const SimOptions &options, QObject *parent)
    : QObject(parent)
    , m_opt(options)
    , m_out(stdout)
{
    m_voiceTimer.setTimerType(Qt::PreciseTimer);
    m_voiceTimer.setInterval(VoiceTickMs);
    connect(&m_voiceTimer, &QTimer::timeout, this, &SimEngine::onVoiceTick);
    m_heartbeatTimer.setInterval(HeartbeatTickMs);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &SimEngine::onHeartbeatTick);
    m_reportTimer.setInterval(0);
    connect(&m_reportTimer, &QTimer::timeout, this, &SimEngine::onReportQueue);
    m_floodTimer.setInterval(0);
    connect(&m_floodTimer, &QTimer::timeout, this, &SimEngine::onFloodTick);
    m_clock.start();
}

SimEngine::~SimEngine() = default;

void SimEngine::addDevice(int type, const QByteArray &serial, quint32 seed, const QByteArray &ipAddress)
{
    SimDevice d;
    d.serial = serial;
    d.type = type;
    d.version = 100 + int(seed % 50);
    d.devId = devIdOf(serial);
    d.values = SimConfigText::defaultValues(type, seed, ipAddress);
    m_devices.push_back(d);
}

bool SimEngine::start(QString *error)
{
    m_socket = new QUdpSocket(this);
    QString why;
    if (!bindSharedPort(*m_socket, m_opt.bindAddress, Port, &why)) {
        *error = QStringLiteral("cannot bind port %1: %2").arg(Port).arg(why);
        return false;
    }
    m_socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    // Many talk paths send hundreds of frames per tick; a small send buffer would refuse some.
    m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4 * 1024 * 1024);
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1024 * 1024);
    QNetworkInterface iface;
    if (m_opt.bindAddress != QHostAddress::AnyIPv4) {
        for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
            for (const QNetworkAddressEntry &e : i.addressEntries()) {
                if (e.ip() == m_opt.bindAddress)
                    iface = i;
            }
        }
        if (iface.isValid())
            m_socket->setMulticastInterface(iface);
    }
    for (const char *g : { GroupConfig, GroupVoice }) {
        if (!joinGroup(*m_socket, QHostAddress(QLatin1String(g)), iface, &why)) {
            *error = QStringLiteral("cannot join group %1: %2").arg(QLatin1String(g), why);
            return false;
        }
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &SimEngine::onReadyRead);

    const qint64 now = m_clock.elapsed();
    const qint64 interval = qint64(m_opt.heartbeatSeconds * 1000);
    for (int i = 0; i < m_devices.size(); ++i) {
        const SimDevice &d = m_devices.at(i);
        m_devices[i].nextHeartbeatMs = interval > 0 ? now + (interval * i) / qMax(1, m_devices.size()) : 0;
        print(QStringLiteral("device index=%1 serial=%2 type=%3 devid=%4 ip=%5 zone=%6")
                  .arg(i)
                  .arg(QString::fromLatin1(d.serial))
                  .arg(d.type)
                  .arg(d.devId)
                  .arg(QString::fromLatin1(d.values.value("IPAddress")))
                  .arg(QString::fromLatin1(d.values.value("ZoneMagic"))));
        if (!m_opt.quiet)
            print(QStringLiteral("config serial=%1 text=\"%2\"")
                      .arg(QString::fromLatin1(d.serial),
                           QString::fromLatin1(SimConfigText::escape(
                               SimConfigText::reportText(d.type, d.serial, d.version, d.values)))));
    }
    if (interval > 0)
        m_heartbeatTimer.start();
    m_voiceTimer.start();
    print(QStringLiteral("ready devices=%1 port=%2 target=%3 heartbeat=%4s")
              .arg(m_devices.size())
              .arg(Port)
              .arg(m_opt.target.toString())
              .arg(m_opt.heartbeatSeconds));
    return true;
}

void SimEngine::print(const QString &line)
{
    m_out << QString::number(m_clock.elapsed() / 1000.0, 'f', 3).rightJustified(9) << ' ' << line << '\n';
    m_out.flush();
}

void SimEngine::send(quint8 command, quint16 zoneTag, const QByteArray &payload)
{
    const QByteArray frame = buildFrame(command, m_sequence++, zoneTag, payload);
    if (frame.isEmpty())
        return;
    if (m_socket && m_socket->writeDatagram(frame, m_opt.target, Port) == frame.size())
        ++m_txFrames;
    else
        ++m_txErrors;
}

void SimEngine::onReadyRead()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        receive(d.data(), d.senderAddress());
    }
}

void SimEngine::receive(const QByteArray &datagram, const QHostAddress &from)
{
    ++m_rxFrames;
    handleFrame(datagram, from);
}

void SimEngine::handleFrame(const QByteArray &datagram, const QHostAddress &from)
{
    const Frame f = parseFrame(datagram);
    if (!f.valid)
        return;
    switch (f.header.command) {
    case CmdDiscovery: {
        // Every socket of the library sends the request with one sequence value: answer it once.
        const qint64 now = m_clock.elapsed();
        if (f.header.sequence == m_lastDiscoverySeq && now - m_lastDiscoveryMs < DuplicateWindowMs)
            return;
        m_lastDiscoverySeq = f.header.sequence;
        m_lastDiscoveryMs = now;
        const bool formOk = f.header.magic == Magic && f.header.version == Version && f.payload.isEmpty();
        print(QStringLiteral("rx discovery from=%1 seq=%2 form=%3")
                  .arg(from.toString())
                  .arg(f.header.sequence)
                  .arg(formOk ? "ok" : "bad"));
        for (int i = 0; i < m_devices.size(); ++i) {
            if (!m_devices.at(i).silent)
                queueReport(i, "discovery");
        }
        break;
    }
    case CmdConfigSet:
        handleConfigSet(f.payload, f.header.sequence);
        break;
    case CmdRelayData:
    case CmdProxyData: {
        // The library writes each data frame twice (to the group, then to the group as its address), with one
        // sequence value: a terminal acts on it once.
        const qint64 now = m_clock.elapsed();
        if (f.header.sequence == m_lastDataSeq && f.payload == m_lastData && now - m_lastDataMs < DuplicateWindowMs)
            return;
        m_lastDataSeq = f.header.sequence;
        m_lastData = f.payload;
        m_lastDataMs = now;
        handleData(f.payload, f.header.zoneTag, f.header.command == CmdProxyData);
        break;
    }
    default:
        // Reports, voice and the simulator's own frames coming back from the group.
        break;
    }
}

void SimEngine::handleConfigSet(const QByteArray &payload, quint16 sequence)
{
    const qint64 now = m_clock.elapsed();
    if (payload == m_lastSet && now - m_lastSetMs < DuplicateWindowMs)
        return;
    m_lastSet = payload;
    m_lastSetMs = now;
    const QByteArray serial = SimConfigText::serialOfSet(payload);
    const int idx = findDevice(serial);
    if (idx < 0 || m_devices.at(idx).serial.compare(serial, Qt::CaseInsensitive) != 0) {
        if (!m_opt.quiet)
            print(QStringLiteral("rx config-set serial=%1 seq=%2 (not one of these devices)")
                      .arg(QString::fromLatin1(serial))
                      .arg(sequence));
        return;
    }
    SimDevice &d = m_devices[idx];
    if (d.silent)
        return;
    const SimConfigText::SetCheck check = SimConfigText::checkSet(d.type, payload);
    print(QStringLiteral("rx config-set serial=%1 type=%2 seq=%3 bytes=%4 form=%5%6 text=\"%7\"")
              .arg(QString::fromLatin1(d.serial))
              .arg(d.type)
              .arg(sequence)
              .arg(payload.size())
              .arg(check.ok ? "ok" : "bad")
              .arg(check.ok ? QString() : QStringLiteral(" problem=\"%1\"").arg(check.problem))
              .arg(QString::fromLatin1(SimConfigText::escape(payload))));
    if (!check.ok) {
        print(QStringLiteral("rejected serial=%1").arg(QString::fromLatin1(d.serial)));
        return;
    }
    QStringList changed;
    for (auto it = check.values.constBegin(); it != check.values.constEnd(); ++it) {
        if (d.values.value(it.key()) != it.value())
            changed << QString::fromLatin1(it.key() + '=' + it.value());
        d.values[it.key()] = it.value();
    }
    print(QStringLiteral("applied serial=%1 changed=%2")
              .arg(QString::fromLatin1(d.serial), changed.isEmpty() ? QStringLiteral("-") : changed.join(',')));
    queueReport(idx, "set");
}

void SimEngine::handleData(const QByteArray &payload, quint16 zoneTag, bool proxied)
{
    if (payload.size() < RelayHeaderSize)
        return;
    const uchar *h = reinterpret_cast<const uchar *>(payload.constData());
    const bool ownFrame = qFromLittleEndian<quint16>(h + 16) != 0xFFFF;
    if (ownFrame)
        return; // records the simulator sent itself, looped back by the group
    const bool headerOk = h[0] == 0 && qFromLittleEndian<quint16>(h + 18) == 0x0FFF;
    for (const Tlv &t : walkTlv(payload.mid(RelayHeaderSize))) {
        if (t.type != TlvCallControl)
            continue;
        const QByteArray &v = t.value;
        const int count = v.size() >= 3 ? quint8(v.at(2)) : -1;
        const bool formOk = headerOk && v.size() >= 3 && quint8(v.at(0)) == 0xFF && v.size() == 3 + count && count >= 1
            && count <= 20;
        QStringList ids;
        for (int i = 3; i < v.size(); ++i)
            ids << QString::number(quint8(v.at(i)));
        const int status = v.size() >= 2 ? quint8(v.at(1)) : -1;
        print(QStringLiteral("rx callctrl%1 zone=%2 status=%3 count=%4 ids=%5 form=%6")
                  .arg(proxied ? "(proxied)" : "")
                  .arg(zoneTag)
                  .arg(status)
                  .arg(count)
                  .arg(ids.join(','))
                  .arg(formOk ? "ok" : "bad"));
        if (m_opt.answerStatus && formOk) {
            for (int i = 3; i < v.size(); ++i)
                sendStatus(quint8(v.at(i)), status);
        }
    }
}

void SimEngine::sendStatus(int terminalId, int status)
{
    const SimDevice *d = m_devices.isEmpty() ? nullptr : &m_devices.first();
    QByteArray payload = relayHeader(0, d ? quint8(d->type) : 0, d ? d->devId : 0);
    payload += char(TlvCallStatus);
    payload += char(2);
    payload += char(terminalId & 0xFF);
    payload += char(status & 0xFF);
    send(CmdRelayData, m_opt.dataZoneTag, payload);
    print(QStringLiteral("tx callstatus id=%1 status=%2 zone=%3")
              .arg(terminalId & 0xFF)
              .arg(status)
              .arg(m_opt.dataZoneTag));
}

void SimEngine::queueReport(int device, const char *reason)
{
    m_reportQueue.emplace_back(device, reason);
    if (m_opt.burst) {
        onReportQueue();
        return;
    }
    if (!m_reportTimer.isActive())
        m_reportTimer.start();
}

void SimEngine::onReportQueue()
{
    int budget = m_opt.burst ? int(m_reportQueue.size()) : ReportsPerPass;
    while (budget-- > 0 && !m_reportQueue.empty()) {
        const auto [device, reason] = m_reportQueue.front();
        m_reportQueue.pop_front();
        sendReport(device, reason);
    }
    if (m_reportQueue.empty())
        m_reportTimer.stop();
}

void SimEngine::sendReport(int device, const char *reason)
{
    const SimDevice &d = m_devices.at(device);
    if (d.silent)
        return;
    send(CmdConfigReport, 0, SimConfigText::reportText(d.type, d.serial, d.version, d.values));
    if (!m_opt.quiet)
        print(QStringLiteral("tx report serial=%1 type=%2 reason=%3")
                  .arg(QString::fromLatin1(d.serial))
                  .arg(d.type)
                  .arg(QLatin1String(reason)));
}

void SimEngine::onHeartbeatTick()
{
    const qint64 now = m_clock.elapsed();
    const qint64 interval = qint64(m_opt.heartbeatSeconds * 1000);
    for (int i = 0; i < m_devices.size(); ++i) {
        SimDevice &d = m_devices[i];
        if (d.nextHeartbeatMs > now)
            continue;
        d.nextHeartbeatMs += interval;
        if (d.nextHeartbeatMs <= now)
            d.nextHeartbeatMs = now + interval;
        if (!d.silent)
            queueReport(i, "heartbeat");
    }
}

bool SimEngine::startTalk(const QByteArray &dev, const SimTalkPlan &plan, QString *error)
{
    const int idx = findDevice(dev);
    if (idx < 0) {
        *error = QStringLiteral("no device %1").arg(QString::fromLatin1(dev));
        return false;
    }
    Talk t;
    t.device = idx;
    t.plan = plan;
    t.startMs = m_clock.elapsed();
    t.totalSlots = qMax<qint64>(1, qint64(plan.seconds * 1000.0 / VoiceFrameMs + 0.5));
    if (!plan.file.isEmpty()) {
        QFile f(plan.file);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(plan.file);
            return false;
        }
        t.source = f.readAll();
        if (t.source.isEmpty()) {
            *error = QStringLiteral("%1 is empty").arg(plan.file);
            return false;
        }
    } else {
        // One second of the tone: a whole number of periods for an integer frequency, so it loops seamlessly.
        t.source.resize(16000 * 2);
        for (int i = 0; i < 16000; ++i) {
            const qint16 s = qint16(ToneAmplitude * qSin(2 * M_PI * plan.toneHz * i / 16000.0));
            qToLittleEndian<qint16>(s, reinterpret_cast<uchar *>(t.source.data()) + 2 * i);
        }
    }
    m_talks.push_back(t);
    print(
        QStringLiteral("talk-start serial=%1 devid=%2 zone=%3 group=%4 kind=%5 seconds=%6 spurt=%7 pause=%8 source=%9")
            .arg(QString::fromLatin1(m_devices.at(idx).serial))
            .arg(m_devices.at(idx).devId)
            .arg(plan.zone)
            .arg(plan.group)
            .arg(plan.proxied ? "proxy" : "relay")
            .arg(plan.seconds)
            .arg(plan.spurtMs)
            .arg(plan.pauseMs)
            .arg(plan.file.isEmpty() ? QStringLiteral("tone:%1").arg(plan.toneHz) : plan.file));
    return true;
}

void SimEngine::onVoiceTick()
{
    if (m_talks.isEmpty())
        return;
    const qint64 now = m_clock.elapsed();
    for (int k = 0; k < m_talks.size();) {
        Talk &t = m_talks[k];
        const SimDevice &d = m_devices.at(t.device);
        while (t.slot < t.totalSlots && t.startMs + t.slot * VoiceFrameMs <= now) {
            const int cycle = t.plan.spurtMs + t.plan.pauseMs;
            const bool talking = t.plan.spurtMs <= 0 || (t.slot * VoiceFrameMs) % cycle < t.plan.spurtMs;
            ++t.slot;
            if (!talking || d.silent)
                continue;
            QByteArray block(VoiceBlockSize, '\0');
            for (int b = 0; b < VoiceBlockSize;) {
                const int n = qMin(VoiceBlockSize - b, t.source.size() - t.sourcePos);
                memcpy(block.data() + b, t.source.constData() + t.sourcePos, size_t(n));
                b += n;
                t.sourcePos = (t.sourcePos + n) % t.source.size();
            }
            const quint8 cmd = t.plan.proxied ? CmdProxyVoice : CmdRelayVoice;
            const qint64 before = m_txFrames;
            send(cmd, quint16(t.plan.zone), voicePayload(quint8(t.plan.group), quint8(d.type), d.devId, block));
            if (m_txFrames > before) {
                ++t.framesSent;
                ++m_txVoiceFrames;
            }
        }
        if (t.slot >= t.totalSlots) {
            print(QStringLiteral("talk-end serial=%1 zone=%2 group=%3 kind=%4 frames=%5 bytes=%6")
                      .arg(QString::fromLatin1(d.serial))
                      .arg(t.plan.zone)
                      .arg(t.plan.group)
                      .arg(t.plan.proxied ? "proxy" : "relay")
                      .arg(t.framesSent)
                      .arg(t.framesSent * VoiceBlockSize));
            m_talks.removeAt(k);
            continue;
        }
        ++k;
    }
}

int SimEngine::findDevice(const QByteArray &dev) const
{
    for (int i = 0; i < m_devices.size(); ++i) {
        if (m_devices.at(i).serial.compare(dev, Qt::CaseInsensitive) == 0)
            return i;
    }
    bool ok = false;
    const int idx = (dev.startsWith('#') ? dev.mid(1) : dev).toInt(&ok);
    if (ok && dev.size() < 12 && idx >= 0 && idx < m_devices.size())
        return idx;
    return -1;
}

QList<int> SimEngine::selectDevices(const QByteArray &dev) const
{
    QList<int> out;
    if (dev == "all") {
        for (int i = 0; i < m_devices.size(); ++i)
            out << i;
    } else if (findDevice(dev) >= 0) {
        out << findDevice(dev);
    }
    return out;
}

QString SimEngine::commandHelp()
{
    return QStringLiteral(
        "Commands on standard input, one per line (<dev> is a serial, a device index, or \"all\" where shown):\n"
        "  list                              show the devices\n"
        "  report <dev|all>                  send a configuration report now\n"
        "  silence <dev|all>                 stop answering and reporting (the device seems off)\n"
        "  resume <dev|all>                  answer again and report at once\n"
        "  local <dev> <Key>=<value> ...     change values on the device itself (as its front panel would)\n"
        "                                    and report them\n"
        "  talk <dev> <zone> <group> <seconds> [proxy] [spurt <ms> pause <ms>] [tone <hz> | file <path>]\n"
        "                                    relay voice on one talk path\n"
        "  stop                              end every talk\n"
        "  status <terminal> <status>        send a terminal call status record (TLV type 11)\n"
        "  flood-reports <count>             a burst of reports from <count> devices with distinct serials\n"
        "  flood-random <seconds>            random datagrams of every command and length at full rate\n"
        "  quit                              end the simulator\n");
}

void SimEngine::command(const QByteArray &line)
{
    const QList<QByteArray> w = line.simplified().split(' ');
    if (w.isEmpty() || w.first().isEmpty())
        return;
    const QByteArray &cmd = w.first();
    auto bad = [&](const QString &why) { print(QStringLiteral("error %1: %2").arg(QString::fromLatin1(line), why)); };
    if (cmd == "quit") {
        QCoreApplication::quit();
    } else if (cmd == "list") {
        for (int i = 0; i < m_devices.size(); ++i)
            print(QStringLiteral("device index=%1 serial=%2 type=%3 devid=%4 %5")
                      .arg(i)
                      .arg(QString::fromLatin1(m_devices.at(i).serial))
                      .arg(m_devices.at(i).type)
                      .arg(m_devices.at(i).devId)
                      .arg(m_devices.at(i).silent ? "silent" : "active"));
    } else if ((cmd == "silence" || cmd == "resume" || cmd == "report") && w.size() == 2) {
        const QList<int> sel = selectDevices(w.at(1));
        if (sel.isEmpty())
            return bad(QStringLiteral("no such device"));
        for (int i : sel) {
            if (cmd == "silence")
                m_devices[i].silent = true;
            else if (cmd == "resume")
                m_devices[i].silent = false;
            print(QStringLiteral("%1 serial=%2")
                      .arg(QString::fromLatin1(cmd), QString::fromLatin1(m_devices.at(i).serial)));
            if (cmd != "silence")
                queueReport(i, cmd == "resume" ? "resume" : "command");
        }
    } else if (cmd == "local" && w.size() >= 3) {
        const int idx = findDevice(w.at(1));
        if (idx < 0)
            return bad(QStringLiteral("no such device"));
        SimDevice &d = m_devices[idx];
        QStringList changed;
        for (int i = 2; i < w.size(); ++i) {
            const int eq = w.at(i).indexOf('=');
            const QByteArray key = eq > 0 ? w.at(i).left(eq) : QByteArray();
            if (!d.values.contains(key))
                return bad(QStringLiteral("no key %1 on this device").arg(QString::fromLatin1(key)));
            d.values[key] = w.at(i).mid(eq + 1);
            changed << QString::fromLatin1(w.at(i));
        }
        print(QStringLiteral("local serial=%1 changed=%2").arg(QString::fromLatin1(d.serial), changed.join(',')));
        queueReport(idx, "local");
    } else if (cmd == "talk" && w.size() >= 5) {
        SimTalkPlan plan;
        bool ok1, ok2, ok3;
        plan.zone = w.at(2).toInt(&ok1);
        plan.group = w.at(3).toInt(&ok2);
        plan.seconds = w.at(4).toDouble(&ok3);
        if (!ok1 || !ok2 || !ok3 || plan.seconds <= 0)
            return bad(QStringLiteral("zone, group and seconds must be numbers"));
        for (int i = 5; i < w.size(); ++i) {
            const QByteArray &o = w.at(i);
            const QByteArray arg = i + 1 < w.size() ? w.at(i + 1) : QByteArray();
            if (o == "proxy")
                plan.proxied = true;
            else if (o == "relay")
                plan.proxied = false;
            else if (o == "spurt" && !arg.isEmpty())
                plan.spurtMs = w.at(++i).toInt();
            else if (o == "pause" && !arg.isEmpty())
                plan.pauseMs = w.at(++i).toInt();
            else if (o == "tone" && !arg.isEmpty())
                plan.toneHz = w.at(++i).toInt();
            else if (o == "file" && !arg.isEmpty())
                plan.file = QString::fromLocal8Bit(w.at(++i));
            else
                return bad(QStringLiteral("unknown talk option %1").arg(QString::fromLatin1(o)));
        }
        if (plan.spurtMs < 0 || plan.pauseMs < 0 || (plan.pauseMs > 0 && plan.spurtMs == 0))
            return bad(QStringLiteral("a pause needs a spurt length"));
        QString err;
        if (!startTalk(w.at(1), plan, &err))
            bad(err);
    } else if (cmd == "stop") {
        for (Talk &t : m_talks)
            t.totalSlots = t.slot;
        onVoiceTick();
    } else if (cmd == "flood-reports" && w.size() == 2 && w.at(1).toInt() > 0) {
        startFlood(w.at(1).toInt(), 0);
    } else if (cmd == "flood-random" && w.size() == 2 && w.at(1).toDouble() > 0) {
        startFlood(0, w.at(1).toDouble());
    } else if (cmd == "status" && w.size() == 3) {
        sendStatus(w.at(1).toInt(), w.at(2).toInt());
    } else {
        bad(QStringLiteral("unknown command (see --help)"));
    }
}

void SimEngine::printSummary()
{
    print(QStringLiteral("summary sent=%1 voice-frames=%2 send-errors=%3 received=%4")
              .arg(m_txFrames)
              .arg(m_txVoiceFrames)
              .arg(m_txErrors)
              .arg(m_rxFrames));
}

void SimEngine::startFlood(int reports, double randomSeconds)
{
    if (m_floodTimer.isActive())
        return print(QStringLiteral("error a flood is running"));
    m_floodReportsLeft = reports;
    m_floodEndMs = randomSeconds > 0 ? m_clock.elapsed() + qint64(randomSeconds * 1000) : -1;
    m_floodSent = 0;
    m_floodErrors = 0;
    print(reports > 0 ? QStringLiteral("flood-start kind=reports count=%1").arg(reports)
                      : QStringLiteral("flood-start kind=random seconds=%1").arg(randomSeconds));
    m_floodTimer.start();
}

void SimEngine::onFloodTick()
{
    for (int n = 0; n < FloodPerPass; ++n) {
        QByteArray frame;
        if (m_floodReportsLeft > 0) {
            // Serials from a counter mixed into fixed bytes: distinct, and different from every generated device.
            const quint32 k = m_floodSerial++;
            const QByteArray serial
                = QByteArray("F100D0") + QByteArray::number(k, 16).rightJustified(10, '0').toUpper() + "C0FFEE00";
            static const SimConfigText::Values values = SimConfigText::defaultValues(0, 1, "10.99.0.1");
            frame = buildFrame(CmdConfigReport, m_sequence++, 0, SimConfigText::reportText(0, serial, 1, values));
        } else if (m_floodEndMs >= 0 && m_clock.elapsed() < m_floodEndMs) {
            frame = randomDatagram();
        } else {
            break;
        }
        if (m_socket->writeDatagram(frame, m_opt.target, Port) == frame.size()) {
            ++m_floodSent;
            if (m_floodReportsLeft > 0)
                --m_floodReportsLeft;
        } else {
            ++m_floodErrors; // the send buffer is full: try again on the next pass
            break;
        }
    }
    const bool reportsDone = m_floodEndMs < 0 && m_floodReportsLeft == 0;
    const bool randomDone = m_floodEndMs >= 0 && m_clock.elapsed() >= m_floodEndMs;
    if (reportsDone || randomDone) {
        m_floodTimer.stop();
        print(QStringLiteral("flood-end kind=%1 sent=%2 refused=%3")
                  .arg(reportsDone ? "reports" : "random")
                  .arg(m_floodSent)
                  .arg(m_floodErrors));
        m_floodEndMs = -1;
    }
}

QByteArray SimEngine::randomDatagram()
{
    QRandomGenerator *rng = QRandomGenerator::global();
    static const quint8 commands[] = { CmdConfigSet,  0xA1,         CmdConfigReport, CmdDiscovery,
                                       CmdRelayVoice, CmdRelayData, CmdProxyVoice,   CmdProxyData };
    const quint8 command = rng->bounded(8) == 0 ? quint8(rng->bounded(256)) : commands[rng->bounded(8)];
    // Lengths up to beyond the largest frame; the header's length field is right, short, long or random.
    const int size = rng->bounded(8) == 0 ? rng->bounded(MaxFrame + 200) : rng->bounded(HeaderSize, MaxFrame + 1);
    QByteArray d(size, '\0');
    for (int i = 0; i < size; ++i)
        d[i] = char(rng->bounded(256));
    if (command == CmdConfigReport && size > HeaderSize + 40 && rng->bounded(2)) {
        // Text that looks like a report, with random keys and values, so the decoder's paths are walked.
        static const char *keys[] = { "Serial",    "DevType", "Version", "Channel", "IPAddress", "Proxy",
                                      "ZoneMagic", "JBDepth", "GroupId", "AtemIp",  "junk" };
        QByteArray text;
        while (text.size() < size - HeaderSize - 30) {
            text += keys[rng->bounded(11)];
            text += ':';
            text += QByteArray::number(rng->bounded(-5, 300)) + (rng->bounded(3) ? "\n" : ".1.2\n");
        }
        d.replace(HeaderSize, text.size(), text.left(size - HeaderSize));
    }
    if (size >= HeaderSize) {
        uchar *p = reinterpret_cast<uchar *>(d.data());
        qToLittleEndian<quint32>(Magic, p);
        p[4] = Version;
        p[5] = command;
        const int lengthChoice = rng->bounded(4);
        if (lengthChoice < 2)
            qToLittleEndian<quint16>(quint16(size), p + 6);
        else if (lengthChoice == 2)
            qToLittleEndian<quint16>(quint16(rng->bounded(HeaderSize + 1)), p + 6);
        // else: the random bytes stay, usually longer than the datagram
        if ((command == CmdRelayData || command == CmdProxyData) && rng->bounded(2))
            qToLittleEndian<quint16>(0, p + 10); // passes a zone filter of 0, so the TLV walk runs
    }
    return d;
}
