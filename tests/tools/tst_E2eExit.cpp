#include "QAppDir.h"
#include "recording/QRecordPath.h"
#include "recording/RecordingVerifier.h"
#include "support/AppProcess.h"
#include "support/NetNsTestMain.h"
#include "support/SimProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

namespace {
// A talk path as the recorder keys it, and as the file names and index rows spell it.
struct PathKey
{
    int devId;
    int zone;
    int group;
    bool operator==(const PathKey &o) const { return devId == o.devId && zone == o.zone && group == o.group; }
};
uint qHash(const PathKey &k, uint seed = 0)
{
    return ::qHash(k.devId, seed) ^ ::qHash(k.zone * 257 + k.group, seed);
}

constexpr int Zone = 1234;
// The group of the talks that only show that every station is registered; their files are left out.
constexpr int ProbeGroup = 250;

// Frames (640 bytes each) holding voice; the recorder's silence fill of a pause is all zeros, the tone never is.
int voiceFramesIn(const QString &path, qint64 *bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = f.readAll();
    *bytes += data.size();
    int voice = 0;
    for (int at = 0; at + 640 <= data.size(); at += 640) {
        const char *p = data.constData() + at;
        voice += std::any_of(p, p + 640, [](char c) { return c != 0; }) ? 1 : 0;
    }
    return voice;
}

// The UDP datagrams the kernel of this namespace dropped for a full receive buffer.
qint64 receiveBufferDrops()
{
    QFile f(QStringLiteral("/proc/net/snmp"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines.at(i).startsWith("Udp:") || !lines.at(i + 1).startsWith("Udp:"))
            continue;
        const QList<QByteArray> names = lines.at(i).simplified().split(' ');
        const QList<QByteArray> values = lines.at(i + 1).simplified().split(' ');
        const int at = names.indexOf("RcvbufErrors");
        return at >= 0 && at < values.size() ? values.at(at).toLongLong() : -1;
    }
    return -1;
}
} // namespace

// The real program ended as a logout or a shutdown ends it, while the simulator talks on many paths: the
// program in this test's namespace on 10.77.41.1, the simulated stations on 10.77.41.2 behind a veth pair.
class tst_E2eExit : public QObject
{
    Q_OBJECT
private slots:
    void everyFrameReceivedBeforeTheSignalIsOnDisk_data();
    void everyFrameReceivedBeforeTheSignalIsOnDisk();
};

void tst_E2eExit::everyFrameReceivedBeforeTheSignalIsOnDisk_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("signal"); // 0: the display goes away instead
    QTest::addColumn<int>("stations");
    QTest::addColumn<int>("pathsPerStation");
    const QString window = QStringLiteral("VelMsUi");
    QTest::newRow("SIGTERM, 500 paths") << window << int(SIGTERM) << 20 << 25;
    QTest::newRow("SIGINT, 40 paths") << window << int(SIGINT) << 4 << 10;
    // The X server ends with the session: Qt ends the program from inside its event loop.
    QTest::newRow("display lost, 40 paths") << window << 0 << 4 << 10;
    // The service's stop: systemd sends SIGTERM to the engine, which has no window at all.
    QTest::newRow("engine, SIGTERM, 50 paths") << QStringLiteral("velmsd") << int(SIGTERM) << 5 << 10;
}

