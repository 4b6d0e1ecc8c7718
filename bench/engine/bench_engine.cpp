// The engine against the desktop program doing the same work, in the same run, in a private network namespace
// with the simulated stations behind a veth pair: CPU and resident memory with 1000 stations reporting every
// 3 s, and with 500 talk paths recorded; then start to READY (the service manager's notification), median of
// 10, next to the desktop program's start to the first paint of its main window (bench_startup's child).
//
//   bench_engine [--seconds 20] [--starts 10]

#include "support/NetNs.h"
#include "support/ProcStats.h"
#include "support/SimProcess.h"
#include "support/StartTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Scans the process's status file in /proc for the VmRSS line, whose value the kernel gives in kB:
// "VmRSS:   20480 kB" loses its six-character key and surrounding blanks, and the first field,
// 20480, is returned. A process that has gone or a missing line gives -1.
qint64 rssKbOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The engine or the desktop program on a data directory of its own.
class Program
{
public:
    // Each env entry is KEY=value, cut at the first '=' only, so a value may itself contain '='.
    // The entries go in last and therefore override both the inherited environment and the
    // settings made here.
    Program(const QString &name, const QString &dataDir, const QStringList &env = {})
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.remove(QStringLiteral("VELMS_DATA_DIR"));
        for (const QString &kv : env)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        m_proc.setProcessEnvironment(e);
        // With both outputs sent to the null device, the bench has no pipes to drain while it
        // measures.
        m_proc.setStandardOutputFile(QProcess::nullDevice());
        m_proc.setStandardErrorFile(QProcess::nullDevice());
        m_proc.start(QStringLiteral(VELMS_APP_BIN_DIR "/") + name, { QStringLiteral("--data-dir"), dataDir });
        m_proc.waitForStarted(5000);
    }
    // Blocks until the child has ended: SIGTERM with up to 15 s for an orderly exit, then a kill.
    // Callers rely on this, as leaving the scope is what keeps two measured programs from
    // overlapping and lets the data directory be removed afterwards.
    ~Program()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_proc.processId()), SIGTERM);
            if (!m_proc.waitForFinished(15000)) {
                m_proc.kill();
                m_proc.waitForFinished(5000);
            }
        }
    }
    qint64 pid() const { return m_proc.processId(); }
    bool running() const { return m_proc.state() == QProcess::Running; }

private:
    QProcess m_proc;
};

// Both fields stay -1 when nothing could be measured. The CPU figure is relative to one core, so
// 100 means one core kept busy.
struct Cost
{
    double cpuPercent = -1;
    qint64 rssKb = -1;
};

// Settles, then measures over `seconds`.
Cost measure(const Program &p, int settleSeconds, int seconds)
{
    // qWait keeps the event loop turning, which lets QProcess notice a child that exits and makes
    // running() below meaningful.
    QTest::qWait(settleSeconds * 1000);
    Cost c;
    const double cpu0 = ProcStats::cpuSecondsOf(p.pid());
    QElapsedTimer t;
    t.start();
    QTest::qWait(seconds * 1000);
    const double cpu1 = ProcStats::cpuSecondsOf(p.pid());
    // A program that died on the way gives the unmeasured Cost, not a low figure that would look
    // like a good result.
    if (!p.running() || cpu0 < 0 || cpu1 < 0)
        return c;
    // Divides by the time really elapsed, since the wait may overrun: 1.5 CPU seconds over 20.0 s
    // give 7.5.
    c.cpuPercent = 100.0 * (cpu1 - cpu0) / (t.elapsed() / 1000.0);
    c.rssKb = rssKbOf(p.pid());
    return c;
}

bool writeIni(const QString &dir, const QByteArray &text)
{
    QFile f(dir + QStringLiteral("/VelMs.ini"));
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Start to READY=1 on a notification socket of the bench's own.
double startToReady(const QString &dataDir, const QString &socketPath, QString *error)
{
    ::unlink(QFile::encodeName(socketPath).constData());
    // The socket is bound before the engine starts, so its message cannot arrive too early. The
    // same path serves every start, and bind refuses an existing file, hence the unlink first.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(socketPath);
    std::memcpy(a.sun_path, p.constData(), size_t(qMin<int>(p.size(), int(sizeof a.sun_path) - 1)));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        *error = QStringLiteral("notification socket");
        return -1;
    }
    // Bounds each recv at 20 s. On a timeout recv returns -1, the loop ends and ms keeps its -1,
    // which becomes the "no READY=1" error.
    timeval tv { 20, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Taken before the process is created, so launching it counts towards the start time.
    const qint64 t0 = StartTiming::monotonicNs();
    double ms = -1;
    {
        // The inner scope ends the engine before the socket is closed. Its shutdown comes after ms
        // is taken and so is not counted.
        Program engine(QStringLiteral("velmsd"), dataDir, { "NOTIFY_SOCKET=" + socketPath });
        char buf[4096];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) {
            // One datagram may hold several assignments on separate lines. "STATUS=x\nREADY=1"
            // splits into two entries, and only an exact READY=1 entry matches.
            if (QByteArray(buf, int(n)).split('\n').contains("READY=1")) {
                ms = (StartTiming::monotonicNs() - t0) / 1e6;
                break;
            }
        }
    }
    ::close(fd);
    if (ms < 0)
        *error = QStringLiteral("no READY=1");
    return ms;
}

// The desktop program's start to its first paint, as bench_startup measures it (its child mode).
double startToPaint(const QString &appDir, QString *error)
{
    return StartTiming::spawnToPaintMs(QStringLiteral(VELMS_BENCH_BIN_DIR "/bench_startup"),
                                       { QStringLiteral("--child-program"), appDir }, error);
}

