#include "QAppDir.h"
#include "VelHalApi.h"
#include "recording/QAutoCheckStorageSpace.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"
#include "recording/QVoiceRecordList.h"
#include "registry/QBsInfo.h"
#include "registry/QBsList.h"
#include "registry/QTerminalDB.h"
#include "support/FakeClock.h"
#include "support/MountNs.h"
#include "support/NetNsTestMain.h"
#include "support/StorageFixture.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace StorageFixture;

// Storage faults the running library must survive: the database file missing, read-only, locked by another
// process, corrupt; the voice directory removed while a talk is recorded; the disk filling up during a talk
// and space coming back. In every case nothing crashes, no call made on the event loop stalls it beyond
// kStallBoundMs, no index row is left without its file, and recording goes on once the fault is over.
namespace {
// The longest any one library call may hold the GUI thread while storage misbehaves.
constexpr qint64 kStallBoundMs = 2000;
// How long the other process keeps the database locked at least.
constexpr int kLockHoldMs = 3000;
const char kSerial[] = "5A5A0000000000000000C0DE";
constexpr int kZone = 1234;

// The day the test's wall clock starts on.
const QDateTime kClockStart(QDate(2026, 6, 1), QTime(10, 0, 0));

// The longest single call, with what it was.
class StallMeter
{
public:
    template<class F> void operator()(const char *what, F &&call)
    {
        QElapsedTimer t;
        t.start();
        call();
        const qint64 ms = t.elapsed();
        if (ms > m_worstMs) {
            m_worstMs = ms;
            m_worstWhat = QString::fromLatin1(what);
        }
    }
    qint64 worstMs() const { return m_worstMs; }
    QString worstWhat() const { return m_worstWhat; }

private:
    qint64 m_worstMs = -1;
    QString m_worstWhat;
};

// The recordings of one talk path, oldest first (names start with their time).
QStringList pathFiles(int DevID, int GroupID)
{
    const QString suffix = QStringLiteral(" %1 0 %2 %3.snd").arg(DevID).arg(kZone).arg(GroupID);
    QDir dir(QRecordPath::stationDir(DevID));
    QStringList out;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        if (name.endsWith(suffix))
            out << dir.filePath(name);
    return out;
}

QByteArray pathBytes(int DevID, int GroupID)
{
    QByteArray all;
    for (const QString &f : pathFiles(DevID, GroupID))
        all += readFile(f);
    return all;
}

// The voice frames of a talk path's files, without the silence that keeps the files in real time.
QByteArray pathVoice(int DevID, int GroupID)
{
    const QByteArray all = pathBytes(DevID, GroupID);
    const QByteArray silence(VoiceFrameBytes, '\0');
    QByteArray voice;
    for (int at = 0; at + VoiceFrameBytes <= all.size(); at += VoiceFrameBytes)
        if (all.mid(at, VoiceFrameBytes) != silence)
            voice += all.mid(at, VoiceFrameBytes);
    return voice;
}

bool wholeFrames(int DevID, int GroupID)
{
    for (const QString &f : pathFiles(DevID, GroupID))
        if (QFileInfo(f).size() % VoiceFrameBytes != 0)
            return false;
    return true;
}

// Another process holding the database locked: the sqlite3 shell inside an exclusive transaction.
class DbLocker
{
public:
    ~DbLocker() { end(); }
    bool start(const QString &db, QString *err)
    {
        m_proc.setProcessChannelMode(QProcess::MergedChannels);
        m_proc.start(QStringLiteral("sqlite3"), { db });
        if (!m_proc.waitForStarted(5000)) {
            *err = m_proc.errorString();
            return false;
        }
        m_proc.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("locked") && t.elapsed() < 10000 && m_proc.waitForReadyRead(1000))
            out += m_proc.readAll();
        if (!out.contains("locked")) {
            *err = QString::fromLocal8Bit(out);
            return false;
        }
        m_held.start();
        return true;
    }
    qint64 heldMs() const { return m_held.isValid() ? m_held.elapsed() : 0; }
    // Ends the shell by its id; its lock goes with it.
    void end()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_proc.processId()), SIGKILL);
        m_proc.waitForFinished(5000);
    }

