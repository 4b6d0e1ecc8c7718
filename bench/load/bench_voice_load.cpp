// Voice load on the library for minutes: hundreds of concurrent talk paths relayed by the device simulator in a
// peer namespace over a veth pair, received and recorded by the facade with recording on, on one event loop as
// in the program. Every frame sent is checked against the frames found in the recordings, path by path, and the
// file boundaries are checked too: paths that pause for more than 10 s must start a new file after every pause,
// and one path carried by several simultaneous talks (faster than real time) must roll over at 60000 frames.
//
// Exit code 0 only when no frame is lost and every file boundary, index row and file agrees.

#include "ApiLoad.h"
#include "BareLoop.h"
#include "QAppDir.h"
#include "VelHalApi.h"
#include "link/QWxBs.h"
#include "link/WxLink.h"
#include "recording/QRecordPath.h"
#include "recording/RecordingBounds.h"
#include "registry/QBsList.h"
#include "settings/SettingsStore.h"
#include "support/NetNs.h"
#include "support/ProcStats.h"
#include "support/TestAppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>

#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// 640 bytes per 20 ms frame make 50 frames and 32000 bytes per second of voice. The disk estimate
// in main(), the expected spurts and the file checks rest on these numbers.
constexpr int FrameBytes = 640;
constexpr int FrameMs = 20;
constexpr int FramesPerSecond = 1000 / FrameMs;
// At normal pace this is 1200 s of voice, or 38400000 bytes, which is why a shorter run needs
// several talks on one path to reach it.
constexpr int MaxFramesPerFile = 60000;
// Used to refuse pauses too short to close a file; the recorder has its own limit, which this must
// match.
constexpr int IdleCloseMs = 10000;
constexpr int LagProbeMs = 100;

// Adds the thread CPU time of its scope to a sum.
class ProbeTime
{
public:
    // Must begin and end on the same thread, since it subtracts two readings of that thread's CPU
    // clock. The sum is kept by reference and has to outlive the scope.
    explicit ProbeTime(double &sum)
        : m_sum(sum)
        , m_start(ProcStats::threadCpuSeconds())
    {
    }
    ~ProbeTime() { m_sum += ProcStats::threadCpuSeconds() - m_start; }

private:
    double &m_sum;
    const double m_start;
};

// One run's settings with their defaults. Where 0 is a choice of its own, -1 stands for unset:
// fastTalks 0 means no roll-over path, while -1 has the number of talks computed.
struct Options
{
    // Clients of the control API during the run (0: no API).
    int apiClients = 0;
    int apiPollMs = 200;
    double seconds = 600;
    int paths = 500;
    int perStation = 5;
    int stations = 0; // stations registered in all; those beyond the talking ones only send heartbeats
    int pauseEvery = 10; // every n-th path talks in spurts with pauses longer than the idle close
    int proxyEvery = 10; // every n-th continuous path is proxied voice (0xA6)
    int spurtMs = 20000;
    int pauseMs = 12000;
    int fastTalks = -1; // simultaneous talks on the roll-over path; -1: enough to roll over at 60 % of the run
    int heartbeat = 3;
    int progressSeconds = 60;
    int syncAt = -1; // second of the talks at which the whole page cache is written back at once ("sync")
    int rcvbuf = 0; // what-if: receive buffer forced onto the link's sockets instead of the one the link asked for
    int receiveRestMs = -1; // the link's rest after a batch read, through its setting; -1: the default
    int receiveTimes = -1; // the kernel's receive times ("link/receiveTimes"): 1 on, 0 off, -1: the default
    // Windows of the same run's reference, alternating with windows of the library alone (0: no reference).
    int referenceMs = 2000;
    QString target; // where the simulated devices send; empty: the simulator's default (the group)
    QString dir;
    bool keep = false;
};

// The kind decides which command options a path gets and which tally its files go through: one
// file in all, one file per spurt, or files split by size.
enum class Kind { Continuous, Pauses, Fast };

// buildPaths() fills the plan; sent and ended grow with the simulator's talk-end lines. They are
// sums because a roll-over path has several talks.
struct Path
{
    int station = 0;
    int zone = 0;
    int group = 0;
    bool proxied = false;
    Kind kind = Kind::Continuous;
    int talks = 1;
    qint64 sent = 0;
    int ended = 0;
};

struct FileInfo
{
    QString name;
    QString time; // index form, "yyyy-MM-dd hh:mm:ss"
    // Size on disk. It exceeds the voice and silent frames times 640 when a file ends inside a
    // frame.
    qint64 bytes = 0;
    qint64 voice = 0;
    qint64 silent = 0;
    qint64 tailSilent = 0; // silent frames after the last voice frame
};

// Must give the same text as words three to six of a recording's file name, since tallyPaths()
// looks up files by it.
QString keyOf(int devId, int type, int zone, int group)
{
    return QStringLiteral("%1 %2 %3 %4").arg(devId).arg(type).arg(zone).arg(group);
}

// The library's sockets on the link port as the kernel reports them: receive buffer (rb) and drops (d) each.
struct SocketMem
{
    QString text;
    qint64 drops = 0;
};

SocketMem linkSockets()
{
    SocketMem m;
    QStringList parts;
    // The drops are the kernel's running counts per socket, so a single reading says little;
    // printResults() subtracts the reading at the start of the talks from the one at their end.
    for (const ProcStats::UdpSocketMem &s : ProcStats::udpSocketsOnPort(23458)) {
        m.drops += s.drops;
        parts << QStringLiteral("%1 rb=%2 drops=%3").arg(s.local).arg(s.receiveBuffer).arg(s.drops);
    }
    m.text = parts.join(QLatin1String("; "));
    return m;
}

// Forces a receive buffer size onto every UDP socket of this process bound to the link port; returns how many.
int forceLinkReceiveBuffer(int bytes)
{
    int count = 0;
    // Tries the descriptor numbers 0 to 4095 one after the other. getsockname() fails on closed
    // descriptors and on those that are no socket, and the type check keeps out a TCP socket on
    // the same port number.
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in a {};
        socklen_t len = sizeof a;
        int type = 0;
        socklen_t tlen = sizeof type;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0 || a.sin_family != AF_INET
            || ntohs(a.sin_port) != 23458 || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &tlen) != 0
            || type != SOCK_DGRAM)
            continue;
        if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0)
            ++count;
    }
    return count;
}

// Voice frames of each run of talking slots of a talk in spurts, exactly as the simulator paces it.
QList<qint64> spurtFrames(double seconds, int spurtMs, int pauseMs)
{
    // With the default 20 s spurts and 12 s pauses a talk of 60 s has 3000 slots: frames run from
    // 0 to 20 s and from 32 to 52 s, which gives 1000 and 1000. The third spurt would start at 64
    // s and does not occur.
    QList<qint64> runs;
    // Rounded to the nearest slot, and at least one, so that even a tiny duration expects a frame.
    const qint64 slotCount = qMax<qint64>(1, qint64(seconds * 1000.0 / FrameMs + 0.5));
    const int cycle = spurtMs + pauseMs;
    bool inRun = false;
    for (qint64 s = 0; s < slotCount; ++s) {
        // The test for a missing spurt length comes first, so the modulo is not reached in that
        // case; the whole talk is then one run.
        const bool talking = spurtMs <= 0 || (s * FrameMs) % cycle < spurtMs;
        // A run opens on the change from pause to talking, so pauses leave no empty entries in the
        // list.
        if (talking && !inRun)
            runs << 0;
        if (talking)
            ++runs.last();
        inRun = talking;
    }
    return runs;
}

// Counts voice and silence by comparing each frame with 640 zero bytes. A file that cannot be
// opened yields zeros, which later shows as lost frames of its path.
FileInfo scanFile(const QString &path)
{
    FileInfo fi;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fi;
    static const QByteArray silence(FrameBytes, '\0');
    fi.bytes = f.size();
    QByteArray chunk;
    // Chunks are whole frames, 4096 at a time, so frame borders stay aligned across reads. A
    // remainder shorter than a frame at the end is counted neither as voice nor as silence.
    while (!(chunk = f.read(FrameBytes * 4096)).isEmpty()) {
        for (int off = 0; off + FrameBytes <= chunk.size(); off += FrameBytes) {
            if (std::memcmp(chunk.constData() + off, silence.constData(), FrameBytes) == 0) {
                ++fi.silent;
                ++fi.tailSilent;
            } else {
                ++fi.voice;
                // Any voice frame ends the current silence, so at the end of the file only the
                // silence after the last voice is left here.
                fi.tailSilent = 0;
            }
        }
    }
    return fi;
}