void tst_E2eExit::everyFrameReceivedBeforeTheSignalIsOnDisk()
{
    QFETCH(QString, program);
    QFETCH(int, signal);
    QFETCH(int, stations);
    QFETCH(int, pathsPerStation);
    NetNs ns;
    QString error;
    QVERIFY2(ns.addPeer(QStringLiteral("10.77.41.1"), QStringLiteral("10.77.41.2"), &error), qPrintable(error));
    QTemporaryDir data;
    QVERIFY(data.isValid());
    QAppDir::setPath(data.path());
    // Room for the probe paths beside the talks.
    QFile ini(data.filePath(QStringLiteral("VelMs.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[recording]\nmaxPathsTotal=1024\n");
    ini.close();

    // For the display's end: an X server of the test's own, on a display it picks.
    QProcess xserver;
    QStringList appEnv;
    if (signal == 0) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed (Debian package xvfb)");
        xserver.start(xvfb, { "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24" });
        QVERIFY(xserver.waitForStarted(5000));
        QElapsedTimer t;
        t.start();
        while (!xserver.canReadLine() && t.elapsed() < 10000)
            xserver.waitForReadyRead(100);
        const QByteArray display = xserver.readLine().trimmed();
        QVERIFY2(!display.isEmpty(), "Xvfb named no display");
        appEnv << "QT_QPA_PLATFORM=xcb"
               << "DISPLAY=:" + QString::fromLatin1(display);
        // Under AddressSanitizer (scripts/sanitize.sh) the X keyboard library Qt's xcb plugin loads hands strndup a
        // bound longer than its buffer; the strict string checks report that in the system's library, not ours.
        const QByteArray asan = qgetenv("ASAN_OPTIONS");
        if (!asan.isEmpty())
            appEnv << "ASAN_OPTIONS=" + QString::fromLatin1(asan) + ":strict_string_checks=0";
    }
    AppProcess app;
    if (program == QLatin1String("velmsd"))
        // No display of any kind: the engine must not need one.
        appEnv << "QT_QPA_PLATFORM="
               << "DISPLAY="
               << "WAYLAND_DISPLAY=";
    QVERIFY(app.start(data.path(), {}, appEnv, program));
    QVERIFY2(app.waitForOutput(program == QLatin1String("velmsd") ? QStringLiteral("ready:")
                                                                  : QStringLiteral("receive buffer"),
                               20000),
             qPrintable(app.output()));

    SimProcess sim;
    QVERIFY(sim.start(
        ns,
        { "--devices", QStringLiteral("0:%1").arg(stations), "--heartbeat", "1", "--quiet", "--ip", "10.77.41.2" }));
    QList<int> devIds;
    for (const QRegularExpressionMatch &m :
         sim.matches(QRegularExpression(QStringLiteral("device index=\\d+ .*devid=(\\d+)"))))
        devIds << m.captured(1).toInt();
    QCOMPARE(devIds.size(), stations);

    // Voice never registers a station: the talks start once every station's probe talk has a file.
    for (int d = 0; d < stations; ++d)
        sim.command(QStringLiteral("talk %1 %2 %3 30").arg(d).arg(Zone).arg(ProbeGroup).toLatin1());
    QElapsedTimer wait;
    wait.start();
    auto registered = [&] {
        for (int id : qAsConst(devIds)) {
            if (QDir(QRecordPath::stationDir(id)).entryList(QDir::Files).isEmpty())
                return false;
        }
        return true;
    };
    while (!registered() && wait.elapsed() < 20000)
        QTest::qWait(100);
    QVERIFY2(registered(), "not every station records (the recording switch of a first start is on)");
    sim.command("stop");

    const qint64 dropsBefore = receiveBufferDrops();
    const int from = sim.lines().size();
    for (int d = 0; d < stations; ++d) {
        for (int g = 1; g <= pathsPerStation; ++g)
            sim.command(QStringLiteral("talk %1 %2 %3 60").arg(d).arg(Zone).arg(g).toLatin1());
    }
    // Half a second past a whole gathering (a second by default): the tick has not written the rest.
    QTest::qWait(3500);
    // The talks end in the simulator, and the signal follows at once: the last second of every path is still
    // gathered in the recorder, and the last datagrams may still wait on the socket.
    sim.command("stop");
    const QRegularExpression ended(
        QStringLiteral("talk-end serial=\\S+ zone=(\\d+) group=(\\d+) kind=\\S+ frames=(\\d+)"));
    QHash<PathKey, int> sent;
    wait.restart();
    while (wait.elapsed() < 10000) {
        sent.clear();
        const QList<QRegularExpressionMatch> ends = sim.matches(ended, from);
        for (const QRegularExpressionMatch &m : ends) {
            // The talk-end lines come in the order the talks started: device by device, group by group.
            const int k = sent.size();
            if (m.captured(2).toInt() == ProbeGroup || k >= stations * pathsPerStation)
                continue;
            sent.insert({ devIds.at(k / pathsPerStation), m.captured(1).toInt(), m.captured(2).toInt() },
                        m.captured(3).toInt());
        }
        if (sent.size() == stations * pathsPerStation)
            break;
        QTest::qWait(5);
    }
    QCOMPARE(sent.size(), stations * pathsPerStation);
    QElapsedTimer exiting;
    exiting.start();
    if (signal != 0) {
        app.signal(signal);
    } else {
        ::kill(pid_t(xserver.processId()), SIGKILL);
        xserver.waitForFinished(5000);
    }
    QVERIFY2(app.waitForExit(15000), "the program did not end");
    const qint64 exitMs = exiting.elapsed();
    QVERIFY2(!app.crashed(), qPrintable(app.output().right(2000)));
    // Qt's own code for a lost display is 1.
    QCOMPARE(app.exitCode(), signal != 0 ? 0 : 1);
    sim.stop();
    const qint64 drops = receiveBufferDrops() - dropsBefore;

    // Every file on disk against the frames sent on its path and against the index rows.
    QHash<PathKey, int> voiceOnDisk;
    QSet<QString> files;
    qint64 bytes = 0;
    for (int id : qAsConst(devIds)) {
        const QDir dir(QRecordPath::stationDir(id));
        for (const QString &name : dir.entryList(QDir::Files)) {
            // "<date> <time> DevID Type ZoneMagic GroupID.snd"
            const QStringList f = QString(name).remove(QStringLiteral(".snd")).split(QLatin1Char(' '));
            QCOMPARE(f.size(), 6);
            const PathKey key { f.at(2).toInt(), f.at(4).toInt(), f.at(5).toInt() };
            files << dir.filePath(name);
            if (key.group == ProbeGroup)
                continue;
            const int voice = voiceFramesIn(dir.filePath(name), &bytes);
            QVERIFY(voice >= 0);
            voiceOnDisk[key] += voice;
        }
    }
    QVERIFY2(bytes % 640 == 0, "a file holds part of a frame");
    int short_ = 0;
    qint64 lost = 0;
    QString first;
    for (auto it = sent.constBegin(); it != sent.constEnd(); ++it) {
        const int onDisk = voiceOnDisk.value(it.key());
        if (onDisk != it.value()) {
            ++short_;
            lost += it.value() - onDisk;
            if (first.isEmpty())
                first = QStringLiteral("DevID %1 group %2: %3 frames sent, %4 on disk")
                            .arg(it.key().devId)
                            .arg(it.key().group)
                            .arg(it.value())
                            .arg(onDisk);
        }
    }
    qInfo("%d paths, exit in %lld ms, %lld bytes on disk, %lld datagrams dropped by the kernel", int(sent.size()),
          exitMs, bytes, drops);
    QVERIFY2(drops == 0,
             qPrintable(QStringLiteral("the kernel dropped %1 datagrams: the count cannot be exact").arg(drops)));
    QVERIFY2(short_ == 0,
             qPrintable(QStringLiteral("%1 paths differ, %2 frames in all; %3").arg(short_).arg(lost).arg(first)));

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exit index"));
    {
        db.setDatabaseName(data.path() + QStringLiteral("/VelMs.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT DevID, Type, ZoneMagic, GroupID, Time FROM VoiceRecord")));
        QSet<QString> rows;
        while (q.next())
            rows << QRecordPath::filePathFromRow(q.record());
        QCOMPARE(rows.size(), files.size());
        QCOMPARE(rows, files);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("exit index"));

    // The exit's manifest lists the recordings it closed: every file of the run is in the signed chain, whole.
    const RecordingVerifier::Report integrity = RecordingVerifier::verify(data.path());
    QVERIFY2(integrity.error.isEmpty(), qPrintable(integrity.error));
    // The description is built even when nothing was found.
    const RecordingVerifier::Finding firstFinding
        = integrity.findings.value(0, { RecordingVerifier::Kind::Missing, QString(), QString() });
    QVERIFY2(integrity.findings.isEmpty(),
             qPrintable(QStringLiteral("%1 findings, the first: %2 %3 %4")
                            .arg(integrity.findings.size())
                            .arg(RecordingVerifier::kindText(firstFinding.kind), firstFinding.name,
                                 firstFinding.detail)));
    QCOMPARE(integrity.filesChecked, files.size());
}

VELMS_NETNS_TEST_MAIN(tst_E2eExit)
#include "tst_E2eExit.moc"