private:
    QProcess m_proc;
    QElapsedTimer m_held;
};

bool runSqlite(const QString &db, const QByteArray &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), { db, QString::fromUtf8(sql) });
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The library objects that touch storage, built the way the facade builds them, with the recording clock,
// the free space and the date driven by the test.
struct Rig
{
    // LowSpace: every check looks for old recordings to purge; RealVolume: the production reading.
    enum FreeSpace { LowSpace, RealVolume };
    explicit Rig(FakeClock *clock, StallMeter &meter, FreeSpace space = LowSpace)
        : clock(clock)
    {
        meter("registry construction", [&] { registry = std::make_unique<QBsList>(clock); });
        meter("watchdog construction", [&] { watchdog = std::make_unique<QAutoCheckStorageSpace>(); });
        if (space == LowSpace)
            watchdog->setFreeBytesReader([] { return qint64(1) << 30; });
        watchdog->setClock(clock);
        meter("terminal store open", [&] {
            terminals = std::make_unique<QTerminalDB>(QStringLiteral("terminal"));
            terminals->OpenDb();
        });
        BS_CONFIG cfg;
        std::memset(&cfg, 0, sizeof cfg);
        cfg.DevType = DEV_TYPE_BS;
        QByteArray serial(kSerial);
        meter("station report", [&] { registry->on_BsDiscovery(serial.data(), &cfg); });
        meter("openRecord", [&] { registry->openRecord(); });
    }
    int devID() const { return registry->at(0)->getDevID(); }

    // Voice of one talk path for ms of driven time, the station list's tick every 200 ms; returns the frames.
    QByteArray talk(StallMeter &meter, int GroupID, qint64 ms)
    {
        QVoiceRecordList *list = registry->at(0)->recordList();
        return talkUntil(
            *clock, clock->ms() + ms,
            [&](QByteArray &f) {
                meter("voice frame",
                      [&] { registry->on_RelayVoice(uint(devID()), kZone, uint(GroupID), f.data(), uint(f.size())); });
            },
            [&] { meter("recording tick", [&] { list->on_checkTimerTimeout(); }); });
    }
    void check(StallMeter &meter)
    {
        meter("watchdog check", [&] { watchdog->on_periodTimeout(); });
    }

    FakeClock *clock;
    std::unique_ptr<QBsList> registry;
    std::unique_ptr<QAutoCheckStorageSpace> watchdog;
    std::unique_ptr<QTerminalDB> terminals;
};

// An old recording (row and file) for the watchdog to purge once the index works.
QString seedOldRecording(int DevID)
{
    const QString time = QStringLiteral("2026-01-10 08:00:00");
    QRecordDb db("tst-storage-seed");
    if (db.OpenDb() != 0 || db.insertItem(DevID, 0, kZone, 99, time.toUtf8().constData()) != 0)
        return QString();
    QDir().mkpath(QRecordPath::stationDir(DevID));
    const QString path = QRecordPath::filePath(DevID, 0, kZone, 99, time);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(voiceFrame(1)) != VoiceFrameBytes)
        return QString();
    return path;
}

void corrupt(const QString &file, qint64 from, qint64 length)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return;
    f.seek(from);
    QByteArray junk(int(length), '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 131 + 7) & 0xff);
    f.write(junk);
}

void report(const char *fault, const StallMeter &meter)
{
    std::printf("longest GUI-thread call, %s: %lld ms (%s), bound %lld ms\n", fault,
                static_cast<long long>(meter.worstMs()), qPrintable(meter.worstWhat()),
                static_cast<long long>(kStallBoundMs));
    std::fflush(stdout);
}
}

class tst_StorageFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void databaseFaults_data();
    void databaseFaults();
    void manyTalksStartWhileLocked();
    void voiceDirectoryRemovedWhileRecording();
    void diskFullDuringTalk();
    void watchdogFreesFullDisk();
    void facadeStartsOnFaultyDatabase_data();
    void facadeStartsOnFaultyDatabase();

