/*
 * Checks which old recordings are deleted, either because space is low or because an operator's
 * retention limit says so, and when recording has to stop for lack of space. init() gives every
 * test its own application directory, index connection and settings store; record() then creates
 * files and index rows, and watchdog() builds the object under test with a fixed free space and
 * clock. Calling on_periodTimeout() runs one check, so the tests step through successive checks by
 * hand. Most results are checked twice, as files on disk and as rows in the index, because a
 * deletion has to keep the two in step.
 */
#include "IntegrityFixture.h"
#include "recording/QAutoCheckStorageSpace.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"
#include "recording/RecordingBounds.h"
#include "recording/RecordingVerifier.h"
#include "settings/SettingsStore.h"
#include "support/FakeClock.h"
#include "support/TestAppDir.h"

#include "QAppDir.h"

#include <QDir>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <sys/statvfs.h>

namespace {
// 1024 to the power of 3, typed as qint64 so that products such as 500 * GiB do not overflow an
// int.
constexpr qint64 GiB = 1073741824;
// A fixed day turns ages into fixed dates: 40 days ago is 2025-07-23 and 100 days ago is
// 2025-05-24. It also leaves more than 90 days since the start of 2025, which the low-space purge
// needs because it does not reach further back.
const QDate kToday(2025, 9, 1);

// The five values that identify a recording. Both the file path and the index row are formed from
// them, so a test that changes one value changes both. Tests fill the struct by position, as in {
// 17, 0, 1234, 5, daysAgo(100) }, so the order of the fields matters.
struct Recording
{
    int DevID;
    int Type;
    int ZoneMagic;
    int GroupID;
    // Text in the index's form, such as "2024-12-31 23:59:59".
    QString time;
};
}

class tst_QAutoCheckStorageSpace : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void freeSpaceThreshold_data();
    void freeSpaceThreshold();
    void oldestDaysGoFirstOnePerCheck();
    void windowBoundsAreExclusive();
    void windowsRunFrom90To31Days();
    void realReaderCountsWhatAnUnprivilegedWriterCanUse();
    void rowWithoutFileIsPurged();
    void fileThatCannotBeRemovedKeepsItsRow();
    void malformedRowsDeleteNoFile_data();
    void malformedRowsDeleteNoFile();
    void longBacklogIsSpreadOverChecks();
    void failingIndexPurgesByFileNames_data();
    void failingIndexPurgesByFileNames();
    void retentionByAge_data();
    void retentionByAge();
    void retentionBySizeKeepsTheNewestThatFit();
    void retentionIsOffByDefaultAndReadFromTheSettings();
    void loweringIsToldApart_data();
    void loweringIsToldApart();
    void loweredRetentionWaitsForItsGrace();
    void cancelledLoweringKeepsEverything();
    void deletionsAreAccountedInTheNextManifest_data();
    void deletionsAreAccountedInTheNextManifest();
    void floorStopsAndResumesRecording_data();
    void floorStopsAndResumesRecording();

private:
    // Gives the time as index text, so daysAgo(40) is "2025-07-23 10:30:00". Texts of this form
    // sort in order of time, which the comparisons with rowTimes() rely on.
    QString daysAgo(int days, const QTime &at = QTime(10, 30, 0)) const
    {
        return QRecordPath::indexTime(QDateTime(kToday.addDays(-days), at));
    }
    // A recording as a stream leaves it: its file and its row.
    QString record(const Recording &r, bool withFile = true, int bytes = 640);
    QStringList rowTimes();
    std::unique_ptr<QAutoCheckStorageSpace> watchdog(qint64 freeBytes);

    std::unique_ptr<TestAppDir> m_app;
    std::unique_ptr<QRecordDb> m_seed;
    std::unique_ptr<SettingsStore> m_store;
    // Noon of the test's today: the windows depend on the date alone.
    const FakeClock m_clock { QDateTime(kToday, QTime(12, 0)) };
};

void tst_QAutoCheckStorageSpace::init()
{
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    // A connection of the test's own, used to add rows and read them back apart from the
    // watchdog's.
    m_seed = std::make_unique<QRecordDb>("tst-seed");
    QCOMPARE(m_seed->OpenDb(), 0);
    // The watchdog keeps the retention in force in the settings: each test starts on a store of its own.
    m_store = std::make_unique<SettingsStore>(m_app->filePath(QStringLiteral("\\VelMs.ini")));
    SettingsStore::setShared(m_store.get());
}

// Takes things down in reverse order of dependence: the shared pointer is withdrawn before its
// store is deleted, and the index is closed before the directory that holds it goes.
void tst_QAutoCheckStorageSpace::cleanup()
{
    SettingsStore::setShared(nullptr);
    m_store.reset();
    m_seed.reset();
    m_app.reset();
}

// Creates the row in either case and the file only when asked, so a test can set up a row whose
// file is gone. It returns the path the file has or would have. A file that cannot be written
// gives a warning and does not end the test.
QString tst_QAutoCheckStorageSpace::record(const Recording &r, bool withFile, int bytes)
{
    const QString path = QRecordPath::filePath(r.DevID, r.Type, r.ZoneMagic, r.GroupID, r.time);
    if (withFile) {
        QDir().mkpath(QRecordPath::stationDir(r.DevID));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(bytes, '\1')) != bytes)
            qWarning() << "cannot create" << path;
    }
    m_seed->insertItem(r.DevID, r.Type, r.ZoneMagic, r.GroupID, r.time.toUtf8().constData());
    return path;
}

