#include "Clock.h"
#include "recording/QVoiceRecordList.h"
#include "recording/QVoiceRecordStream.h"
#include "registry/QBsInfo.h"
#include "registry/QBsList.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace {
// A clock the test drives: monotonic milliseconds and a local time that moves with them.
class DrivenClock : public Clock
{
public:
    qint64 ms = 1000;
    // How often the registry read the clock: once per station a walk over the registry looks at.
    mutable qint64 reads = 0;
    qint64 elapsedMs() const override
    {
        ++reads;
        return ms;
    }
    QDateTime localNow() const override { return QDateTime(QDate(2025, 3, 4), QTime(9, 15, 2)).addMSecs(ms); }
};

BS_CONFIG config(int devType, int channel = 0)
{
    BS_CONFIG cfg;
    std::memset(&cfg, 0, sizeof cfg);
    cfg.DevType = devType;
    cfg.Channel = channel;
    return cfg;
}

// One registration report as the link emits it: serial and record in the decoder's own buffers.
void report(QBsList &list, const char *serial, BS_CONFIG cfg)
{
    char buf[SERIAL_BUFFER_SIZE] = {};
    std::strncpy(buf, serial, sizeof buf - 1);
    list.on_BsDiscovery(buf, &cfg);
}

// A frame that carries voice (the recording streams drop silence).
QByteArray voiceFrame()
{
    QByteArray pcm(640, '\0');
    auto *s = reinterpret_cast<short *>(pcm.data());
    for (int i = 0; i < 320; ++i)
        s[i] = short((i % 2) ? 1000 : -1000);
    return pcm;
}

// b0 = 1 and b4 = 1: DevID 0, DevIDSum 2.
const char *const kSerialA = "010000000100000000000000";
// b0 = 2: DevID 2, DevIDSum 2 (A's DevIDSum is B's DevID).
const char *const kSerialB = "020000000000000000000000";
const char *const kSerialC = "0a0b0c000000000000000000";
const char *const kSerialD = "0d0000000000000000000000";

struct ReportLog
{
    QStringList serials;
    QList<int> channels;
    QList<const void *> records;
    void attach(QBsList &list)
    {
        QObject::connect(&list, &QBsList::reportBsConfigToUi, [this](char *s, PBS_CONFIG c) {
            serials << QString::fromLatin1(s);
            channels << c->Channel;
            records << c;
            return 0;
        });
    }
};
}

class tst_QBsList : public QObject
{
    Q_OBJECT
private slots:
    void registersAndUpdatesBySerial();
    void reportReachesProgramOncePerArming();
    void setBsConfigSendsCachedRecord();
    void unknownSerialOrIdentifier();
    void heartbeat_data();
    void heartbeat();
    void lastSeenIsTheClocksTimeOfTheLastReport_data();
    void lastSeenIsTheClocksTimeOfTheLastReport();
    void voiceOrReportBringsStationBack();
    void statusListAnswersAsSingleLookups();
    void voiceRouting_data();
    void voiceRouting();
    void voiceOfUnknownDeviceIsDropped();
    void recordingSwitch();
    void closeRecordClosesFilesAtOnce();
    void atTheBound_data();
    void atTheBound();
    void boundOfTheLibrary();
    void droppedStationIsGone();
    void refusalHoldsOnlyUntilAStationMayGo_data();
    void refusalHoldsOnlyUntilAStationMayGo();
    void refusalsAtTheBoundDoNotWalkTheRegistry();
    void sharedIdentifierPassesOnWhenItsHolderLeaves();
    void ignoredReportsAreWarnedRateLimited();
    void knownStationsStayAndAlwaysGetRoom_data();
    void knownStationsStayAndAlwaysGetRoom();
    void spoofingIsCountedAndNotedRateLimited();
    void floodedStationLeavesRoomForAnotherTalk();

private:
    QString stationFiles(const TestAppDir &app, int devId) const
    {
        return QDir(app.filePath(QStringLiteral("\\voice\\%1").arg(devId))).entryList(QDir::Files).join('|');
    }
};

void tst_QBsList::registersAndUpdatesBySerial()
{
    TestAppDir app;
    QBsList list;
    report(list, kSerialA, config(DEV_TYPE_BS, 3));
    report(list, kSerialC, config(DEV_TYPE_IF, 4));
    report(list, kSerialA, config(DEV_TYPE_CT, 9)); // a later report never changes the type
    report(list, "", config(DEV_TYPE_RP, 1)); // an empty serial is a station like any other
    report(list, "", config(DEV_TYPE_RP, 2));

    QCOMPARE(list.count(), 3);
    QCOMPARE(QByteArray(list.at(0)->getSerial()), QByteArray(kSerialA));
    QCOMPARE(QByteArray(list.at(1)->getSerial()), QByteArray(kSerialC));
    QCOMPARE(QByteArray(list.at(2)->getSerial()), QByteArray());
    QCOMPARE(list.at(0)->getDevType(), int(DEV_TYPE_BS));
    QCOMPARE(list.at(0)->getDevID(), 0);
    QCOMPARE(list.at(0)->getDevIDSum(), 2);
    QCOMPARE(list.at(1)->getDevID(), 0x0C0B0A);
    QCOMPARE(list.getBsConfig(kSerialA)->Channel, 9);
    QCOMPARE(list.getBsConfig(kSerialA)->DevType, int(DEV_TYPE_CT)); // the cache holds the report whole
    QCOMPARE(list.getBsConfig("")->Channel, 2);
    QCOMPARE(list.getBsConfig(kSerialA), list.at(0)->getConfig());
    QCOMPARE(list.getBsStatus(kSerialC), 1);
}