private:
    void applyFault(const QString &fault, DbLocker &locker);

    std::unique_ptr<TestAppDir> m_app;
    MountList m_mounts;
};

void tst_StorageFaults::initTestCase()
{
    QVERIFY2(QStandardPaths::findExecutable("sqlite3").size() > 0, "the sqlite3 shell is needed");
}

void tst_StorageFaults::cleanup()
{
    m_mounts.clear();
    m_app.reset();
}

void tst_StorageFaults::databaseFaults_data()
{
    QTest::addColumn<QString>("fault");
    // Whether the fault can end while the program runs (the file repaired by hand does not count).
    QTest::addColumn<bool>("ends");
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("read-only") << "read-only" << true;
    QTest::newRow("locked") << "locked" << true;
    QTest::newRow("locked, rollback journal") << "locked-rollback" << true;
    QTest::newRow("corrupt header") << "corrupt-header" << false;
    QTest::newRow("corrupt pages") << "corrupt-pages" << false;
}

void tst_StorageFaults::applyFault(const QString &fault, DbLocker &locker)
{
    const QString db = QAppDir::filePath("\\VelMs.db");
    QString err;
    if (fault == "missing")
        QVERIFY(QFile::remove(db));
    else if (fault == "read-only")
        QVERIFY2(m_mounts.bindReadOnly(db), qPrintable(errnoText()));
    else if (fault == "locked")
        QVERIFY2(locker.start(db, &err), qPrintable(err));
    else if (fault == "locked-rollback") {
        // A database installed without the WAL journal: a writer there keeps readers out as well.
        QVERIFY(runSqlite(db, "PRAGMA journal_mode=DELETE;"));
        QVERIFY2(locker.start(db, &err), qPrintable(err));
    } else if (fault == "corrupt-header")
        corrupt(db, 0, 100);
    else if (fault == "corrupt-pages")
        corrupt(db, 100, QFileInfo(db).size() - 100);
}

void tst_StorageFaults::databaseFaults()
{
    QFETCH(QString, fault);
    QFETCH(bool, ends);
    if (fault == "read-only" && geteuid() != 0)
        QSKIP("a read-only bind mount needs root");
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    const int DevID = int(calcDevID(kSerial, SERIAL_BUFFER_SIZE, DEV_ID_BITS));
    const QString oldFile = seedOldRecording(DevID);
    QVERIFY(!oldFile.isEmpty());

    DbLocker locker;
    applyFault(fault, locker);
    if (QTest::currentTestFailed())
        return;

    FakeClock clock(kClockStart);
    StallMeter meter;
    QByteArray talkA, talkB;
    {
        Rig rig(&clock, meter);
        QCOMPARE(rig.devID(), DevID);
        talkA = rig.talk(meter, 5, 3000);
        rig.check(meter);
        // Not even for a moment: a file the watchdog deletes takes its row with it, or stays.
        QCOMPARE(rowsWithoutFile(), QStringList());
        meter("terminal insert", [&] { rig.terminals->insert(7, QStringLiteral("导播")); });
        meter("terminal find", [&] { rig.terminals->findAllRecord(); });
        if (fault.startsWith("locked") && locker.heldMs() < kLockHoldMs)
            QTest::qWait(int(kLockHoldMs - locker.heldMs()));

        if (ends) {
            if (fault == "read-only") {
                QVERIFY(m_mounts.unmountLast());
            } else {
                locker.end();
            }
        }
        // A new talk after the fault: it is recorded, and indexed once the index can be written again.
        clock.advance(1500);
        talkB = rig.talk(meter, 6, 2000);
        rig.check(meter);
        talkA += rig.talk(meter, 5, 600);
        meter("closeRecord", [&] { rig.registry->closeRecord(); });
        if (ends) {
            QCOMPARE(rowCount(6), 1);
            QCOMPARE(rig.terminals->insert(8, QStringLiteral("摄像")), 0);
            // The watchdog works again: the old recording went with its row.
            QVERIFY(!QFile::exists(oldFile));
        }
        meter("library teardown", [&] {
            rig.registry.reset();
            rig.watchdog.reset();
            rig.terminals.reset();
        });
    }
    report(qPrintable(fault), meter);
    // The file opened while the index could not be written got its row once it could.
    if (ends)
        QCOMPARE(rowCount(5), 1);

    // Every frame reached a file, whatever happened to the index.
    QVERIFY(wholeFrames(DevID, 5));
    QCOMPARE(pathVoice(DevID, 5), talkA);
    QCOMPARE(pathVoice(DevID, 6), talkB);
    QCOMPARE(rowsWithoutFile(), QStringList());
    QVERIFY2(meter.worstMs() <= kStallBoundMs,
             qPrintable(QStringLiteral("%1 held the event loop %2 ms").arg(meter.worstWhat()).arg(meter.worstMs())));
}

