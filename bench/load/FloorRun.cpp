/*
 * Measures what a minimal receive-and-write loop costs on voice from the simulator. run() starts
 * the simulator in the peer namespace, waits through readSim() until its stations are announced,
 * opens the socket, launches receiveLoop() on a second thread and only then orders the talks.
 * While it waits, a nested event loop keeps the simulator's output flowing into the counters that
 * end the wait. The loop thread fills m_figures without a lock, so they are read only after the
 * join.
 */
#include "FloorRun.h"

#include "link/WxLink.h"
#include "recording/QVoiceRecordStream.h"
#include "support/ProcStats.h"

#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {
constexpr int PerStation = 5;
constexpr int Batch = 64;
// The extra byte keeps an oversized datagram recognisable: it arrives as MaxFrame + 1 bytes, not
// cut to a legal length.
constexpr int SlotBytes = WxLink::MaxFrame + 1;
constexpr int GatherBytes = QVoiceRecordStream::DefaultGatherFrames * VoiceFrameBytes;
constexpr int ReceiveBuffer = 32 * 1024 * 1024;
constexpr int IdlePollMs = 100;

struct PathFile
{
    int fd = -1;
    int used = 0;
    char *gathered = nullptr;
};

// Joins on the interface that holds the address local; both addresses are dotted IPv4 text.
bool joinGroup(int fd, const char *group, const char *local)
{
    ip_mreq m {};
    m.imr_multiaddr.s_addr = inet_addr(group);
    m.imr_interface.s_addr = inet_addr(local);
    return setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0;
}
} // namespace

FloorRun::FloorRun(const NetNs &ns, int paths, double seconds, int restMs, const QString &dir)
    : m_ns(ns)
    , m_paths(paths)
    , m_seconds(seconds)
    , m_restMs(restMs)
    , m_dir(dir)
{
    // The simulator's errors go straight to this process's stderr, so that readSim() parses
    // standard output alone.
    m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_sim, &QProcess::readyReadStandardOutput, this, &FloorRun::readSim);
}

FloorRun::~FloorRun()
{
    // run() joins the thread itself; the join here serves a run that was left earlier. The
    // simulator gets SIGTERM and three seconds, then a kill and a second wait, so that the
    // QProcess is not destroyed with a live child.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_sim.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_sim.processId()), SIGTERM);
        if (!m_sim.waitForFinished(3000))
            m_sim.kill();
        m_sim.waitForFinished(3000);
    }
}

void FloorRun::readSim()
{
    static const QRegularExpression device(QStringLiteral(" device index=(\\d+) serial=(\\S+) "));
    m_pending += m_sim.readAllStandardOutput();
    int nl;
    // Only whole lines are taken; a line cut by the pipe stays in m_pending until its rest
    // arrives.
    while ((nl = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(m_pending.left(nl));
        m_pending.remove(0, nl + 1);
        QRegularExpressionMatch m;
        if ((m = device.match(line)).hasMatch()) {
            const int index = m.captured(1).toInt();
            // The list grows to the announced index, so device lines may come in another order
            // than their numbers; gaps hold empty strings.
            while (m_serials.size() <= index)
                m_serials << QString();
            m_serials[index] = m.captured(2);
        } else if (line.contains(QLatin1String(" ready "))) {
            m_ready = true;
        } else if (line.contains(QLatin1String(" talk-end "))) {
            ++m_talksEnded;
        }
    }
}

// Good for one call per object: the stop flag, the talk count and the figures are not reset.
FloorRun::Figures FloorRun::run()
{
    // Rounded up, so that a last, partly used station is counted: 500 paths need 100 stations, 501
    // need 101.
    const int stations = (m_paths + PerStation - 1) / PerStation;
    QStringList argv = m_ns.peerExec();
    argv << QStringLiteral(VELMS_APP_BIN_DIR "/velsim") << "--devices" << QStringLiteral("0:%1").arg(stations)
         << "--heartbeat"
         << "0"
         << "--quiet"
         << "--ip"
         << "10.79.0.2"
         << "--seed"
         << "11";
    // takeFirst() removes the program name before start() reads the list, which it gets by
    // reference; the rest are the arguments.
    m_sim.start(argv.takeFirst(), argv);
    if (!m_sim.waitForStarted(5000)) {
        m_figures.error = QStringLiteral("the simulator did not start");
        return m_figures;
    }
    QEventLoop loop;
    // Runs the event loop until done() holds or ms have passed, looking every 20 ms. The condition
    // is tested before the loop starts and once more at the end, so one that comes true right at
    // the limit still counts.
    auto waitFor = [&](const std::function<bool()> &done, int ms) {
        QTimer poll;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        poll.start(20);
        limit.start(ms);
        if (!done())
            loop.exec();
        return done();
    };
    if (!waitFor([this, stations] { return m_ready && m_serials.size() == stations; }, 10000)) {
        m_figures.error = QStringLiteral("the simulator did not get ready");
        return m_figures;
    }

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(WxLink::Port);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0
        || !joinGroup(fd, WxLink::GroupVoice, "10.79.0.1") || !joinGroup(fd, WxLink::GroupConfig, "10.79.0.1")) {
        m_figures.error = QStringLiteral("cannot open the reference socket: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return m_figures;
    }
    setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &ReceiveBuffer, sizeof ReceiveBuffer);
    // The socket is open and joined: what arrives before the thread reads waits in its queue.
    m_thread = std::thread([this, fd] { receiveLoop(fd); });

    QByteArray commands;
    // Path 7 becomes station 1, zone 1007, group 2 and a tone of 307 Hz. The zone differs from
    // path to path, which gives each a recording key of its own.
    for (int p = 0; p < m_paths; ++p)
        commands += QStringLiteral("talk %1 %2 %3 %4 tone %5\n")
                        .arg(m_serials.at(p / PerStation))
                        .arg(1000 + p)
                        .arg(p % PerStation)
                        .arg(m_seconds)
                        .arg(300 + p % 700)
                        .toLatin1();
    m_sim.write(commands);
    // The talks run in real time, so the limit is their length plus 15 s: 60 s of voice may take
    // 75 s.
    const bool ended = waitFor([this] { return m_talksEnded >= m_paths; }, int(m_seconds * 1000) + 15000);
    // What is still queued arrives within the rest; then the loop ends and writes what it gathered.
    waitFor([] { return false; }, 200);
    // The order matters: the thread reads from fd and writes m_figures until it is joined, so the
    // close and the use of the figures come after that.
    m_stop = true;
    m_thread.join();
    ::close(fd);
    m_sim.write("quit\n");
    m_sim.waitForFinished(5000);
    if (!ended)
        m_figures.error = QStringLiteral("only %1 of %2 talks ended").arg(m_talksEnded).arg(m_paths);
    m_figures.ok = ended && m_figures.datagrams > 0;
    return m_figures;
}