QStringList tst_QAutoCheckStorageSpace::rowTimes()
{
    QStringList out;
    // The bounds are compared as text. A Time that starts with a year such as 2025 lies between
    // "0" and "9", so these rows are found whatever their date, even one with a malformed rest.
    for (const QSqlRecord &row : m_seed->FindRecord("0", "9"))
        out << row.value("Time").toString();
    // Sorted here so that expected lists do not depend on the order in which the index returns its
    // rows.
    out.sort();
    return out;
}

// Free space is fixed for the object's lifetime, so deleting files does not raise it and every
// further check still sees the same shortage. With no retention reader set, the limits come from
// the shared settings store, which init() creates afresh. Tests that need time to pass replace the
// clock afterwards.
std::unique_ptr<QAutoCheckStorageSpace> tst_QAutoCheckStorageSpace::watchdog(qint64 freeBytes)
{
    auto w = std::make_unique<QAutoCheckStorageSpace>();
    w->setFreeBytesReader([freeBytes] { return freeBytes; });
    w->setClock(&m_clock);
    return w;
}

void tst_QAutoCheckStorageSpace::freeSpaceThreshold_data()
{
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<bool>("purges");
    QTest::newRow("21 GiB") << 21 * GiB << false;
    // Free space is counted in whole GiB and rounded down: one byte short of 21 GiB gives 20, and
    // 20 or less starts a purge.
    QTest::newRow("just under 21 GiB counts as 20") << 21 * GiB - 1 << true;
    QTest::newRow("20 GiB") << 20 * GiB << true;
    QTest::newRow("nothing free") << qint64(0) << true;
    QTest::newRow("unreadable volume counts as 0") << qint64(-1) << true;
}

void tst_QAutoCheckStorageSpace::freeSpaceThreshold()
{
    QFETCH(qint64, freeBytes);
    QFETCH(bool, purges);
    const QString old = record({ 17, 0, 1234, 5, daysAgo(100) });
    auto w = watchdog(freeBytes);
    // An unreadable volume, reported as -1, must give 0 and not a negative count.
    QCOMPARE(w->getFreeSpaceGB(), freeBytes > 0 ? int(freeBytes / GiB) : 0);
    w->on_periodTimeout();
    // The recording is 100 days old and so lies in the first window of 90 days; a single check is
    // enough to remove both its file and its row.
    QCOMPARE(QFile::exists(old), !purges);
    QCOMPARE(rowTimes().size(), purges ? 0 : 1);
}

void tst_QAutoCheckStorageSpace::oldestDaysGoFirstOnePerCheck()
{
    const QString d100 = record({ 17, 0, 1234, 5, daysAgo(100) });
    // Another station, another type and a negative ZoneMagic, to show that the path is formed
    // correctly from whatever the row holds.
    const QString d95 = record({ 18, 1, -3, 2, daysAgo(95) });
    const QString d40 = record({ 17, 0, 1234, 6, daysAgo(40) });
    // One second before midnight is the last moment of that day. The 31-day window ends at the
    // start of the day, so this one stays.
    const QString d31 = record({ 17, 0, 1234, 5, daysAgo(31, QTime(23, 59, 59)) });
    const QString d5 = record({ 17, 0, 1234, 5, daysAgo(5) });
    // This one and the next lie before and exactly at the start of 2025. The low-space purge has a
    // fixed lower bound and leaves both alone, although they are the oldest.
    const QString before2025 = record({ 17, 0, 1234, 5, "2024-12-31 23:59:59" });
    const QString newYear = record({ 17, 0, 1234, 5, "2025-01-01 00:00:00" });
    auto w = watchdog(20 * GiB);

    w->on_periodTimeout(); // window of 90 days
    QVERIFY(!QFile::exists(d100));
    QVERIFY(!QFile::exists(d95));
    QVERIFY(QFile::exists(d40));
    QCOMPARE(rowTimes(),
             QStringList({ "2024-12-31 23:59:59", "2025-01-01 00:00:00", daysAgo(40), daysAgo(31, QTime(23, 59, 59)),
                           daysAgo(5) }));

    w->on_periodTimeout(); // 90 ... 40 find nothing, 39 finds the 40-day-old one
    QVERIFY(!QFile::exists(d40));
    QCOMPARE(rowTimes().size(), 4);

    // Further checks, with space still low, must find nothing more to delete.
    for (int i = 0; i < 3; ++i)
        w->on_periodTimeout();
    // The last 31 days, and everything at or before the fixed lower bound, are never touched.
    for (const QString &kept : { d31, d5, before2025, newYear })
        QVERIFY2(QFile::exists(kept), qPrintable(kept));
    QCOMPARE(rowTimes().size(), 4);
}