void tst_QBsList::reportReachesProgramOncePerArming()
{
    TestAppDir app;
    QBsList list;
    ReportLog log;
    log.attach(list);

    BS_CONFIG first = config(DEV_TYPE_BS, 1);
    list.on_BsDiscovery(const_cast<char *>(kSerialA), &first);
    QCOMPARE(log.serials, QStringList { kSerialA });
    // The decoder's record travels on, not the registry's copy.
    QCOMPARE(log.records.value(0), static_cast<const void *>(&first));

    report(list, kSerialA, config(DEV_TYPE_BS, 2));
    report(list, kSerialC, config(DEV_TYPE_BS, 7));
    QCOMPARE(log.serials, (QStringList { kSerialA, kSerialC }));

    list.disableAllBsStatus();
    report(list, kSerialA, config(DEV_TYPE_BS, 3));
    report(list, kSerialA, config(DEV_TYPE_BS, 4));
    report(list, kSerialC, config(DEV_TYPE_BS, 8));
    QCOMPARE(log.serials, (QStringList { kSerialA, kSerialC, kSerialA, kSerialC }));
    QCOMPARE(log.channels, (QList<int> { 1, 7, 3, 8 }));

    BS_CONFIG edited = config(DEV_TYPE_BS, 5);
    QCOMPARE(list.setBsConfig(kSerialA, &edited), 0);
    QCOMPARE(log.serials.size(), 4); // setting is not a report
    report(list, kSerialA, config(DEV_TYPE_BS, 5));
    report(list, kSerialA, config(DEV_TYPE_BS, 5));
    QCOMPARE(log.serials.size(), 5);
    QCOMPARE(log.channels.last(), 5);
}

void tst_QBsList::setBsConfigSendsCachedRecord()
{
    TestAppDir app;
    QBsList list;
    report(list, kSerialA, config(DEV_TYPE_BS, 1));
    report(list, kSerialC, config(DEV_TYPE_RP, 1));

    QStringList serials;
    QList<PBS_CONFIG> sent;
    QList<int> channels;
    connect(&list, &QBsList::downloadBsConfig, [&](char *s, PBS_CONFIG c) {
        serials << QString::fromLatin1(s);
        sent << c;
        channels << c->Channel;
        return 0;
    });
    BS_CONFIG edited = config(DEV_TYPE_RP, 11);
    edited.BmdTallyExt = 2;
    edited.Reserved[579] = 0x5A; // copied whole, tail included
    QCOMPARE(list.setBsConfig(kSerialC, &edited), 0);
    QCOMPARE(serials, QStringList { kSerialC });
    QCOMPARE(sent.value(0), list.getBsConfig(kSerialC));
    QCOMPARE(channels, QList<int> { 11 });
    QCOMPARE(std::memcmp(list.getBsConfig(kSerialC), &edited, sizeof edited), 0);
    QCOMPARE(list.getBsConfig(kSerialA)->Channel, 1);
}

void tst_QBsList::unknownSerialOrIdentifier()
{
    TestAppDir app;
    QBsList list;
    int downloads = 0;
    connect(&list, &QBsList::downloadBsConfig, [&](char *, PBS_CONFIG) { return ++downloads; });
    BS_CONFIG cfg = config(DEV_TYPE_BS);
    QCOMPARE(list.setBsConfig(kSerialA, &cfg), -1);
    QCOMPARE(list.getBsConfig(kSerialA), nullptr);
    QCOMPARE(list.getBsStatus(kSerialA), 0);
    report(list, kSerialA, cfg);
    QCOMPARE(list.getBsStatus(2), 1); // A's DevIDSum
    QCOMPARE(list.getBsStatus(0), 1); // A's DevID
    QCOMPARE(list.getBsStatus(77), 0);
    QCOMPARE(list.getBsConfig(kSerialB), nullptr);
    QCOMPARE(downloads, 0);
}

void tst_QBsList::heartbeat_data()
{
    QTest::addColumn<qint64>("silentMs");
    QTest::addColumn<int>("status");
    QTest::newRow("just heard") << qint64(0) << 1;
    QTest::newRow("10000 ms: online") << qint64(10000) << 1;
    QTest::newRow("10001 ms: offline") << qint64(10001) << 0;
    QTest::newRow("an hour") << qint64(3600000) << 0;
}

void tst_QBsList::heartbeat()
{
    QFETCH(qint64, silentMs);
    QFETCH(int, status);
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock);
    report(list, kSerialA, config(DEV_TYPE_BS));
    clock.ms += 4000;
    report(list, kSerialA, config(DEV_TYPE_BS)); // last seen now
    clock.ms += silentMs;
    QCOMPARE(list.getBsStatus(kSerialA), status);
    QCOMPARE(list.getBsStatus(0), status);
    QCOMPARE(list.getBsStatus(2), status);
}

