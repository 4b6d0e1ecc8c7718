#include "QAppDir.h"
#include "VelHalApi.h"
#include "alarms/QAlarmModel.h"
#include "history/QSiteHistory.h"
#include "history/SiteFile.h"
#include "recording/QRecordPath.h"
#include "registry/QBsInfo.h"
#include "settings/SettingsStore.h"
#include "support/LinkPort.h"
#include "support/NetNsTestMain.h"
#include "support/StorageFixture.h"
#include "support/TestAppDir.h"
#include "support/TestFrames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QUdpSocket>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

// The facade wired to real sockets inside the test's private network namespace. A plain UDP socket plays
// the device: its frames are built here byte by byte, so the link's decoder and encoder are both checked
// against the wire format rather than against each other.
class tst_VelHalApi : public QObject
{
    Q_OBJECT
private slots:
    void unopenableDatabaseFailsButLinkWorks();
    void newDeviceReportReachesUiOnceAndConfigGoesBack();
    void secondInitialisationChangesNothing();
    void relayedVoiceOfReportedDeviceIsRecorded_data();
    void relayedVoiceOfReportedDeviceIsRecorded();
    void callControlBroadcastLeavesAsRelayedData();
    void forwardsToStoreManagerLogAndMap();
    void receiveBufferIsReportedOnceTheLinkIsUp();
    void theLogHasALinePerEntryWarningsIncluded();
    void recordingSwitchSurvivesAKill_data();
    void recordingSwitchSurvivesAKill();
    void stationEventsFollowReportsSilenceAndVoice();
    void storageFloorIsAnAlarmUntilSpaceReturns();
    void aStallOfTheProgramIsNoPauseOfTheTalker_data();
    void aStallOfTheProgramIsNoPauseOfTheTalker();
    void recordingEventsNameTheFileAndFollowTheSwitch();
    void framesOfNewPathsWaitForTheirFilesInOrder_data();
    void framesOfNewPathsWaitForTheirFilesInOrder();
    void aFileThatDoesNotOpenIsAnAlarmAndTriedAgain();
    void terminalStatusesSurviveARestart_data();
    void terminalStatusesSurviveARestart();
    void terminalStatusChangesAreAnnouncedWhateverTheSource_data();
    void terminalStatusChangesAreAnnouncedWhateverTheSource();
    void knownDevicesAndTheExportSurviveARestart();
};

namespace {
const quint16 kPort = 23458;
const char kGroup[] = "224.0.0.100";
const char kSerial[] = "0102030405060708090A0B0C";
// XOR and sum of the words 0x04030201, 0x08070605, 0x0C0B0A09, masked to 24 bits.
const uint kDevId = 0x0F0E0D;
const uint kDevIdSum = 0x15120F;

QByteArray frame(uchar command, const QByteArray &payload, int zoneTag = 0, int sequence = 0)
{
    return TestFrames::frame(command, payload, quint16(zoneTag), quint16(sequence));
}

QByteArray report(int channel)
{
    return frame(0xA2,
                 QByteArray("Serial:") + kSerial + "\nDevType:0\nVersion:12\nChannel:" + QByteArray::number(channel)
                     + "\nZoneMagic:3\nIPAddress:127.0.0.1\nJBDepth:80\n");
}

// The device: receives what the library sends to the group, sends to the library's address.
class Device
{
public:
    bool open()
    {
        return bindBesideLink(m_socket, QHostAddress(QHostAddress::AnyIPv4), kPort)
            && m_socket.joinMulticastGroup(QHostAddress(QString::fromLatin1(kGroup)));
    }
    void send(const QByteArray &datagram)
    {
        QUdpSocket out;
        QCOMPARE(out.writeDatagram(datagram, QHostAddress::LocalHost, kPort), qint64(datagram.size()));
    }
    // The next received datagram with this command, or an empty array after 5 s.
    QByteArray waitFor(uchar command)
    {
        QByteArray found;
        (void)QTest::qWaitFor(
            [&] {
                while (m_socket.hasPendingDatagrams()) {
                    QByteArray d(int(m_socket.pendingDatagramSize()), 0);
                    d.resize(int(m_socket.readDatagram(d.data(), d.size())));
                    if (d.size() >= 12 && uchar(d[5]) == command) {
                        found = d;
                        return true;
                    }
                }
                return false;
            },
            5000);
        return found;
    }
    // The datagrams of this command that arrive before a marker sent to the group after `action` ran: the
    // library's sends are complete when its call returns, so everything they produced is queued before it.
    template<typename Action> QList<QByteArray> collectBeforeMarker(uchar command, Action action)
    {
        action();
        QUdpSocket out;
        out.writeDatagram(frame(0xEE, "marker"), QHostAddress(QString::fromLatin1(kGroup)), kPort);
        QList<QByteArray> found;
        const bool marker = QTest::qWaitFor(
            [&] {
                while (m_socket.hasPendingDatagrams()) {
                    QByteArray d(int(m_socket.pendingDatagramSize()), 0);
                    d.resize(int(m_socket.readDatagram(d.data(), d.size())));
                    if (d.size() >= 12 && uchar(d[5]) == 0xEE)
                        return true;
                    if (d.size() >= 12 && uchar(d[5]) == command)
                        found << d;
                }
                return false;
            },
            5000);
        if (!marker)
            found = { QByteArray("no marker") };
        return found;
    }
    template<typename Action> int countBeforeMarker(uchar command, Action action)
    {
        return collectBeforeMarker(command, action).size();
    }

private:
    QUdpSocket m_socket;
};

struct Report
{
    QByteArray serial;
    BS_CONFIG cfg;
};

// Copies what the facade hands over: its pointers are valid only during the emission.
void collectReports(VelHalApi *api, QObject *context, QList<Report> *out)
{
    QObject::connect(api, &VelHalApi::reportBsConfigToUi, context, [out](char *serial, PBS_CONFIG cfg) {
        Report r;
        r.serial = QByteArray(serial);
        std::memcpy(&r.cfg, cfg, sizeof(BS_CONFIG));
        out->append(r);
    });
}
}

void tst_VelHalApi::unopenableDatabaseFailsButLinkWorks()
{
    TestAppDir dir(TestAppDir::WithoutDatabase);
    // A directory where the database file should be: no connection can open it.
    QVERIFY(QDir().mkpath(dir.filePath("\\VelMs.db")));
    Device device;
    QVERIFY(device.open());

    VelHalApi api;
    QList<Report> reports;
    collectReports(&api, this, &reports);
    QCOMPARE(api.VelHalInitial(), -1);
    QCOMPARE(api.deleteTerminalInfoFromDB(1), -1);
    QVERIFY(api.findAllRecord().isEmpty());

    QCOMPARE(api.sendAutoDiscovery(), 0);
    const QByteArray discovery = device.waitFor(0xA3);
    QCOMPARE(discovery.size(), 12);
    QCOMPARE(discovery.left(8), QByteArray("\x3B\x61\x7C\x5E\x03\xA3\x0C\x00", 8));
    QCOMPARE(discovery.mid(10, 2), QByteArray(2, 0));

    device.send(report(7));
    QTRY_COMPARE(reports.size(), 1);
    QCOMPARE(reports.at(0).serial, QByteArray(kSerial));
}

