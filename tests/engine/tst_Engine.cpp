/*
 * Runs the engine as a real process and judges it from outside: by its exit code, its output, its
 * files, the service messages it sends and the effects on a simulated station. Only the command
 * line parser is called directly. Where service messages matter, the notification socket is bound
 * before the engine starts, and the test waits for READY=1 before it sends API requests, simulator
 * commands or signals. The settings file must also exist first, since it gives the port and token
 * that the API client uses. Engines that came up are ended with SIGTERM and must exit with 0,
 * which also frees the fixed port for the next test.
 */
#include "EngineOptions.h"
#include "support/AppProcess.h"
#include "support/NetNsTestMain.h"
#include "support/SimProcess.h"

#include "../api/ApiClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Fixed, so two engines cannot serve the API at once in the same network namespace. The reload
// test also takes ApiPort + 1, that is 18089.
constexpr int ApiPort = 18088;
const QByteArray Token = "0123456789abcdef0123456789abcdef";

// The service manager's side of sd_notify: a datagram socket whose path the engine finds in NOTIFY_SOCKET.
class NotifySocket
{
public:
    // Binds the path at once, because the engine can only send to a socket that already exists. If
    // bind fails the descriptor is closed and set to -1, which isValid() reports.
    explicit NotifySocket(const QString &path)
        : m_path(path)
    {
        // Non-blocking, so that messages() can drain the queue and return at once when nothing is
        // waiting.
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un a = {};
        a.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        // The path must be shorter than sun_path, which leaves room for the terminating zero that
        // the zeroed structure already holds.
        if (m_fd < 0 || size_t(p.size()) >= sizeof a.sun_path)
            return;
        std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~NotifySocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isValid() const { return m_fd >= 0; }
    // Every message received so far, one per datagram.
    const QList<QByteArray> &messages()
    {
        // One recv takes one datagram, and anything beyond 4096 bytes of it would be cut off.
        char buf[4096];
        ssize_t n;
        while ((n = ::recv(m_fd, buf, sizeof buf, 0)) > 0)
            m_messages << QByteArray(buf, int(n));
        return m_messages;
    }
    // Counts the datagrams that hold the line as a whole line, over the entire life of the socket.
    // "READY=1\nSTATUS=x" counts once for "READY=1", while "READY=10" does not count.
    int count(const QByteArray &line)
    {
        int n = 0;
        for (const QByteArray &m : messages())
            n += m.split('\n').contains(line);
        return n;
    }
    // atLeast is a total since the socket was made, not a number of new messages. A caller that
    // waits for new ones adds the earlier count, as the stall check does with before + during + 2.
    bool waitFor(const QByteArray &line, int atLeast, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        // qWait keeps this process's own event loop running between polls. The count after the
        // loop catches a message that came during the last wait.
        while (count(line) < atLeast && t.elapsed() < timeoutMs)
            QTest::qWait(20);
        return count(line) >= atLeast;
    }

private:
    QString m_path;
    int m_fd = -1;
    QList<QByteArray> m_messages;
};

// Replaces the whole file. The extra text lands after the token line, so it must open its own
// section or its keys would belong to [api]. The file is flushed and closed on return, before an
// engine can read it.
bool writeIni(const QString &dir, const QByteArray &extra = QByteArray())
{
    QFile ini(dir + QStringLiteral("/VelMs.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write("[api]\nport=" + QByteArray::number(ApiPort) + "\ntoken=" + Token + "\n" + extra);
    return true;
}
} // namespace

// The engine velmsd as systemd runs it, in this test's network namespace (10.77.51.1) with the simulated
// stations behind a veth pair (10.77.51.2): no display anywhere, the service manager's notification socket
// played by the test.
class tst_Engine : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slot with the _data suffix to fill the table, then runs the slot of the
    // same name once for each row.
    void commandLineIsCheckedWhereItEnters_data();
    void commandLineIsCheckedWhereItEnters();
    void badOptionEndsWithTheUsageCode();
    void terminalSwitchedThroughTheApiReachesTheDevicesWithNoWindow();
    void reloadKeepsOpenRecordingsAndAppliesTheApiSettings();
    void secondEngineOrWindowOnThePcIsRefused();
};

void tst_Engine::commandLineIsCheckedWhereItEnters_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<bool>("foreground");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << QStringList {} << QString() << false << QString();
    QTest::newRow("both") << QStringList { "--foreground", "--data-dir", "/var/lib/velms" }
                          << QStringLiteral("/var/lib/velms") << true << QString();
    // The trailing slash is dropped from the result: "/srv/velms/" becomes "/srv/velms".
    QTest::newRow("equals form") << QStringList { "--data-dir=/srv/velms/" } << QStringLiteral("/srv/velms") << false
                                 << QString();
    QTest::newRow("relative is made absolute")
        << QStringList { "--data-dir", "here" } << QDir::current().absoluteFilePath(QStringLiteral("here")) << false
        << QString();
    QTest::newRow("missing value") << QStringList { "--data-dir" } << QString() << false
                                   << QStringLiteral("--data-dir needs a directory");
    QTest::newRow("empty value") << QStringList { "--data-dir=" } << QString() << false
                                 << QStringLiteral("--data-dir needs a directory");
    QTest::newRow("unknown") << QStringList { "--daemon" } << QString() << false
                             << QStringLiteral("unknown option --daemon");
}

