// The real program (VelMsUi) against the simulator, measured from outside as an operator's PC would run it:
// the program in this process's private network namespace, velsim in a peer namespace over a veth pair, the
// CPU of each from /proc. Every figure comes with its reference measured in the same run on the same traffic:
// the library alone (library_alone: the facade as the program starts it, without a window), and for the
// refused reports the same program with every station registered. Each scenario runs the reference and the
// program one after the other, each on a fresh copy of the application directory, with a warm-up before.
//
//   bench_program [--seconds N] [--warmup N] [--platform offscreen|xcb] [--only NAME]
//
// --platform xcb starts Xvfb (and xcompmgr, so that the frameless window's shadow is composited as on a
// desktop) on a free display inside the namespace. Run it pinned: taskset -c 4,5 bench_program.

#include "support/NetNs.h"
#include "support/ProcStats.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

namespace {
// Both ends of the veth pair. The addresses exist only in the namespaces made at run time, and
// velsim is told the second one through --ip.
const QString AppAddr = QStringLiteral("10.77.241.1");
const QString SimAddr = QStringLiteral("10.77.241.2");

// Defaults for the command line. main() clamps seconds to 2..600 and warmup to 1..60; an empty
// only runs every scenario.
struct Options
{
    double seconds = 20;
    double warmup = 8;
    QString platform = QStringLiteral("offscreen");
    QString only;
};

// Copies the data files and leaves out libraries and executables, because run() starts the
// binaries from their build directories and passes only the data directory to them.
bool copyAppDir(const QString &to)
{
    const QString from = QStringLiteral(VELMS_APP_BIN_DIR);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    bool ok = true;
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.endsWith(QLatin1String(".so")) || file.contains(QLatin1String(".so."))
            || QFileInfo(file).isExecutable())
            continue;
        // Keeps the path relative to the source: with from = /b/bin, the file
        // /b/bin/panorama/Map.png gives /panorama/Map.png, which is appended to the target
        // directory.
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        // The copy stands before "&& ok", so one failed file does not stop the others from being
        // copied, yet the result stays false.
        ok = QFile::copy(file, target) && ok;
    }
    return ok;
}

// A scenario: what the simulator sends, which serials go on the map, settings, the page shown.
struct Scenario
{
    // Printed with the figures and compared with --only.
    QString name;
    QString what;
    QStringList simArgs;
    // Placements: the first `placedDevices` simulated serials, then `placedSilent` serials nobody sends for.
    int placedDevices = 0;
    int placedSilent = 0;
    // Text appended to VelMs.ini in the fresh copy. Empty leaves the copied settings as they are.
    QByteArray ini;
    QString page;
    // The reference: the library alone, or the same program on another scenario's settings.
    bool referenceIsLibrary = true;
    // Read only when referenceIsLibrary is false; a library reference runs with ini, the same
    // settings as the program.
    QByteArray referenceIni;
    QString referenceWhat;
};

// The result of one run. cpuPercent counts one core as 100, so a process with several busy threads
// can go above that.
struct Measured
{
    bool ok = false;
    QString error;
    double cpuPercent = 0;
};

// Runs one process under test at a time against its own velsim. An X display, if started, belongs
// to the object and serves all its runs until the destructor.
class Runner
{
public:
    Runner(const Options &o, NetNs &ns)
        : m_opt(o)
        , m_ns(ns)
    {
    }