void tst_VelHalApi::newDeviceReportReachesUiOnceAndConfigGoesBack()
{
    TestAppDir dir;
    Device device;
    QVERIFY(device.open());
    VelHalApi api;
    QList<Report> reports;
    collectReports(&api, this, &reports);
    QCOMPARE(api.VelHalInitial(), 0);
    char serial[SERIAL_BUFFER_SIZE] = {};
    std::strcpy(serial, kSerial);
    char unknown[] = "FFFFFFFFFFFFFFFFFFFFFFFF";
    QVERIFY(api.getBsConfig(unknown) == nullptr);
    QCOMPARE(api.getBsStatus(serial), 0);

    device.send(report(7));
    QTRY_COMPARE(reports.size(), 1);
    const Report &first = reports.at(0);
    QCOMPARE(first.serial, QByteArray(kSerial));
    QCOMPARE(first.cfg.DevType, int(DEV_TYPE_BS));
    QCOMPARE(first.cfg.Version, 12);
    QCOMPARE(first.cfg.Channel, 7);
    QCOMPARE(first.cfg.ZoneMagic, 3);
    QCOMPARE(first.cfg.JBDepth, 80);
    QCOMPARE(first.cfg.DevID, kDevId);
    QCOMPARE(first.cfg.DevIDSum, kDevIdSum);
    QCOMPARE(api.getBsStatus(serial), 1);
    QCOMPARE(api.getBsStatus(kDevId), 1);
    QCOMPARE(api.getBsStatus(kDevIdSum), 1);
    QCOMPARE(api.getBsStatus(kDevId + 1), 0);

    // The device reports again: the cache follows, the program is not told again.
    device.send(report(8));
    QTRY_VERIFY(api.getBsConfig(serial) && api.getBsConfig(serial)->Channel == 8);
    QCOMPARE(reports.size(), 1);

    // The dialog's round trip: copy, edit, hand back; the device receives a configuration set.
    BS_CONFIG edited;
    std::memcpy(&edited, api.getBsConfig(serial), sizeof edited);
    edited.Channel = 9;
    QCOMPARE(api.setBsConfig(serial, &edited), 0);
    const QByteArray set = device.waitFor(0xA0);
    QVERIFY(!set.isEmpty());
    QCOMPARE(set.left(5), QByteArray("\x3B\x61\x7C\x5E\x03", 5));
    QCOMPARE(int(uchar(set[6]) | (uchar(set[7]) << 8)), set.size());
    QCOMPARE(set.mid(10, 2), QByteArray(2, 0));
    const QByteArray text = set.mid(12);
    QVERIFY2(text.startsWith(QByteArray("Serial:") + kSerial + "\nChannel:9\n"), text.constData());
    QVERIFY(text.contains("\nZoneMagic:3\n"));
    QVERIFY(text.contains("\nIPAddress:127.0.0.1\n"));
    QVERIFY(text.endsWith(QByteArray("\n\n\0", 3)));

    // Setting re-armed the station: its next report reaches the program once more.
    device.send(report(9));
    QTRY_COMPARE(reports.size(), 2);
    QCOMPARE(reports.at(1).cfg.Channel, 9);

    // So does the list's refresh; the report after that is again only cached.
    api.disableAllBsStatus();
    device.send(report(10));
    QTRY_COMPARE(reports.size(), 3);
    QCOMPARE(reports.at(2).cfg.Channel, 10);
    device.send(report(11));
    QTRY_COMPARE(api.getBsConfig(serial)->Channel, 11);
    QCOMPARE(reports.size(), 3);
}

void tst_VelHalApi::secondInitialisationChangesNothing()
{
    TestAppDir dir;
    Device device;
    QVERIFY(device.open());
    VelHalApi api;
    QList<Report> reports;
    collectReports(&api, this, &reports);

    QCOMPARE(api.VelHalInitial(), 0);
    const int discoveriesOnce = device.countBeforeMarker(0xA3, [&] { api.sendAutoDiscovery(); });
    QVERIFY(discoveriesOnce >= 1);

    QCOMPARE(api.VelHalInitial(), 0);
    // No second set of sockets: one request still leaves as often as before.
    QCOMPARE(device.countBeforeMarker(0xA3, [&] { api.sendAutoDiscovery(); }), discoveriesOnce);
    // No doubled connections: the report reaches the program once.
    device.send(report(7));
    QTRY_COMPARE(reports.size(), 1);
    char serial[SERIAL_BUFFER_SIZE] = {};
    std::strcpy(serial, kSerial);
    device.send(report(8));
    QTRY_VERIFY(api.getBsConfig(serial) && api.getBsConfig(serial)->Channel == 8);
    QCOMPARE(reports.size(), 1);
}

void tst_VelHalApi::relayedVoiceOfReportedDeviceIsRecorded_data()
{
    QTest::addColumn<QString>("gatherMs");
    QTest::addColumn<int>("framesBeforeClose"); // of three sent
    // The setting counts in whole frames; the longest gathering outlasts the test, so all waits for the close.
    QTest::newRow("longest gathering") << "2000" << 0;
    QTest::newRow("one frame a write") << "20" << 3;
    QTest::newRow("two frames a write") << "59" << 2;
}

void tst_VelHalApi::relayedVoiceOfReportedDeviceIsRecorded()
{
    QFETCH(QString, gatherMs);
    QFETCH(int, framesBeforeClose);
    TestAppDir dir;
    SettingsStore settings(dir.path() + QStringLiteral("/VelMs.ini"));
    if (!gatherMs.isEmpty())
        settings.setValue(QStringLiteral("recording/gatherMs"), gatherMs);
    SettingsStore::setShared(&settings);
    Device device;
    QVERIFY(device.open());
    VelHalApi api;
    QList<Report> reports;
    collectReports(&api, this, &reports);
    const int initial = api.VelHalInitial();
    SettingsStore::setShared(nullptr);
    QCOMPARE(initial, 0);
    device.send(report(7));
    QTRY_COMPARE(reports.size(), 1);

    api.openRecord();
    QCOMPARE(api.getReocrdStatus(), 1);
    QByteArray pcm(TestFrames::VoiceBlockSize, 0);
    for (int i = 0; i < pcm.size(); ++i)
        pcm[i] = char(i * 7);
    QStringList opened;
    connect(&api, &VelHalApi::recordingFileOpened, this, [&](const QString &path) { opened << path; });
    for (int i = 0; i < 3; ++i)
        device.send(TestFrames::voiceFrame(TestFrames::CmdRelayVoice, DEV_TYPE_BS, kDevId, 5, 3, pcm));
    QTRY_COMPARE(opened.size(), 1);
    // All three taken (a report sent after them comes back after them), none written yet unless the
    // gathering is shorter.
    device.send(report(8));
    char serial[SERIAL_BUFFER_SIZE] = {};
    std::strncpy(serial, kSerial, sizeof serial - 1);
    QTRY_VERIFY(api.getBsConfig(serial) && api.getBsConfig(serial)->Channel == 8);
    QTRY_COMPARE(QFileInfo(opened.at(0)).size(), qint64(framesBeforeClose * 640));
    QSignalSpy closed(&api, &VelHalApi::recordingFileClosed);
    api.closeRecord();
    QCOMPARE(api.getReocrdStatus(), 0);
    QTRY_COMPARE(closed.size(), 1);
    const QString name = QFileInfo(opened.at(0)).fileName();
    QVERIFY2(name.endsWith(QStringLiteral(" %1 0 3 5.snd").arg(kDevId)), qPrintable(name));
    QFile file(opened.at(0));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), pcm + pcm + pcm);
}