void tst_Engine::commandLineIsCheckedWhereItEnters()
{
    QFETCH(QStringList, args);
    QFETCH(QString, dataDir);
    QFETCH(bool, foreground);
    QFETCH(QString, error);
    // The program name goes first, as in a real argument list, so the options start at index 1.
    const EngineOptions o = EngineOptions::parse(QStringList { "velmsd" } + args);
    QCOMPARE(o.error, error);
    // After an error the other fields are not compared, so the error rows fill them with
    // placeholders only.
    if (error.isEmpty()) {
        QCOMPARE(o.dataDir, dataDir);
        QCOMPARE(o.foreground, foreground);
    }
}

void tst_Engine::badOptionEndsWithTheUsageCode()
{
    QTemporaryDir data;
    AppProcess engine;
    QVERIFY(engine.start(data.path(), { "--daemonize" }, {}, QStringLiteral("velmsd")));
    QVERIFY(engine.waitForExit(10000));
    // 64 is EX_USAGE from sysexits.h.
    QCOMPARE(engine.exitCode(), 64);
    QVERIFY(engine.output().contains(QStringLiteral("unknown option --daemonize")));
    // Nothing was started: no files in the data directory.
    QVERIFY(QDir(data.path()).entryList(QDir::Files).isEmpty());
}