void tst_QBsList::lastSeenIsTheClocksTimeOfTheLastReport_data()
{
    QTest::addColumn<qint64>("silentMs");
    QTest::newRow("just heard") << qint64(0);
    QTest::newRow("4 s of silence") << qint64(4000);
    QTest::newRow("offline for a day") << qint64(86400000);
}

void tst_QBsList::lastSeenIsTheClocksTimeOfTheLastReport()
{
    QFETCH(qint64, silentMs);
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock);
    report(list, kSerialA, config(DEV_TYPE_BS));
    clock.ms += 2500;
    report(list, kSerialA, config(DEV_TYPE_BS));
    const QDateTime heard = clock.localNow();
    clock.ms += silentMs;
    const QBsInfo *bs = list.findBySerial(kSerialA);
    QVERIFY(bs);
    // The time stays that of the report however long the silence: an age would grow instead.
    QCOMPARE(bs->lastSeenTime(), heard);
}

void tst_QBsList::voiceOrReportBringsStationBack()
{
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock);
    report(list, kSerialA, config(DEV_TYPE_BS));
    report(list, kSerialC, config(DEV_TYPE_BS));
    clock.ms += 10001;
    QCOMPARE(list.getBsStatus(kSerialA), 0);
    QCOMPARE(list.getBsStatus(kSerialC), 0);

    QByteArray pcm(640, '\0'); // silence still counts as being heard
    list.on_RelayVoice(0x0C0B0A, 1, 1, pcm.data(), 640);
    report(list, kSerialA, config(DEV_TYPE_BS));
    QCOMPARE(list.getBsStatus(kSerialA), 1);
    QCOMPARE(list.getBsStatus(kSerialC), 1);
    clock.ms += 10001;
    QCOMPARE(list.getBsStatus(kSerialC), 0);
    list.on_ProxyVoice(0x0C0B0A, 1, 1, pcm.data(), 640);
    QCOMPARE(list.getBsStatus(kSerialC), 1);
}

// The monitor's one query per tick answers, serial for serial, what getBsStatus answers alone: unknown
// serials, the empty serial, over-long serials compared on their stored length, a station gone silent.
void tst_QBsList::statusListAnswersAsSingleLookups()
{
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock);
    const QByteArray longSerial("0e0000000000000000000000ABCDEFGH"); // kept as its first 27 characters
    report(list, kSerialA, config(DEV_TYPE_BS));
    report(list, "", config(DEV_TYPE_RP));
    report(list, longSerial.constData(), config(DEV_TYPE_BS));
    clock.ms += 10001;
    report(list, kSerialC, config(DEV_TYPE_BS)); // only C stays online
    report(list, "", config(DEV_TYPE_RP));

    const QVector<QByteArray> asked = { kSerialA,
                                        kSerialD,
                                        kSerialC,
                                        QByteArray(),
                                        longSerial,
                                        longSerial.left(27),
                                        longSerial.left(26),
                                        QByteArray(kSerialC) + "X",
                                        kSerialC };
    QVector<int> single;
    for (QByteArray serial : asked)
        single << list.getBsStatus(serial.data());
    QCOMPARE(single, QVector<int>({ 0, 0, 1, 1, 0, 0, 0, 0, 1 }));
    QCOMPARE(list.getBsStatusList(asked), single);
    report(list, longSerial.constData(), config(DEV_TYPE_BS));
    QCOMPARE(list.getBsStatusList({ longSerial, longSerial.left(27), kSerialA }), QVector<int>({ 1, 1, 0 }));
    QCOMPARE(list.count(), 4);
}

void tst_QBsList::voiceRouting_data()
{
    QTest::addColumn<bool>("aFirst");
    QTest::addColumn<bool>("proxied");
    QTest::addColumn<int>("recordedDevId");
    // Frame DevID 2 is B's DevID and A's DevIDSum: the station registered first takes it, and the
    // recording carries that station's own DevID.
    QTest::newRow("A first, relayed") << true << false << 0;
    QTest::newRow("A first, proxied") << true << true << 0;
    QTest::newRow("B first, relayed") << false << false << 2;
}