void tst_VelHalApi::callControlBroadcastLeavesAsRelayedData()
{
    TestAppDir dir;
    Device device;
    QVERIFY(device.open());
    VelHalApi api;
    QCOMPARE(api.VelHalInitial(), 0);
    api.addTerminalToManager(5);
    api.addTerminalToManager(200);
    api.setTerminalStatusByID(200, TERMINAL_CALL_SEND);
    // One byte per terminal: 300 would go out as 44 and switch that terminal, so it is never registered.
    api.addTerminalToManager(300);
    api.setTerminalStatusByID(300, TERMINAL_CALL_SEND);
    QCOMPARE(api.getTerminalStatusByID(300), 0);

    // Status 2 first (terminal 200, C8), then status 4; each frame goes to the group twice (the data frame's
    // second address is the group too).
    const QList<QByteArray> sent = device.collectBeforeMarker(0xA5, [&] { api.sendAllTerminalCallCtrlStatus(); });
    QStringList records;
    for (const QByteArray &d : sent) {
        QCOMPARE(d.size(), 12 + 20 + 6);
        QCOMPARE(int(uchar(d[6]) | (uchar(d[7]) << 8)), d.size());
        // Relay header: byte 0 zero, bytes 2-15 zero, then FF FF and FF 0F; byte 1 is the link's choice.
        QCOMPARE(d.mid(12, 1).toHex(), QByteArray("00"));
        QCOMPARE(d.mid(14, 18).toHex(), QByteArray("0000000000000000000000000000ffffff0f"));
        records << QString::fromLatin1(d.mid(32).toHex());
    }
    QCOMPARE(records, (QStringList { "0a04ff0201c8", "0a04ff0201c8", "0a04ff040105", "0a04ff040105" }));
}

void tst_VelHalApi::terminalStatusesSurviveARestart_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QStringList>("records");

    // Before the restart: 5 muted (none), 200 send only, 9 set to receive only and then removed, 12 untouched.
    // After it the terminals come back in the order 9, 200, 5, 12.
    QTest::newRow("restored by default") << QString() << QStringList { "5=1", "200=2", "9=4", "12=4" }
                                         << QStringList { "0a04ff010105", "0a04ff0201c8", "0a05ff0402090c" };
    QTest::newRow("restore switched off: all send and receive")
        << "false" << QStringList { "5=4", "200=4", "9=4", "12=4" } << QStringList { "0a07ff040409c8050c" };
}

// The status of each terminal outlives the program, and the first broadcast after the start carries it.
void tst_VelHalApi::terminalStatusesSurviveARestart()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, records);

    TestAppDir dir;
    SettingsStore settings(dir.path() + QStringLiteral("/VelMs.ini"));
    if (!setting.isEmpty())
        settings.setValue(QStringLiteral("terminal/restoreStatuses"), setting);
    SettingsStore::setShared(&settings);
    {
        VelHalApi api;
        QCOMPARE(api.VelHalInitial(), 0);
        for (unsigned id : { 5u, 200u, 9u, 12u })
            api.addTerminalToManager(id);
        api.setTerminalStatusByID(5, TERMINAL_CALL_NONE);
        api.setTerminalStatusByID(200, TERMINAL_CALL_SEND);
        api.setTerminalStatusByID(9, TERMINAL_CALL_RECV);
        api.removeTerminalFromManager(9);
    }

    Device device;
    QVERIFY(device.open());
    VelHalApi api;
    QCOMPARE(api.VelHalInitial(), 0);
    for (unsigned id : { 9u, 200u, 5u, 12u })
        api.addTerminalToManager(id);
    SettingsStore::setShared(nullptr);
    QStringList got;
    for (unsigned id : { 5u, 200u, 9u, 12u })
        got << QStringLiteral("%1=%2").arg(id).arg(api.getTerminalStatusByID(id));
    QCOMPARE(got, statuses);

    QStringList sent;
    for (const QByteArray &d : device.collectBeforeMarker(0xA5, [&] { api.sendAllTerminalCallCtrlStatus(); }))
        sent << QString::fromLatin1(d.mid(32).toHex());
    sent.removeDuplicates();
    QCOMPARE(sent, records);
}