// Recording switched on during a show while a backup holds the database: every station opens a file at
// once, and every index insert meets the lock.
void tst_StorageFaults::manyTalksStartWhileLocked()
{
    constexpr int kStations = 100;
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    FakeClock clock(kClockStart);
    StallMeter meter;
    QBsList registry(&clock);
    BS_CONFIG cfg;
    std::memset(&cfg, 0, sizeof cfg);
    QList<uint> ids;
    QSet<uint> taken;
    // Serials whose identifiers differ, so that every station records a path of its own.
    for (int i = 0; ids.size() < kStations; ++i) {
        QByteArray serial = QByteArray("5A5A00000000000000") + QByteArray::number(0x100000 + i, 16).toUpper();
        const uint id = calcDevID(serial.constData(), SERIAL_BUFFER_SIZE, DEV_ID_BITS);
        const uint sum = calcDevIDSum(serial.constData(), SERIAL_BUFFER_SIZE, DEV_ID_BITS);
        if (taken.contains(id) || taken.contains(sum))
            continue;
        registry.on_BsDiscovery(serial.data(), &cfg);
        ids << id;
        taken << id << sum;
    }
    registry.openRecord();
    DbLocker locker;
    QString err;
    QVERIFY2(locker.start(QAppDir::filePath("\\VelMs.db"), &err), qPrintable(err));

    QElapsedTimer round;
    round.start();
    QByteArray f = voiceFrame(1);
    for (uint id : qAsConst(ids))
        meter("first voice frame", [&] { registry.on_RelayVoice(id, kZone, 5, f.data(), uint(f.size())); });
    const qint64 roundMs = round.elapsed();
    locker.end();
    registry.closeRecord();
    report("100 talks start while locked", meter);
    std::printf("first voice frame of %d stations while locked: %lld ms in all\n", kStations,
                static_cast<long long>(roundMs));
    std::fflush(stdout);

    for (uint id : qAsConst(ids))
        QCOMPARE(pathVoice(int(id), 5), f);
    QCOMPARE(rowsWithoutFile(), QStringList());
    QVERIFY(meter.worstMs() <= kStallBoundMs);
}

void tst_StorageFaults::voiceDirectoryRemovedWhileRecording()
{
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    FakeClock clock(kClockStart);
    StallMeter meter;
    Rig rig(&clock, meter);
    const QByteArray before = rig.talk(meter, 5, 2000);
    QCOMPARE(pathVoice(rig.devID(), 5), before);

    // Someone deletes the recordings while the talk goes on.
    QVERIFY(QDir(QRecordPath::voiceDir()).removeRecursively());
    const QByteArray during = rig.talk(meter, 5, 3000);
    meter("closeRecord", [&] { rig.registry->closeRecord(); });
    report("voice directory removed", meter);

    // The talk goes on into a new file within about a second of voice; the lost file leaves no row behind.
    const QByteArray kept = pathVoice(rig.devID(), 5);
    QVERIFY2(
        kept.size() >= during.size() - 60 * VoiceFrameBytes,
        qPrintable(QStringLiteral("%1 of %2 bytes recorded after the removal").arg(kept.size()).arg(during.size())));
    QVERIFY(during.endsWith(kept));
    QCOMPARE(rowsWithoutFile(), QStringList());
    QCOMPARE(rowCount(5), pathFiles(rig.devID(), 5).size());
    QVERIFY(meter.worstMs() <= kStallBoundMs);
}

