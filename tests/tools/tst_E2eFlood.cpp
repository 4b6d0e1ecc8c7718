#include "support/NetNsTestMain.h"
#include "registry/QBsInfo.h"
#include "recording/QRecordDb.h"
#include "support/SimProcess.h"
#include "velsim/SimWire.h"
#include "support/TestAppDir.h"
#include "VelHalApi.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

// The library under a flood from the network: a burst of reports with distinct serials, more than the registry
// takes, then random datagrams of every command and length at full rate. The registry stops at its bound and
// keeps its file handles; a real device that reports while every registered station is online is ignored, and
// once the burst's stations are offline it is registered and recorded normally. The sizes are small here;
// scripts/flood-e2e.sh runs the long variant (VELMS_FLOOD_REPORTS, VELMS_FLOOD_SECONDS) and prints the same
// figures.
class tst_E2eFlood : public QObject
{
    Q_OBJECT
private slots:
    void libraryKeepsWorkingAfterAFlood();
};

namespace {

int openFileHandles()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
}

qint64 residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

QByteArray floodSerial(quint32 k)
{
    // The simulator's flood serials (see its flood-reports command).
    return QByteArray("F100D0") + QByteArray::number(k, 16).rightJustified(10, '0').toUpper() + "C0FFEE00";
}

} // namespace

