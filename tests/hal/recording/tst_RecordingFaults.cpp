#include "recording/QAutoCheckStorageSpace.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"
#include "recording/QVoiceRecordList.h"
#include "recording/QVoiceRecordStream.h"
#include "support/FakeClock.h"
#include "support/MountNs.h"
#include "support/StorageFixture.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

// The faults a recording must survive: a voice directory that cannot be written, a missing or broken
// database, a disk that fills up while a talk is being recorded.
using namespace StorageFixture;

class tst_RecordingFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void voiceDirectoryNotWritable_data();
    void voiceDirectoryNotWritable();
    void databaseMissingOrBroken_data();
    void databaseMissingOrBroken();
    void diskFullWhileRecording();
    void fileRemovedWhileRecording_data();
    void fileRemovedWhileRecording();
    void databaseWritableAgainAfterReadOnly();

private:
    // 20 ms frames on the driven clock, a tick every 200 ms; returns what was handed over.
    QByteArray talk(QVoiceRecordList &list, qint64 untilMs, int GroupID = 5);

    std::unique_ptr<TestAppDir> m_app;
    FakeClock m_clock;
    bool m_mountNs = false;
    MountList m_mounts;
};

void tst_RecordingFaults::initTestCase()
{
    QString err;
    m_mountNs = geteuid() == 0 && MountNs::enterPrivate(&err);
    if (geteuid() == 0 && !m_mountNs)
        qWarning() << "no private mount namespace:" << err;
}

void tst_RecordingFaults::init()
{
    m_clock.set(0);
}

void tst_RecordingFaults::cleanup()
{
    m_mounts.clear();
    m_app.reset();
}

QByteArray tst_RecordingFaults::talk(QVoiceRecordList &list, qint64 untilMs, int GroupID)
{
    return talkUntil(
        m_clock, untilMs,
        [&](QByteArray &f) {
            list.writeVoiceData(17, 0, 1234, GroupID, reinterpret_cast<const short *>(f.constData()), f.size());
        },
        [&] { list.on_checkTimerTimeout(); });
}

void tst_RecordingFaults::voiceDirectoryNotWritable_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("voice is a file") << "file:\\voice";
    QTest::newRow("station directory is a file") << "file:\\voice\\17";
    QTest::newRow("read-only volume") << "readonly:\\voice";
}