void tst_QBsList::voiceRouting()
{
    QFETCH(bool, aFirst);
    QFETCH(bool, proxied);
    QFETCH(int, recordedDevId);
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock);
    list.openRecord();
    report(list, aFirst ? kSerialA : kSerialB, config(DEV_TYPE_BS));
    report(list, aFirst ? kSerialB : kSerialA, config(DEV_TYPE_BS));

    QByteArray pcm = voiceFrame();
    for (int i = 0; i < 5; ++i) {
        if (proxied)
            list.on_ProxyVoice(2, 1234, 5, pcm.data(), 640);
        else
            list.on_RelayVoice(2, 1234, 5, pcm.data(), 640);
        clock.ms += 20;
    }
    QBsInfo *taker = list.at(0);
    QBsInfo *other = list.at(1);
    QCOMPARE(taker->getDevID(), recordedDevId);
    QCOMPARE(other->recordList()->streams().size(), 0);
    QCOMPARE(taker->recordList()->streams().size(), 1);
    QVoiceRecordStream *stream = taker->recordList()->streams().first();
    QCOMPARE(stream->getDevID(), recordedDevId);
    QCOMPARE(stream->getType(), proxied ? 1 : 0);
    QCOMPARE(stream->getZoneMagic(), 1234);
    QCOMPARE(stream->getGroupID(), 5);
    QCOMPARE(stream->getFrameCount(), 5);
    const QString expected
        = QStringLiteral("2025-03-04 09-15-03 %1 %2 1234 5.snd").arg(recordedDevId).arg(proxied ? 1 : 0);
    QCOMPARE(stationFiles(app, recordedDevId), expected);
    QCOMPARE(QFileInfo(stream->currentFilePath()).fileName(), expected);
}

void tst_QBsList::voiceOfUnknownDeviceIsDropped()
{
    TestAppDir app;
    QBsList list;
    list.openRecord();
    QByteArray pcm = voiceFrame();
    list.on_RelayVoice(0x123456, 1, 1, pcm.data(), 640);
    QCOMPARE(list.count(), 0);
    report(list, kSerialC, config(DEV_TYPE_BS));
    list.on_RelayVoice(0x123456, 1, 1, pcm.data(), 640);
    QCOMPARE(list.at(0)->recordList()->streams().size(), 0);
    QVERIFY(!QFileInfo::exists(app.filePath("\\voice")));
}

void tst_QBsList::recordingSwitch()
{
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock);
    QByteArray pcm = voiceFrame();
    report(list, kSerialA, config(DEV_TYPE_BS));
    QCOMPARE(list.getReocrdStatus(), 0);
    list.on_RelayVoice(0, 1, 1, pcm.data(), 640);
    QCOMPARE(list.at(0)->recordList()->streams().size(), 0); // switched off: not recorded

    list.openRecord();
    QCOMPARE(list.getReocrdStatus(), 1);
    report(list, kSerialC, config(DEV_TYPE_BS)); // registered later: follows the switch at once
    QCOMPARE(list.at(0)->getRecording(), 1);
    QCOMPARE(list.at(1)->getRecording(), 1);
    list.on_RelayVoice(0, 1, 1, pcm.data(), 640);
    list.on_RelayVoice(0x0C0B0A, 1, 1, pcm.data(), 640);
    QCOMPARE(list.at(0)->recordList()->streams().size(), 1);
    QCOMPARE(list.at(1)->recordList()->streams().size(), 1);

    list.closeRecord();
    QCOMPARE(list.getReocrdStatus(), 0);
    report(list, kSerialB, config(DEV_TYPE_BS));
    QCOMPARE(list.at(2)->getRecording(), 0);
    list.on_RelayVoice(2, 1, 1, pcm.data(), 640); // B's DevID (A's DevIDSum: A takes it, and A is off)
    list.on_RelayVoice(0x0C0B0A, 1, 1, pcm.data(), 640);
    QCOMPARE(list.at(1)->recordList()->streams().first()->getFrameCount(), 1);
    QVERIFY(!list.at(1)->recordList()->streams().first()->isRecording());
    QCOMPARE(list.at(0)->recordList()->streams().size(), 1);
}

void tst_QBsList::closeRecordClosesFilesAtOnce()
{
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock);
    list.openRecord();
    report(list, kSerialA, config(DEV_TYPE_BS));
    report(list, kSerialC, config(DEV_TYPE_BS));
    QByteArray pcm = voiceFrame();
    list.on_RelayVoice(0, 1, 1, pcm.data(), 640);
    list.on_ProxyVoice(0x0C0B0A, 1, 1, pcm.data(), 640);
    QVERIFY(list.at(0)->recordList()->streams().first()->isRecording());
    QVERIFY(list.at(1)->recordList()->streams().first()->isRecording());
    list.closeRecord();
    // Closed now, not with the next frame or tick: the data is complete on disk.
    QVERIFY(!list.at(0)->recordList()->streams().first()->isRecording());
    QVERIFY(!list.at(1)->recordList()->streams().first()->isRecording());
    QCOMPARE(QFileInfo(app.filePath("\\voice\\0\\2025-03-04 09-15-03 0 0 1 1.snd")).size(), qint64(640));
}

namespace {
QByteArray boundSerial(int k)
{
    return QByteArray("B0") + QByteArray::number(k, 16).rightJustified(22, '0').toUpper();
}

// Warnings of the registry, counted while the object lives.
struct RegistryWarnings
{
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
    {
        if (type == QtWarningMsg && ctx.category && qstrcmp(ctx.category, "velms.registry") == 0)
            lines() << msg;
    }
    RegistryWarnings()
    {
        lines().clear();
        previous = qInstallMessageHandler(&RegistryWarnings::handler);
    }
    ~RegistryWarnings() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};
}