// Drives one run by events: start() launches the simulator, its ready line leads to
// startRegistration(), the station reports to startTalks(), and the last talk-end or a time limit
// to endTalk(). That tells the simulator to quit, and simEnded() checks the recordings and leaves
// the event loop with 0 or 1. fail() cuts this short with exit code 2. The slots and timers run on
// the event loop's thread, so the members need no lock.
class LoadRun : public QObject
{
public:
    LoadRun(const Options &opt, const NetNs &ns, VelHalApi &api)
        : m_opt(opt)
        , m_ns(ns)
        , m_api(api)
    {
        buildPaths();
        // Errors pass through to the terminal; standard output stays for simLine() to parse.
        m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(&m_sim, &QProcess::readyReadStandardOutput, this, &LoadRun::readSim);
        connect(&m_sim, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &LoadRun::simEnded);
        // Registration is judged by this count: startRegistration() waits until it reaches the
        // number of stations.
        connect(&m_api, &VelHalApi::reportBsConfigToUi, this, [this](char *, PBS_CONFIG) { ++m_reports; });
        m_lagTimer.setTimerType(Qt::PreciseTimer);
        m_lagTimer.setInterval(LagProbeMs);
        connect(&m_lagTimer, &QTimer::timeout, this, &LoadRun::probeLag);
        m_sampleTimer.setInterval(1000);
        connect(&m_sampleTimer, &QTimer::timeout, this, &LoadRun::sample);
        m_windowTimer.setTimerType(Qt::PreciseTimer);
        // Windows shorter than 100 ms are not used, whatever the option says.
        m_windowTimer.setInterval(qMax(100, m_opt.referenceMs));
        connect(&m_windowTimer, &QTimer::timeout, this, &LoadRun::nextWindow);
    }

    // The simulator is a child process and must not outlive the run, also when the event loop was
    // left early.
    ~LoadRun() override { stopSim(); }

    // Rounded up: 500 paths at 5 per station are 100 stations, 501 are 101 with the last one
    // carrying a single path.
    int stations() const { return (m_opt.paths + m_opt.perStation - 1) / m_opt.perStation; }
    // The talking stations come first in the simulator's list; the rest register and stay quiet.
    int registered() const { return qMax(stations(), m_opt.stations); }
    // Set by main() before the event loop starts, like the pointer below, which is borrowed and
    // must stay valid until this object is gone.
    qint64 m_rssBeforeLibraryKb = 0;
    // The reference in this run (null: none), with its windows.
    BareLoop *m_bare = nullptr;

    void start()
    {
        QStringList args = { "--devices",   QStringLiteral("0:%1").arg(registered()),
                             "--heartbeat", QString::number(m_opt.heartbeat),
                             "--quiet",     "--ip",
                             "10.79.0.2",   "--seed",
                             "11" };
        if (!m_opt.target.isEmpty())
            args << "--target" << m_opt.target;
        QStringList argv = m_ns.peerExec();
        argv << QStringLiteral(VELMS_APP_BIN_DIR "/velsim") << args;
        // "ip netns exec" executes the simulator in its own process: the pid is the simulator's.
        m_sim.start(argv.takeFirst(), argv);
        // Waiting here blocks the event loop, which does no harm yet: neither the stations nor the
        // timers are running.
        if (!m_sim.waitForStarted(5000))
            return fail(QStringLiteral("the simulator did not start"));
        // The time limit covers the way to the ready line; once m_ready is set it finds nothing to
        // do.
        QTimer::singleShot(10000, this, [this] {
            if (!m_ready)
                fail(QStringLiteral("the simulator did not get ready"));
        });
    }

private:
    // With the default 500 paths, path 499 is the roll-over path, the 49 paths 9, 19 up to 489
    // talk in spurts, and the 50 paths 5, 15 up to 495 are proxied. The order of the tests settles
    // overlaps: 499 would also be a path with pauses, but the roll-over comes first.
    void buildPaths()
    {
        // The last path carries the roll-over; an index of -1 matches no path and turns it off.
        int fastIndex = m_opt.fastTalks == 0 ? -1 : m_opt.paths - 1;
        int fastTalks = m_opt.fastTalks;
        if (fastTalks < 0) {
            // Frames one talk sends in 60 % of the run. For 600 s that is 0.6 * 600 * 50 = 18000,
            // and 60000 / 18000 rounded up gives 4 talks. Together they send 120000 frames, just
            // enough for two full files.
            const double framesBy = 0.6 * m_opt.seconds * FramesPerSecond;
            fastTalks = int(std::ceil(MaxFramesPerFile / framesBy));
        }
        for (int p = 0; p < m_opt.paths; ++p) {
            Path path;
            path.station = p / m_opt.perStation;
            // Unique across the run, so no two paths share a recording key even where station and
            // group repeat.
            path.zone = 1000 + p;
            path.group = p % m_opt.perStation;
            if (p == fastIndex) {
                path.kind = Kind::Fast;
                path.talks = fastTalks;
            } else if (m_opt.pauseEvery > 0 && p % m_opt.pauseEvery == m_opt.pauseEvery - 1) {
                path.kind = Kind::Pauses;
            } else if (m_opt.proxyEvery > 0 && p % m_opt.proxyEvery == m_opt.proxyEvery / 2) {
                path.proxied = true;
            }
            m_paths << path;
        }
    }

