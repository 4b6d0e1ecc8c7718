// The control API under hostile clients on its own network, inside a private network namespace: a well-behaved
// client's latency while 1000 idle connections (10 addresses), 200 connections sending one byte a second (10
// addresses) and 64 MiB of header lines from 16 connections run, against the same client on the quiet server in
// the same run. The attackers reconnect whenever the server ends one of their connections.
//
// Meanwhile the device simulator in a peer namespace (veth pair) talks on 500 paths with recording on, from a few
// seconds before the attack until after it, and the library's own counters say how many of the frames sent
// arrived and went to recording.
//
// Figures: p50 and p99 quiet and under attack, their ratio, unanswered requests, resident memory before, at its
// peak during the attack and after it; voice frames sent, received, recorded and lost, and the link sockets'
// receive-buffer drops. Usage: bench_api_abuse [--requests 300] [--attack-seconds 30] [--paths 500] (a bare number
// is --requests, as before; fewer for a server that lets each of them wait for its timeout; --paths 0: no voice).

#include "ApiTokens.h"
#include "QApiServer.h"
#include "VelHalApi.h"
#include "recording/QRecordPath.h"
#include "support/NetNs.h"
#include "support/ProcStats.h"
#include "support/TestAppDir.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <httplib.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
int Requests = 300;
// The client goes on measuring under attack for at least this long (and at least Requests requests).
double AttackSeconds = 30;
int VoicePaths = 500;
constexpr int PathsPerStation = 5;
// Voice starts this long before the attack, so that the memory before it already holds what recording needs.
constexpr int VoiceLeadMs = 3000;
constexpr int PaceMs = 10;
constexpr int IdleConnections = 1000;
constexpr int TrickleConnections = 200;
constexpr int FloodConnections = 16;
constexpr long long FloodBytes = 64ll * 1024 * 1024;
constexpr int Addresses = 10;

struct Figures
{
    double p50 = 0;
    double p99 = 0;
    int unanswered = 0;
    int requests = 0;
};

Figures measure(int port, const std::string &token, double minSeconds = 0)
{
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_connection_timeout(3, 0);
    client.set_read_timeout(3, 0);
    const httplib::Headers headers { { "Authorization", "Bearer " + token } };
    std::vector<double> ms;
    Figures f;
    const auto start = std::chrono::steady_clock::now();
    auto longEnough
        = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= minSeconds; };
    for (int i = 0; i < Requests || !longEnough(); ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        auto res = client.Get("/api/v1/system", headers);
        const auto t1 = std::chrono::steady_clock::now();
        if (!res || res->status != 200)
            ++f.unanswered;
        else
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(PaceMs));
        ++f.requests;
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        f.p50 = ms[ms.size() / 2];
        f.p99 = ms[std::min(ms.size() - 1, std::size_t(ms.size() * 0.99))];
    }
    return f;
}

// One attacking connection: what it is, when it last sent.
struct Attacker
{
    enum Kind { Idle, Trickle, Flood } kind;
    std::string from;
    int fd = -1;
    long long sent = 0;
    qint64 lastMs = 0;
};

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int connectFrom(const std::string &from, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    return fd;
}

struct AttackTotals
{
    std::atomic<long long> floodSent { 0 };
    std::atomic<int> reconnects { 0 };
    std::atomic<int> openAtEnd { 0 };
};