void tst_QBsList::atTheBound_data()
{
    // Three stations fill a registry bounded at three; then a fourth serial reports. Each station was last
    // heard the given time before that report; those marked "open" are talking with a recording file open.
    QTest::addColumn<QList<qint64>>("silentMs");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("dropped"); // empty: nobody may go, the report is ignored
    QTest::newRow("all online: ignored") << QList<qint64> { 9000, 500, 0 } << ""
                                         << "";
    QTest::newRow("10000 ms is still online: ignored") << QList<qint64> { 10000, 10000, 10000 } << ""
                                                       << "";
    QTest::newRow("10001 ms is offline: dropped") << QList<qint64> { 10000, 10001, 3 } << ""
                                                  << "B";
    QTest::newRow("the longest silent goes") << QList<qint64> { 12000, 20000, 15000 } << ""
                                             << "B";
    QTest::newRow("a tie: the first registered goes") << QList<qint64> { 5000, 11000, 11000 } << ""
                                                      << "B";
    QTest::newRow("an open file keeps its station") << QList<qint64> { 12000, 20000, 15000 } << "B"
                                                    << "C";
    QTest::newRow("all offline ones recording: ignored") << QList<qint64> { 30000, 20000, 100 } << "AB"
                                                         << "";
}

void tst_QBsList::atTheBound()
{
    QFETCH(QList<qint64>, silentMs);
    QFETCH(QString, open);
    QFETCH(QString, dropped);
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock, 3);
    QCOMPARE(list.maxStations(), 3);
    list.openRecord();
    // Identifiers that no other station's DevIDSum shares, so that voice finds each one.
    const QList<QByteArray> serials { "0a0b0c000000000000000000", "1a1b1c000000000000000000",
                                      "2a2b2c000000000000000000" };
    const QString names = QStringLiteral("ABC");
    for (const QByteArray &s : serials)
        report(list, s.constData(), config(DEV_TYPE_BS));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(list.findByDevID(uint(list.at(i)->getDevID())), list.at(i));
    // Heard for the last time in the order of their silence; the talking ones by voice (the file stays open:
    // no tick runs on the driven clock).
    const qint64 start = clock.ms;
    const qint64 longest = *std::max_element(silentMs.begin(), silentMs.end());
    QList<int> order { 0, 1, 2 };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return silentMs[a] > silentMs[b]; });
    QByteArray pcm = voiceFrame();
    for (int i : order) {
        clock.ms = start + longest - silentMs[i];
        if (open.contains(names[i]))
            list.on_RelayVoice(uint(list.at(i)->getDevID()), 1, 1, pcm.data(), 640);
        else
            report(list, serials[i].constData(), config(DEV_TYPE_BS));
    }
    clock.ms = start + longest;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(list.at(i)->silentMs(), silentMs[i]);
        QCOMPARE(list.at(i)->hasOpenFile(), open.contains(names[i]));
    }

    ReportLog log;
    log.attach(list);
    report(list, kSerialD, config(DEV_TYPE_RP, 7));
    QCOMPARE(list.count(), 3);
    QStringList expected;
    for (int i = 0; i < 3; ++i) {
        if (dropped != names[i])
            expected << QString::fromLatin1(serials[i]);
    }
    if (dropped.isEmpty()) {
        QCOMPARE(log.serials, QStringList());
        QVERIFY(!list.findBySerial(kSerialD));
    } else {
        expected << QString::fromLatin1(kSerialD);
        // Registered as any new station: reported, online, following the recording switch.
        QCOMPARE(log.serials, QStringList { kSerialD });
        QCOMPARE(list.getBsStatus(kSerialD), 1);
        QCOMPARE(list.getBsConfig(kSerialD)->Channel, 7);
        QCOMPARE(list.findBySerial(kSerialD)->getRecording(), 1);
    }
    QStringList registered;
    for (int i = 0; i < list.count(); ++i)
        registered << QString::fromLatin1(list.at(i)->getSerial());
    QCOMPARE(registered, expected);
    // The open recordings go on undisturbed.
    for (int i = 0; i < 3; ++i) {
        if (open.contains(names[i]))
            QVERIFY(list.findBySerial(serials[i].constData())->hasOpenFile());
    }
}

void tst_QBsList::boundOfTheLibrary()
{
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock);
    QCOMPARE(list.maxStations(), int(QBsList::MaxStations));
    RegistryWarnings warnings;
    for (int k = 0; k < QBsList::MaxStations + 50; ++k)
        report(list, boundSerial(k).constData(), config(DEV_TYPE_BS));
    QCOMPARE(list.count(), int(QBsList::MaxStations));
    QVERIFY(list.findBySerial(boundSerial(QBsList::MaxStations - 1).constData()));
    QVERIFY(!list.findBySerial(boundSerial(QBsList::MaxStations).constData()));
    QCOMPARE(warnings.lines().size(), 1);
    // Stations that never recorded hold no index connection.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());

    // Once they are offline, each new serial takes the place of the one silent the longest.
    clock.ms += 5000;
    report(list, boundSerial(5).constData(), config(DEV_TYPE_BS));
    clock.ms += 5001;
    report(list, boundSerial(QBsList::MaxStations).constData(), config(DEV_TYPE_BS));
    report(list, boundSerial(QBsList::MaxStations + 1).constData(), config(DEV_TYPE_BS));
    QCOMPARE(list.count(), int(QBsList::MaxStations));
    QVERIFY(!list.findBySerial(boundSerial(0).constData()));
    QVERIFY(!list.findBySerial(boundSerial(1).constData()));
    QVERIFY(list.findBySerial(boundSerial(2).constData()));
    QVERIFY(list.findBySerial(boundSerial(5).constData()));
    QCOMPARE(QByteArray(list.at(list.count() - 1)->getSerial()), boundSerial(QBsList::MaxStations + 1));
}