void tst_VelHalApi::forwardsToStoreManagerLogAndMap()
{
    TestAppDir dir;
    VelHalApi api;
    QCOMPARE(api.VelHalInitial(), 0);

    api.saveTerminalInfoToDB(7, QStringLiteral("七号"));
    api.saveTerminalInfoToDB(8, QStringLiteral("八号"));
    QCOMPARE(api.findNameById(8), QStringLiteral("八号"));
    QCOMPARE(api.findAllRecord().size(), 2);
    QCOMPARE(api.deleteTerminalInfoFromDB(7), 0);
    QCOMPARE(api.findNameById(7), QString());

    QCOMPARE(api.getTerminalStatusByID(7), int(TERMINAL_CALL_UNREGISTERED));
    api.addTerminalToManager(7);
    QCOMPARE(api.getTerminalStatusByID(7), int(TERMINAL_CALL_SEND_RECV));
    api.setTerminalStatusByID(7, TERMINAL_CALL_RECV);
    QCOMPARE(api.getTerminalStatusByID(7), int(TERMINAL_CALL_RECV));
    api.removeTerminalFromManager(7);
    QCOMPARE(api.getTerminalStatusByID(7), int(TERMINAL_CALL_UNREGISTERED));

    QCOMPARE(api.getPanoBsMapBackgroundPath(), QAppDir::path() + "/panorama/Map.png");
    QCOMPARE(api.AddPanoBs("S1", 11, 22, 33, 44, "on.png", "off.png", "mt.png", PANO_DEV_USE_NORMAL, "甲站"), 0);
    QCOMPARE(api.getPanoAllBsSrial(), QStringList { "S1" });
    QCOMPARE(api.getPanoBsRx("S1"), 11);
    QCOMPARE(api.getPanoBsRy("S1"), 22);
    QCOMPARE(api.getPanoBsWidth("S1"), 33);
    QCOMPARE(api.getPanoBsHeight("S1"), 44);
    const QString images = QAppDir::path() + "/panorama/images/";
    QCOMPARE(api.getPanoBsOnlineImagePath("S1"), images + "on.png");
    QCOMPARE(api.getPanoBsOfflineImagePath("S1"), images + "off.png");
    QCOMPARE(api.getPanoBsMaintenanceImagePath("S1"), images + "mt.png");
    QCOMPARE(api.getPanoBsName("S1"), QStringLiteral("甲站"));
    QCOMPARE(api.ChangePanoUseStatus("S1", PANO_DEV_USE_MAINTENANCE), 0);
    QCOMPARE(api.getPanoUseStatus("S1"), int(PANO_DEV_USE_MAINTENANCE));
    QCOMPARE(api.DeletePanoBs("S1"), 0);
    QCOMPARE(api.getPanoUseStatus("S1"), 0);

    api.log(LOG_LEVEL_INFO, QStringLiteral("S1 离线\n"));
    const QStringList logs = QDir(dir.filePath("\\log")).entryList({ "log-*.txt" }, QDir::Files);
    QCOMPARE(logs.size(), 1);
    const QString path = dir.filePath("\\log\\") + logs.at(0);
    auto lastLine = [&path] {
        QFile log(path);
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            return QString();
        const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.last();
    };
    // The log's thread writes the entry moments after the call.
    QTRY_VERIFY2(lastLine().endsWith(QStringLiteral(" S1 离线")), qPrintable(lastLine()));
    QVERIFY2(lastLine().startsWith("LOG INFO: "), qPrintable(lastLine()));
}

namespace {
QByteArray voiceFrame(int groupId, char sampleSeed)
{
    QByteArray pcm(TestFrames::VoiceBlockSize, 0);
    for (int i = 0; i < pcm.size(); ++i)
        pcm[i] = char(i * sampleSeed);
    return TestFrames::voiceFrame(TestFrames::CmdRelayVoice, DEV_TYPE_BS, kDevId, quint8(groupId), 3, pcm);
}
}

void tst_VelHalApi::stationEventsFollowReportsSilenceAndVoice()
{
    TestAppDir dir;
    Device device;
    QVERIFY(device.open());
    VelHalApi api;
    QSignalSpy online(&api, &VelHalApi::stationOnline);
    QSignalSpy offline(&api, &VelHalApi::stationOffline);
    QSignalSpy configured(&api, &VelHalApi::stationConfigReported);
    QCOMPARE(api.VelHalInitial(), 0);
    QCOMPARE(api.AddPanoBs(QString::fromLatin1(kSerial), 1, 2, 3, 4, "on.png", "off.png", "mt.png", PANO_DEV_USE_NORMAL,
                           QStringLiteral("甲站")),
             0);

    device.send(report(7));
    QTRY_COMPARE(online.size(), 1);
    QCOMPARE(online.at(0).at(0).toString(), QString::fromLatin1(kSerial));
    QCOMPARE(configured.size(), 1);
    QCOMPARE(configured.at(0).at(0).toString(), QString::fromLatin1(kSerial));
    // Heard again while online: no second announcement; an unarmed report is no new configuration either.
    // The silence is timed from just before the send: the library stamps the report after that, so the
    // lower bound below holds however late this process sees the report applied.
    QElapsedTimer sinceHeard;
    sinceHeard.start();
    device.send(report(8));
    char serial[SERIAL_BUFFER_SIZE] = {};
    std::strcpy(serial, kSerial);
    QTRY_COMPARE(api.getBsConfig(serial)->Channel, 8);
    QCOMPARE(online.size(), 1);
    QCOMPARE(configured.size(), 1);

    // Offline after the heartbeat limit, seen by the supervision within its interval.
    QVERIFY(offline.wait(QBsInfo::HeartbeatTimeoutMs + 5000));
    const qint64 silentFor = sinceHeard.elapsed();
    QCOMPARE(offline.size(), 1);
    QCOMPARE(offline.at(0).at(0).toString(), QString::fromLatin1(kSerial));
    QVERIFY2(silentFor >= QBsInfo::HeartbeatTimeoutMs, qPrintable(QString::number(silentFor)));
    QVERIFY2(silentFor <= QBsInfo::HeartbeatTimeoutMs + VelHalApi::SupervisionIntervalMs + 500,
             qPrintable(QString::number(silentFor)));
    QCOMPARE(api.getBsStatus(serial), 0);

    // Placed on the map and in use: an alarm, as the map shows it; under maintenance: none.
    const QString s = QString::fromLatin1(kSerial);
    QAlarmModel *alarms = api.alarms();
    QVERIFY(alarms->isActive(VelAlarmKind::StationOffline, s));
    QVERIFY2(alarms->activeAlarm(VelAlarmKind::StationOffline, s).text.contains(QStringLiteral("甲站")),
             qPrintable(alarms->activeAlarm(VelAlarmKind::StationOffline, s).text));
    QCOMPARE(api.ChangePanoUseStatus(s, PANO_DEV_USE_MAINTENANCE), 0);
    QVERIFY(!alarms->isActive(VelAlarmKind::StationOffline, s));
    QCOMPARE(api.ChangePanoUseStatus(s, PANO_DEV_USE_NORMAL), 0);
    QVERIFY(alarms->isActive(VelAlarmKind::StationOffline, s));

    // A voice frame brings it back at once, without waiting for the supervision.
    device.send(voiceFrame(5, 7));
    QVERIFY(online.wait(VelHalApi::SupervisionIntervalMs / 2));
    QCOMPARE(online.size(), 2);
    QCOMPARE(offline.size(), 1);
    QVERIFY(!alarms->isActive(VelAlarmKind::StationOffline, s));
    QCOMPARE(alarms->cleared().size(), 2);
    QCOMPARE(alarms->activeCount(), 0);

    // Every offline and online event of the station in use is in the history, newest first; maintenance
    // clearing the alarm is no "online".
    QSiteHistory::Filter filter;
    filter.kinds = QStringList { QString::fromLatin1(QSiteHistory::KindStationOffline),
                                 QString::fromLatin1(QSiteHistory::KindStationOnline) };
    filter.object = s;
    QStringList events;
    for (const HistoryEntry &e : api.history()->entries(filter))
        events << e.kind + QLatin1Char(' ') + e.changes.value(0).after;
    QCOMPARE(events, (QStringList { "station-online 1", "station-offline 0", "station-offline 0" }));
}

