#include "NetNsTestMain.h"
#include "SimProcess.h"
#include "SimWire.h"
#include "TestAppDir.h"
#include "VelHalApi.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

// The library under a flood from the network: a burst of reports with distinct serials, then random
// datagrams of every command and length at full rate. Afterwards it still sends, and a real device that
// reports is registered and recorded normally. The sizes are small here; scripts/flood-e2e.sh runs the long
// variant (VELMS_FLOOD_REPORTS, VELMS_FLOOD_SECONDS) and prints the same figures.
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
    const int reports
        = qEnvironmentVariableIsSet("VELMS_FLOOD_REPORTS") ? qEnvironmentVariableIntValue("VELMS_FLOOD_REPORTS") : 2000;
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
    const int fdBefore = openFileHandles();
    const qint64 rssBefore = residentKiB();
    lastTick = loopClock.elapsed();
    probe.start();

    QElapsedTimer t;
    t.start();
    sim.command("flood-reports " + QByteArray::number(reports));
    QVERIFY(sim.waitFor(QRegularExpression("flood-end kind=reports"), 120000) >= 0);
    // Every report is handled in turn; wait until they have all been read, or stop counting.
    QElapsedTimer settle;
    settle.start();
    int last = -1;
    while (reported.size() < reports && settle.elapsed() < 120000) {
        QTest::qWait(500);
        if (reported.size() == last)
            break;
        last = reported.size();
    }
    const qint64 reportMs = t.elapsed();
    const int fdAfterReports = openFileHandles();
    const qint64 rssAfterReports = residentKiB();
    qInfo("flood: %d reports with distinct serials -> %d stations reported to the program within %lld ms", reports,
          int(reported.size()), reportMs);
    qInfo("flood: file handles %d before, %d after the reports; resident memory %lld KiB before, %lld KiB after",
          fdBefore, fdAfterReports, rssBefore, rssAfterReports);

    const int from = sim.lines().size();
    sim.command("flood-random " + QByteArray::number(seconds));
    const int endAt = sim.waitFor(QRegularExpression("flood-end kind=random"), int(seconds * 1000) + 30000, from);
    QVERIFY(endAt >= 0);
    QTest::qWait(500);
    qInfo("flood: %s", qPrintable(sim.lines().at(endAt).trimmed()));
    qInfo("flood: file handles %d, resident memory %lld KiB after the random datagrams; longest event-loop gap "
          "%lld ms",
          openFileHandles(), residentKiB(), longestGap);
    probe.stop();

    // Still sending: the devices see a discovery request.
    const int beforeDiscovery = sim.lines().size();
    QCOMPARE(api.sendAutoDiscovery(), 0);
    // The real device was answering the request all along; its report registers it now.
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
    // Random datagrams that look like reports register stations of their own; the burst's serials must all be there
    // when the burst fits the receive buffer (the long variant prints how many arrived).
    int burstRegistered = 0;
    for (int k = 0; k < reports; ++k)
        burstRegistered += reported.contains(floodSerial(quint32(k)));
    qInfo("flood: %d of the %d burst serials registered, %d stations reported in all", burstRegistered, reports,
          int(reported.size()));
    if (reports <= 2000)
        QCOMPARE(burstRegistered, reports);
}

VELMS_NETNS_TEST_MAIN(tst_E2eFlood)
#include "tst_E2eFlood.moc"