void tst_StorageFaults::diskFullDuringTalk()
{
    if (geteuid() != 0)
        QSKIP("mounting a small filesystem needs root");
    m_app = std::make_unique<TestAppDir>(TestAppDir::WithoutDatabase);
    QVERIFY(m_app->isValid());
    // The whole application directory, database included, on a volume of 2 MiB.
    QVERIFY2(m_mounts.tmpfs(m_app->path(), "size=2m"), qPrintable(errnoText()));
    QVERIFY(TestAppDir::createDatabase(QAppDir::filePath("\\VelMs.db")));

    FakeClock clock(kClockStart);
    StallMeter meter;
    Rig rig(&clock, meter);
    const int DevID = rig.devID();
    const QByteArray before = rig.talk(meter, 5, 1000);
    QCOMPARE(rowCount(5), 1);

    // Fill the volume to the last byte.
    const QString filler = QAppDir::filePath("\\filler");
    {
        QFile f(filler);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (f.write(block) == block.size()) { }
        while (f.write(block.constData(), 1) == 1) { }
    }
    rig.talk(meter, 5, 1000);
    // A talk that starts on the full disk.
    rig.talk(meter, 6, 1000);
    rig.check(meter);
    meter("terminal insert", [&] { rig.terminals->insert(7, QStringLiteral("导播")); });

    // Space returns.
    QVERIFY(QFile::remove(filler));
    const QByteArray afterA = rig.talk(meter, 5, 1000);
    clock.advance(1000);
    const QByteArray afterB = rig.talk(meter, 6, 1000);
    clock.advance(11000);
    meter("recording tick", [&] { rig.registry->at(0)->recordList()->on_checkTimerTimeout(); });
    const QByteArray newTalk = rig.talk(meter, 7, 1000);
    meter("closeRecord", [&] { rig.registry->closeRecord(); });
    report("disk full and freed", meter);

    // Whole frames before the disk filled and everything after it.
    QVERIFY(wholeFrames(DevID, 5));
    QVERIFY(wholeFrames(DevID, 6));
    const QByteArray a = pathVoice(DevID, 5);
    QVERIFY(a.startsWith(before));
    QVERIFY(a.endsWith(afterA));
    QVERIFY(pathVoice(DevID, 6).endsWith(afterB));
    QCOMPARE(pathBytes(DevID, 7), newTalk);
    QCOMPARE(rowCount(7), 1);
    // The file opened on the full disk got its row once there was room.
    QCOMPARE(rowCount(6), 1);
    QCOMPARE(rowsWithoutFile(), QStringList());
    QCOMPARE(rig.terminals->insert(8, QStringLiteral("摄像")), 0);
    QVERIFY(meter.worstMs() <= kStallBoundMs);
}