void tst_RecordingFaults::voiceDirectoryNotWritable()
{
    QFETCH(QString, obstacle);
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    const QString where = m_app->filePath(obstacle.section(':', 1));
    const bool readOnly = obstacle.startsWith("readonly");
    if (readOnly) {
        if (!m_mountNs)
            QSKIP("mounting needs root in a private mount namespace");
        QVERIFY(QDir().mkpath(where));
        QVERIFY2(m_mounts.tmpfs(where, "size=1m", MS_RDONLY), qPrintable(errnoText()));
    } else {
        QVERIFY(QDir().mkpath(QFileInfo(where).absolutePath()));
        QFile f(where);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    QVoiceRecordList list(&m_clock);
    talk(list, 1500);
    QCOMPARE(list.streams().size(), 1);
    QVERIFY(!list.streams()[0]->isRecording());
    QVERIFY(!QFile::exists(QRecordPath::filePath(17, 0, 1234, 5, "2025-03-04 09:15:02")));
    QCOMPARE(rowsWithoutFile(), QStringList());

    // The obstacle goes while the talk goes on: the stream tries again (at most once a second, here at
    // 2000 ms after the failures at 0 and 1000 ms) and records from then on.
    if (readOnly)
        QVERIFY2(MountNs::mountTmpfs(where, "size=1m", MS_REMOUNT), qPrintable(errnoText()));
    else
        QVERIFY(QFile::remove(where));
    talk(list, 2000);
    QVERIFY(!list.streams()[0]->isRecording());
    const QByteArray recorded = talk(list, 3000);
    QVERIFY(list.streams()[0]->isRecording());
    list.closeAllStream();
    const QString file = QRecordPath::filePath(17, 0, 1234, 5, "2025-03-04 09:15:04");
    QCOMPARE(readFile(file), recorded);
    QCOMPARE(rowsWithoutFile(), QStringList());
    QCOMPARE(rowCount(), 1);
}

void tst_RecordingFaults::databaseMissingOrBroken_data()
{
    QTest::addColumn<QString>("database");
    QTest::newRow("missing") << "missing";
    QTest::newRow("without tables") << "empty";
    QTest::newRow("cannot open") << "directory";
}

void tst_RecordingFaults::databaseMissingOrBroken()
{
    QFETCH(QString, database);
    m_app = std::make_unique<TestAppDir>(TestAppDir::WithoutDatabase);
    QVERIFY(m_app->isValid());
    if (database == "empty") {
        QFile f(m_app->filePath("\\VelMs.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (database == "directory") {
        QVERIFY(QDir().mkdir(m_app->filePath("\\VelMs.db")));
    }
    QVoiceRecordList list(&m_clock);
    const QByteArray handed = talk(list, 1000);
    list.closeAllStream();
    // The voice is recorded all the same; the file simply has no row.
    QCOMPARE(readFile(QRecordPath::filePath(17, 0, 1234, 5, "2025-03-04 09:15:02")), handed);
}

void tst_RecordingFaults::diskFullWhileRecording()
{
    if (!m_mountNs)
        QSKIP("mounting a small filesystem needs root in a private mount namespace");
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    const QString voice = QRecordPath::voiceDir();
    QVERIFY(QDir().mkpath(voice));
    // 256 KiB and 4 inodes: the root, the station directory, a filler and one recording.
    QVERIFY2(m_mounts.tmpfs(voice, "size=256k,nr_inodes=4"), qPrintable(errnoText()));
    QVERIFY(QDir().mkdir(QRecordPath::stationDir(17)));
    const QString filler = voice + "/filler";
    {
        // Leave one page free: six frames fit, the seventh only in part.
        QFile f(filler);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(QByteArray(252 * 1024, 'f')), qint64(252 * 1024));
    }

    QVoiceRecordList list(&m_clock);
    const QByteArray first = talk(list, 1000);
    const QString file = QRecordPath::filePath(17, 0, 1234, 5, "2025-03-04 09:15:02");
    QVERIFY(list.streams()[0]->isRecording());
    // Whole frames only: the one cut short is undone, so later frames keep their sample boundaries.
    QCOMPARE(readFile(file), first.left(6 * VoiceFrameBytes));

    // Another path cannot even create its file: no inode is left. It gets no row.
    talk(list, 1200, 6);
    QVERIFY(!list.streams()[1]->isRecording());
    QVERIFY(!QFile::exists(QRecordPath::filePath(17, 0, 1234, 6, "2025-03-04 09:15:03")));
    QCOMPARE(rowsWithoutFile(), QStringList());

    // Space returns: the open file goes on from the next frame.
    QVERIFY(QFile::remove(filler));
    const QByteArray after = talk(list, 2000);
    list.streams()[0]->flush(); // what is still gathered
    QCOMPARE(readFile(file), first.left(6 * VoiceFrameBytes) + after);
    // And the path that had no file gets one at its next try.
    const QByteArray other = talk(list, 3000, 6);
    QVERIFY(list.streams()[1]->isRecording());
    list.closeAllStream();
    QCOMPARE(readFile(QRecordPath::filePath(17, 0, 1234, 6, "2025-03-04 09:15:04")), other);
    QCOMPARE(rowsWithoutFile(), QStringList());
    QCOMPARE(rowCount(), 2);
}

void tst_RecordingFaults::fileRemovedWhileRecording_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<qint64>("noticedAt");
    QTest::addColumn<QString>("newFileTime");
    // Each is seen when the path is looked at, once a second (the file opened at 0 ms, the path was last
    // looked at 2000 ms); frames before that still go to the lost file.
    QTest::newRow("removed") << "removed" << qint64(3000) << QStringLiteral("2025-03-04 09:15:05");
    QTest::newRow("station folder moved away") << "moved" << qint64(3000) << QStringLiteral("2025-03-04 09:15:05");
    QTest::newRow("another file at its name") << "replaced" << qint64(3000) << QStringLiteral("2025-03-04 09:15:05");
}

void tst_RecordingFaults::fileRemovedWhileRecording()
{
    QFETCH(QString, how);
    QFETCH(qint64, noticedAt);
    QFETCH(QString, newFileTime);
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    QVoiceRecordList list(&m_clock);
    talk(list, 2000);
    if (how == QLatin1String("moved")) {
        QVERIFY(QDir().rename(QRecordPath::stationDir(17), QRecordPath::voiceDir() + "/moved"));
    } else if (how == QLatin1String("removed")) {
        QVERIFY(QDir(QRecordPath::voiceDir()).removeRecursively());
    } else {
        const QString name = QRecordPath::filePath(17, 0, 1234, 5, QStringLiteral("2025-03-04 09:15:02"));
        QVERIFY(QFile::remove(name));
        QFile other(name);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
    }
    // Once noticed, the frames go into a new file with a row of its own, and the row of the lost file goes
    // with it.
    talk(list, noticedAt);
    const QByteArray after = talk(list, noticedAt + 800);
    list.closeAllStream();
    QStringList files({ QString(newFileTime).replace(':', '-') + " 17 0 1234 5.snd" });
    if (how == QLatin1String("replaced"))
        files.prepend(QStringLiteral("2025-03-04 09-15-02 17 0 1234 5.snd")); // not written to
    QCOMPARE(QDir(QRecordPath::stationDir(17)).entryList(QDir::Files, QDir::Name), files);
    QCOMPARE(readFile(QRecordPath::filePath(17, 0, 1234, 5, newFileTime)), after);
    if (how == QLatin1String("replaced"))
        QCOMPARE(QFileInfo(QRecordPath::filePath(17, 0, 1234, 5, QStringLiteral("2025-03-04 09:15:02"))).size(), 0);
    QCOMPARE(rowsWithoutFile(), QStringList());
    QCOMPARE(rowCount(), 1);
}

void tst_RecordingFaults::databaseWritableAgainAfterReadOnly()
{
    if (!m_mountNs)
        QSKIP("a read-only bind mount needs root in a private mount namespace");
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    // An old recording for the watchdog.
    const QString oldTime = QStringLiteral("2025-01-10 08:00:00");
    const QString old = QRecordPath::filePath(17, 0, 1234, 9, oldTime);
    QVERIFY(QDir().mkpath(QRecordPath::stationDir(17)));
    {
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QRecordDb seed("tst-seed");
        QCOMPARE(seed.OpenDb(), 0);
        QCOMPARE(seed.insertItem(17, 0, 1234, 9, oldTime.toUtf8().constData()), 0);
        QVERIFY(!seed.lastStatementFailed());
    }

    QVERIFY2(m_mounts.bindReadOnly(m_app->filePath("\\VelMs.db")), qPrintable(errnoText()));

    QAutoCheckStorageSpace watchdog;
    watchdog.setFreeBytesReader([] { return qint64(0); });
    const FakeClock today(QDateTime(QDate(2025, 5, 1), QTime(12, 0)));
    watchdog.setClock(&today);
    QRecordDb db("Record1");
    QCOMPARE(db.OpenDb(), 0); // SQLite falls back to reading only
    QCOMPARE(db.insertItem(17, 0, 1234, 5, "2025-03-04 09:15:02"), 0);
    QVERIFY(db.lastStatementFailed());
    // The watchdog cannot delete the row, so it leaves the file as well.
    watchdog.on_periodTimeout();
    QVERIFY(QFile::exists(old));
    QCOMPARE(rowsWithoutFile(), QStringList());

    // The file becomes writable again: both connections pick that up without being reopened by their owners.
    QVERIFY(m_mounts.unmountLast());
    QCOMPARE(db.insertItem(17, 0, 1234, 5, "2025-03-04 09:15:03"), 0);
    QVERIFY(!db.lastStatementFailed());
    watchdog.on_periodTimeout();
    QVERIFY(!QFile::exists(old));
    const QList<QSqlRecord> rows = db.FindRecord("0", "9");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value("Time").toString(), QStringLiteral("2025-03-04 09:15:03"));
}

QTEST_GUILESS_MAIN(tst_RecordingFaults)
#include "tst_RecordingFaults.moc"