void tst_QBsList::refusalHoldsOnlyUntilAStationMayGo_data()
{
    // A new serial is refused at a full registry of two; then something changes and a later new serial finds
    // room at once, with the station the rule picks (the first).
    QTest::addColumn<QString>("change");
    QTest::addColumn<qint64>("waitMs"); // after the change, before the next new serial
    QTest::newRow("a station passes the heartbeat timeout") << "timeout" << qint64(0);
    QTest::newRow("its recording file closes") << "file closes" << qint64(0);
    QTest::newRow("the operator no longer knows it") << "forgotten" << qint64(QBsList::NothingToDropRecheckMs);
}

void tst_QBsList::refusalHoldsOnlyUntilAStationMayGo()
{
    QFETCH(QString, change);
    QFETCH(qint64, waitMs);
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock, 2);
    bool firstKnown = false;
    const QByteArray first("0a0b0c000000000000000000");
    const QByteArray second("1a1b1c000000000000000000");
    list.setKnownSerials([&](const char *serial) { return firstKnown && first == serial; });
    list.openRecord();
    report(list, first.constData(), config(DEV_TYPE_BS));
    report(list, second.constData(), config(DEV_TYPE_BS));
    // Named by the operator after it registered: kept while named.
    firstKnown = change == "forgotten";
    QByteArray pcm = voiceFrame();
    if (change == "file closes")
        list.on_RelayVoice(uint(list.at(0)->getDevID()), 1, 1, pcm.data(), 640);
    const int stations = list.count();

    if (change == "timeout") {
        // Half a second before the first two pass the timeout: nothing may go.
        clock.ms += QBsInfo::HeartbeatTimeoutMs - 500;
        report(list, boundSerial(1).constData(), config(DEV_TYPE_BS));
        QCOMPARE(list.reportsIgnored(), quint64(1));
        clock.ms += 501;
    } else {
        clock.ms += 20000;
        for (int i = 1; i < list.count(); ++i)
            report(list, list.at(i)->getSerial(), config(DEV_TYPE_BS));
        report(list, boundSerial(1).constData(), config(DEV_TYPE_BS));
        QCOMPARE(list.reportsIgnored(), quint64(1));
        if (change == "file closes")
            list.closeRecord();
        else
            firstKnown = false;
    }
    clock.ms += waitMs;
    report(list, boundSerial(2).constData(), config(DEV_TYPE_BS));
    QCOMPARE(list.reportsIgnored(), quint64(1));
    QCOMPARE(list.count(), stations);
    QVERIFY(!list.findBySerial(first.constData()));
    QVERIFY(list.findBySerial(boundSerial(2).constData()));
}

void tst_QBsList::refusalsAtTheBoundDoNotWalkTheRegistry()
{
    TestAppDir app;
    DrivenClock clock;
    constexpr int Stations = 1000;
    QBsList list(&clock, Stations);
    for (int k = 0; k < Stations; ++k)
        report(list, boundSerial(k).constData(), config(DEV_TYPE_BS));
    // All online: each of a flood of strangers is refused; what each refusal reads stays a few clock readings,
    // not one per registered station.
    clock.reads = 0;
    constexpr int Refused = 2000;
    for (int k = 0; k < Refused; ++k) {
        report(list, boundSerial(Stations + k).constData(), config(DEV_TYPE_BS));
        if (k % 100 == 0)
            clock.ms += 100; // two seconds of the flood: the walk is made again now and then
    }
    QCOMPARE(list.reportsIgnored(), quint64(Refused));
    QCOMPARE(list.count(), Stations);
    QVERIFY2(clock.reads < 10 * Refused + 3 * Stations, qPrintable(QString::number(clock.reads)));
}

void tst_QBsList::droppedStationIsGone()
{
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock, 2);
    list.openRecord();
    report(list, kSerialA, config(DEV_TYPE_BS, 1));
    report(list, kSerialC, config(DEV_TYPE_BS, 2));
    QByteArray pcm = voiceFrame();
    list.on_RelayVoice(0, 1, 1, pcm.data(), 640); // A records one file, then stops
    const QString aIndex = list.at(0)->recordList()->connectionName();
    QVERIFY(!aIndex.isEmpty());
    list.closeRecord();
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList { aIndex });
    clock.ms += 10001;
    report(list, kSerialC, config(DEV_TYPE_BS, 3));
    report(list, kSerialB, config(DEV_TYPE_BS, 4)); // A is dropped for B

    QCOMPARE(list.count(), 2);
    QCOMPARE(list.getBsConfig(kSerialA), nullptr);
    QCOMPARE(list.setBsConfig(kSerialA, list.getBsConfig(kSerialB)), -1);
    QCOMPARE(list.getBsStatus(kSerialA), 0);
    // A's voice no longer finds a station (A's DevID 0 is no one else's), and its index connection is gone.
    list.openRecord();
    list.on_RelayVoice(0, 1, 1, pcm.data(), 640);
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    // Its recording is kept.
    QCOMPARE(stationFiles(app, 0), QStringLiteral("2025-03-04 09-15-03 0 0 1 1.snd"));

    // Reporting again later, A registers anew (in place of the offline C) and is handed to the program again.
    ReportLog log;
    log.attach(list);
    clock.ms += 10001;
    report(list, kSerialB, config(DEV_TYPE_BS, 5));
    report(list, kSerialA, config(DEV_TYPE_BS, 6));
    QCOMPARE(log.serials, QStringList { kSerialA });
    QCOMPARE(list.getBsConfig(kSerialA)->Channel, 6);
    QCOMPARE(list.getBsConfig(kSerialC), nullptr);
}