void tst_Engine::terminalSwitchedThroughTheApiReachesTheDevicesWithNoWindow()
{
    NetNs ns;
    QString error;
    QVERIFY2(ns.addPeer(QStringLiteral("10.77.51.1"), QStringLiteral("10.77.51.2"), &error), qPrintable(error));
    QTemporaryDir data;
    QVERIFY(writeIni(data.path()));
    NotifySocket notify(data.filePath(QStringLiteral("notify")));
    QVERIFY(notify.isValid());
    AppProcess engine;
    // A watchdog of 600 ms: the keep-alive goes every 200 ms from the engine's event loop.
    QVERIFY(engine.start(data.path(), {},
                         { "NOTIFY_SOCKET=" + data.filePath(QStringLiteral("notify")), "WATCHDOG_USEC=600000",
                           "QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY=" },
                         QStringLiteral("velmsd")));
    QVERIFY2(notify.waitFor("READY=1", 1, 20000), qPrintable(engine.output()));
    // Reading READY=1 must not lose the status text, whether it shares that datagram or has its
    // own. messages() keeps everything received, so the whole list can be searched afterwards.
    bool statusSent = false;
    for (const QByteArray &m : notify.messages())
        statusSent |= m.contains("STATUS=") && m.contains("stations online");
    QVERIFY(statusSent);
    // Three keep-alives at 200 ms take about 600 ms, so 2000 ms leaves room for a slow machine.
    QVERIFY(notify.waitFor("WATCHDOG=1", 3, 2000));

    SimProcess sim;
    QVERIFY(sim.start(ns, { "--devices", "0:2", "--heartbeat", "1", "--ip", "10.77.51.2" }));
    ApiClient api(QStringLiteral("http://127.0.0.1:%1").arg(ApiPort));
    ApiClient::Answer a = api.request("POST", QStringLiteral("/api/v1/terminals"), Token, R"({"id":7,"name":"导播"})",
                                      { { "Content-Type", "application/json" } });
    QVERIFY2(a.status == 201 || a.status == 200, a.body.constData());
    // Taking away the right to talk is what should turn the terminal into status=3 in the
    // broadcast awaited below.
    a = api.request("PATCH", QStringLiteral("/api/v1/terminals/7"), Token, R"({"talk":false})",
                    { { "Content-Type", "application/json" } });
    QVERIFY2(a.status == 200, a.body.constData());
    // The once-a-second broadcast of the library, with no terminal page anywhere: receive only is status 3.
    const QRegularExpression recvOnly(QStringLiteral("rx callctrl zone=\\d+ status=3 count=\\d+ ids=7\\b"));
    QVERIFY2(sim.waitFor(recvOnly, 5000) >= 0, qPrintable(sim.lines().join('\n').right(2000)));
    // Searching from the present end of the output demands a further line, so a single broadcast
    // is not enough to pass.
    const int from = sim.lines().size();
    QVERIFY(sim.waitFor(recvOnly, 3000, from) >= 0);

    // A stalled event loop stops the keep-alive, so the manager's watchdog restarts the engine.
    const int before = notify.count("WATCHDOG=1");
    // 800 ms would hold four keep-alives at 200 ms. One is tolerated, as it may be sent between
    // the count and the stop.
    engine.signal(SIGSTOP);
    QTest::qWait(800);
    const int during = notify.count("WATCHDOG=1") - before;
    // The engine is resumed before the result is checked, because a failing QVERIFY returns at
    // once and would leave the process stopped.
    engine.signal(SIGCONT);
    QVERIFY2(during <= 1, qPrintable(QString::number(during)));
    QVERIFY(notify.waitFor("WATCHDOG=1", before + during + 2, 2000));

    engine.signal(SIGTERM);
    QVERIFY(engine.waitForExit(15000));
    QCOMPARE(engine.exitCode(), 0);
    // The test owns the socket, so datagrams sent just before the exit can still be read after it.
    QVERIFY(notify.count("STOPPING=1") == 1);
}