    // velsim starts first, because the serials to place come from its log. Placements and settings
    // are then written into the copy before the measured process starts on it. CPU time is sampled
    // after the warm-up and again after the measuring time. With program false the library-only
    // executable is measured instead of VelMsUi.
    Measured run(const Scenario &sc, bool program, const QByteArray &ini)
    {
        Measured m;
        // Declared before the two processes and so destroyed after them: the directory is removed
        // only when neither can still be using it.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velms-bench-program-XXXXXX"));
        if (!dir.isValid() || !copyAppDir(dir.path())) {
            m.error = QStringLiteral("cannot copy the application directory");
            return m;
        }
        QProcess sim;
        // To a file: a pipe nobody reads after the start would fill and stop the simulator.
        const QString simLog = dir.filePath(QStringLiteral("velsim.log"));
        sim.setStandardOutputFile(simLog);
        // Append, because opening the shared log a second time must not truncate it.
        sim.setStandardErrorFile(simLog, QIODevice::Append);
        // The command prefix that runs a program in the peer namespace; velsim and its options are
        // added behind it.
        QStringList argv = m_ns.peerExec();
        argv << QStringLiteral(VELMS_APP_BIN_DIR "/velsim") << "--ip" << SimAddr << "--quiet"
             << "--no-stdin" << sc.simArgs;
        // start() takes the list by reference, so takeFirst() has already removed the command from
        // it, whichever argument is evaluated first.
        sim.start(argv.takeFirst(), argv);
        if (!sim.waitForStarted(5000)) {
            m.error = QStringLiteral("velsim did not start");
            return m;
        }
        // The serials come first, before anything is sent ("ready").
        QByteArray out;
        QElapsedTimer t;
        t.start();
        // The whole log is read again every 100 ms, so the read that finds the marker also holds
        // the serial lines before it. After 20 s the loop gives up, and place() rejects the run if
        // it has too few serials.
        while (!out.contains(" ready ") && t.elapsed() < 20000) {
            QThread::msleep(100);
            QFile log(simLog);
            if (log.open(QIODevice::ReadOnly))
                out = log.readAll();
        }
        QStringList serials;
        // A serial is 24 upper-case hex digits. They are collected in log order, and place() takes
        // the first placedDevices of them.
        const QRegularExpression re(QStringLiteral("device index=\\d+ serial=([0-9A-F]{24})"));
        for (auto it = re.globalMatch(QString::fromLatin1(out)); it.hasNext();)
            serials << it.next().captured(1);
        // The short circuit keeps the first error text. velsim is already running here, so it is
        // stopped before returning.
        if (!place(dir.path(), sc, serials, &m.error) || !writeIni(dir.path(), ini, &m.error)) {
            stop(sim);
            return m;
        }
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Applies to the program and the library alike, so neither figure includes writing the
        // info messages of these categories.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velms.*.info=false"));
        if (m_opt.platform == QLatin1String("xcb")) {
            env.insert(QStringLiteral("DISPLAY"), m_display);
            // An inherited value would override the platform, and the program might never draw on
            // the display set above.
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), m_opt.platform);
        }
        app.setProcessEnvironment(env);
        if (program) {
            QStringList args { "--data-dir", dir.path(), "--no-prompt" };
            if (!sc.page.isEmpty())
                args << "--page" << sc.page;
            app.start(QStringLiteral(VELMS_APP_BIN_DIR "/VelMsUi"), args);
        } else {
            app.start(QStringLiteral(VELMS_BENCH_BIN_DIR "/bench_program_library"), { dir.path() });
        }
        if (!app.waitForStarted(5000)) {
            m.error = QStringLiteral("the program did not start");
            stop(sim);
            return m;
        }
        // Start-up work falls into this pause and stays out of the figure, since only the
        // difference between two CPU readings counts.
        QThread::msleep(ulong(m_opt.warmup * 1000));
        const double cpu0 = ProcStats::cpuSecondsOf(app.processId());
        QElapsedTimer wall;
        wall.start();
        QThread::msleep(ulong(m_opt.seconds * 1000));
        const double cpu = ProcStats::cpuSecondsOf(app.processId()) - cpu0;
        // The measured time, not the nominal one, is the divisor, because msleep() may oversleep.
        // For example, 0.9 CPU seconds over 20.0 s give 4.5 %.
        const double seconds = wall.nsecsElapsed() / 1e9;
        m.ok = app.state() == QProcess::Running && sim.state() == QProcess::Running && cpu0 >= 0;
        if (!m.ok)
            m.error = QStringLiteral("the program or velsim ended early");
        m.cpuPercent = cpu / seconds * 100;
        stop(app);
        stop(sim);
        return m;
    }

    bool startDisplay(QString *error)
    {
        // Counts up from 140 until neither the socket nor the lock file of that number exists;
        // either one marks a display as taken.
        int n = 140;
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
               || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            ++n;
        m_display = QStringLiteral(":%1").arg(n);
        // With -noreset the server does not reset when its last client leaves, so the same display
        // serves one run after another.
        m_xvfb.start(QStringLiteral("Xvfb"),
                     { m_display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset" });
        QElapsedTimer t;
        t.start();
        // Clients can connect only once the socket exists, so the compositor must not start
        // earlier.
        while (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && t.elapsed() < 10000)
            QThread::msleep(50);
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
            *error = QStringLiteral("Xvfb did not start (apt-get install xvfb)");
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        m_compositor.setProcessEnvironment(env);
        m_compositor.start(QStringLiteral("xcompmgr"), QStringList());
        if (!m_compositor.waitForStarted(5000)) {
            *error = QStringLiteral("xcompmgr did not start (apt-get install xcompmgr)");
            return false;
        }
        return true;
    }

    // The compositor is a client of Xvfb and goes first, while its server is still there.
    ~Runner()
    {
        stop(m_compositor);
        stop(m_xvfb);
    }

private:
    // SIGTERM lets the process shut down by itself; library_alone, for instance, leaves its event
    // loop and closes its recording. After 15 s it is killed.
    static void stop(QProcess &p)
    {
        // Needed before the signal below: processId() is 0 when nothing runs, and kill() with pid
        // 0 signals the caller's whole process group, this bench included.
        if (p.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }

    static bool writeIni(const QString &dir, const QByteArray &ini, QString *error)
    {
        if (ini.isEmpty())
            return true;
        QFile f(dir + QStringLiteral("/VelMs.ini"));
        if (!f.open(QIODevice::Append)) {
            *error = QStringLiteral("cannot write the settings");
            return false;
        }
        // The leading newline keeps the new section off the last line of the copied file if that
        // line has no line end.
        f.write("\n" + ini);
        return true;
    }

    // Writes the stations straight into the copied VelMs.db, which must already have the Panorama
    // table. It has to finish before the measured process starts.
    static bool place(const QString &dir, const Scenario &sc, const QStringList &serials, QString *error)
    {
        if (sc.placedDevices + sc.placedSilent == 0)
            return true;
        if (serials.size() < sc.placedDevices) {
            *error = QStringLiteral("velsim named %1 devices, %2 to place").arg(serials.size()).arg(sc.placedDevices);
            return false;
        }
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("place"));
            db.setDatabaseName(dir + QStringLiteral("/VelMs.db"));
            ok = db.open();
            QSqlQuery q(db);
            // One transaction for all rows: otherwise SQLite would commit, and sync to disk, after
            // each insert.
            ok = ok && db.transaction();
            const int n = sc.placedDevices + sc.placedSilent;
            for (int i = 0; ok && i < n; ++i) {
                // Silent stations get made-up serials of the same 24 digits: 8 fixed ones and the
                // index as 16 hex digits. With 250 devices the first is i = 250, which ends in FA.
                const QString serial = i < sc.placedDevices
                    ? serials.at(i)
                    : QStringLiteral("FFFF0000%1").arg(i, 16, 16, QLatin1Char('0')).toUpper();
                q.prepare(
                    QStringLiteral("INSERT INTO Panorama (serial, x, y, width, height, online_image, offline_image, "
                                   "maintenance_image, use_status, name) VALUES (?, ?, ?, 48, 48, 'bs_online.png', "
                                   "'bs_offline.png', 'bs_maintenance.png', 1, ?)"));
                // The bench of the map page's grid: 25 columns of 71 pixels, 20 rows of 46.
                q.addBindValue(serial);
                // Station 30 lands in column 5, row 1, at x = 365, y = 66. From station 500 on the
                // positions repeat.
                q.addBindValue(10 + (i % 25) * 71);
                q.addBindValue(20 + (i / 25 % 20) * 46);
                q.addBindValue(QStringLiteral("基站%1").arg(i));
                ok = q.exec();
            }
            ok = ok && db.commit();
            if (!ok)
                *error = QStringLiteral("cannot place the stations: ") + q.lastError().text();
        }
        // Qt wants no QSqlDatabase or QSqlQuery object left on the connection here, which is why
        // both live in the inner block. Removing it frees the name for the next run.
        QSqlDatabase::removeDatabase(QStringLiteral("place"));
        return ok;
    }

    const Options &m_opt;
    NetNs &m_ns;
    QString m_display;
    QProcess m_xvfb;
    QProcess m_compositor;
};