void tst_VelHalApi::storageFloorIsAnAlarmUntilSpaceReturns()
{
    TestAppDir dir;
    VelHalApi api;
    QCOMPARE(api.VelHalInitial(), 0);
    qint64 free = 0;
    api.setFreeSpaceReader([&free] { return free; });
    QVERIFY(api.isBelowStorageFloor());
    const VelAlarm a = api.alarms()->activeAlarm(VelAlarmKind::StorageBelowFloor, QAppDir::path());
    QVERIFY(a.isValid());
    QCOMPARE(api.alarms()->activeCount(), 1);
    free = qint64(1) << 50;
    api.setFreeSpaceReader([&free] { return free; });
    QVERIFY(!api.isBelowStorageFloor());
    QCOMPARE(api.alarms()->activeCount(), 0);
    QCOMPARE(api.alarms()->alarm(a.id).state(), VelAlarm::Cleared);
}

namespace {
// A talker on its own thread, so that it goes on while the test stalls the library's thread: the datagrams
// are sent every 20 ms on a plain socket, with a pause of the talker after the frame numbered pauseAfter.
class Talker
{
public:
    Talker(QVector<QByteArray> frames, int pauseAfter, int pauseMs)
        : m_frames(std::move(frames))
        , m_pauseAfter(pauseAfter)
        , m_pauseMs(pauseMs)
    {
    }
    ~Talker()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    void start()
    {
        m_thread = std::thread([this] { run(); });
    }
    void join() { m_thread.join(); }
    int sent() const { return m_sent.load(); }

private:
    void run()
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(kPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timespec at {};
        clock_gettime(CLOCK_MONOTONIC, &at);
        for (int i = 0; i < m_frames.size(); ++i) {
            const qint64 stepNs = (i == m_pauseAfter + 1 ? qint64(m_pauseMs) : 20) * 1000000;
            at.tv_nsec += long(stepNs % 1000000000);
            at.tv_sec += time_t(stepNs / 1000000000);
            if (at.tv_nsec >= 1000000000) {
                at.tv_nsec -= 1000000000;
                ++at.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
            const QByteArray &f = m_frames.at(i);
            ::sendto(fd, f.constData(), size_t(f.size()), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
            ++m_sent;
        }
        ::close(fd);
    }

    QVector<QByteArray> m_frames;
    int m_pauseAfter;
    int m_pauseMs;
    std::atomic<int> m_sent { 0 };
    std::thread m_thread;
};
} // namespace

void tst_VelHalApi::aStallOfTheProgramIsNoPauseOfTheTalker_data()
{
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("silentFrames");
    QTest::addColumn<int>("tolerance"); // frames either way
    // The frames of a 1.5 s stall wait in the socket's buffer: they follow each other in the file.
    QTest::newRow("program stalls 1.5 s") << 1500 << 0 << 0 << 1;
    // A talker who falls silent for 1.5 s: the pause is kept, as silence, in the same file. The talker's own
    // thread keeps its pace only roughly on a loaded machine: a few frames either way (73 seen at a load of 10).
    QTest::newRow("talker pauses 1.5 s") << 0 << 1500 << 1500 / VoiceFrameMs << 5;
}

void tst_VelHalApi::aStallOfTheProgramIsNoPauseOfTheTalker()
{
    QFETCH(int, stallMs);
    QFETCH(int, pauseMs);
    QFETCH(int, silentFrames);
    QFETCH(int, tolerance);
    TestAppDir dir;
    Device device;
    QVERIFY(device.open());
    VelHalApi api;
    QSignalSpy closed(&api, &VelHalApi::recordingFileClosed);
    QCOMPARE(api.VelHalInitial(), 0);
    device.send(report(7));
    char serial[SERIAL_BUFFER_SIZE] = {};
    std::strcpy(serial, kSerial);
    QTRY_VERIFY(api.getBsConfig(serial) != nullptr);
    api.openRecord();

    constexpr int kFrames = 150;
    constexpr int kBefore = 50;
    QVector<QByteArray> frames;
    QByteArray voice;
    for (int i = 0; i < kFrames; ++i) {
        const QByteArray pcm = StorageFixture::voiceFrame(i + 1);
        voice += pcm;
        frames << TestFrames::voiceFrame(TestFrames::CmdRelayVoice, DEV_TYPE_BS, kDevId, 5, 3, pcm);
    }
    Talker talker(frames, pauseMs > 0 ? kBefore - 1 : kFrames, pauseMs);
    talker.start();
    QTRY_VERIFY_WITH_TIMEOUT(api.voiceFramesRecorded() >= quint64(kBefore), 5000);
    // The program holds its thread (a large import preview, a map being decoded): voice keeps arriving.
    if (stallMs > 0)
        QThread::msleep(ulong(stallMs));
    QTRY_COMPARE_WITH_TIMEOUT(talker.sent(), kFrames, 10000);
    talker.join();
    QTRY_COMPARE_WITH_TIMEOUT(api.voiceFramesRecorded(), quint64(kFrames), 5000);
    api.closeRecord();
    QTRY_COMPARE(closed.size(), 1);

    const QStringList files = QDir(QRecordPath::stationDir(int(kDevId))).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QByteArray all = StorageFixture::readFile(QRecordPath::stationDir(int(kDevId)) + "/" + files.first());
    QCOMPARE(all.size() % VoiceFrameBytes, 0);
    const QByteArray silence(VoiceFrameBytes, '\0');
    QByteArray kept;
    int silent = 0;
    int firstSilent = -1;
    for (int at = 0; at < all.size(); at += VoiceFrameBytes) {
        if (all.mid(at, VoiceFrameBytes) == silence) {
            if (firstSilent < 0)
                firstSilent = at / VoiceFrameBytes;
            ++silent;
        } else {
            kept += all.mid(at, VoiceFrameBytes);
        }
    }
    QVERIFY2(kept == voice, "the voice in the file is not the talk, frame for frame");
    // The pause is measured between two frames' arrival.
    QVERIFY2(qAbs(silent - silentFrames) <= tolerance,
             qPrintable(QStringLiteral("%1 silent frames, %2 expected").arg(silent).arg(silentFrames)));
    if (silentFrames > 0)
        QCOMPARE(firstSilent, kBefore);
}

void tst_VelHalApi::recordingEventsNameTheFileAndFollowTheSwitch()
{
    TestAppDir dir;
    Device device;
    QVERIFY(device.open());
    VelHalApi api;
    QSignalSpy switched(&api, &VelHalApi::recordingSwitched);
    QSignalSpy opened(&api, &VelHalApi::recordingFileOpened);
    QSignalSpy closed(&api, &VelHalApi::recordingFileClosed);
    QCOMPARE(api.VelHalInitial(), 0);
    device.send(report(7));
    char serial[SERIAL_BUFFER_SIZE] = {};
    std::strcpy(serial, kSerial);
    QTRY_COMPARE(api.getBsStatus(serial), 1);

    api.closeRecord();
    QCOMPARE(switched.size(), 0);
    api.openRecord();
    api.openRecord();
    QCOMPARE(switched.size(), 1);
    QCOMPARE(switched.at(0).at(0).toBool(), true);

    device.send(voiceFrame(5, 7));
    QTRY_COMPARE(opened.size(), 1);
    const QString path = opened.at(0).at(0).toString();
    QVERIFY2(QFileInfo(path).isAbsolute() && QFile::exists(path), qPrintable(path));
    QVERIFY2(path.endsWith(QStringLiteral(" %1 0 3 5.snd").arg(kDevId)), qPrintable(path));
    QCOMPARE(closed.size(), 0);

    api.closeRecord();
    // Written on the recorder's own thread: the close is announced once the file holds every frame.
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(closed.at(0).at(0).toString(), path);
    QCOMPARE(QFileInfo(path).size(), qint64(640));
    QCOMPARE(switched.size(), 2);
    QCOMPARE(switched.at(1).at(0).toBool(), false);
}

void tst_VelHalApi::terminalStatusChangesAreAnnouncedWhateverTheSource_data()
{
    // Steps: "+id" add, "-id" remove, "id=s" set; announcements as "id:status".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("announced");
    QTest::newRow("added") << QStringList { "+5" } << QStringList { "5:4" };
    QTest::newRow("added twice") << QStringList { "+5", "+5" } << QStringList { "5:4" };
    QTest::newRow("set") << QStringList { "+5", "5=2", "5=1" } << QStringList { "5:4", "5:2", "5:1" };
    QTest::newRow("set to what it is") << QStringList { "+5", "5=4" } << QStringList { "5:4" };
    QTest::newRow("unknown terminal") << QStringList { "9=2", "-9" } << QStringList {};
    QTest::newRow("removed") << QStringList { "+5", "-5" } << QStringList { "5:4", "5:0" };
    QTest::newRow("status outside 1-4 is stored, so announced")
        << QStringList { "+5", "5=9" } << QStringList { "5:4", "5:9" };
}

void tst_VelHalApi::terminalStatusChangesAreAnnouncedWhateverTheSource()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, announced);
    TestAppDir dir;
    VelHalApi api;
    QCOMPARE(api.VelHalInitial(), 0);
    QStringList seen;
    connect(&api, &VelHalApi::terminalCallStatusChanged, this,
            [&](int id, int status) { seen << QStringLiteral("%1:%2").arg(id).arg(status); });
    for (const QString &step : steps) {
        if (step.startsWith('+')) {
            api.addTerminalToManager(step.mid(1).toUInt());
        } else if (step.startsWith('-')) {
            api.removeTerminalFromManager(step.mid(1).toUInt());
        } else {
            const QStringList parts = step.split('=');
            api.setTerminalStatusByID(parts.at(0).toUInt(), TERMINAL_CALL_STATUS(parts.at(1).toInt()));
        }
    }
    QCOMPARE(seen, announced);
}