// The window of N days ends at midnight at the start of the day N days ago, and that moment itself
// is outside. For 40 days the end is 2025-07-23 00:00:00, exactly this recording's time, so it
// stays; for 39 days the end is one day later and it goes. The result is the number of recordings
// deleted.
void tst_QAutoCheckStorageSpace::windowBoundsAreExclusive()
{
    const QString midnight = record({ 17, 0, 1, 1, daysAgo(40, QTime(0, 0, 0)) });
    auto w = watchdog(20 * GiB);
    QCOMPARE(w->deleteRecordBefore(40), 0);
    QVERIFY(QFile::exists(midnight));
    QCOMPARE(w->deleteRecordBefore(39), 1);
    QVERIFY(!QFile::exists(midnight));
    QCOMPARE(rowTimes(), QStringList());
}

void tst_QAutoCheckStorageSpace::windowsRunFrom90To31Days()
{
    // Noon on each day, so that each recording lies inside exactly one more window than the next younger one.
    const QString d91 = record({ 17, 0, 1, 1, daysAgo(91, QTime(12, 0)) });
    const QString d90 = record({ 17, 0, 1, 1, daysAgo(90, QTime(12, 0)) });
    const QString d32 = record({ 17, 0, 1, 1, daysAgo(32, QTime(12, 0)) });
    const QString d31 = record({ 17, 0, 1, 1, daysAgo(31, QTime(12, 0)) });
    auto w = watchdog(0);
    // A check goes through the windows from 90 days down to 31 and stops at the first one that
    // gives it something to delete. One check therefore removes one step of age, oldest first, and
    // the next check starts again at 90.
    const QList<QStringList> keptAfterCheck = {
        { d90, d32, d31 }, // the first window, 90 days, holds only the 91-day-old one
        { d32, d31 }, // 90 finds nothing more, 89 the 90-day-old one
        { d31 }, // the last window, 31 days, still reaches back 32 days
        { d31 }, // and no further: the last 31 days are kept however full the disk is
    };
    for (int check = 0; check < keptAfterCheck.size(); ++check) {
        w->on_periodTimeout();
        QStringList kept;
        // Goes through the files from oldest to youngest, the order used in the expected lists.
        for (const QString &f : { d91, d90, d32, d31 }) {
            if (QFile::exists(f))
                kept << f;
        }
        QVERIFY2(kept == keptAfterCheck.at(check),
                 qPrintable(QStringLiteral("after check %1: %2").arg(check + 1).arg(kept.join(QLatin1Char(' ')))));
    }
}

void tst_QAutoCheckStorageSpace::realReaderCountsWhatAnUnprivilegedWriterCanUse()
{
    // No reader set: the watchdog reads the application directory's volume itself.
    QAutoCheckStorageSpace w;
    struct statvfs fs;
    QCOMPARE(statvfs(QFile::encodeName(QAppDir::path()).constData(), &fs), 0);
    // f_bavail counts the blocks an ordinary user may fill, while f_bfree also includes those
    // reserved for root. Recordings can only use the first.
    const qint64 available = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    const qint64 freeForRoot = qint64(fs.f_bfree) * qint64(fs.f_frsize);
    const int gb = w.getFreeSpaceGB();
    // Other processes write meanwhile: one GiB of slack.
    QVERIFY2(qAbs(qint64(gb) - available / GiB) <= 1,
             qPrintable(QStringLiteral("%1 GiB, the volume has %2 bytes available").arg(gb).arg(available)));
    // With one GiB of slack the two figures can be told apart only when the reserve is at least 2
    // GiB; on other volumes this comparison is skipped.
    if (freeForRoot - available >= 2 * GiB)
        QVERIFY2(qAbs(qint64(gb) - available / GiB) < qAbs(qint64(gb) - freeForRoot / GiB),
                 "the blocks reserved for root are not room for recordings");
}

void tst_QAutoCheckStorageSpace::rowWithoutFileIsPurged()
{
    const QString gone = record({ 17, 0, 1234, 5, daysAgo(60) }, false);
    const QString later = record({ 17, 0, 1234, 5, daysAgo(50) });
    auto w = watchdog(20 * GiB);
    w->on_periodTimeout(); // finds the 60-day row, whose file was removed by hand
    // The missing file counts as purged, so its row goes and the check ends at that window,
    // leaving the 50-day-old recording for the next one.
    QCOMPARE(rowTimes(), QStringList({ daysAgo(50) }));
    QVERIFY(QFile::exists(later));
    w->on_periodTimeout(); // goes on to the next day instead of stopping at the first one forever
    QVERIFY(!QFile::exists(later));
    QCOMPARE(rowTimes(), QStringList());
    QVERIFY(!QFile::exists(gone));
}

void tst_QAutoCheckStorageSpace::fileThatCannotBeRemovedKeepsItsRow()
{
    // A directory where the file should be: it cannot be removed as a file (root ignores permissions).
    const QString path = QRecordPath::filePath(17, 0, 1234, 5, daysAgo(60));
    // The directory occupies exactly the path that the row stands for.
    QVERIFY(QDir().mkpath(path));
    m_seed->insertItem(17, 0, 1234, 5, daysAgo(60).toUtf8().constData());
    auto w = watchdog(20 * GiB);
    // The failure is reported as false, and the row stays as long as something is left at its
    // path; without the row the index would no longer know of it.
    QVERIFY(!w->deleteRecordFile(17, 0, 1234, 5, daysAgo(60)));
    w->on_periodTimeout();
    QCOMPARE(rowTimes(), QStringList({ daysAgo(60) }));
}