    void readSim()
    {
        // Also called by simEnded() for what was left in the pipe. Text after the last line break
        // waits in m_pending for the next call.
        m_pending += m_sim.readAllStandardOutput();
        int nl;
        while ((nl = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(m_pending.left(nl));
            m_pending.remove(0, nl + 1);
            simLine(line);
        }
    }

    void simLine(const QString &line)
    {
        // The three patterns are static and so compiled once; this code runs for every line the
        // simulator prints.
        static const QRegularExpression device(QStringLiteral(" device index=(\\d+) serial=(\\S+) .*devid=(\\d+)"));
        static const QRegularExpression end(
            QStringLiteral(" talk-end serial=(\\S+) zone=(\\d+) group=(\\d+) kind=(\\w+) frames=(\\d+)"));
        static const QRegularExpression summary(
            QStringLiteral(" summary sent=\\d+ voice-frames=(\\d+) send-errors=(\\d+)"));
        QRegularExpressionMatch m;
        if ((m = end.match(line)).hasMatch()) {
            // Must be built exactly as the key in startTalks(): serial, zone, group and kind with
            // single blanks between them.
            const QString key = m.captured(1) + ' ' + m.captured(2) + ' ' + m.captured(3) + ' ' + m.captured(4);
            const int idx = m_pathBySim.value(key, -1);
            if (idx < 0) {
                m_problems << QStringLiteral("a talk ended that was not started: %1").arg(line.trimmed());
            } else {
                // The frames of simultaneous talks add up on their path, so the fast path ends
                // with the sum of its talks.
                m_paths[idx].sent += m.captured(5).toLongLong();
                ++m_paths[idx].ended;
            }
            // Equality fires once, at the last talk. The 1.5 s let datagrams still under way be
            // received before endTalk() closes the recorder.
            if (++m_talksEnded == m_talksStarted)
                QTimer::singleShot(1500, this, &LoadRun::endTalk);
        } else if ((m = device.match(line)).hasMatch()) {
            const int index = m.captured(1).toInt();
            // Both lists grow together, so that one station index serves serial and DevID whatever
            // order the lines come in.
            if (index >= m_serials.size()) {
                m_serials.resize(index + 1);
                m_devIds.resize(index + 1);
            }
            m_serials[index] = m.captured(2);
            m_devIds[index] = m.captured(3).toInt();
        } else if (line.contains(QLatin1String(" ready "))) {
            m_ready = true;
            startRegistration();
        } else if ((m = summary.match(line)).hasMatch()) {
            m_simVoiceFrames = m.captured(1).toLongLong();
            m_simSendErrors = m.captured(2).toLongLong();
            m_haveSummary = true;
        } else if (line.contains(QLatin1String(" error "))) {
            m_problems << QStringLiteral("simulator: %1").arg(line.trimmed());
        }
    }

    void startRegistration()
    {
        // The talks address stations by their place in the list, so a missing device must end the
        // run before any command is built.
        if (m_serials.size() != registered())
            return fail(
                QStringLiteral("the simulator announced %1 of %2 devices").arg(m_serials.size()).arg(registered()));
        // Recordings are found by DevID, and two stations with the same one could not be told
        // apart in the results. A set smaller than the list gives the duplicate away.
        QSet<int> ids;
        for (int id : qAsConst(m_devIds))
            ids.insert(id);
        if (ids.size() != m_devIds.size())
            return fail(QStringLiteral("two simulated stations share a DevID; change --seed"));
        // Sent once now and again during the wait below, since a discovery or its answer travels
        // by UDP and may be lost.
        m_api.sendAutoDiscovery();
        m_phase.start();
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            // Looks every 100 ms and ends in one of two ways, each of which stops the timer and
            // deletes it: the talks start, or the run fails after 20 s.
            if (m_reports >= registered()) {
                poll->stop();
                poll->deleteLater();
                startTalks();
            } else if (m_phase.elapsed() > 20000) {
                poll->stop();
                poll->deleteLater();
                fail(QStringLiteral("only %1 of %2 stations registered").arg(m_reports).arg(registered()));
            } else if (m_phase.elapsed() % 2000 < 100) {
                // True in the first 100 ms of each two-second stretch, so a timer of 100 ms
                // repeats the discovery about every 2 s.
                m_api.sendAutoDiscovery();
            }
        });
        poll->start(100);
    }

    void startTalks()
    {
        // First of two readings; the second is taken in endTalk().
        m_rbStart = linkSockets();
        QByteArray commands;
        for (int p = 0; p < m_paths.size(); ++p) {
            const Path &path = m_paths.at(p);
            const QString serial = m_serials.at(path.station);
            // Lets simLine() find the path of a talk-end line, which names the station by serial
            // and not by index.
            m_pathBySim.insert(QStringLiteral("%1 %2 %3 %4")
                                   .arg(serial)
                                   .arg(path.zone)
                                   .arg(path.group)
                                   .arg(path.proxied ? "proxy" : "relay"),
                               p);
            QString c
                = QStringLiteral("talk %1 %2 %3 %4").arg(serial).arg(path.zone).arg(path.group).arg(m_opt.seconds);
            if (path.proxied)
                c += QLatin1String(" proxy");
            if (path.kind == Kind::Pauses)
                c += QStringLiteral(" spurt %1 pause %2").arg(m_opt.spurtMs).arg(m_opt.pauseMs);
            // Tones from 300 Hz: six periods per frame at least, so no frame passes as silence.
            c += QStringLiteral(" tone %1\n").arg(300 + p % 700);
            // The fast path gets the same command several times. Each copy is counted, because the
            // run ends when as many talk-end lines have come as talks were started.
            for (int t = 0; t < path.talks; ++t) {
                commands += c.toLatin1();
                ++m_talksStarted;
            }
        }
        // The starting values are read just before the commands go out, so registration and
        // discovery do not enter the figures of the talks.
        m_udpStart = ProcStats::ownUdpCounters();
        m_cpuStart = ProcStats::ownCpuSeconds();
        m_bareCpuStart = m_bare ? m_bare->cpuSeconds() : 0;
        m_lastCpu = m_cpuStart;
        m_lastSteal = ProcStats::machineStealTicks();
        m_simCpuStart = ProcStats::cpuSecondsOf(m_sim.processId());
        m_rssStartKb = ProcStats::ownStatusKb("VmRSS:");
        // One write with the commands for all paths, so that they start close together; this is
        // the burst the first window leaves out.
        m_sim.write(commands);
        if (m_opt.syncAt >= 0) {
            // The kernel's own flush of a large dirty backlog, on demand: every dirty page goes to disk at once,
            // and appends to files whose last page is being written wait for it.
            QTimer::singleShot(m_opt.syncAt * 1000, this, [this] {
                std::printf("  t=%4lld s: sync started (Dirty + Writeback %lld kB)\n", m_talk.elapsed() / 1000,
                            ProcStats::machineDirtyKb());
                std::fflush(stdout);
                m_syncProc.start(QStringLiteral("sync"), QStringList());
            });
        }
        // Starts the clock that the windows, the progress lines and the talk length are measured
        // by. The lag probe's clock starts with it, or the first gap would include the time
        // before.
        m_talk.start();
        m_lastProbe.start();
        m_lagTimer.start();
        m_sampleTimer.start();
        if (m_bare) {
            // Index 0 marks the starting window. The reference is not in the group yet, and joins
            // when this window ends.
            m_window = WindowMark();
            m_window.at = takeMark();
            m_windowTimer.start();
        }
        std::printf("talking: %d talks on %d paths of %d stations for %.0f s\n", m_talksStarted, m_paths.size(),
                    stations(), m_opt.seconds);
        std::fflush(stdout);
        // A backstop 30 s after the talks should be over. The missing talks are noted as a
        // problem, and the run still goes on to the checks, so the report shows what was recorded.
        QTimer::singleShot(int(m_opt.seconds * 1000) + 30000, this, [this] {
            if (!m_talkEnded) {
                m_problems << QStringLiteral("only %1 of %2 talks ended in time").arg(m_talksEnded).arg(m_talksStarted);
                endTalk();
            }
        });
    }

    // What the library and the reference had used at one instant.
    struct Mark
    {
        // Running totals; a figure for a window comes from subtracting two marks. The process
        // total includes the two others, which closeWindow() takes off.
        double processCpu = 0, bareCpu = 0, probeCpu = 0;
        qint64 libraryFrames = 0, bareDatagrams = 0;
        qint64 ms = 0;
    };
    struct WindowMark
    {
        // The totals at the start of the current window.
        Mark at;
        int index = 0;
    };
    // Sums over the windows of one kind.
    struct WindowSums
    {
        int windows = 0;
        double seconds = 0, libraryCpu = 0, bareCpu = 0;
        qint64 libraryFrames = 0, bareDatagrams = 0;
    };
    Mark takeMark() const
    {
        // Without a reference its two values stay zero, so subtractions need no special case.
        Mark m;
        m.processCpu = ProcStats::ownCpuSeconds();
        m.bareCpu = m_bare ? m_bare->cpuSeconds() : 0;
        m.probeCpu = m_probeCpu;
        m.libraryFrames = qint64(m_api.voiceFramesReceived());
        m.bareDatagrams = m_bare ? m_bare->datagrams() : 0;
        m.ms = m_talk.elapsed();
        return m;
    }
    // Ends a window: its figures go to the sums of its kind, and the reference changes state. The first window,
    // where every path starts, counts in neither: the start is measured on its own, by the losses.
    void nextWindow()
    {
        // Changing windows is the bench's own work, so its CPU time is booked with the probes and
        // not with the library.
        const ProbeTime timed(m_probeCpu);
        closeWindow();
        // Done between the closing mark and the new one, so the join or leave falls into neither
        // window. It must come after closeWindow(), which asks the reference for the state of the
        // window that is ending.
        if (!m_bare->setReceiving(!m_bare->receiving()))
            m_problems << QStringLiteral("the reference could not change its group membership");
        m_window.at = takeMark();
        ++m_window.index;
    }
    void closeWindow()
    {
        const Mark now = takeMark();
        const Mark &was = m_window.at;
        if (m_window.index > 0) {
            // receiving() still describes the window just over and so chooses the sum it belongs
            // to.
            WindowSums &sums = m_bare->receiving() ? m_withBare : m_libraryAlone;
            const double bare = now.bareCpu - was.bareCpu;
            ++sums.windows;
            sums.seconds += (now.ms - was.ms) / 1000.0;
            sums.bareCpu += bare;
            // What remains of the process is the library: with 0.50 s for the process, 0.05 s for
            // the reference and 0.01 s for the probes, 0.44 s are added.
            sums.libraryCpu += (now.processCpu - was.processCpu) - bare - (now.probeCpu - was.probeCpu);
            sums.libraryFrames += now.libraryFrames - was.libraryFrames;
            sums.bareDatagrams += now.bareDatagrams - was.bareDatagrams;
        }
    }

    void probeLag()
    {
        const ProbeTime timed(m_probeCpu);
        // Sampled, so a peak between two ticks goes unseen. It feeds the maximum of the run and
        // that of the current second, which sample() clears.
        const qint64 queued = ProcStats::udpReceiveQueueBytes(23458);
        m_peakQueueBytes = qMax(m_peakQueueBytes, queued);
        m_secondQueuePeak = qMax(m_secondQueuePeak, queued);
        // The time beyond the interval shows how long the event loop was busy with something else:
        // a tick after 650 ms gives a gap of 550 ms and counts among those over 500. A tick that
        // comes early gives a negative gap, which the maxima ignore.
        const qint64 gap = m_lastProbe.restart() - LagProbeMs;
        m_maxLagMs = qMax(m_maxLagMs, gap);
        m_secondMaxLag = qMax(m_secondMaxLag, gap);
        if (gap > 500)
            ++m_lagsOver500;
    }

    void sample()
    {
        const ProbeTime timed(m_probeCpu);
        // Runs once a second on the event loop; a blocked loop delays it, so a second in the
        // report may in fact be longer.
        m_peakFds = qMax(m_peakFds, ProcStats::ownFdCount());
        const qint64 s = m_talk.elapsed() / 1000;
        const QMap<QString, qint64> udp = ProcStats::ownUdpCounters();
        // When drops happen, and how much the second before had waiting, place a loss in time.
        const qint64 drops = udp.value("RcvbufErrors") - m_udpStart.value("RcvbufErrors");
        const double cpu = ProcStats::ownCpuSeconds();
        const qint64 steal = ProcStats::machineStealTicks();
        // The difference to the last sample places new drops in this second. The list stops at 20
        // entries to keep the report readable, while the totals go on counting.
        if (drops > m_lastDrops && m_dropTimes.size() < 20)
            m_dropTimes << QStringLiteral("t=%1 s: +%2 (that second: queue peak %3 bytes, longest loop gap %4 ms, CPU "
                                          "%5 %, machine steal %6 ticks)")
                               .arg(s)
                               .arg(drops - m_lastDrops)
                               .arg(m_secondQueuePeak)
                               .arg(m_secondMaxLag)
                               .arg(qRound(100 * (cpu - m_lastCpu)))
                               .arg(steal - m_lastSteal);
        // The values of the second are renewed after the entry above was built from them; done
        // earlier, the entry would show zeros.
        m_lastDrops = drops;
        m_lastCpu = cpu;
        m_lastSteal = steal;
        m_secondQueuePeak = 0;
        m_secondMaxLag = 0;
        m_peakDirtyKb = qMax(m_peakDirtyKb, ProcStats::machineDirtyKb());
        // A progress line comes at whole multiples of the interval: with 60, at 60 s, 120 s and so
        // on. Zero or less turns the lines off, and this test keeps the modulo from dividing by
        // zero.
        if (m_opt.progressSeconds <= 0 || s == 0 || s % m_opt.progressSeconds != 0)
            return;
        const double wall = m_talk.elapsed() / 1000.0;
        std::printf("  t=%4lld s: datagrams in %lld, receive-buffer drops %lld, RSS %lld kB, CPU %.0f %%, velsim CPU "
                    "%.0f %%, open fds %d, longest loop gap %lld ms, receive queue peak %lld bytes\n",
                    s, udp.value("InDatagrams") - m_udpStart.value("InDatagrams"), drops,
                    ProcStats::ownStatusKb("VmRSS:"), 100.0 * (ProcStats::ownCpuSeconds() - m_cpuStart) / wall,
                    100.0 * (ProcStats::cpuSecondsOf(m_sim.processId()) - m_simCpuStart) / wall,
                    ProcStats::ownFdCount(), m_maxLagMs, m_peakQueueBytes);
        std::fflush(stdout);
    }

    void endTalk()
    {
        // Reached from the last talk-end and from the time limit, whichever comes first; the later
        // call must not take the closing values again.
        if (m_talkEnded)
            return;
        m_talkEnded = true;
        m_talkSeconds = m_talk.elapsed() / 1000.0;
        m_lagTimer.stop();
        m_sampleTimer.stop();
        // The window cut off by the end still counts, with the length it had. It is closed before
        // the reference leaves the group, so it is booked under the right kind.
        if (m_bare && m_windowTimer.isActive()) {
            m_windowTimer.stop();
            closeWindow();
            m_bare->setReceiving(false);
        }
        // The closing values come before closeRecord(), so the work of finishing the files is not
        // counted as cost of the talks.
        m_udpEnd = ProcStats::ownUdpCounters();
        m_cpuEnd = ProcStats::ownCpuSeconds();
        m_bareCpuEnd = m_bare ? m_bare->cpuSeconds() : 0;
        m_simCpuEnd = ProcStats::cpuSecondsOf(m_sim.processId());
        m_rssEndKb = ProcStats::ownStatusKb("VmRSS:");
        m_peakFds = qMax(m_peakFds, ProcStats::ownFdCount());
        m_rbEnd = linkSockets();
        // The recorder is closed before the simulator is told to quit, because the simulator's end
        // starts the checks of files and index.
        m_api.closeRecord();
        m_sim.write("quit\n");
        // If the simulator ignores the command for 5 s it is stopped; its end then leads to
        // simEnded() as well.
        QTimer::singleShot(5000, this, [this] {
            if (m_sim.state() != QProcess::NotRunning)
                stopSim();
        });
    }

    void simEnded()
    {
        // The summary line may still be waiting in the pipe when the process has ended, and
        // judge() needs it.
        readSim();
        // Also reached when fail() stops the simulator before the talks are over; m_failed is set
        // by then, so the message and exit code of the first failure stand.
        if (!m_talkEnded)
            return fail(QStringLiteral("the simulator ended early"));
        // The counters of the peer namespace are visible only from inside it, so a cat is run
        // there. They show whether datagrams were dropped on the sending side.
        QProcess peer;
        QStringList argv = m_ns.peerExec();
        argv << "cat"
             << "/proc/net/snmp";
        peer.start(argv.takeFirst(), argv);
        peer.waitForFinished(3000);
        m_peerUdp = ProcStats::udpCounters(peer.readAllStandardOutput());
        verifyAndPrint();
        QCoreApplication::exit(m_problems.isEmpty() ? 0 : 1);
    }

    void stopSim()
    {
        if (m_sim.state() == QProcess::NotRunning)
            return;
        // A polite end first, so the simulator can finish by itself, then a kill after 3 s. The
        // blocking waits make sure the process is gone on return.
        if (m_sim.processId() > 0)
            ::kill(pid_t(m_sim.processId()), SIGTERM);
        if (!m_sim.waitForFinished(3000)) {
            m_sim.kill();
            m_sim.waitForFinished(3000);
        }
    }

    void fail(const QString &why)
    {
        // stopSim() below makes the simulator end, which can bring control back here through
        // simEnded(); the flag stops the second round.
        if (m_failed)
            return;
        m_failed = true;
        std::fprintf(stderr, "voice load: %s\n", qPrintable(why));
        stopSim();
        // Code 2 stands for a run that could not be carried out, in contrast to 1 for one whose
        // checks failed.
        QCoreApplication::exit(2);
    }

    // What the run left on disk and in the index, checked in steps; verifyAndPrint runs them in turn.
    struct Recordings
    {
        // Each recording key with its files; tallyPaths() empties it path by path, while the sums
        // beside it stay for the report.
        QHash<QString, QList<FileInfo>> byKey;
        QSet<QString> paths;
        qint64 bytes = 0, voice = 0, silent = 0;
        int count = 0, oddSizes = 0;
    };
    struct IndexCheck
    {
        int rows = 0, rowsWithoutFile = 0, filesWithoutRow = 0;
    };
    struct PathTally
    {
        // Silence stands only for pauses inside a talk: an idle-closed file ends with its last voice frame.
        static constexpr qint64 IdleFillLow = 0;
        static constexpr qint64 IdleFillHigh = 0;
        // A minimum of -1 in the fields below means that no value has been seen, since 0 is a
        // valid one.
        qint64 sent = 0, lost = 0, extra = 0;
        int pathsWithLoss = 0, pathsWithExtra = 0;
        int continuousPaths = 0, continuousOneFile = 0, proxiedPaths = 0;
        qint64 continuousFill = 0, continuousMaxFill = 0;
        int pausePaths = 0, pauseFilesExpected = 0, pauseFilesFound = 0, pausePathsExact = 0;
        qint64 idleFillMin = -1, idleFillMax = -1, pauseInsideFill = 0;
        double gapMin = -1, gapMax = -1;
        QString fastText;
        bool fastOk = true;
        int strayKeys = 0;
        bool idleFillOk() const
        {
            // With no file closed by a pause there is nothing to judge, and the check passes.
            return idleFillMin < 0 || (idleFillMin >= IdleFillLow && idleFillMax <= IdleFillHigh);
        }
        // File names have a resolution of one second.
        bool gapsOk(double cycleS) const
        {
            // Widened by one second on both sides for that reason: a cycle of 32 s accepts gaps
            // from 31 to 33 s.
            return gapMin < 0 || (gapMin >= std::floor(cycleS) - 1 && gapMax <= std::ceil(cycleS) + 1);
        }
    };
    // From the start of one spurt to the start of the next: 20000 ms and 12000 ms give 32 s, the
    // expected distance between two files of a path with pauses.
    double cycleSeconds() const { return (m_opt.spurtMs + m_opt.pauseMs) / 1000.0; }
    Recordings scanRecordings();
    IndexCheck checkIndex(const QSet<QString> &filePaths);
    PathTally tallyPaths(QHash<QString, QList<FileInfo>> &byKey);
    void tallyContinuous(const QList<FileInfo> &list, PathTally &t);
    void tallyPauses(const QList<FileInfo> &list, PathTally &t);
    void tallyFast(const Path &path, const QList<FileInfo> &list, PathTally &t);
    void judge(const Recordings &rec, const IndexCheck &index, const PathTally &t);
    void printResults(const Recordings &rec, const IndexCheck &index, const PathTally &t);
    void verifyAndPrint();

    // The options are a copy; the namespace and the library below are references that main() keeps
    // alive longer than this object.
    const Options m_opt;
    const NetNs &m_ns;
    VelHalApi &m_api;
    QList<Path> m_paths;
    QHash<QString, int> m_pathBySim; // "serial zone group kind" -> path
    QVector<QString> m_serials;
    QVector<int> m_devIds;
    QProcess m_sim;
    QProcess m_syncProc;
    QByteArray m_pending;
    bool m_ready = false;
    bool m_talkEnded = false;
    bool m_haveSummary = false;
    bool m_failed = false;
    // Config reports received from the library, compared with the number of stations during
    // registration.
    int m_reports = 0;
    int m_talksStarted = 0;
    int m_talksEnded = 0;
    qint64 m_simVoiceFrames = 0;
    qint64 m_simSendErrors = 0;
    QElapsedTimer m_phase;
    QElapsedTimer m_talk;
    QElapsedTimer m_lastProbe;
    QTimer m_lagTimer;
    QTimer m_sampleTimer;
    QTimer m_windowTimer;
    WindowMark m_window;
    WindowSums m_withBare, m_libraryAlone;
    // Thread CPU seconds the two probes took during the talks.
    double m_probeCpu = 0;
    qint64 m_maxLagMs = 0;
    qint64 m_peakQueueBytes = 0;
    qint64 m_secondQueuePeak = 0;
    qint64 m_secondMaxLag = 0;
    double m_lastCpu = 0;
    qint64 m_lastSteal = 0;
    qint64 m_lastDrops = 0;
    qint64 m_peakDirtyKb = 0;
    QStringList m_dropTimes;
    int m_lagsOver500 = 0;
    int m_peakFds = 0;
    double m_talkSeconds = 0;
    double m_bareCpuStart = 0, m_bareCpuEnd = 0;
    double m_cpuStart = 0, m_cpuEnd = 0, m_simCpuStart = 0, m_simCpuEnd = 0;
    qint64 m_rssStartKb = 0, m_rssEndKb = 0;
    QMap<QString, qint64> m_udpStart, m_udpEnd, m_peerUdp;
    SocketMem m_rbStart, m_rbEnd;
    QStringList m_problems;
};