void tst_Engine::reloadKeepsOpenRecordingsAndAppliesTheApiSettings()
{
    NetNs ns;
    QString error;
    QVERIFY2(ns.addPeer(QStringLiteral("10.77.52.1"), QStringLiteral("10.77.52.2"), &error), qPrintable(error));
    QTemporaryDir data;
    QVERIFY(writeIni(data.path()));
    NotifySocket notify(data.filePath(QStringLiteral("notify")));
    AppProcess engine;
    QVERIFY(engine.start(data.path(), {}, { "NOTIFY_SOCKET=" + data.filePath(QStringLiteral("notify")) },
                         QStringLiteral("velmsd")));
    QVERIFY2(notify.waitFor("READY=1", 1, 20000), qPrintable(engine.output()));
    SimProcess sim;
    QVERIFY(sim.start(ns, { "--devices", "0:1", "--heartbeat", "1", "--ip", "10.77.52.2" }));
    sim.command("talk 0 1234 5 60");
    // Lists the files one level down, in the directories under voice, afresh on each call. A
    // missing voice directory gives an empty list.
    auto recordings = [&] {
        QStringList files;
        QDir records(data.filePath(QStringLiteral("voice")));
        for (const QString &station : records.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QFileInfo &f : QDir(records.filePath(station)).entryInfoList(QDir::Files))
                files << f.absoluteFilePath();
        }
        return files;
    };
    // The size test comes first so that at(0) is never reached on an empty list. The file must
    // also have content, since the reload has to hit a recording in progress.
    QTRY_VERIFY_WITH_TIMEOUT(recordings().size() == 1 && QFileInfo(recordings().at(0)).size() > 0, 15000);
    const QString file = recordings().at(0);

    // Another port and a bound, written as a deployment would write them, then SIGHUP.
    QVERIFY(writeIni(data.path(), "[recording]\nmaxPathsTotal=900\n"));
    {
        // The inner block closes the file before SIGHUP is sent. Otherwise the engine could read
        // it while the new text is still in the buffer.
        QFile ini(data.filePath(QStringLiteral("VelMs.ini")));
        QVERIFY(ini.open(QIODevice::ReadWrite));
        QByteArray text
            = ini.readAll().replace("port=" + QByteArray::number(ApiPort), "port=" + QByteArray::number(ApiPort + 1));
        // Truncating also moves the write position back to the start, so the new text does not
        // begin after a gap.
        ini.resize(0);
        ini.write(text);
    }
    engine.signal(SIGHUP);
    QVERIFY(notify.waitFor("RELOADING=1", 1, 5000));
    // The first READY=1 came from the start, so the end of the reload is the second one.
    QVERIFY(notify.waitFor("READY=1", 2, 5000));
    ApiClient moved(QStringLiteral("http://127.0.0.1:%1").arg(ApiPort + 1));
    // Repeated until the new port answers. The unchanged token must still be accepted there.
    QTRY_COMPARE_WITH_TIMEOUT(moved.request("GET", QStringLiteral("/api/v1/system"), Token).status, 200, 5000);
    QVERIFY(engine.output().contains(QStringLiteral("SIGHUP")));

    // The talk goes on into the same file: nothing was closed by the reload.
    const qint64 sizeAtReload = QFileInfo(file).size();
    // Growth must exceed 640 * 50 = 32000 bytes, so a few late bytes from a closing file would not
    // pass.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > sizeAtReload + 640 * 50, 5000);
    // Still exactly one file with the same path: the reload did not begin a second recording
    // either.
    QCOMPARE(recordings(), QStringList { file });
    engine.signal(SIGTERM);
    QVERIFY(engine.waitForExit(15000));
    QCOMPARE(engine.exitCode(), 0);
}

void tst_Engine::secondEngineOrWindowOnThePcIsRefused()
{
    QTemporaryDir data;
    QTemporaryDir runtime;
    QVERIFY(writeIni(data.path()));
    AppProcess engine;
    QVERIFY(engine.start(data.path(), {}, { "RUNTIME_DIRECTORY=" + runtime.path() }, QStringLiteral("velmsd")));
    // No notification socket is set here, so readiness is read from the output instead.
    QVERIFY2(engine.waitForOutput(QStringLiteral("ready:"), 20000), qPrintable(engine.output()));
    QVERIFY(QFile::exists(runtime.filePath(QStringLiteral("velmsd.pid"))));

    // Same data directory but no runtime directory, so the refusal has to come from the data
    // directory itself.
    AppProcess second;
    QVERIFY(second.start(data.path(), {}, {}, QStringLiteral("velmsd")));
    QVERIFY(second.waitForExit(10000));
    QCOMPARE(second.exitCode(), 2);
    QVERIFY(second.output().contains(QStringLiteral("data directory in use")));

    // The desktop program on another data directory: it finds the engine by its runtime file, not by the lock.
    QTemporaryDir desktopData;
    AppProcess window;
    // With a data directory of its own, the window shares nothing with the engine except the
    // runtime directory named here.
    QVERIFY(window.start(desktopData.path(), { "--no-prompt" }, { "VELMS_ENGINE_RUNTIME_DIR=" + runtime.path() }));
    QVERIFY(window.waitForExit(10000));
    QCOMPARE(window.exitCode(), 2);
    QVERIFY2(window.output().contains(QStringLiteral("velmsd")), qPrintable(window.output()));

    engine.signal(SIGTERM);
    QVERIFY(engine.waitForExit(15000));
    QCOMPARE(engine.exitCode(), 0);
    // A clean stop takes the pid file away, so it does not outlive the engine it stands for.
    QVERIFY(!QFile::exists(runtime.filePath(QStringLiteral("velmsd.pid"))));
}

VELMS_NETNS_TEST_MAIN(tst_Engine)
#include "tst_Engine.moc"