void tst_QAutoCheckStorageSpace::malformedRowsDeleteNoFile_data()
{
    QTest::addColumn<QString>("devId");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("bait"); // the file a naive path formation would hit, relative to the app dir
    const QString t = daysAgo(60);
    QString ft = t;
    // File names carry the time with dashes in place of colons, so the bait names have to be built
    // the same way.
    ft.replace(':', '-');
    // Put into a path as it stands, this Time climbs from voice/17/2025-07-01 through three
    // parents to the application directory, where the bait lies.
    QTest::newRow("Time climbs out") << "17"
                                     << "5"
                                     << "2025-07-01/../../../victim"
                                     << "/victim 17 0 1 5.snd";
    QTest::newRow("Time with trailing text") << "17"
                                             << "5" << t + " x"
                                             << "/voice/17/" + ft + " x 17 0 1 5.snd";
    // Used as a folder name, ".." turns voice/.. into the application directory itself.
    QTest::newRow("DevID climbs out") << ".."
                                      << "5" << t << "/" + ft + " .. 0 1 5.snd";
    QTest::newRow("GroupID not a number") << "17"
                                          << "5 x" << t << "/voice/17/" + ft + " 17 0 1 5 x.snd";
    QTest::newRow("DevID fraction") << "17.5"
                                    << "5" << t << "/voice/17.5/" + ft + " 17.5 0 1 5.snd";
}