// Where each known device comes from, what the next run knows of it before it reports, and what the site
// export carries or names as left out.
void tst_VelHalApi::knownDevicesAndTheExportSurviveARestart()
{
    TestAppDir dir;
    QVERIFY(QDir().mkpath(dir.path() + "/config"));
    QFile names(dir.path() + "/config/NameTable.txt");
    QVERIFY(names.open(QIODevice::WriteOnly));
    names.write("EEEEEEEEEEEEEEEEEEEEEEEE,named\r\n");
    names.close();
    const QByteArray extension = "AAAAAAAAAAAAAAAAAAAAAAAA";
    const QByteArray seen = "BBBBBBBBBBBBBBBBBBBBBBBB";
    Device device;
    QVERIFY(device.open());
    auto sources = [](VelHalApi &api) {
        QStringList out;
        for (const VelKnownDevice &k : api.knownDevices())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(QString::fromLatin1(k.serial.toLatin1().left(2)))
                       .arg(k.sources)
                       .arg(k.reported)
                       .arg(k.hasConfig ? k.config.ZoneMagic : -1)
                       .arg(k.name);
        return out;
    };
    {
        VelHalApi api;
        QCOMPARE(api.VelHalInitial(), 0);
        device.send(report(7));
        device.send(frame(0xA2, "Serial:" + extension + "\nDevType:5\nZoneMagic:4\nIPAddress:127.0.0.1\n"));
        device.send(frame(0xA2, "Serial:" + seen + "\nDevType:4\nZoneMagic:5\nIPAddress:127.0.0.1\n"));
        QTRY_COMPARE(api.getAllBsSerial().size(), 3);
        QCOMPARE(api.AddPanoBs(QString::fromLatin1(kSerial), 1, 2, 30, 30, "on.png", "off.png", "mt.png",
                               PANO_DEV_USE_NORMAL, "mapped"),
                 0);
        char serial[SERIAL_BUFFER_SIZE] = {};
        std::strcpy(serial, extension.constData());
        BS_CONFIG cfg = *api.getBsConfig(serial);
        cfg.ZoneMagic = 6;
        QCOMPARE(api.setBsConfig(serial, &cfg), 0);
        const int seenSinceStart = VelKnownDevice::SeenSinceStart;
        QCOMPARE(sources(api),
                 (QStringList { QStringLiteral("01 %1 1 3 mapped").arg(seenSinceStart | VelKnownDevice::Placed),
                                QStringLiteral("AA %1 1 6 ").arg(seenSinceStart | VelKnownDevice::ConfiguredHere),
                                QStringLiteral("BB %1 1 5 ").arg(seenSinceStart),
                                QStringLiteral("EE %1 0 -1 named").arg(int(VelKnownDevice::Named)) }));
    }

    // The next run, before anything reports: the wired host that was only seen is not known any more.
    VelHalApi api;
    QCOMPARE(api.VelHalInitial(), 0);
    QCOMPARE(sources(api),
             (QStringList { QStringLiteral("EE %1 0 -1 named").arg(int(VelKnownDevice::Named)),
                            QStringLiteral("01 %1 0 3 mapped").arg(int(VelKnownDevice::Placed)),
                            // The record stored is the one the extension reported, not the one sent to it.
                            QStringLiteral("AA %1 0 4 ").arg(int(VelKnownDevice::ConfiguredHere)) }));
    QList<VelSiteOmission> omitted;
    const SiteSnapshot snapshot = api.siteSnapshot(&omitted);
    QCOMPARE(snapshot.devices.size(), 2);
    QCOMPARE(snapshot.devices.at(0).serial, QString::fromLatin1(kSerial));
    QCOMPARE(snapshot.devices.at(0).fields.value("Channel"), QStringLiteral("7"));
    QCOMPARE(snapshot.devices.at(1).serial, QString::fromLatin1(extension));
    QCOMPARE(snapshot.devices.at(1).type, int(DEV_TYPE_DT));
    QCOMPARE(snapshot.devices.at(1).fields.value("ZoneMagic"), QStringLiteral("4"));
    QCOMPARE(omitted.size(), 1);
    QCOMPARE(omitted.at(0).serial, QStringLiteral("EEEEEEEEEEEEEEEEEEEEEEEE"));
    QCOMPARE(omitted.at(0).name, QStringLiteral("named"));
    QCOMPARE(omitted.at(0).reason, VelSiteOmission::NotReported);
}