// The recordings on disk, by recording key ("DevID Type ZoneMagic GroupID"), each key's files in name order.
LoadRun::Recordings LoadRun::scanRecordings()
{
    Recordings r;
    // Searches the subdirectories too; files with another ending are not seen by any check.
    QDirIterator it(QRecordPath::voiceDir(), { QStringLiteral("*.snd") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A name has six words: date, time, DevID, Type, ZoneMagic and GroupID. The first two give
        // the start of the file, the other four its key.
        const QStringList w = QFileInfo(path).completeBaseName().split(QLatin1Char(' '));
        FileInfo fi = scanFile(path);
        fi.name = QFileInfo(path).fileName();
        // A file that does not fit the pattern fails the run and stays out of the sums, as it
        // cannot be assigned to a path.
        if (w.size() != 6) {
            m_problems << QStringLiteral("unexpected file %1").arg(path);
            continue;
        }
        // File names write the time as 10-20-30; with colons it takes the form that tallyPauses()
        // parses.
        fi.time = w.at(0) + QLatin1Char(' ') + QString(w.at(1)).replace(QLatin1Char('-'), QLatin1Char(':'));
        r.byKey[w.mid(2).join(QLatin1Char(' '))] << fi;
        r.paths.insert(QFileInfo(path).absoluteFilePath());
        ++r.count;
        r.bytes += fi.bytes;
        r.voice += fi.voice;
        r.silent += fi.silent;
        if (fi.bytes % FrameBytes)
            ++r.oddSizes;
    }
    // Names of one key differ in date and time alone, which come first, so sorting by name puts
    // the files in order of time. The tallies rely on this when they compare file i with spurt i.
    for (QList<FileInfo> &list : r.byKey)
        std::sort(list.begin(), list.end(), [](const FileInfo &a, const FileInfo &b) { return a.name < b.name; });
    return r;
}

// The index rows against the files found.
LoadRun::IndexCheck LoadRun::checkIndex(const QSet<QString> &filePaths)
{
    IndexCheck c;
    QSet<QString> rowPaths;
    {
        // The handle and the query live in a block of their own, because Qt wants both gone before
        // removeDatabase() drops the connection. The connection has its own name and so leaves
        // those of the library alone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("voice load check"));
        db.setDatabaseName(QAppDir::filePath(QStringLiteral("\\VelMs.db")));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT DevID, Type, ZoneMagic, GroupID, Time FROM VoiceRecord"));
            while (q.next()) {
                ++c.rows;
                // Each row is turned into the path its file should have. Both sides use absolute
                // paths, or equal files would not compare as equal.
                const QString path = QFileInfo(QRecordPath::filePathFromRow(q.record())).absoluteFilePath();
                rowPaths.insert(path);
                if (!filePaths.contains(path))
                    ++c.rowsWithoutFile;
            }
        } else {
            // With no rows read, the files found count as missing from the index as well, so the
            // report shows both.
            m_problems << QStringLiteral("cannot open the index to check it");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("voice load check"));
    // The opposite direction: a recording on disk that the index does not know.
    for (const QString &p : filePaths) {
        if (!rowPaths.contains(p))
            ++c.filesWithoutRow;
    }
    return c;
}

// Path by path: frames sent against voice frames recorded, and where each file must begin and end. Takes each
// path's files out of byKey; what is left there belongs to no path.
LoadRun::PathTally LoadRun::tallyPaths(QHash<QString, QList<FileInfo>> &byKey)
{
    PathTally t;
    for (const Path &path : qAsConst(m_paths)) {
        const int type = path.proxied ? 1 : 0;
        // Taken out even when the tally finds it wrong, so that what remains was sent by no path.
        // A path without files gets an empty list and counts as lost in full.
        const QList<FileInfo> list = byKey.take(keyOf(m_devIds.at(path.station), type, path.zone, path.group));
        qint64 voice = 0;
        for (const FileInfo &f : list)
            voice += f.voice;
        t.sent += path.sent;
        if (path.ended != path.talks)
            m_problems
                << QStringLiteral("path zone %1: %2 of %3 talks ended").arg(path.zone).arg(path.ended).arg(path.talks);
        // Loss and excess are summed apart, path by path: 5 frames missing on one path and 5 too
        // many on another give 5 and 5, and do not cancel out.
        if (voice < path.sent) {
            t.lost += path.sent - voice;
            ++t.pathsWithLoss;
        } else if (voice > path.sent) {
            t.extra += voice - path.sent;
            ++t.pathsWithExtra;
        }
        if (path.proxied)
            ++t.proxiedPaths;
        switch (path.kind) {
        case Kind::Continuous:
            tallyContinuous(list, t);
            break;
        case Kind::Pauses:
            tallyPauses(list, t);
            break;
        case Kind::Fast:
            tallyFast(path, list, t);
            break;
        }
    }
    // Counts keys, not files: recordings under a DevID, type, zone or group that was not part of
    // the plan.
    t.strayKeys = byKey.size();
    return t;
}

// A continuous path belongs in one file; silence inside it means the library fell behind by over 500 ms.
void LoadRun::tallyContinuous(const QList<FileInfo> &list, PathTally &t)
{
    ++t.continuousPaths;
    if (list.size() == 1)
        ++t.continuousOneFile;
    // The silence after the last frame is the tail kept in real time until recording was switched off.
    qint64 fill = 0;
    // With 30 silent frames in a file and 25 of them at its end, 5 lie between voice frames and
    // count as fill.
    for (const FileInfo &f : list)
        fill += f.silent - f.tailSilent;
    t.continuousFill += fill;
    t.continuousMaxFill = qMax(t.continuousMaxFill, fill);
}

// A path with pauses over the idle close gets one file per spurt, each holding exactly that spurt's frames.
void LoadRun::tallyPauses(const QList<FileInfo> &list, PathTally &t)
{
    // The expected spurts come from the options alone. 600 s hold 19 of them, the last from 576 to
    // 596 s, so the 49 default paths with pauses should leave 931 files.
    const QList<qint64> spurts = spurtFrames(m_opt.seconds, m_opt.spurtMs, m_opt.pauseMs);
    ++t.pausePaths;
    t.pauseFilesExpected += spurts.size();
    t.pauseFilesFound += list.size();
    // The number of files is compared first; only if it agrees does the loop compare spurt by
    // spurt, and it stops at the first difference. This also keeps the index within both lists.
    bool exact = list.size() == spurts.size();
    for (int i = 0; exact && i < list.size(); ++i)
        exact = list.at(i).voice == spurts.at(i);
    for (const FileInfo &f : list)
        t.pauseInsideFill += f.silent - f.tailSilent;
    if (exact)
        ++t.pausePathsExact;
    // Every file but the last was closed by the idle timeout: its tail is the silence of the pause, kept in
    // real time until more than 10 s had passed (at the next 200 ms tick).
    for (int i = 0; i + 1 < list.size(); ++i) {
        // judge() accepts a tail only within the idle fill bounds, both 0 here, so a single silent
        // frame before an idle close fails the run.
        const qint64 fill = list.at(i).tailSilent;
        t.idleFillMin = t.idleFillMin < 0 ? fill : qMin(t.idleFillMin, fill);
        t.idleFillMax = qMax(t.idleFillMax, fill);
        // Start to start, taken from the file names, so one second is the finest step.
        const double gap
            = QDateTime::fromString(list.at(i).time, QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                  .secsTo(QDateTime::fromString(list.at(i + 1).time, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        t.gapMin = t.gapMin < 0 ? gap : qMin(t.gapMin, gap);
        t.gapMax = qMax(t.gapMax, gap);
    }
}

// The path fed by several talks at once rolls over by size: every file but the last holds exactly 60000 frames.
void LoadRun::tallyFast(const Path &path, const QList<FileInfo> &list, PathTally &t)
{
    // Rounded up: 120000 frames need two files, 120001 need three.
    const int expectedFiles = int((path.sent + MaxFramesPerFile - 1) / MaxFramesPerFile);
    QStringList sizes;
    for (int i = 0; i < list.size(); ++i) {
        sizes << QString::number(list.at(i).voice + list.at(i).silent);
        // The last file holds the remainder and may have any size; those before it must be full
        // and free of silence, since a fill frame would take the place of a voice frame.
        const bool full = i + 1 < list.size();
        if (full && (list.at(i).bytes != qint64(MaxFramesPerFile) * FrameBytes || list.at(i).silent != 0))
            t.fastOk = false;
    }
    // A single file is a failure too, even when no more was expected, because the run then did not
    // test the roll-over.
    if (list.size() != expectedFiles || list.size() < 2)
        t.fastOk = false;
    t.fastText = QStringLiteral("%1 talks at once on one path, %2 frames sent -> %3 files of %4 frames "
                                "(expected %5 files, all but the last exactly %6 frames = %7 bytes)")
                     .arg(path.talks)
                     .arg(path.sent)
                     .arg(list.size())
                     .arg(sizes.join(QLatin1String(" + ")))
                     .arg(expectedFiles)
                     .arg(MaxFramesPerFile)
                     .arg(qint64(MaxFramesPerFile) * FrameBytes);
}

// Turns what was found into the run's problems; none means the run passes.
void LoadRun::judge(const Recordings &rec, const IndexCheck &index, const PathTally &t)
{
    // Each test adds its own problem and none ends the check, so one report names everything that
    // went wrong. The exit code depends on whether the list is empty.
    if (t.lost)
        m_problems << QStringLiteral("%1 frames lost on %2 paths").arg(t.lost).arg(t.pathsWithLoss);
    if (t.extra)
        m_problems
            << QStringLiteral("%1 more voice frames recorded than sent on %2 paths").arg(t.extra).arg(t.pathsWithExtra);
    if (m_simSendErrors)
        m_problems << QStringLiteral("the simulator failed to send %1 frames").arg(m_simSendErrors);
    // Two counts of the same frames inside the simulator must agree, or the number that the losses
    // are measured against cannot be relied on. A missing summary line fails here too.
    if (!m_haveSummary || m_simVoiceFrames != t.sent)
        m_problems << QStringLiteral("the simulator's own count (%1) differs from its talks (%2)")
                          .arg(m_simVoiceFrames)
                          .arg(t.sent);
    if (t.continuousOneFile != t.continuousPaths)
        m_problems << QStringLiteral("%1 continuous paths not in exactly one file")
                          .arg(t.continuousPaths - t.continuousOneFile);
    if (t.pausePathsExact != t.pausePaths)
        m_problems << QStringLiteral("%1 paths with pauses not split into one file per spurt")
                          .arg(t.pausePaths - t.pausePathsExact);
    if (!t.idleFillOk())
        m_problems << QStringLiteral("silence before an idle close outside %1..%2 frames")
                          .arg(PathTally::IdleFillLow)
                          .arg(PathTally::IdleFillHigh);
    if (!t.gapsOk(cycleSeconds()))
        m_problems << QStringLiteral("file start times of a path with pauses not %1 s apart").arg(cycleSeconds());
    // The text is set by tallyFast() alone, so an empty one means that the run had no roll-over
    // path.
    if (!t.fastText.isEmpty() && !t.fastOk)
        m_problems << QStringLiteral("roll-over at %1 frames not as expected").arg(MaxFramesPerFile);
    // Equal totals are not enough: one row without a file and one file without a row would
    // balance, so both directions are tested too.
    if (index.rows != rec.count || index.rowsWithoutFile || index.filesWithoutRow)
        m_problems << QStringLiteral("index rows and files disagree");
    if (rec.oddSizes)
        m_problems << QStringLiteral("%1 files whose size is not a whole number of frames").arg(rec.oddSizes);
    if (t.strayKeys)
        m_problems << QStringLiteral("%1 recording keys that no path sent").arg(t.strayKeys);
}

void LoadRun::printResults(const Recordings &rec, const IndexCheck &index, const PathTally &t)
{
    // The kernel's counters run on from the start of the namespace; only the difference belongs to
    // the talks.
    const qint64 inDatagrams = m_udpEnd.value("InDatagrams") - m_udpStart.value("InDatagrams");
    const qint64 rcvbufErrors = m_udpEnd.value("RcvbufErrors") - m_udpStart.value("RcvbufErrors");
    const double wall = m_talkSeconds;
    // Gives 0 for an empty total, so a run without frames still prints numbers.
    auto pct = [](qint64 a, qint64 b) { return b ? 100.0 * double(a) / double(b) : 0.0; };

    std::printf("results (talk phase %.1f s wall):\n", wall);
    std::printf("  frames sent: %lld (simulator's count %lld, send errors %lld; peer Udp SndbufErrors %lld)\n", t.sent,
                m_simVoiceFrames, m_simSendErrors, m_peerUdp.value("SndbufErrors"));
    std::printf("  voice frames recorded: %lld in %d files, plus %lld silence fill frames; %lld bytes = %.1f MB/s "
                "written\n",
                rec.voice, rec.count, rec.silent, rec.bytes, double(rec.bytes) / 1e6 / wall);
    std::printf("  lost: %lld frames = %.4f %% of sent, on %d of %d paths (recorded beyond sent: %lld)\n", t.lost,
                pct(t.lost, t.sent), t.pathsWithLoss, m_paths.size(), t.extra);
    std::printf("  library namespace: Udp InDatagrams %lld during the talks (sent %lld voice frames + reports), "
                "RcvbufErrors %lld, InErrors %lld; socket drops (ss) %lld\n",
                inDatagrams, t.sent, rcvbufErrors, m_udpEnd.value("InErrors") - m_udpStart.value("InErrors"),
                m_rbEnd.drops - m_rbStart.drops);
    std::printf("  receive buffers of the link's sockets (bytes, kernel's view): %s\n", qPrintable(m_rbEnd.text));
    std::printf("  receive queue: at most %lld bytes waiting (sampled every %d ms)\n", m_peakQueueBytes, LagProbeMs);
    if (!m_dropTimes.isEmpty())
        std::printf("  receive-buffer drops by second: %s\n", qPrintable(m_dropTimes.join(QLatin1String("; "))));
    // Splits the loss: with 100 frames lost and 80 receive-buffer errors, 80 are put down to the
    // kernel and 20 to the time after reception. The errors are capped at the loss because that
    // counter covers other datagrams of the namespace as well.
    if (t.lost)
        std::printf("  where the lost frames went: %lld dropped by the kernel because the library's receive buffer was "
                    "full, %lld not accounted for by the kernel (lost after reception)\n",
                    qMin(t.lost, rcvbufErrors), t.lost - qMin(t.lost, rcvbufErrors));
    std::printf("  continuous paths: %d (%d proxied), in exactly one file each: %d; silence fill between their "
                "frames (the library fell behind by over 500 ms): %lld frames in all, at most %lld on one path\n",
                t.continuousPaths, t.proxiedPaths, t.continuousOneFile, t.continuousFill, t.continuousMaxFill);
    if (t.pausePaths) {
        std::printf("  paths with %d ms spurts and %d ms pauses: %d; files %d (expected %d, one per spurt); paths "
                    "whose files hold exactly their spurt's frames: %d\n",
                    m_opt.spurtMs, m_opt.pauseMs, t.pausePaths, t.pauseFilesFound, t.pauseFilesExpected,
                    t.pausePathsExact);
        std::printf("  idle close: silence at the end of a file %lld..%lld frames (bounds %lld..%lld); next file "
                    "%.0f..%.0f s later (cycle %.1f s); silence fill inside the spurts %lld frames\n",
                    t.idleFillMin, t.idleFillMax, PathTally::IdleFillLow, PathTally::IdleFillHigh, t.gapMin, t.gapMax,
                    cycleSeconds(), t.pauseInsideFill);
    }
    if (!t.fastText.isEmpty())
        std::printf("  roll-over by size: %s: %s\n", qPrintable(t.fastText), t.fastOk ? "ok" : "WRONG");
    std::printf("  index: %d rows for %d files; rows without file %d, files without row %d\n", index.rows, rec.count,
                index.rowsWithoutFile, index.filesWithoutRow);
    std::printf("  library process: CPU %.1f %% of one core over the talks (%.1f s), peak RSS %lld kB (RSS %lld kB at "
                "the start of the talks, %lld kB at their end), open fds at most %d\n",
                100.0 * (m_cpuEnd - m_cpuStart) / wall, m_cpuEnd - m_cpuStart, ProcStats::ownStatusKb("VmHWM:"),
                m_rssStartKb, m_rssEndKb, m_peakFds);
    // The bench's own look at /proc (receive queue every 100 ms, counters every second) and the reference's thread
    // run in the same process; each timed on its thread's clock, they are told apart from the library.
    const double bareCpu = m_bareCpuEnd - m_bareCpuStart;
    // Process time less the other two: 60.0 s with 1.2 s of probes and 6.0 s of reference leave
    // 52.8 s, which is 8.8 % of one core over 600 s.
    const double libraryCpu = m_cpuEnd - m_cpuStart - m_probeCpu - bareCpu;
    std::printf("  of that, the bench's own probes: %.2f %% of one core (%.2f s), the reference's thread %.2f %% (%.2f "
                "s); the library alone %.1f %%\n",
                100.0 * m_probeCpu / wall, m_probeCpu, 100.0 * bareCpu / wall, bareCpu, 100.0 * libraryCpu / wall);
    // The figures the library is held to, each next to its budget; the memory's reference is the same process
    // before the library existed (Qt and the C++ runtime alone).
    std::printf("  budget: library CPU %.1f %% of one core (budget 10 %%) at %d paths, the bench's probes and "
                "reference not counted\n",
                100.0 * libraryCpu / wall, m_paths.size());
    if (m_bare) {
        // Both on the same datagrams at the same time in the windows with the reference; the library alone in
        // the others, which tells what sharing the two cores with the reference costs it.
        auto us = [](double cpu, qint64 n) { return n > 0 ? 1e6 * cpu / double(n) : 0.0; };
        // Microseconds per voice datagram, which makes windows of different length comparable: 0.9
        // s for 300000 datagrams are 3 us. Each side is divided by its own count, so datagrams one
        // of them missed do not distort the other.
        const double libWith = us(m_withBare.libraryCpu, m_withBare.libraryFrames);
        const double bare = us(m_withBare.bareCpu, m_withBare.bareDatagrams);
        const double libAlone = us(m_libraryAlone.libraryCpu, m_libraryAlone.libraryFrames);
        std::printf(
            "  reference in this run, on the same datagrams: a bare recvmmsg-and-append loop (one file per path, "
            "the library's batching) in alternate %d ms windows, the first window (the paths starting) left "
            "out\n",
            m_opt.referenceMs);
        std::printf(
            "    windows with both receiving: %d (%.1f s): library %.3f us per voice datagram (%lld), bare loop "
            "%.3f us (%lld): library / bare loop %.3f x\n",
            m_withBare.windows, m_withBare.seconds, libWith, m_withBare.libraryFrames, bare, m_withBare.bareDatagrams,
            bare > 0 ? libWith / bare : 0.0);
        std::printf("    windows with the library alone: %d (%.1f s): library %.3f us per voice datagram (%lld): "
                    "%.3f x the bare loop of the other windows\n",
                    m_libraryAlone.windows, m_libraryAlone.seconds, libAlone, m_libraryAlone.libraryFrames,
                    bare > 0 ? libAlone / bare : 0.0);
    }
    // VmHWM is the highest resident size since the process began, so it also covers the scan of
    // the recordings just done. The reference's share is shown at its upper end: 500 paths at
    // 32000 bytes make 16.0 MB.
    std::printf("  budget: peak RSS %.1f MB with %d registered stations and %d talk paths (budget 80 MB); "
                "reference, the process before the library: %.1f MB%s\n",
                ProcStats::ownStatusKb("VmHWM:") / 1024.0, registered(), m_paths.size(), m_rssBeforeLibraryKb / 1024.0,
                m_bare ? qPrintable(QStringLiteral("; the bare loop's gatherings (up to %1 MB) included")
                                        .arg(m_paths.size() * 32000 / 1e6, 0, 'f', 1))
                       : "");
    std::printf("  event loop: longest gap of a %d ms timer beyond its interval %lld ms; gaps over 500 ms: %d\n",
                LagProbeMs, m_maxLagMs, m_lagsOver500);
    std::printf("  simulator: CPU %.1f %% of one core\n", 100.0 * (m_simCpuEnd - m_simCpuStart) / wall);
    std::printf(
        "  machine: load average %s at the end, data waiting for the disk (Dirty + Writeback) at most %lld kB\n",
        qPrintable(ProcStats::loadAverage()), m_peakDirtyKb);
    if (m_problems.isEmpty()) {
        std::printf("result: PASS\n");
    } else {
        std::printf("result: FAIL\n");
        for (const QString &p : qAsConst(m_problems))
            std::printf("  - %s\n", qPrintable(p));
    }
    std::fflush(stdout);
}

void LoadRun::verifyAndPrint()
{
    // Not const, because tallyPaths() takes the file lists out of it. The sums and counts in it
    // are untouched and still serve the two last steps.
    Recordings rec = scanRecordings();
    const IndexCheck index = checkIndex(rec.paths);
    const PathTally tally = tallyPaths(rec.byKey);
    judge(rec, index, tally);
    printResults(rec, index, tally);
}

bool parseOptions(const QStringList &args, Options *o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        // Empty when the option is the last argument, which the test after the chain turns into an
        // error.
        const QString v = i + 1 < args.size() ? args.at(i + 1) : QString();
        bool ok = true;
        if (a == "--seconds")
            o->seconds = v.toDouble(&ok);
        else if (a == "--api-clients")
            o->apiClients = v.toInt(&ok);
        else if (a == "--api-poll-ms")
            o->apiPollMs = qMax(10, v.toInt(&ok));
        else if (a == "--paths")
            o->paths = v.toInt(&ok);
        else if (a == "--per-station")
            o->perStation = v.toInt(&ok);
        else if (a == "--stations")
            o->stations = v.toInt(&ok);
        else if (a == "--pause-every")
            o->pauseEvery = v.toInt(&ok);
        else if (a == "--proxy-every")
            o->proxyEvery = v.toInt(&ok);
        else if (a == "--spurt")
            o->spurtMs = v.toInt(&ok);
        else if (a == "--pause")
            o->pauseMs = v.toInt(&ok);
        else if (a == "--fast-talks")
            o->fastTalks = v.toInt(&ok);
        else if (a == "--heartbeat")
            o->heartbeat = v.toInt(&ok);
        else if (a == "--progress")
            o->progressSeconds = v.toInt(&ok);
        else if (a == "--sync-at")
            o->syncAt = v.toInt(&ok);
        else if (a == "--rcvbuf")
            o->rcvbuf = v.toInt(&ok);
        else if (a == "--receive-rest-ms")
            o->receiveRestMs = v.toInt(&ok);
        else if (a == "--receive-times")
            o->receiveTimes = v.toInt(&ok);
        else if (a == "--reference-ms")
            o->referenceMs = v.toInt(&ok);
        else if (a == "--target")
            o->target = v;
        else if (a == "--dir")
            o->dir = v;
        else if (a == "--keep") {
            // The one option without a value: it skips the value test and the extra step that
            // would swallow the next argument.
            o->keep = true;
            continue;
        } else
            return false;
        // Rejects a number that does not parse as well as an absent value; an unknown option has
        // already returned.
        if (!ok || v.isEmpty())
            return false;
        ++i;
    }
    // Excludes values that would divide by zero or leave nothing to send. The pause must be longer
    // than the idle close, or a path with pauses would not start a new file per spurt and the
    // check of its files would make no sense.
    return o->seconds > 0 && o->paths > 0 && o->perStation > 0 && o->stations >= 0 && o->spurtMs > 0
        && o->pauseMs > IdleCloseMs;
}

} // namespace

int main(int argc, char *argv[])
{
    QString err;
    // Comes before anything opens a socket, so that the library, the reference and the link's
    // counters all belong to the private namespace.
    if (!NetNs::enterPrivate(&err)) {
        std::fprintf(stderr, "cannot enter a private network namespace: %s\n", qPrintable(err));
        return 2;
    }
    QCoreApplication app(argc, argv);
    Options opt;
    if (!parseOptions(app.arguments(), &opt)) {
        std::fprintf(
            stderr,
            "usage: %s [--seconds 600] [--paths 500] [--per-station 5] [--stations N (registered in all)]\n"
            "          [--pause-every 10] [--proxy-every 10]\n"
            "          [--spurt 20000] [--pause 12000 (above 10000)] [--fast-talks N (0: none)] [--heartbeat 3]\n"
            "          [--progress 60] [--target ADDRESS] [--dir PARENT] [--keep]\n"
            "          [--sync-at SECOND (write back the page cache then)] [--rcvbuf BYTES (what-if: force this\n"
            "          receive buffer onto the link's sockets)] [--receive-rest-ms MS (the link's setting)]\n"
            "          [--receive-times 0|1 (the kernel's receive times of voice, the link's setting)]\n"
            "          [--api-clients N (control API clients, half polling, half streaming)] [--api-poll-ms 200]\n"
            "          [--reference-ms 2000 (windows of the same run's bare receive-and-write reference on the\n"
            "          same datagrams, alternating with windows of the library alone; 0: none)]\n",
            argv[0]);
        return 2;
    }

    // Recordings need 32 000 bytes per path and second; they go under --dir (default: the temporary directory).
    const QString parent = opt.dir.isEmpty() ? QDir::tempPath() : opt.dir;
    QTemporaryDir tmp(parent + QStringLiteral("/velms-voice-load-XXXXXX"));
    // With --keep the recordings stay for inspection; otherwise the directory goes when tmp does,
    // at the end of main() and on the early returns below.
    tmp.setAutoRemove(!opt.keep);
    if (!tmp.isValid() || !TestAppDir::createDatabase(tmp.path() + QStringLiteral("/VelMs.db"))) {
        std::fprintf(stderr, "cannot prepare an application directory under %s\n", qPrintable(parent));
        return 2;
    }
    // 500 paths for 600 s give 9.6 GB, and with a tenth on top 10.56 GB. The test below asks for
    // one more GB, so the volume is not filled to the brim.
    const double needBytes = opt.paths * opt.seconds * FramesPerSecond * FrameBytes * 1.1;
    const QStorageInfo volume(tmp.path());
    if (volume.bytesAvailable() < needBytes + 1e9) {
        std::fprintf(stderr, "%s has %.1f GB free; the run needs about %.1f GB\n", qPrintable(tmp.path()),
                     volume.bytesAvailable() / 1e9, needBytes / 1e9);
        return 2;
    }
    // Set before the library is created, so that its recordings and the index land in this
    // directory; checkIndex() finds the database through the same setting.
    QAppDir::setPath(tmp.path());

    NetNs ns;
    if (!ns.addPeer(QStringLiteral("10.79.0.1"), QStringLiteral("10.79.0.2"), &err)) {
        std::fprintf(stderr, "cannot create the peer namespace: %s\n", qPrintable(err));
        return 2;
    }
    std::printf("voice load: velsim (peer namespace, veth pair) -> VelHalApi with recording on, one event loop; "
                "%d paths, %.0f s, recordings in %s%s\n",
                opt.paths, opt.seconds, qPrintable(tmp.path()), opt.keep ? " (kept)" : "");
    std::fflush(stdout);

    // The settings are written before VelHalApi is constructed further down, so it can find them
    // when it starts.
    if (opt.receiveRestMs >= 0)
        SettingsStore::shared().setValue(QStringLiteral("link/receiveRestMs"), opt.receiveRestMs);
    if (opt.receiveTimes >= 0)
        SettingsStore::shared().setValue(QStringLiteral("link/receiveTimes"), opt.receiveTimes != 0);

    // The recorder's bounds follow the run: every path is recorded, and the writer's queue holds them all.
    SettingsStore::shared().setValue(QStringLiteral("recording/maxPathsTotal"),
                                     qMax(opt.paths, int(RecordingBounds::DefaultMaxPathsTotal)));
    SettingsStore::shared().setValue(QStringLiteral("recording/maxPathsPerStation"),
                                     qMax(opt.perStation, int(RecordingBounds::DefaultMaxPathsPerStation)));
    // The same count as LoadRun::registered(), needed here before that object exists. The larger
    // of this and the usual limit is set, so a small run does not lower it.
    const int registeredStations = qMax((opt.paths + opt.perStation - 1) / opt.perStation, opt.stations);
    SettingsStore::shared().setValue(QStringLiteral("registry/maxStations"),
                                     qMax(registeredStations, int(QBsList::MaxStations)));

    std::unique_ptr<BareLoop> bare;
    // A copy of the datagrams for the reference exists only where the devices send to a group.
    const QHostAddress target(opt.target.isEmpty() ? QString::fromLatin1(WxLink::GroupConfig) : opt.target);
    if (opt.referenceMs > 0 && !target.isMulticast())
        std::printf("reference: none, the devices send to %s, not to a group\n", qPrintable(opt.target));
    if (opt.referenceMs > 0 && target.isMulticast()) {
        // The reference rests as long as the link does; with a different rest the two would read
        // batches of different size and their cost could not be compared.
        const int rest = opt.receiveRestMs >= 0 ? opt.receiveRestMs : QWxBs::DefaultReceiveRestMs;
        bare = std::make_unique<BareLoop>(opt.paths, rest, tmp.path() + QStringLiteral("/bare"),
                                          target.toString().toLatin1());
        // Its thread runs from here on but receives nothing until the first window change lets it
        // join the group.
        if (!bare->start(&err)) {
            std::fprintf(stderr, "the reference did not start: %s\n", qPrintable(err));
            return 2;
        }
    }

    int rc;
    // Read when the reference is already running and the library is not yet built.
    const qint64 rssBeforeLibraryKb = ProcStats::ownStatusKb("VmRSS:");
    {
        // Inside the block the objects go in reverse order: the API load first, then the run,
        // which stops the simulator, and the library last, since both others refer to it. The
        // reference was created outside and outlives them.
        VelHalApi api;
        // Its result is the terminal store's; the link needs no database.
        if (api.VelHalInitial() != 0)
            std::fprintf(stderr, "note: VelHalInitial returned non-zero (terminal store)\n");
        std::printf("link: rest after a batch read %d ms, kernel receive times %s\n", api.receiveRestMs(),
                    SettingsStore::shared().boolValue(QStringLiteral("link/receiveTimes"), true) ? "on" : "off");
        if (opt.rcvbuf > 0)
            std::printf("what-if: receive buffer of %d bytes forced onto %d link sockets\n", opt.rcvbuf,
                        forceLinkReceiveBuffer(opt.rcvbuf));
        // Switched on before the event loop starts, so the first frame of the talks already finds
        // recording active.
        api.openRecord();
        LoadRun run(opt, ns, api);
        run.m_rssBeforeLibraryKb = rssBeforeLibraryKb;
        run.m_bare = bare.get();
        std::unique_ptr<ApiLoad> apiLoad;
        if (opt.apiClients > 0) {
            apiLoad = std::make_unique<ApiLoad>(api, opt.apiClients, opt.apiPollMs);
            if (!apiLoad->start()) {
                std::fprintf(stderr, "the control API did not start\n");
                return 2;
            }
        }
        // Queued, so start() runs inside exec(): an exit() called by fail() before the loop is
        // running would have no effect.
        QTimer::singleShot(0, &run, &LoadRun::start);
        rc = app.exec();
        // The clients are stopped before their figures are printed. Failed requests turn a pass
        // into 1 but leave an earlier 1 or 2 as it is.
        if (apiLoad) {
            apiLoad->stop();
            std::printf("  %s\n", apiLoad->summary().constData());
            if (apiLoad->failures() > 0 && rc == 0) {
                std::printf("result: FAIL (API requests failed)\n");
                rc = 1;
            }
        }
    }
    // Reset when the library is gone, as the directory it pointed to may be deleted on return.
    QAppDir::setPath(QString());
    return rc;
}