void FloorRun::receiveLoop(int fd)
{
    std::vector<char> received(std::size_t(Batch) * SlotBytes);
    std::vector<mmsghdr> messages(Batch);
    std::vector<iovec> vectors(Batch);
    for (int i = 0; i < Batch; ++i) {
        vectors[std::size_t(i)] = { received.data() + std::size_t(i) * SlotBytes, std::size_t(SlotBytes) };
        messages[std::size_t(i)].msg_hdr = {};
        messages[std::size_t(i)].msg_hdr.msg_iov = &vectors[std::size_t(i)];
        messages[std::size_t(i)].msg_hdr.msg_iovlen = 1;
    }
    // One block for all gatherings: given back whole at the end, so the library's phase starts as it would
    // without this one.
    std::vector<char> gatherings(std::size_t(m_paths) * GatherBytes);
    std::unordered_map<quint64, PathFile> files;
    files.reserve(std::size_t(m_paths) * 2);
    QDir().mkpath(m_dir);
    const timespec rest { 0, long(m_restMs) * 1000000L };
    // A negative value marks that nothing has been received yet.
    double firstCpu = -1;
    double lastCpu = 0;
    auto firstWall = std::chrono::steady_clock::now();
    auto lastWall = firstWall;
    while (!m_stop) {
        const int n = recvmmsg(fd, messages.data(), Batch, MSG_DONTWAIT, nullptr);
        if (n <= 0) {
            pollfd p { fd, POLLIN, 0 };
            ::poll(&p, 1, IdlePollMs);
            continue;
        }
        // The clocks start after the first batch has been received, so the wait for the talks is
        // left out while the handling of that batch is counted.
        if (firstCpu < 0) {
            firstCpu = ProcStats::threadCpuSeconds();
            firstWall = std::chrono::steady_clock::now();
        }
        for (int i = 0; i < n; ++i) {
            char *data = received.data() + std::size_t(i) * SlotBytes;
            const WxLink::ReceivedFrame f = WxLink::parseDatagram(data, messages[std::size_t(i)].msg_len, 0);
            if (f.kind != WxLink::ReceivedFrame::RelayVoice && f.kind != WxLink::ReceivedFrame::ProxyVoice)
                continue;
            ++m_figures.datagrams;
            // Bit 0 tells proxied from relayed voice, the group sits above it, then the zone from
            // bit 16 and the device from bit 32. Group 2 relayed gives the low bits 4, proxied 5.
            const quint64 key = quint64(f.devId) << 32 | quint64(f.zoneTag) << 16 | quint64(f.groupId) << 1
                | (f.kind == WxLink::ReceivedFrame::ProxyVoice ? 1 : 0);
            auto found = files.find(key);
            if (found == files.end()) {
                // A path too many is counted in the datagrams, but there is no gathering to copy
                // it to.
                if (files.size() >= std::size_t(m_paths))
                    continue;
                PathFile fresh;
                fresh.gathered = gatherings.data() + files.size() * GatherBytes;
                const QByteArray name = QFile::encodeName(m_dir + QStringLiteral("/floor-%1.snd").arg(files.size()));
                fresh.fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                found = files.emplace(key, fresh).first;
            }
            PathFile &path = found->second;
            std::memcpy(path.gathered + path.used, f.payload + WxLink::RelayHeaderSize, VoiceFrameBytes);
            path.used += VoiceFrameBytes;
            if (path.used == GatherBytes) {
                // Only complete writes are counted. The gathering starts over in any case, or the
                // next copy would run past its end.
                if (path.fd >= 0 && ::write(path.fd, path.gathered, std::size_t(path.used)) == path.used)
                    m_figures.bytesWritten += path.used;
                path.used = 0;
            }
        }
        // Read again after each batch, so the figures end with the last batch received: the idle
        // time after it and the closing writes below stay out of the CPU time, while their bytes
        // are still counted.
        lastCpu = ProcStats::threadCpuSeconds();
        lastWall = std::chrono::steady_clock::now();
        if (n < Batch)
            nanosleep(&rest, nullptr);
    }
    for (auto &entry : files) {
        PathFile &path = entry.second;
        if (path.fd >= 0) {
            if (path.used > 0 && ::write(path.fd, path.gathered, std::size_t(path.used)) == path.used)
                m_figures.bytesWritten += path.used;
            ::close(path.fd);
        }
    }
    QDir(m_dir).removeRecursively();
    // Without any datagram both times keep their zero.
    if (firstCpu >= 0) {
        m_figures.cpuSeconds = lastCpu - firstCpu;
        m_figures.seconds = std::chrono::duration<double>(lastWall - firstWall).count();
    }
}