void tst_QAutoCheckStorageSpace::malformedRowsDeleteNoFile()
{
    QFETCH(QString, devId);
    QFETCH(QString, group);
    QFETCH(QString, time);
    QFETCH(QString, bait);
    // A hand-edited row: texts where numbers belong, a Time that is no time.
    const QString baitPath = m_app->path() + bait;
    QVERIFY(QDir().mkpath(QFileInfo(baitPath).absolutePath()));
    QVERIFY(QDir().mkpath(m_app->filePath("\\voice\\17\\2025-07-01"))); // lets the climbing Time resolve
    QFile f(baitPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    {
        // The row is written with plain SQL because insertItem() takes numbers. SQLite keeps a
        // text that it cannot convert even in a number column, so such rows can exist.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst-raw");
        db.setDatabaseName(m_app->filePath("\\VelMs.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.prepare("insert into VoiceRecord values (:d, 0, 1, :g, :t)"));
        q.bindValue(":d", devId);
        q.bindValue(":g", group);
        q.bindValue(":t", time);
        QVERIFY(q.exec());
    }
    // Called after the scope has ended, because Qt requires that no QSqlDatabase or QSqlQuery
    // still uses a connection when it is removed.
    QSqlDatabase::removeDatabase("tst-raw");
    // Younger than the malformed row, so the check reaches it only if it gets past that row's
    // windows.
    const QString good = record({ 17, 0, 1234, 5, daysAgo(45) });

    auto w = watchdog(20 * GiB);
    w->on_periodTimeout();
    QVERIFY2(QFile::exists(baitPath), qPrintable(baitPath));
    // The malformed row does not hold the check at its window: the well-formed one behind it goes.
    QVERIFY(!QFile::exists(good));
    // The malformed row is left in the index: no file could be tied to it, so nothing was deleted
    // on its account.
    QCOMPARE(rowTimes(), QStringList({ time }));
}

void tst_QAutoCheckStorageSpace::longBacklogIsSpreadOverChecks()
{
    // Five more than one check may delete, all of the same age and so in the same window. The
    // first check stops at the limit and leaves 5 rows, the second takes the rest.
    const int n = QAutoCheckStorageSpace::MaxFilesPerCheck + 5;
    QStringList paths;
    // The time is the same for all of them, so the group number i is what keeps the file names
    // apart.
    for (int i = 0; i < n; ++i)
        paths << record({ 17, 0, 1234, i, daysAgo(100) });
    auto w = watchdog(0);
    w->on_periodTimeout();
    QCOMPARE(rowTimes().size(), 5);
    w->on_periodTimeout();
    QCOMPARE(rowTimes().size(), 0);
    for (const QString &p : paths)
        QVERIFY(!QFile::exists(p));
}

void tst_QAutoCheckStorageSpace::failingIndexPurgesByFileNames_data()
{
    QTest::addColumn<int>("retentionDays");
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<QStringList>("kept");
    // Low space: the oldest window that holds files goes, as it would by rows (100 and 95 days: both past 90).
    QTest::newRow("low space") << 0 << qint64(0) << QStringList { "40", "10", "junk" };
    // Space is plentiful, so only the retention acts: 100, 95 and 40 days are past 30 and go in a
    // single check.
    QTest::newRow("retention of 30 days") << 30 << (qint64(100) << 30) << QStringList { "10", "junk" };
    QTest::newRow("enough space, no retention")
        << 0 << (qint64(100) << 30) << QStringList { "100", "95", "40", "10", "junk" };
}

void tst_QAutoCheckStorageSpace::failingIndexPurgesByFileNames()
{
    QFETCH(int, retentionDays);
    QFETCH(qint64, freeBytes);
    QFETCH(QStringList, kept);
    // Closes the index before its directory is replaced by the one without a table.
    m_seed.reset();
    m_app = std::make_unique<TestAppDir>(TestAppDir::WithoutDatabase); // an empty database file, no table
    QVERIFY(QDir().mkpath(QRecordPath::stationDir(17)));
    QMap<QString, QString> files;
    // Only files are created, no rows, so the age of a recording can be known from its file name
    // alone.
    for (int days : { 100, 95, 40, 10 })
        files.insert(QString::number(days), QRecordPath::filePath(17, 0, 1234, 5, daysAgo(days)));
    // Named like a recording of 200 days ago, but not in the form the recorder writes: never touched.
    files.insert("junk",
                 QRecordPath::stationDir(17) + "/" + QRecordPath::fileName(17, 0, 1234, 5, daysAgo(200)) + ".bak");
    for (const QString &path : qAsConst(files)) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    auto w = watchdog(freeBytes);
    // Stands in for the settings; 0 days means no limit.
    w->setRetentionReader([retentionDays] {
        QAutoCheckStorageSpace::Retention r;
        r.days = retentionDays;
        return r;
    });
    w->on_periodTimeout();
    QStringList left;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (QFile::exists(it.value()))
            left << it.key();
    }
    // Both lists are sorted as text, where "10" comes before "100" and "40", so only their
    // contents are compared.
    left.sort();
    kept.sort();
    QCOMPARE(left, kept);
    m_seed = std::make_unique<QRecordDb>("tst-seed");
}

void tst_QAutoCheckStorageSpace::retentionByAge_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("kept"); // ages in days of the recordings that stay
    // Ages count by calendar day. The recording of 7 days ago was made at 00:00:01 and is more
    // than 7 times 24 hours old at noon, yet it stays; the one of 8 days ago goes.
    QTest::newRow("7 days") << 7 << QStringList { "0", "3", "7" };
    QTest::newRow("1 day") << 1 << QStringList { "0" };
    QTest::newRow("400 days keeps all") << 400 << QStringList { "0", "3", "7", "8", "40", "365" };
}

void tst_QAutoCheckStorageSpace::retentionByAge()
{
    QFETCH(int, days);
    QFETCH(QStringList, kept);
    QMap<QString, QString> files;
    // The 365-day-old recording dates from 2024. Retention deletes it, although the low-space
    // purge would not reach that far back.
    for (int age : { 0, 3, 7, 8, 40, 365 })
        files[QString::number(age)] = record({ 17, 0, 1234, age, daysAgo(age, QTime(0, 0, 1)) });
    // Plenty of room: only the operator's retention deletes, and every file it deletes goes with its row.
    auto w = watchdog(500 * GiB);
    QStringList noted;
    // The note comes after the file is gone and carries the reason, which later goes into the
    // manifest.
    w->setDeletedNote([&](const QString &time, const QString &path, const QString &why) {
        noted << time;
        QVERIFY(!QFile::exists(path));
        QCOMPARE(why, QStringLiteral("retention-days"));
    });
    // Limits from this reader apply at the first check. A limit lowered in the settings first
    // waits for its grace period, as loweredRetentionWaitsForItsGrace() shows.
    w->setRetentionReader([days] { return QAutoCheckStorageSpace::Retention { days, 0 }; });
    w->on_periodTimeout();
    QStringList left;
    QStringList expectedRows;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (QFile::exists(it.value()))
            left << it.key();
    }
    for (const QString &age : kept)
        expectedRows << daysAgo(age.toInt(), QTime(0, 0, 1));
    expectedRows.sort();
    // The map's keys are in text order, where "365" comes before "40", while the expected lists
    // are in order of number.
    std::sort(left.begin(), left.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    QCOMPARE(left, kept);
    QCOMPARE(rowTimes(), expectedRows);
    QCOMPARE(noted.size(), files.size() - kept.size());
    // Oldest first.
    QStringList sortedNoted = noted;
    sortedNoted.sort();
    // The times sort as text in order of time, so equality with the sorted copy proves that the
    // oldest went first.
    QCOMPARE(noted, sortedNoted);
}

void tst_QAutoCheckStorageSpace::deletionsAreAccountedInTheNextManifest_data()
{
    QTest::addColumn<bool>("lowSpace");
    QTest::addColumn<int>("deleted");
    // A retention of 7 days takes the recordings of 40 and 8 days ago; the low-space purge's first window
    // (older than 31 days) the one of 40.
    QTest::newRow("retention") << false << 2;
    QTest::newRow("low space") << true << 1;
}

void tst_QAutoCheckStorageSpace::deletionsAreAccountedInTheNextManifest()
{
    QFETCH(bool, lowSpace);
    QFETCH(int, deleted);
    // The recordings come from the real writer and not from record(), so that the manifest has
    // something to list.
    RecordingWriter writer;
    for (int age : { 40, 8, 0 }) {
        RecordingWriter::Row row;
        row.DevID = 17;
        row.ZoneMagic = 1234;
        row.GroupID = age;
        row.time = daysAgo(age, QTime(0, 0, 1)).toUtf8();
        const QString path = QRecordPath::filePath(17, 0, 1234, age, QString::fromUtf8(row.time));
        // The fixture joins its argument to the application directory, so the full path has to be
        // made relative first.
        IntegrityFixture::record(writer, QDir(m_app->path()).relativeFilePath(path), 10, 'a', 1700000000000, &row);
    }
    // This first manifest lists the three recordings while they still exist. It is the state
    // against which later deletions show up as missing files.
    QVERIFY(!IntegrityFixture::manifest(writer).isEmpty());
    QCOMPARE(RecordingVerifier::verify(m_app->path()).findings.size(), 0);

    // 1 GiB free starts the low-space purge with retention switched off; 500 GiB leaves only the
    // 7-day retention to act.
    auto w = watchdog(lowSpace ? 1 * GiB : 500 * GiB);
    w->setRetentionReader([lowSpace] { return QAutoCheckStorageSpace::Retention { lowSpace ? 0 : 7, 0 }; });
    w->on_periodTimeout();
    // Until a manifest lists the deletions the files count as missing; the next one accounts for them.
    const RecordingVerifier::Report before = RecordingVerifier::verify(m_app->path());
    QCOMPARE(before.findings.size(), deleted);
    for (const RecordingVerifier::Finding &f : before.findings)
        QCOMPARE(f.kind, RecordingVerifier::Kind::Missing);
    const QString name = IntegrityFixture::manifest(writer);
    QVERIFY(!name.isEmpty());
    const QByteArray manifest = IntegrityFixture::readAll(m_app->filePath("/manifests/" + name));
    // Counts the reason with its quotation marks, once for each deleted recording: two for
    // retention, one for low space.
    QCOMPARE(manifest.count(lowSpace ? "\"low-space\"" : "\"retention-days\""), deleted);
    const RecordingVerifier::Report after = RecordingVerifier::verify(m_app->path());
    QCOMPARE(after.findings.size(), 0);
    QCOMPARE(after.exitCode(), RecordingVerifier::ExitClean);
}

// Three recordings make 900 KiB and fit into 1024 KiB; a fourth would make 1200 KiB. Counting from
// the newest, the recordings of 4 and 5 days ago are therefore over the budget.
void tst_QAutoCheckStorageSpace::retentionBySizeKeepsTheNewestThatFit()
{
    // Five recordings of 300 KiB under a budget of 1 MiB: the three newest fit, the two oldest go.
    QStringList paths;
    // Runs from old to new, so paths[0] is the recording of 5 days ago and paths[4] the one of
    // yesterday.
    for (int age = 5; age >= 1; --age)
        paths << record({ 17, 0, 1, age, daysAgo(age) }, true, 300 * 1024);
    auto w = watchdog(500 * GiB);
    w->setRetentionReader([] { return QAutoCheckStorageSpace::Retention { 0, 1024 * 1024 }; });
    w->on_periodTimeout();
    QCOMPARE(QFile::exists(paths[0]), false);
    QCOMPARE(QFile::exists(paths[1]), false);
    QCOMPARE(QFile::exists(paths[2]) && QFile::exists(paths[3]) && QFile::exists(paths[4]), true);
    QCOMPARE(rowTimes(), (QStringList { daysAgo(3), daysAgo(2), daysAgo(1) }));

    // The newest recording stays even when it alone is over the budget: a talk may be writing it.
    QCOMPARE(w->purgeAboveBytes(1), 2);
    // Of the three left, the two older ones were deleted, although the newest alone is far above a
    // budget of 1 byte.
    QCOMPARE(rowTimes(), QStringList { daysAgo(1) });
    QVERIFY(QFile::exists(paths[4]));
}

void tst_QAutoCheckStorageSpace::retentionIsOffByDefaultAndReadFromTheSettings()
{
    const QString old = record({ 17, 0, 1234, 5, daysAgo(1000) });
    SettingsStore store(m_app->filePath(QStringLiteral("\\retention.ini")));
    // Replaces the store from init() for this test, so that the problems reported belong to this
    // test's values alone.
    SettingsStore::setShared(&store);
    auto w = watchdog(500 * GiB);
    w->on_periodTimeout();
    QVERIFY(QFile::exists(old)); // off by default: the low-space purge alone decides

    store.setValue(QStringLiteral("recording/retentionDays"), QStringLiteral("-4")); // out of range: off
    w->on_periodTimeout();
    QVERIFY(QFile::exists(old));
    // A value out of range is treated as no limit, and it is also recorded as a problem so that
    // the operator can learn of it.
    QVERIFY(!store.takeProblems().isEmpty());

    // A limit where there was none deletes only after its grace period.
    FakeClock clock(QDateTime(kToday, QTime(12, 0)));
    // The shared clock is constant, and this test has to move time forward.
    w->setClock(&clock);
    store.setValue(QStringLiteral("recording/retentionDays"), 999);
    w->on_periodTimeout();
    // The recording is 1000 days old and past the new limit of 999, so only the grace period keeps
    // it.
    QVERIFY(QFile::exists(old));
    clock.advance(qint64(QAutoCheckStorageSpace::DefaultGraceHours) * 3600 * 1000);
    w->on_periodTimeout();
    // Withdrawn before the final checks, because the local store ends with this function.
    SettingsStore::setShared(nullptr);
    QVERIFY(!QFile::exists(old));
    QCOMPARE(rowTimes(), QStringList());
}

void tst_QAutoCheckStorageSpace::loweringIsToldApart_data()
{
    QTest::addColumn<int>("fromDays");
    QTest::addColumn<qint64>("fromBytes");
    QTest::addColumn<int>("toDays");
    QTest::addColumn<qint64>("toBytes");
    QTest::addColumn<bool>("lowering");
    // 0 means no limit, so going from 0 to 1 day is the strictest kind of lowering, although the
    // number grows. Going from 7 to 0 lifts the limit and needs no grace.
    QTest::newRow("a limit where there was none") << 0 << qint64(0) << 1 << qint64(0) << true;
    QTest::newRow("fewer days") << 30 << qint64(0) << 7 << qint64(0) << true;
    QTest::newRow("more days") << 7 << qint64(0) << 30 << qint64(0) << false;
    QTest::newRow("the limit removed") << 7 << qint64(0) << 0 << qint64(0) << false;
    QTest::newRow("a smaller size") << 0 << 10 * GiB << 0 << GiB << true;
    // One stricter limit is enough: the smaller size could delete recordings even though more days
    // are allowed.
    QTest::newRow("more days, a smaller size") << 7 << 10 * GiB << 30 << GiB << true;
    QTest::newRow("unchanged") << 7 << GiB << 7 << GiB << false;
}

void tst_QAutoCheckStorageSpace::loweringIsToldApart()
{
    QFETCH(int, fromDays);
    QFETCH(qint64, fromBytes);
    QFETCH(int, toDays);
    QFETCH(qint64, toBytes);
    QFETCH(bool, lowering);
    QCOMPARE(QAutoCheckStorageSpace::isLowering({ fromDays, fromBytes }, { toDays, toBytes }), lowering);
}

void tst_QAutoCheckStorageSpace::loweredRetentionWaitsForItsGrace()
{
    SettingsStore &store = *m_store;
    QStringList paths;
    // 32000 bytes make one second of sound here, so a file of 32000 * 90 bytes counts as 90 s.
    for (int age : { 0, 3, 5, 40 })
        paths << record({ 17, 0, 1, age, daysAgo(age) }, true, 32000 * 90); // 90 s each
    FakeClock clock(QDateTime(kToday, QTime(12, 0)));
    auto w = watchdog(500 * GiB);
    w->setClock(&clock);
    QSignalSpy announced(w.get(), &QAutoCheckStorageSpace::retentionPendingChanged);
    // This first check records that no limit is in force, so the 1 day set next is recognised as a
    // lowering.
    w->on_periodTimeout(); // no retention in force

    // What a stranger's site file did: one day. Nothing goes now; what would go is counted from the index.
    store.setValue(QStringLiteral("recording/retentionDays"), 1);
    // The check notices the new limit, starts the grace period and announces it once; the limit in
    // force stays at 0.
    w->on_periodTimeout();
    for (const QString &p : paths)
        QVERIFY2(QFile::exists(p), qPrintable(p));
    QCOMPARE(announced.size(), 1);
    QAutoCheckStorageSpace::Pending pending = w->pendingRetention();
    QVERIFY(pending.active);
    // The recordings of 3, 5 and 40 days ago would go, together 3 * 90 = 270 seconds.
    QCOMPARE(pending.impact.recordings, 3);
    QCOMPARE(pending.impact.seconds(), qint64(270));
    // No grace is set in this store, so the default of 24 hours applies, counted from the check
    // that noticed the change.
    QCOMPARE(pending.due, clock.localNow().addSecs(24 * 3600));
    QCOMPARE(w->retentionInForce().days, 0);

    // A minute short of the grace, and across a restart of the program: still nothing.
    clock.advance((24 * 60 - 1) * 60 * 1000LL);
    // 1439 of the 1440 minutes have passed.
    w->on_periodTimeout();
    w.reset(); // one index connection at a time, as in the program
    w = watchdog(500 * GiB);
    w->setClock(&clock);
    w->on_periodTimeout();
    for (const QString &p : paths)
        QVERIFY2(QFile::exists(p), qPrintable(p));
    // The new object reports the same due time, so a restart neither shortens the wait nor begins
    // it again. The pending change therefore has to be kept outside the object.
    QCOMPARE(w->pendingRetention().due, pending.due);

    // After the grace the deletion runs.
    clock.advance(60 * 1000);
    // The last minute completes exactly 24 hours, so the due moment itself already counts as
    // reached. The new limit is now the one in force and is applied in the same check.
    w->on_periodTimeout();
    QVERIFY(!w->pendingRetention().active);
    QCOMPARE(w->retentionInForce().days, 1);
    QCOMPARE(QFile::exists(paths[0]), true);
    QCOMPARE(QFile::exists(paths[1]) || QFile::exists(paths[2]) || QFile::exists(paths[3]), false);
    QCOMPARE(rowTimes(), QStringList { daysAgo(0) });
}

void tst_QAutoCheckStorageSpace::cancelledLoweringKeepsEverything()
{
    SettingsStore &store = *m_store;
    store.setValue(QStringLiteral("recording/retentionDays"), 30);
    // Replaces the default grace period, so the due time below is 2 hours ahead.
    store.setValue(QStringLiteral("recording/retentionGraceHours"), 2);
    QStringList paths;
    for (int age : { 0, 5, 20 })
        paths << record({ 17, 0, 1, age, daysAgo(age) });
    FakeClock clock(QDateTime(kToday, QTime(12, 0)));
    auto w = watchdog(500 * GiB);
    w->setClock(&clock);
    // After this check 30 days is the limit in force, which is the value that cancelling has to
    // bring back.
    w->on_periodTimeout();

    store.setValue(QStringLiteral("recording/retentionDays"), 1);
    w->on_periodTimeout();
    QCOMPARE(w->pendingRetention().impact.recordings, 2);
    QCOMPARE(w->pendingRetention().due, clock.localNow().addSecs(2 * 3600));
    QVERIFY(w->cancelPendingRetention());
    // Cancelling writes the old limit back into the settings. If it only dropped the pending
    // state, the next check would read 1 day again and start a new grace period.
    QCOMPARE(store.intValue(QStringLiteral("recording/retentionDays"), 0, 0, 36500), 30);
    QVERIFY(!w->pendingRetention().active);
    // With nothing pending there is nothing to cancel, and the call says so with false.
    QVERIFY(!w->cancelPendingRetention());
    clock.advance(72 * 3600 * 1000LL);
    // Three days have passed, far beyond the 2 hours. The oldest recording is now 23 days old and
    // still within the restored 30 days.
    w->on_periodTimeout();
    for (const QString &p : paths)
        QVERIFY2(QFile::exists(p), qPrintable(p));

    // Raising a limit holds at once.
    store.setValue(QStringLiteral("recording/retentionDays"), 60);
    // A higher limit deletes nothing that the old one would have kept, so it needs no grace period
    // and is in force after this check.
    w->on_periodTimeout();
    QVERIFY(!w->pendingRetention().active);
    QCOMPARE(w->retentionInForce().days, 60);
}

void tst_QAutoCheckStorageSpace::floorStopsAndResumesRecording_data()
{
    QTest::addColumn<qint64>("setting");
    QTest::addColumn<qint64>("volume");
    QTest::addColumn<qint64>("floor");
    // With no setting the floor is 1 % of the volume but at least 2 GiB: 1 % of 50 GiB is only 0.5
    // GiB, so 2 GiB holds, while 1000 GiB gives 10 GiB.
    QTest::newRow("small volume: 2 GiB") << qint64(0) << 50 * GiB << 2 * GiB;
    QTest::newRow("large volume: 1 %") << qint64(0) << 1000 * GiB << 10 * GiB;
    QTest::newRow("unreadable volume: 2 GiB") << qint64(0) << qint64(-1) << 2 * GiB;
    // A floor that is set holds as given, here 100 MiB, even though it is below the usual minimum
    // of 2 GiB.
    QTest::newRow("set") << 100 * 1024 * qint64(1024) << 1000 * GiB << 100 * 1024 * qint64(1024);
}

void tst_QAutoCheckStorageSpace::floorStopsAndResumesRecording()
{
    QFETCH(qint64, setting);
    QFETCH(qint64, volume);
    QFETCH(qint64, floor);
    QAutoCheckStorageSpace w;
    qint64 free = floor;
    // Captured by reference, so assigning to free changes what the next check reads.
    w.setFreeBytesReader([&free] { return free; });
    w.setVolumeBytesReader([volume] { return volume; });
    w.setFloorBytes(setting);
    QCOMPARE(w.floorBytes(), floor);
    RecordingBounds bounds;
    w.setRecordingBounds(&bounds);
    QSignalSpy changed(&w, &QAutoCheckStorageSpace::storageFloorChanged);
    w.checkFloor();
    // Free space equal to the floor is not below it, so recording goes on and no signal is sent.
    QCOMPARE(changed.size(), 0);
    QVERIFY(!bounds.belowFloor());

    free = floor - 1;
    // The second check finds the same state. The signal reports changes only, so it is sent once
    // for both.
    w.checkFloor();
    w.checkFloor();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QVERIFY(bounds.belowFloor() && w.isBelowFloor());
    // An unreadable reading changes nothing.
    free = -1;
    w.checkFloor();
    QVERIFY(bounds.belowFloor());

    free = floor;
    // Recording resumes as soon as free space is back at the floor, with no extra margin, and the
    // second signal carries false.
    w.checkFloor();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
    QVERIFY(!bounds.belowFloor() && !w.isBelowFloor());
}

// Runs with a QCoreApplication, since the watchdog and the signal spies need Qt's object system
// but no display.
QTEST_GUILESS_MAIN(tst_QAutoCheckStorageSpace)
#include "tst_QAutoCheckStorageSpace.moc"