// The disk fills up with old recordings; the watchdog, reading the real volume, makes room and the talk
// goes on without anyone's help.
void tst_StorageFaults::watchdogFreesFullDisk()
{
    if (geteuid() != 0)
        QSKIP("mounting a small filesystem needs root");
    m_app = std::make_unique<TestAppDir>(TestAppDir::WithoutDatabase);
    QVERIFY(m_app->isValid());
    QVERIFY2(m_mounts.tmpfs(m_app->path(), "size=2m"), qPrintable(errnoText()));
    QVERIFY(TestAppDir::createDatabase(QAppDir::filePath("\\VelMs.db")));

    FakeClock clock(kClockStart);
    StallMeter meter;
    Rig rig(&clock, meter, Rig::RealVolume);
    const int DevID = rig.devID();
    const QByteArray before = rig.talk(meter, 5, 1000);

    // Old recordings, a row each, until the volume is full.
    int old = 0;
    {
        QRecordDb db("tst-storage-fill");
        QVERIFY(db.OpenDb() == 0);
        const QByteArray block(64 * 1024, 'o');
        for (bool full = false; !full; ++old) {
            const QString time = QStringLiteral("2026-01-10 08:%1:00").arg(old, 2, 10, QLatin1Char('0'));
            QVERIFY(db.insertItem(DevID, 0, kZone, 99, time.toUtf8().constData()) == 0);
            QVERIFY(!db.lastStatementFailed());
            QFile f(QRecordPath::filePath(DevID, 0, kZone, 99, time));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            full = f.write(block) != block.size();
            while (!full && f.size() < 4 * block.size())
                full = f.write(block) != block.size();
            while (full && f.write(block.constData(), 1) == 1) { }
        }
        QVERIFY(old > 3);
    }
    const QByteArray lost = rig.talk(meter, 5, 1000);
    // At most the slack of the file's last page took frames: the volume was full.
    QVERIFY(pathVoice(DevID, 5).size() < before.size() + lost.size() / 2);

    rig.check(meter);
    const QByteArray after = rig.talk(meter, 5, 1000);
    meter("closeRecord", [&] { rig.registry->closeRecord(); });
    report("disk full, watchdog makes room", meter);

    // On the full volume even the rows' delete is refused at first: the files must make the room.
    QCOMPARE(pathFiles(DevID, 99), QStringList());
    const QByteArray kept = pathVoice(DevID, 5);
    QVERIFY(kept.startsWith(before));
    QVERIFY(kept.endsWith(after));
    QCOMPARE(rowsWithoutFile(), QStringList());
    QVERIFY(meter.worstMs() <= kStallBoundMs);
}

void tst_StorageFaults::facadeStartsOnFaultyDatabase_data()
{
    databaseFaults_data();
}

// The program's start-up on a faulty database: the facade is built and initialised within the bound, and
// its storage operations answer.
void tst_StorageFaults::facadeStartsOnFaultyDatabase()
{
    QFETCH(QString, fault);
    if (fault == "read-only" && geteuid() != 0)
        QSKIP("a read-only bind mount needs root");
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    DbLocker locker;
    applyFault(fault, locker);
    if (QTest::currentTestFailed())
        return;

    StallMeter meter;
    std::unique_ptr<VelHalApi> api;
    meter("facade construction", [&] { api = std::make_unique<VelHalApi>(); });
    int initial = 0;
    meter("VelHalInitial", [&] { initial = api->VelHalInitial(); });
    meter("saveTerminalInfoToDB", [&] { api->saveTerminalInfoToDB(7, QStringLiteral("导播")); });
    meter("findAllRecord", [&] { api->findAllRecord(); });
    meter("AddPanoBs", [&] {
        api->AddPanoBs(QString::fromLatin1(kSerial), 1, 2, 3, 4, "on.png", "off.png", "mt.png", PANO_DEV_USE_NORMAL,
                       QStringLiteral("演播室"));
    });
    meter("ChangePanoUseStatus",
          [&] { api->ChangePanoUseStatus(QString::fromLatin1(kSerial), PANO_DEV_USE_MAINTENANCE); });
    meter("facade teardown", [&] { api.reset(); });
    report(qPrintable(QStringLiteral("facade, %1").arg(fault)), meter);
    // SQLite opens even a broken or locked file lazily: the start-up itself succeeds.
    QCOMPARE(initial, 0);
    QVERIFY2(meter.worstMs() <= kStallBoundMs,
             qPrintable(QStringLiteral("%1 held the event loop %2 ms").arg(meter.worstWhat()).arg(meter.worstMs())));
}

// Mounts of this test live in a mount namespace of its own, so a crash leaves none behind; the facade opens
// sockets, so the process also has a network namespace of its own.
VELMS_NETNS_MOUNTNS_TEST_MAIN(tst_StorageFaults)

#include "tst_StorageFaults.moc"