void tst_VelHalApi::receiveBufferIsReportedOnceTheLinkIsUp()
{
    TestAppDir app;
    QVERIFY(app.isValid());
    VelHalApi api;
    QCOMPARE(api.receiveBufferGranted(), 0);
    QVERIFY(api.receiveBufferWanted() >= 4 * 1024 * 1024);
    api.VelHalInitial();
    // Root in its own namespace may force the full buffer; an ordinary user gets at most net.core.rmem_max.
    QVERIFY2(api.receiveBufferGranted() > 0 && api.receiveBufferGranted() <= api.receiveBufferWanted(),
             qPrintable(QString::number(api.receiveBufferGranted())));
}

void tst_VelHalApi::theLogHasALinePerEntryWarningsIncluded()
{
    TestAppDir dir;
    // A hand-edited value: the store warns on its own category when the facade reads it.
    QSettings(dir.path() + QStringLiteral("/VelMs.ini"), QSettings::IniFormat).setValue("recording/gatherMs", "abc");
    SettingsStore settings(dir.path() + QStringLiteral("/VelMs.ini"));
    SettingsStore::setShared(&settings);
    QString logFile;
    {
        VelHalApi api;
        QCOMPARE(api.VelHalInitial(), 0);
        // The facade's own entries: the floor crossed both ways, and a rebuilt index.
        api.setFreeSpaceReader([] { return qint64(1); });
        QVERIFY(api.isBelowStorageFloor());
        api.setFreeSpaceReader([] { return qint64(1) << 40; });
        QVERIFY(!api.isBelowStorageFloor());
        QVERIFY(api.rebuildRecordIndex() >= 0);
        api.log(LOG_LEVEL_INFO, QStringLiteral("A online\n"));
        logFile = QDir(dir.path() + "/log").entryInfoList(QDir::Files).value(0).filePath();
    }
    SettingsStore::setShared(nullptr);
    QFile f(logFile);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(logFile));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        QVERIFY2(line.startsWith("LOG "), qPrintable(line));
        // No entry ran into the next one.
        QCOMPARE(line.count(QRegularExpression("LOG (INFO|DEBUG|WARN|ERROR)")), 1);
    }
    auto has = [&lines](const QString &text) {
        return std::any_of(lines.begin(), lines.end(), [&text](const QString &l) { return l.contains(text); });
    };
    QVERIFY2(has("LOG WARN: ") && has("velms.settings: setting recording/gatherMs"), qPrintable(lines.join('\n')));
    QVERIFY2(has("磁盘剩余空间低于下限，录音已暂停"), qPrintable(lines.join('\n')));
    QVERIFY2(has("磁盘剩余空间已恢复，录音继续"), qPrintable(lines.join('\n')));
    QVERIFY2(has("A online"), qPrintable(lines.join('\n')));
}

namespace {
// The facade in a child process (tests/support/FacadeProcess.cpp) on the test's application directory.
class FacadeProcess
{
public:
    ~FacadeProcess() { kill(); }
    // Starts it and returns the switch it restored; -1 when it did not come up.
    int start(const QString &appDir)
    {
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(QCoreApplication::applicationDirPath() + "/velms-facade-process", { appDir });
        return m_proc.waitForStarted(5000) ? nextState() : -1;
    }
    int command(const QByteArray &line)
    {
        m_proc.write(line + '\n');
        return nextState();
    }
    // As a crash or a power cut would: no destructor, no flush, no exit handler runs.
    void kill()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_proc.processId()), SIGKILL);
        m_proc.waitForFinished(5000);
    }

private:
    int nextState()
    {
        QElapsedTimer t;
        t.start();
        while (!m_proc.canReadLine() && t.elapsed() < 10000)
            m_proc.waitForReadyRead(100);
        const QByteArray line = m_proc.readLine().trimmed();
        return line.startsWith("switch ") ? line.mid(7).toInt() : -1;
    }
    QProcess m_proc;
};
} // namespace

void tst_VelHalApi::recordingSwitchSurvivesAKill_data()
{
    QTest::addColumn<QString>("atStart"); // "recording/atStart"; empty: not set
    QTest::addColumn<QByteArrayList>("commands");
    QTest::addColumn<int>("afterRestart");
    QTest::newRow("first start records; left on") << QString() << QByteArrayList() << 1;
    QTest::newRow("left off") << QString() << QByteArrayList { "off" } << 0;
    QTest::newRow("off and on again") << QString() << QByteArrayList { "off", "on" } << 1;
    QTest::newRow("always on, left off") << "on" << QByteArrayList { "off" } << 1;
    QTest::newRow("always off, left on") << "off" << QByteArrayList { "on" } << 0;
    QTest::newRow("a bad choice starts as last left") << "sometimes" << QByteArrayList { "off" } << 0;
}