void tst_QBsList::sharedIdentifierPassesOnWhenItsHolderLeaves()
{
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock, 2);
    report(list, kSerialA, config(DEV_TYPE_BS, 1));
    report(list, kSerialB, config(DEV_TYPE_BS, 2));
    QCOMPARE(list.findByDevID(2), list.at(0)); // A's DevIDSum, B's DevID: A came first
    clock.ms += 10001;
    report(list, kSerialB, config(DEV_TYPE_BS, 3));
    report(list, kSerialC, config(DEV_TYPE_BS, 4)); // A is dropped for C
    QCOMPARE(list.getBsConfig(kSerialA), nullptr);
    QBsInfo *b = list.at(0);
    QCOMPARE(QByteArray(b->getSerial()), QByteArray(kSerialB));
    QCOMPARE(list.findByDevID(2), b);
    QCOMPARE(list.findByDevID(0), nullptr);
    // Back later, A comes after B: the shared identifier stays with B, A's own one is A's again.
    clock.ms += 10001;
    report(list, kSerialB, config(DEV_TYPE_BS, 5));
    report(list, kSerialA, config(DEV_TYPE_BS, 6)); // C is dropped for A
    QCOMPARE(list.findByDevID(2), b);
    QCOMPARE(QByteArray(list.findByDevID(0)->getSerial()), QByteArray(kSerialA));
    QCOMPARE(list.findByDevID(calcDevID(kSerialC, SERIAL_BUFFER_SIZE, DEV_ID_BITS)), nullptr);
}

void tst_QBsList::ignoredReportsAreWarnedRateLimited()
{
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock, 2);
    report(list, kSerialA, config(DEV_TYPE_BS));
    report(list, kSerialB, config(DEV_TYPE_BS));
    RegistryWarnings warnings;
    for (int k = 0; k < 500; ++k) {
        report(list, boundSerial(k).constData(), config(DEV_TYPE_BS));
        clock.ms += 10; // 5 s of a flood, the two stations report all along
        report(list, kSerialA, config(DEV_TYPE_BS));
        report(list, kSerialB, config(DEV_TYPE_BS));
    }
    QCOMPARE(list.count(), 2);
    QCOMPARE(warnings.lines().size(), 1);
    QVERIFY2(warnings.lines().first().contains(QLatin1String("1 reports of new serials ignored")),
             qPrintable(warnings.lines().first()));
    clock.ms += int(QBsList::FullWarningIntervalMs) - 5000;
    report(list, kSerialA, config(DEV_TYPE_BS));
    report(list, kSerialB, config(DEV_TYPE_BS));
    report(list, boundSerial(1000).constData(), config(DEV_TYPE_BS));
    QCOMPARE(warnings.lines().size(), 2);
    // The ones in between are counted in the next line.
    QVERIFY2(warnings.lines().last().contains(QLatin1String("500 reports of new serials ignored")),
             qPrintable(warnings.lines().last()));
    QCOMPARE(list.reportsIgnored(), quint64(501));
}

void tst_QBsList::knownStationsStayAndAlwaysGetRoom_data()
{
    QTest::addColumn<bool>("byConfiguration"); // else by the operator's lists (map, name table)
    QTest::newRow("on the map or named") << false;
    QTest::newRow("configured from this PC") << true;
}