void tst_E2eFlood::libraryKeepsWorkingAfterAFlood()
{
    const int bound = QBsList::MaxStations;
    const int reports = qEnvironmentVariableIsSet("VELMS_FLOOD_REPORTS")
        ? qEnvironmentVariableIntValue("VELMS_FLOOD_REPORTS")
        : bound + 500;
    const double seconds = qEnvironmentVariableIsSet("VELMS_FLOOD_SECONDS")
        ? qEnvironmentVariable("VELMS_FLOOD_SECONDS").toDouble()
        : 3.0;
    QByteArray real = "0123456789ABCDEF01234567";
    const uint realId = SimWire::devIdOf(real);
    // Voice goes to the first station whose DevID or DevIDSum matches: no flood station may share the real one's.
    for (int k = 0; k < reports; ++k) {
        const QByteArray s = floodSerial(quint32(k));
        QVERIFY(SimWire::devIdOf(s) != realId && SimWire::devIdSumOf(s) != realId);
    }
    auto burstRegistered = [&](VelHalApi &api) {
        int n = 0;
        for (int k = 0; k < reports; ++k) {
            QByteArray s = floodSerial(quint32(k));
            n += api.getBsConfig(s.data()) != nullptr;
        }
        return n;
    };

    TestAppDir appDir;
    QVERIFY(appDir.isValid());
    NetNs ns;
    QString err;
    QVERIFY2(ns.addPeer("10.77.0.1", "10.77.0.2", &err), qPrintable(err));
    VelHalApi api;
    QCOMPARE(api.VelHalInitial(), 0);
    QSet<QByteArray> reported;
    connect(&api, &VelHalApi::reportBsConfigToUi, this,
            [&reported](char *serial, PBS_CONFIG) { reported.insert(QByteArray(serial)); });
    api.openRecord();

    // How long the event loop goes without running a 20 ms timer: what an operator would feel as a frozen screen.
    QElapsedTimer loopClock;
    loopClock.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer probe;
    probe.setInterval(20);
    connect(&probe, &QTimer::timeout, this, [&]() {
        const qint64 now = loopClock.elapsed();
        longestGap = qMax(longestGap, now - lastTick);
        lastTick = now;
    });

    SimProcess sim;
    QVERIFY(sim.start(ns, { "--devices", "0=" + real, "--heartbeat", "0", "--quiet", "--ip", "10.77.0.2" }));
    // The simulator hears its own random discovery datagrams on the group and prints each one.
    sim.dropLines(QRegularExpression(QStringLiteral("rx discovery from=10\\.77\\.0\\.2 ")));
    const int fdBefore = openFileHandles();
    const qint64 rssBefore = residentKiB();
    lastTick = loopClock.elapsed();
    probe.start();

    QElapsedTimer t;
    t.start();
    sim.command("flood-reports " + QByteArray::number(reports));
    QVERIFY(sim.waitFor(QRegularExpression("flood-end kind=reports"), 120000) >= 0);
    // Every report is handled in turn; wait until no more reach the program.
    int last = -1;
    while (reported.size() != last && t.elapsed() < 120000) {
        last = reported.size();
        QTest::qWait(500);
    }
    const qint64 reportMs = t.elapsed();
    const int fdAfterReports = openFileHandles();
    const qint64 rssAfterReports = residentKiB();
    const int afterBurst = burstRegistered(api);
    qInfo("flood: %d reports with distinct serials -> %d burst stations registered (bound %d), %d stations "
          "reported to the program, within %lld ms",
          reports, afterBurst, bound, int(reported.size()), reportMs);
    qInfo("flood: file handles %d before, %d after the reports; resident memory %lld KiB before, %lld KiB after",
          fdBefore, fdAfterReports, rssBefore, rssAfterReports);
    // Stations that never record hold no file handle.
    QVERIFY2(fdAfterReports <= fdBefore + 4, qPrintable(QStringLiteral("%1 -> %2").arg(fdBefore).arg(fdAfterReports)));
    QVERIFY(afterBurst <= bound);
    // The burst's first stations are heard for less than 10 s: none may go yet, the registry stops at its bound
    // and a real device reporting now is ignored.
    const bool burstStillOnline = reportMs < QBsInfo::HeartbeatTimeoutMs - 2000;
    if (burstStillOnline) {
        QCOMPARE(afterBurst, qMin(reports, bound));
        const int beforeDiscovery = sim.lines().size();
        QCOMPARE(api.sendAutoDiscovery(), 0);
        QVERIFY(sim.waitFor(QRegularExpression("rx discovery from=10.77.0.1"), 5000, beforeDiscovery) >= 0);
        QTest::qWait(500);
        QVERIFY(!reported.contains(real));
        QCOMPARE(api.getBsConfig(real.data()), nullptr);
    }

    const int from = sim.lines().size();
    sim.command("flood-random " + QByteArray::number(seconds));
    const int endAt = sim.waitFor(QRegularExpression("flood-end kind=random"), int(seconds * 1000) + 30000, from);
    QVERIFY(endAt >= 0);
    QTest::qWait(500);
    const int fdAfterRandom = openFileHandles();
    qInfo("flood: %s", qPrintable(sim.lines().at(endAt).trimmed()));
    qInfo("flood: file handles %d, resident memory %lld KiB after the random datagrams; longest event-loop gap "
          "%lld ms (the simulator heard %d of its own discovery datagrams)",
          fdAfterRandom, residentKiB(), longestGap, sim.droppedLines());
    probe.stop();
    QVERIFY2(fdAfterRandom <= fdBefore + 4, qPrintable(QStringLiteral("%1 -> %2").arg(fdBefore).arg(fdAfterRandom)));
#if !defined(__SANITIZE_ADDRESS__)
    // A thousand stations take a few MiB; the datagrams that follow add nothing that stays. (AddressSanitizer's
    // quarantine keeps freed memory resident, so the figure says nothing there.)
    const qint64 rssAfterRandom = residentKiB();
    QVERIFY2(rssAfterRandom - rssBefore < 16 * 1024,
             qPrintable(QStringLiteral("%1 KiB -> %2 KiB").arg(rssBefore).arg(rssAfterRandom)));
#endif

    // Once the burst's first station is offline there is room again.
    QTRY_COMPARE_WITH_TIMEOUT(api.getBsStatus(floodSerial(0).data()), 0, 20000);
    // Still sending: the devices see a discovery request; the real device's answer registers it now.
    const int beforeDiscovery = sim.lines().size();
    QCOMPARE(api.sendAutoDiscovery(), 0);
    QVERIFY(sim.waitFor(QRegularExpression("rx discovery from=10.77.0.1"), 10000, beforeDiscovery) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(reported.contains(real), 10000);
    QCOMPARE(api.getBsStatus(real.data()), 1);

    const int beforeTalk = sim.lines().size();
    sim.command("talk " + real + " 4321 3 1 tone 700");
    QVERIFY(sim.waitFor(QRegularExpression("talk-end .* frames=50 "), 10000, beforeTalk) >= 0);
    QTest::qWait(300);
    api.closeRecord();
    QDir dir(appDir.filePath(QStringLiteral("\\voice\\%1").arg(realId)));
    const QStringList files = dir.entryList({ "*.snd" }, QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().endsWith(QStringLiteral(" %1 0 4321 3.snd").arg(realId)), qPrintable(files.first()));
    QFile f(dir.filePath(files.first()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray rec = f.readAll();
    int voice = 0;
    const QByteArray silence(SimWire::VoiceBlockSize, '\0');
    for (int off = 0; off + SimWire::VoiceBlockSize <= rec.size(); off += SimWire::VoiceBlockSize)
        voice += rec.mid(off, SimWire::VoiceBlockSize) != silence;
    QCOMPARE(voice, 50);
    // And indexed: its row is in the recording index.
    QRecordDb index("tst-flood-index");
    QCOMPARE(index.OpenDb(), 0);
    int rows = 0;
    for (const QSqlRecord &r : index.FindRecord("0", "9"))
        rows += uint(r.value("DevID").toInt()) == realId;
    QCOMPARE(rows, 1);

    const int afterReal = burstRegistered(api);
    qInfo("flood: afterwards %d burst stations and the real device registered; the real device recorded %d voice "
          "frames into %s with %d index row; file handles %d",
          afterReal, voice, qPrintable(files.first()), rows, openFileHandles());
    QVERIFY(afterReal <= bound - 1);
    QVERIFY(!api.getBsConfig(floodSerial(0).data())); // the one silent the longest made room
}

VELMS_NETNS_TEST_MAIN(tst_E2eFlood)
#include "tst_E2eFlood.moc"