void tst_VelHalApi::recordingSwitchSurvivesAKill()
{
    QFETCH(QString, atStart);
    QFETCH(QByteArrayList, commands);
    QFETCH(int, afterRestart);
    TestAppDir dir;
    if (!atStart.isEmpty())
        QSettings(dir.path() + "/VelMs.ini", QSettings::IniFormat).setValue(VelHalApi::RecordingAtStartKey, atStart);

    FacadeProcess first;
    const int initial = first.start(dir.path());
    QCOMPARE(initial, atStart == "off" ? 0 : 1);
    for (const QByteArray &c : commands)
        QCOMPARE(first.command(c), c == "on" ? 1 : 0);
    first.kill();

    FacadeProcess second;
    QCOMPARE(second.start(dir.path()), afterRestart);
    second.kill();
    // The switches went into the history once each; writing the state for the next start added no entry.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "switch history");
    {
        db.setDatabaseName(dir.path() + "/VelMs.db");
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT COUNT(*) FROM SiteHistory WHERE Object LIKE 'recording/switch%'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY(q.exec("SELECT COUNT(*) FROM SiteHistory WHERE Kind = 'recording-switch'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), initial + commands.size() + afterRestart);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("switch history");
}

void tst_VelHalApi::framesOfNewPathsWaitForTheirFilesInOrder_data()
{
    QTest::addColumn<QString>("gatherMs");
    QTest::addColumn<bool>("indexLocked");
    // One frame a write: every frame queues behind its file's opening; a second: the frames wait in the
    // gathering instead.
    QTest::newRow("one frame a write") << "20" << false;
    QTest::newRow("a second a write") << "1000" << false;
    // Another program holds the index while the files open: the rows come later, the voice does not wait.
    QTest::newRow("index locked meanwhile") << "20" << true;
}

void tst_VelHalApi::framesOfNewPathsWaitForTheirFilesInOrder()
{
    QFETCH(QString, gatherMs);
    QFETCH(bool, indexLocked);
    TestAppDir dir;
    SettingsStore settings(dir.path() + QStringLiteral("/VelMs.ini"));
    settings.setValue(QStringLiteral("recording/gatherMs"), gatherMs);
    SettingsStore::setShared(&settings);
    Device device;
    QVERIFY(device.open());
    VelHalApi api;
    QList<Report> reports;
    collectReports(&api, this, &reports);
    const int initial = api.VelHalInitial();
    SettingsStore::setShared(nullptr);
    QCOMPARE(initial, 0);
    device.send(report(7));
    QTRY_COMPARE(reports.size(), 1);
    api.openRecord();

    QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test lock"));
    lock.setDatabaseName(QAppDir::filePath(QStringLiteral("\\VelMs.db")));
    QVERIFY(lock.open());
    if (indexLocked)
        QVERIFY(QSqlQuery(lock).exec(QStringLiteral("BEGIN EXCLUSIVE")));

    // Every path starts in the same instant: its first frames arrive before its file exists.
    constexpr int kPaths = 20;
    constexpr int kFrames = 30;
    QHash<QString, int> takenWhenOpened;
    connect(&api, &VelHalApi::recordingFileOpened, this,
            [&](const QString &path) { takenWhenOpened.insert(path, int(api.voiceFramesRecorded())); });
    QSignalSpy closed(&api, &VelHalApi::recordingFileClosed);
    QVector<QByteArray> sent(kPaths);
    for (int f = 0; f < kFrames; ++f) {
        for (int p = 0; p < kPaths; ++p) {
            const QByteArray pcm = StorageFixture::voiceFrame(p * 100 + f + 1);
            sent[p] += pcm;
            device.send(TestFrames::voiceFrame(TestFrames::CmdRelayVoice, DEV_TYPE_BS, kDevId, quint8(p), 3, pcm));
        }
    }
    QTRY_COMPARE(api.voiceFramesRecorded(), quint64(kPaths * kFrames));
    QTRY_COMPARE(takenWhenOpened.size(), kPaths);
    // The receiving went on while the files opened: the first opening was told after frames of other
    // paths had been taken, not inside the handling of its path's first frame.
    QVERIFY2(*std::max_element(takenWhenOpened.cbegin(), takenWhenOpened.cend()) > kPaths,
             "every file was open before its path's next frames were taken");
    if (indexLocked)
        QVERIFY(QSqlQuery(lock).exec(QStringLiteral("COMMIT")));
    lock.close();
    lock = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("test lock"));
    // A row refused by the lock is tried again once a second while the file is open.
    QTRY_COMPARE_WITH_TIMEOUT(StorageFixture::rowCount(), kPaths, 5000);
    api.closeRecord();
    QTRY_COMPARE(closed.size(), kPaths);
    QCOMPARE(api.framesDroppedByBounds(), quint64(0));
    for (int p = 0; p < kPaths; ++p) {
        const QStringList files = QDir(QRecordPath::stationDir(int(kDevId)))
                                      .entryList({ QStringLiteral("* %1 0 3 %2.snd").arg(kDevId).arg(p) }, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QByteArray got = StorageFixture::readFile(QRecordPath::stationDir(int(kDevId)) + "/" + files.first());
        QVERIFY2(got == sent.at(p),
                 qPrintable(QStringLiteral("path %1: %2 bytes, not its %3 bytes of voice in order")
                                .arg(p)
                                .arg(got.size())
                                .arg(sent.at(p).size())));
    }
    QVERIFY(StorageFixture::rowsWithoutFile().isEmpty());
}

void tst_VelHalApi::aFileThatDoesNotOpenIsAnAlarmAndTriedAgain()
{
    TestAppDir dir;
    SettingsStore settings(dir.path() + QStringLiteral("/VelMs.ini"));
    settings.setValue(QStringLiteral("recording/gatherMs"), QStringLiteral("20"));
    SettingsStore::setShared(&settings);
    Device device;
    QVERIFY(device.open());
    VelHalApi api;
    QList<Report> reports;
    collectReports(&api, this, &reports);
    const int initial = api.VelHalInitial();
    SettingsStore::setShared(nullptr);
    QCOMPARE(initial, 0);
    device.send(report(7));
    QTRY_COMPARE(reports.size(), 1);
    api.openRecord();

    // A file where the station's folder belongs: no recording of that station can open.
    const QString stationDir = QRecordPath::stationDir(int(kDevId));
    QVERIFY(QDir().mkpath(QRecordPath::voiceDir()));
    QFile blocker(stationDir);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSignalSpy opened(&api, &VelHalApi::recordingFileOpened);
    QSignalSpy fault(&api, &VelHalApi::recordingFaultChanged);
    auto talk = [&](int first, int count) {
        QByteArray voice;
        for (int i = first; i < first + count; ++i) {
            const QByteArray pcm = StorageFixture::voiceFrame(i);
            voice += pcm;
            device.send(TestFrames::voiceFrame(TestFrames::CmdRelayVoice, DEV_TYPE_BS, kDevId, 5, 3, pcm));
        }
        return voice;
    };
    talk(1, 5);
    QTRY_COMPARE(fault.size(), 1);
    QCOMPARE(fault.at(0).at(0).toBool(), true);
    QVERIFY2(api.recordingFaultPath().startsWith(stationDir + "/"), qPrintable(api.recordingFaultPath()));
    QCOMPARE(api.recordingFault(), QStringLiteral("Not a directory"));
    QVERIFY(api.alarms()->isActive(VelAlarmKind::RecordingFileFailed, QRecordPath::voiceDir()));
    QCOMPARE(opened.size(), 0);

    // The folder can be made again: the next voice after the retry interval opens a file and clears the alarm.
    QVERIFY(QFile::remove(stationDir));
    QTest::qWait(1100);
    QSignalSpy closed(&api, &VelHalApi::recordingFileClosed);
    const QByteArray voice = talk(10, 20);
    QTRY_COMPARE(opened.size(), 1);
    QTRY_COMPARE(fault.size(), 2);
    QCOMPARE(fault.at(1).at(0).toBool(), false);
    QTRY_COMPARE(api.voiceFramesRecorded(), quint64(25));
    api.closeRecord();
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(StorageFixture::readFile(opened.at(0).at(0).toString()), voice);
    QCOMPARE(StorageFixture::rowCount(), 1);
}

VELMS_NETNS_TEST_MAIN(tst_VelHalApi)
#include "tst_VelHalApi.moc"