void tst_QBsList::knownStationsStayAndAlwaysGetRoom()
{
    QFETCH(bool, byConfiguration);
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock, 2);
    if (!byConfiguration)
        list.setKnownSerials([](const char *serial) { return std::strcmp(serial, kSerialA) == 0; });
    report(list, kSerialA, config(DEV_TYPE_BS));
    if (byConfiguration) {
        BS_CONFIG cfg = config(DEV_TYPE_BS, 3);
        QCOMPARE(list.setBsConfig(kSerialA, &cfg), 0);
    }
    // Strangers fill the bound and keep reporting; the known station falls silent (offline).
    clock.ms += 20000;
    for (int k = 0; k < 2; ++k)
        report(list, boundSerial(k).constData(), config(DEV_TYPE_BS));
    QCOMPARE(list.count(), 3);
    for (int k = 2; k < 50; ++k) {
        report(list, boundSerial(0).constData(), config(DEV_TYPE_BS));
        report(list, boundSerial(1).constData(), config(DEV_TYPE_BS));
        report(list, boundSerial(k).constData(), config(DEV_TYPE_BS));
        clock.ms += 1000;
    }
    // The offline known station was never taken for a stranger.
    QVERIFY(list.findBySerial(kSerialA));
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.reportsIgnored(), quint64(48));

    // A known serial registers even though the strangers fill the bound.
    if (byConfiguration) {
        // Known once configured: a new one is configured after registering, so it first needs room; here the
        // strangers are offline and one makes room.
        clock.ms += 20000;
    } else {
        list.setKnownSerials([](const char *serial) {
            return std::strcmp(serial, kSerialA) == 0 || std::strcmp(serial, kSerialC) == 0;
        });
    }
    report(list, kSerialC, config(DEV_TYPE_BS));
    QVERIFY(list.findBySerial(kSerialC));
    QVERIFY(list.findBySerial(kSerialA));
}

void tst_QBsList::spoofingIsCountedAndNotedRateLimited()
{
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock);
    QSignalSpy notices(&list, &QBsList::notice);
    RegistryWarnings warnings;
    BS_CONFIG cfg = config(DEV_TYPE_BS);
    cfg.IPAddress = qToBigEndian<quint32>(0x0a4d0005); // 10.77.0.5
    report(list, kSerialC, cfg);
    report(list, kSerialC, cfg);
    QCOMPARE(list.stationAddressChanges(), quint64(0));
    // A station that had no address yet (0.0.0.0, before DHCP) and then gets one has not moved.
    BS_CONFIG fresh = config(DEV_TYPE_BS);
    fresh.IPAddress = 0;
    report(list, kSerialA, fresh);
    fresh.IPAddress = qToBigEndian<quint32>(0x0a4d0009);
    report(list, kSerialA, fresh);
    QCOMPARE(list.stationAddressChanges(), quint64(0));

    QByteArray pcm = voiceFrame();
    for (int i = 0; i < 100; ++i) {
        list.on_RelayVoice(0x123456, 1, 1, pcm.data(), 640);
        clock.ms += 20;
    }
    QCOMPARE(list.voiceForUnknownDevId(), quint64(100));
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.at(0).at(0).toString().contains(QLatin1String("1193046")),
             qPrintable(notices.at(0).at(0).toString()));

    // The move is accepted (the next report comes from the new address) and noted once per interval.
    cfg.IPAddress = qToBigEndian<quint32>(0x0a4d0006);
    report(list, kSerialC, cfg);
    cfg.IPAddress = qToBigEndian<quint32>(0x0a4d0005);
    report(list, kSerialC, cfg);
    QCOMPARE(list.stationAddressChanges(), quint64(2));
    QCOMPARE(list.getBsConfig(kSerialC)->IPAddress, cfg.IPAddress);
    QCOMPARE(notices.size(), 2);
    QVERIFY2(notices.at(1).at(0).toString().contains(QLatin1String("10.77.0.6 (was 10.77.0.5)")),
             qPrintable(notices.at(1).at(0).toString()));
    QCOMPARE(warnings.lines().size(), 2);

    clock.ms += QBsList::SpoofNoteIntervalMs;
    list.on_RelayVoice(0x123456, 1, 1, pcm.data(), 640);
    QCOMPARE(notices.size(), 3);
    QVERIFY2(notices.at(2).at(0).toString().contains(QLatin1String("100 such frames")),
             qPrintable(notices.at(2).at(0).toString()));
}

void tst_QBsList::floodedStationLeavesRoomForAnotherTalk()
{
    TestAppDir app;
    DrivenClock clock;
    QBsList list(&clock);
    list.openRecord();
    report(list, kSerialA, config(DEV_TYPE_BS)); // DevID 0: the flooded one
    report(list, kSerialD, config(DEV_TYPE_BS));
    const uint real = uint(list.findBySerial(kSerialD)->getDevID());
    QByteArray pcm = voiceFrame();
    // Every frame of the flood on a new path; a real talk runs through it.
    for (int i = 0; i < 2000; ++i) {
        list.on_RelayVoice(0, uint(i), uint(i), pcm.data(), 640);
        if (i % 20 == 0)
            list.on_RelayVoice(real, 1, 1, pcm.data(), 640);
        clock.ms += 1;
    }
    QCOMPARE(list.findBySerial(kSerialA)->recordList()->streams().size(), RecordingBounds::DefaultMaxPathsPerStation);
    QCOMPARE(list.recordingBounds().framesDropped(), quint64(2000 - RecordingBounds::DefaultMaxPathsPerStation));
    QVoiceRecordList *realList = list.findBySerial(kSerialD)->recordList();
    QCOMPARE(realList->streams().size(), 1);
    QCOMPARE(realList->streams().first()->getFrameCount(), 100);
    // The registry's stations tick on its one shared tick, not on a timer each.
    QVERIFY(realList->isTickActive());
    QVERIFY(!realList->tickTimer().isActive());
}

QTEST_GUILESS_MAIN(tst_QBsList)
#include "tst_QBsList.moc"