void attack(int port, const std::atomic<bool> &stop, AttackTotals *totals)
{
    std::vector<Attacker> all;
    for (int i = 0; i < IdleConnections; ++i)
        all.push_back({ Attacker::Idle, "127.0.1." + std::to_string(10 + i % Addresses) });
    for (int i = 0; i < TrickleConnections; ++i)
        all.push_back({ Attacker::Trickle, "127.0.2." + std::to_string(10 + i % Addresses) });
    for (int i = 0; i < FloodConnections; ++i)
        all.push_back({ Attacker::Flood, "127.0.3." + std::to_string(10 + i) });
    const std::string line(64 * 1024, 'a');
    const char *head = "GET /api/v1/system HTTP/1.1\r\nHost: x\r\nX-Attack: ";
    std::vector<pollfd> fds(all.size());
    char sink[4096];
    while (!stop) {
        const qint64 now = nowMs();
        for (std::size_t i = 0; i < all.size(); ++i) {
            Attacker &a = all[i];
            if (a.fd < 0) {
                if (a.kind == Attacker::Flood && totals->floodSent >= FloodBytes)
                    continue;
                a.fd = connectFrom(a.from, port);
                a.lastMs = now;
                a.sent = -1; // the head goes first, once connected
                totals->reconnects++;
            }
            fds[i] = { a.fd, short(POLLIN | POLLOUT), 0 };
        }
        poll(fds.data(), nfds_t(fds.size()), 20);
        for (std::size_t i = 0; i < all.size(); ++i) {
            Attacker &a = all[i];
            if (a.fd < 0)
                continue;
            bool closed = fds[i].revents & (POLLERR | POLLHUP);
            if (fds[i].revents & POLLIN)
                closed = closed || recv(a.fd, sink, sizeof sink, 0) <= 0;
            if (!closed && (fds[i].revents & POLLOUT)) {
                if (a.sent < 0) {
                    if (a.kind != Attacker::Idle)
                        closed = send(a.fd, head, std::strlen(head), MSG_NOSIGNAL) < 0;
                    a.sent = 0;
                } else if (a.kind == Attacker::Trickle && now - a.lastMs >= 1000) {
                    closed = send(a.fd, "a", 1, MSG_NOSIGNAL) < 0;
                    a.lastMs = now;
                } else if (a.kind == Attacker::Flood && totals->floodSent < FloodBytes) {
                    const ssize_t n = send(a.fd, line.data(), line.size(), MSG_NOSIGNAL);
                    closed = n < 0 && errno != EAGAIN;
                    if (n > 0)
                        totals->floodSent += n;
                }
            }
            if (closed) {
                close(a.fd);
                a.fd = -1;
            }
        }
    }
    int open = 0;
    for (Attacker &a : all) {
        if (a.fd >= 0) {
            ++open;
            close(a.fd);
        }
    }
    totals->openAtEnd = open;
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

template<typename Done> bool pumpUntil(int ms, Done done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() >= ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

qint64 linkDrops()
{
    qint64 drops = 0;
    for (const ProcStats::UdpSocketMem &s : ProcStats::udpSocketsOnPort(23458))
        drops += s.drops;
    return drops;
}

// The simulated floor: `paths` talk paths, five to a station, relayed by the simulator in the peer namespace to
// the library, which records them. Sent frames come from the simulator's own count at each talk's end; received
// and recorded ones from the library's counters (the ones its metrics export).
class Voice
{
public:
    struct Figures
    {
        qint64 sent = 0, received = 0, recorded = 0, inFiles = 0, drops = 0, sendErrors = 0;
        int talks = 0, talksEnded = 0;
    };

    Voice(const NetNs &ns, VelHalApi &hal, int paths)
        : m_ns(ns)
        , m_hal(hal)
        , m_paths(paths)
    {
        m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_sim, &QProcess::readyReadStandardOutput, [this] { readSim(); });
    }
    ~Voice() { stopSim(); }

    int stations() const { return (m_paths + PathsPerStation - 1) / PathsPerStation; }

    // Starts the simulator and waits until the library knows every station; false with the reason on stderr.
    bool registerStations()
    {
        QStringList argv = m_ns.peerExec();
        argv << QStringLiteral(VELMS_APP_BIN_DIR "/velsim") << "--devices" << QStringLiteral("0:%1").arg(stations())
             << "--heartbeat"
             << "1"
             << "--quiet"
             << "--ip"
             << "10.79.1.2"
             << "--seed"
             << "11";
        m_sim.start(argv.takeFirst(), argv);
        if (!m_sim.waitForStarted(5000) || !pumpUntil(10000, [this] { return m_ready; }))
            return fail("the simulator did not get ready");
        if (m_serials.size() != stations())
            return fail("the simulator announced another number of devices");
        QElapsedTimer t;
        t.start();
        while (int(m_hal.getAllBsStates().size()) < stations()) {
            if (t.elapsed() > 20000)
                return fail("not every simulated station registered");
            m_hal.sendAutoDiscovery();
            pumpUntil(2000, [this] { return int(m_hal.getAllBsStates().size()) >= stations(); });
        }
        return true;
    }

    // Recording on, and every path talking for `seconds` from now.
    void talk(double seconds)
    {
        m_hal.openRecord();
        m_start.received = qint64(m_hal.voiceFramesReceived());
        m_start.recorded = qint64(m_hal.voiceFramesRecorded());
        m_start.drops = linkDrops();
        QByteArray commands;
        for (int p = 0; p < m_paths; ++p) {
            // Tones from 300 Hz: no frame passes as silence.
            commands += QStringLiteral("talk %1 %2 %3 %4 tone %5\n")
                            .arg(m_serials.at(p / PathsPerStation))
                            .arg(1000 + p)
                            .arg(p % PathsPerStation)
                            .arg(seconds)
                            .arg(300 + p % 700)
                            .toLatin1();
        }
        m_figures.talks = m_paths;
        m_sim.write(commands);
    }

    // Waits for every talk's end (and the last frames to be read), then counts.
    Figures finish(int waitMs)
    {
        pumpUntil(waitMs, [this] { return m_figures.talksEnded >= m_figures.talks; });
        pump(1500);
        m_figures.received = qint64(m_hal.voiceFramesReceived()) - m_start.received;
        m_figures.recorded = qint64(m_hal.voiceFramesRecorded()) - m_start.recorded;
        m_figures.drops = linkDrops() - m_start.drops;
        m_hal.closeRecord();
        // What reached the disk: the recordings hold 640-byte frames and nothing else on continuous talks.
        qint64 bytes = 0;
        QDirIterator files(QRecordPath::voiceDir(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            bytes += QFileInfo(files.next()).size();
        m_figures.inFiles = bytes / 640;
        m_sim.write("quit\n");
        pumpUntil(5000, [this] { return m_haveSummary; });
        stopSim();
        return m_figures;
    }

private:
    bool fail(const char *why)
    {
        std::fprintf(stderr, "voice: %s\n", why);
        return false;
    }

    void readSim()
    {
        static const QRegularExpression device(QStringLiteral(" device index=(\\d+) serial=(\\S+)"));
        static const QRegularExpression end(QStringLiteral(" talk-end .* frames=(\\d+)"));
        static const QRegularExpression summary(QStringLiteral(" summary .* send-errors=(\\d+)"));
        m_pending += m_sim.readAllStandardOutput();
        int nl;
        while ((nl = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(m_pending.left(nl));
            m_pending.remove(0, nl + 1);
            QRegularExpressionMatch m;
            if ((m = end.match(line)).hasMatch()) {
                m_figures.sent += m.captured(1).toLongLong();
                ++m_figures.talksEnded;
            } else if ((m = device.match(line)).hasMatch()) {
                const int index = m.captured(1).toInt();
                if (index >= m_serials.size())
                    m_serials.resize(index + 1);
                m_serials[index] = m.captured(2);
            } else if (line.contains(QLatin1String(" ready "))) {
                m_ready = true;
            } else if ((m = summary.match(line)).hasMatch()) {
                m_figures.sendErrors = m.captured(1).toLongLong();
                m_haveSummary = true;
            }
        }
    }

    void stopSim()
    {
        if (m_sim.state() == QProcess::NotRunning)
            return;
        // "ip netns exec" executes the simulator in its own process: the pid is the simulator's.
        if (m_sim.processId() > 0)
            ::kill(pid_t(m_sim.processId()), SIGTERM);
        if (!m_sim.waitForFinished(3000)) {
            m_sim.kill();
            m_sim.waitForFinished(3000);
        }
    }

    const NetNs &m_ns;
    VelHalApi &m_hal;
    const int m_paths;
    QProcess m_sim;
    QByteArray m_pending;
    QVector<QString> m_serials;
    bool m_ready = false;
    bool m_haveSummary = false;
    Figures m_start;
    Figures m_figures;
};

bool parseArguments(const QStringList &args)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--requests") && hasValue)
            Requests = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--attack-seconds") && hasValue)
            AttackSeconds = args.at(++i).toDouble(&ok);
        else if (a == QLatin1String("--paths") && hasValue)
            VoicePaths = args.at(++i).toInt(&ok);
        else
            Requests = a.toInt(&ok);
        if (!ok || Requests < 10 || AttackSeconds < 0 || AttackSeconds > 3600 || VoicePaths < 0 || VoicePaths > 2000)
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QString err;
    if (!NetNs::enterPrivate(&err)) {
        std::fprintf(stderr, "cannot enter a private network namespace: %s\n", qPrintable(err));
        return 2;
    }
    QCoreApplication app(argc, argv);
    if (!parseArguments(app.arguments())) {
        std::fprintf(stderr,
                     "usage: %s [--requests 300 (10 at least)] [--attack-seconds 30] [--paths 500 (0: no voice)]\n",
                     argv[0]);
        return 2;
    }
    NetNs ns;
    if (VoicePaths > 0 && !ns.addPeer(QStringLiteral("10.79.1.1"), QStringLiteral("10.79.1.2"), &err)) {
        std::fprintf(stderr, "cannot create the peer namespace: %s\n", qPrintable(err));
        return 2;
    }
    TestAppDir dir;
    VelHalApi hal;
    hal.VelHalInitial();
    QApiServer server(&hal);
    ApiConfig config;
    config.port = 0;
    config.requestsPerSecond = 100000;
    const QByteArray token = ApiTokens::generate();
    if (!server.start(config, token, QByteArray(), &err)) {
        std::fprintf(stderr, "API did not start: %s\n", qPrintable(err));
        return 2;
    }
    const int port = server.port();
    auto serveFor = [](const std::atomic<bool> &done) {
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };

    // Quiet.
    Figures quiet;
    {
        std::atomic<bool> done { false };
        std::thread client([&] {
            measure(port, token.toStdString()); // warm-up
            quiet = measure(port, token.toStdString());
            done = true;
        });
        serveFor(done);
        client.join();
    }

    // Voice from a few seconds before the attack until after it; the talks' length covers the attack's settling,
    // its measurement and one request's timeout beyond.
    std::unique_ptr<Voice> voice;
    if (VoicePaths > 0) {
        voice = std::make_unique<Voice>(ns, hal, VoicePaths);
        if (!voice->registerStations())
            return 2;
        const double attackAtLeast = std::max(AttackSeconds, Requests * PaceMs / 1000.0);
        voice->talk(VoiceLeadMs / 1000.0 + 2 + attackAtLeast + 4);
        pump(VoiceLeadMs);
    }
    const qint64 before = ProcStats::ownStatusKb("VmRSS:");

    // Under attack: the attackers settle for two seconds, then the client measures while they go on.
    Figures attacked;
    AttackTotals totals;
    qint64 peak = before;
    {
        std::atomic<bool> stop { false };
        std::atomic<bool> done { false };
        std::thread attacker([&] { attack(port, stop, &totals); });
        std::thread client([&] {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            attacked = measure(port, token.toStdString(), AttackSeconds);
            done = true;
        });
        QElapsedTimer sample;
        sample.start();
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (sample.elapsed() >= 100) {
                peak = std::max(peak, ProcStats::ownStatusKb("VmRSS:"));
                sample.restart();
            }
        }
        client.join();
        stop = true;
        attacker.join();
    }
    // After: the server lets go of what the attack made it hold (the talks end meanwhile).
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 6000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 after = ProcStats::ownStatusKb("VmRSS:");
    Voice::Figures heard;
    if (voice)
        heard = voice->finish(30000);
    server.stop();

    std::printf("well-behaved client: requests of /api/v1/system, one every %d ms, keep-alive, 3 s timeout; %d quiet, "
                "under attack for %.0f s at least\n",
                PaceMs, Requests, AttackSeconds);
    std::printf("attack: %d idle connections from %d addresses, %d sending one byte a second from %d addresses, %d "
                "sending header lines (%lld MiB in all); each reconnects when ended\n",
                IdleConnections, Addresses, TrickleConnections, Addresses, FloodConnections, FloodBytes >> 20);
    std::printf("  quiet:        %d requests, p50 %.3f ms, p99 %.3f ms, unanswered %d\n", quiet.requests, quiet.p50,
                quiet.p99, quiet.unanswered);
    std::printf("  under attack: %d requests, p50 %.3f ms, p99 %.3f ms, unanswered %d\n", attacked.requests,
                attacked.p50, attacked.p99, attacked.unanswered);
    std::printf("  ratio under attack to quiet: p50 %.2fx, p99 %.2fx (target p99 <= 3x, every request answered)\n",
                quiet.p50 > 0 ? attacked.p50 / quiet.p50 : 0.0, quiet.p99 > 0 ? attacked.p99 / quiet.p99 : 0.0);
    std::printf("  header bytes the attackers got sent: %lld MiB; connections made: %d; open at the end: %d\n",
                totals.floodSent.load() >> 20, totals.reconnects.load(), totals.openAtEnd.load());
    std::printf("  resident memory: before %lld KiB, peak during the attack %lld KiB (+%lld KiB, target <= 10 MiB), "
                "6 s after %lld KiB (+%lld KiB, target <= 5 MiB)\n",
                before, peak, peak - before, after, after - before);
    std::printf("  (the process holds the attackers' sockets too; their kernel buffers are not resident memory)\n");
    if (voice) {
        std::printf("voice: %d paths on %d simulated stations (peer namespace, veth pair), recording on, from %d s "
                    "before the attack until after it\n",
                    VoicePaths, voice->stations(), VoiceLeadMs / 1000);
        std::printf("  frames sent %lld (talks ended %d of %d, send errors %lld), received %lld, recorded %lld, in the "
                    "files %lld, lost %lld (target 0); link receive-buffer drops %lld\n",
                    heard.sent, heard.talksEnded, heard.talks, heard.sendErrors, heard.received, heard.recorded,
                    heard.inFiles, heard.sent - heard.recorded, heard.drops);
    }
    return 0;
}