// Builds one --talk option per device and path, from 0:1:1 to 99:5:5 for 100 devices with 5 each.
// The last field is in whole seconds; adding one before the cut keeps it from falling below the
// time asked for.
QStringList talks(int devices, int perDevice, double seconds)
{
    QStringList a;
    for (int d = 0; d < devices; ++d) {
        for (int p = 0; p < perDevice; ++p)
            a << "--talk" << QStringLiteral("%1:%2:%3:%4").arg(d).arg(p + 1).arg(p + 1).arg(int(seconds + 1));
    }
    return a;
}
} // namespace

// Exit code 0 means every scenario that ran gave figures, 1 that at least one failed, 2 that the
// namespaces or the display could not be set up.
int main(int argc, char *argv[])
{
    QString error;
    // Comes before any child process is started, because children inherit the network namespace of
    // their parent.
    if (!NetNs::enterPrivate(&error)) {
        std::fprintf(stderr, "cannot enter a private network namespace: %s\n", qPrintable(error));
        return 2;
    }
    QCoreApplication app(argc, argv);
    Options opt;
    const QStringList args = app.arguments();
    // Options are read in pairs of name and value. A value that is no number parses as 0 and is
    // raised to the lower bound, so "--seconds x" measures 2 s.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--seconds"))
            opt.seconds = qBound(2.0, args.at(i + 1).toDouble(), 600.0);
        else if (args.at(i) == QLatin1String("--warmup"))
            opt.warmup = qBound(1.0, args.at(i + 1).toDouble(), 60.0);
        else if (args.at(i) == QLatin1String("--platform"))
            opt.platform = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--only"))
            opt.only = args.at(i + 1);
    }
    NetNs ns;
    if (!ns.addPeer(AppAddr, SimAddr, &error)) {
        std::fprintf(stderr, "cannot make the simulator's namespace: %s\n", qPrintable(error));
        return 2;
    }
    // Keeps references to opt and ns, so both are declared before it and outlive it.
    Runner runner(opt, ns);
    if (opt.platform == QLatin1String("xcb") && !runner.startDisplay(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    // The talks have to last through warm-up and measurement; with the defaults this is 8 + 20 + 5
    // = 33 s.
    const double talkSeconds = opt.warmup + opt.seconds + 5;
    const QByteArray all2000 = "[registry]\nmaxStations=2000\n";
    // The initialisers are positional and follow the field order of Scenario, so a field added or
    // moved there must be matched in each entry.
    QVector<Scenario> scenarios {
        { "map",
          "map page, 500 stations placed, half of them online (250 simulated), the other half offline and blinking",
          { "--devices", "0:250", "--heartbeat", "3" },
          250,
          250,
          QByteArray(),
          "map",
          true,
          QByteArray(),
          QString() },
        { "idle2000",
          "2000 stations reporting every 3 s, all registered (bound 2000), device list shown",
          { "--devices", "0:2000", "--heartbeat", "3" },
          0,
          0,
          all2000,
          QString(),
          true,
          all2000,
          QString() },
        { "refused",
          "2000 stations reporting every 3 s at the default bound of 1000 (half the reports refused)",
          { "--devices", "0:2000", "--heartbeat", "3" },
          0,
          0,
          QByteArray(),
          QString(),
          false,
          all2000,
          "the same program with all 2000 registered" },
        { "paths500", "500 talk paths recorded (100 stations, 5 each), map page with the 100 stations shown",
          QStringList { "--devices", "0:100", "--heartbeat", "3" } + talks(100, 5, talkSeconds), 100, 0, QByteArray(),
          "map", true, QByteArray(), QString() },
    };
    std::printf("the program (VelMsUi) against velsim in a peer namespace, platform %s, %.0f s measured after %.0f s "
                "warm-up; CPU of the whole process from /proc, in %% of one core\n",
                qPrintable(opt.platform), opt.seconds, opt.warmup);
    // The kernel lists the allowed cores here, for example 4-5 under taskset -c 4,5. Child
    // processes inherit this affinity.
    QFile status(QStringLiteral("/proc/self/status"));
    QString cores = QStringLiteral("?");
    if (status.open(QIODevice::ReadOnly)) {
        const auto m = QRegularExpression(QStringLiteral("Cpus_allowed_list:\\s*(\\S+)"))
                           .match(QString::fromLatin1(status.readAll()));
        if (m.hasMatch())
            cores = m.captured(1);
    }
    std::printf("load before: %s; cores allowed: %s (the program, the reference and velsim inherit them)\n",
                qPrintable(ProcStats::loadAverage()), qPrintable(cores));
    // Output to a pipe or file is buffered, and the first figures come only after two full runs.
    std::fflush(stdout);
    int failures = 0;
    for (const Scenario &sc : qAsConst(scenarios)) {
        if (!opt.only.isEmpty() && sc.name != opt.only)
            continue;
        // For "refused" this runs the program itself with maxStations=2000, and the next line runs
        // it without that setting. The two runs never overlap, so they do not compete for the
        // cores.
        const Measured ref = runner.run(sc, !sc.referenceIsLibrary, sc.referenceIsLibrary ? sc.ini : sc.referenceIni);
        const Measured prog = runner.run(sc, true, sc.ini);
        // A ratio needs both runs. The reference's error is shown first, and the remaining
        // scenarios still run.
        if (!ref.ok || !prog.ok) {
            std::printf("%s: failed: %s\n", qPrintable(sc.name), qPrintable(ref.ok ? prog.error : ref.error));
            ++failures;
            continue;
        }
        // A reference of 0 % prints the ratio as 0.00 instead of dividing by zero; 6 % against 4 %
        // prints 1.50.
        std::printf(
            "%s: %s\n  program %.2f %%; reference (%s) %.2f %%; ratio %.2f\n", qPrintable(sc.name), qPrintable(sc.what),
            prog.cpuPercent,
            qPrintable(sc.referenceIsLibrary ? QStringLiteral("the library alone, same traffic") : sc.referenceWhat),
            ref.cpuPercent, ref.cpuPercent > 0 ? prog.cpuPercent / ref.cpuPercent : 0.0);
        std::fflush(stdout);
    }
    std::printf("load after: %s\n", qPrintable(ProcStats::loadAverage()));
    return failures == 0 ? 0 : 1;
}