// Formats a size in kB, for example 1536 as "1.5 MiB"; the -1 of a failed measurement becomes "?".
QString kb(qint64 v)
{
    return v < 0 ? QStringLiteral("?") : QStringLiteral("%1 MiB").arg(v / 1024.0, 0, 'f', 1);
}
} // namespace

int main(int argc, char *argv[])
{
    QString error;
    // Comes before any child is started, because children inherit the namespace of the process
    // that creates them.
    if (!NetNs::enterPrivate(&error)) {
        std::fprintf(stderr, "cannot create a private network namespace: %s\n", qPrintable(error));
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    int seconds = 20;
    int starts = 10;
    const QStringList args = app.arguments();
    // An option in last place without a value is ignored. Text that is not a number converts to 0
    // and is then raised to the lower bound, 5 seconds or 1 start.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--seconds"))
            seconds = qBound(5, args.at(++i).toInt(), 600);
        else if (args.at(i) == QLatin1String("--starts"))
            starts = qBound(1, args.at(++i).toInt(), 50);
    }
    NetNs ns;
    if (!ns.addPeer(QStringLiteral("10.77.70.1"), QStringLiteral("10.77.70.2"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("engine velmsd against the desktop program VelMsUi (offscreen), each alone on its own data "
                "directory, %d s measured after 10 s settling; load %s\n",
                seconds, qPrintable(ProcStats::loadAverage()));
    std::printf("%-38s %14s %14s %14s %14s\n", "", "engine CPU", "desktop CPU", "engine RSS", "desktop RSS");

    struct Phase
    {
        const char *name;
        QStringList sim;
    };
    QStringList talk = { "--devices", "0:100", "--heartbeat", "3", "--ip", "10.77.70.2" };
    // 100 stations times 5 groups make the 500 paths. The last field grows with the measuring
    // time: 60 at the default 20.
    for (int d = 0; d < 100; ++d) {
        for (int g = 1; g <= 5; ++g)
            talk << QStringLiteral("--talk") << QStringLiteral("%1:1234:%2:%3").arg(d).arg(g).arg(seconds + 40);
    }
    const Phase phases[] = {
        { "1000 stations, heartbeat 3 s", { "--devices", "0:1000", "--heartbeat", "3", "--ip", "10.77.70.2" } },
        { "500 talk paths recorded (100 stations)", talk },
    };
    bool engineCheaper = true;
    for (const Phase &phase : phases) {
        Cost costs[2];
        // Index 0 is the engine, 1 the desktop program. At the end of each pass the simulator goes
        // first, then the program, then its data directory, in reverse order of declaration.
        for (int which = 0; which < 2; ++which) {
            QTemporaryDir data;
            // Written before the program starts, and the same for both. The limits lie above the
            // load of either phase: 1024 over 500 paths, 2000 over 1000 stations.
            writeIni(data.path(), "[recording]\nmaxPathsTotal=1024\n[registry]\nmaxStations=2000\n");
            Program p(which == 0 ? QStringLiteral("velmsd") : QStringLiteral("VelMsUi"), data.path());
            // Gives the program time to come up before the stations begin to report.
            QTest::qWait(1500);
            SimProcess sim;
            if (!sim.start(ns, phase.sim)) {
                std::fprintf(stderr, "velsim did not start\n");
                return 1;
            }
            costs[which] = measure(p, 10, seconds);
        }
        std::printf("%-38s %13.2f%% %13.2f%% %14s %14s\n", phase.name, costs[0].cpuPercent, costs[1].cpuPercent,
                    qPrintable(kb(costs[0].rssKb)), qPrintable(kb(costs[1].rssKb)));
        // One lost phase keeps the verdict at no; equal figures count as won. A desktop program
        // that could not be measured also gives no, since an engine figure of 4.0 is not <= -1.
        engineCheaper = engineCheaper && costs[0].cpuPercent >= 0 && costs[0].cpuPercent <= costs[1].cpuPercent
            && costs[0].rssKb <= costs[1].rssKb;
    }

    QTemporaryDir dir;
    // The desktop program's start writes into its application directory: a copy, never the build tree.
    const QString appCopy = dir.filePath(QStringLiteral("app"));
    // The destination does not exist yet, so cp -r makes appCopy the copy itself and not a folder
    // inside it.
    if (QProcess::execute(QStringLiteral("cp"), { "-r", QStringLiteral(VELMS_APP_BIN_DIR), appCopy }) != 0) {
        std::fprintf(stderr, "cannot copy the application directory\n");
        return 1;
    }
    QVector<double> ready;
    QVector<double> paint;
    // The two programs take turns, so a change in the machine's load touches both series. The
    // engine gets a fresh data directory each time, while the application copy is reused. One
    // failed start ends the bench, so both medians cover the same number of starts.
    for (int i = 0; i < starts; ++i) {
        QTemporaryDir data;
        const double r = startToReady(data.path(), dir.filePath(QStringLiteral("notify")), &error);
        const double s = startToPaint(appCopy, &error);
        if (r < 0 || s < 0) {
            std::fprintf(stderr, "start %d failed: %s\n", i + 1, qPrintable(error));
            return 1;
        }
        ready << r;
        paint << s;
    }
    // A ratio below 1 means the engine was ready sooner: 50 ms against 200 ms prints 0.25.
    std::printf("start: engine to READY median %.0f ms, desktop program to first paint median %.0f ms (%d each), "
                "ratio %.2f\n",
                StartTiming::median(ready), StartTiming::median(paint), starts,
                StartTiming::median(paint) > 0 ? StartTiming::median(ready) / StartTiming::median(paint) : 0);
    // The verdict is only printed; the exit code is 0 either way.
    std::printf("engine costs less than the desktop program in every phase: %s\n", engineCheaper ? "yes" : "no");
    return 0;
}
