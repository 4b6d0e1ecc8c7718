/*
 * Checks a daily backup scheduler without waiting for real time: each test sets a fake clock,
 * hands the scheduler a callback that supplies the snapshot bytes, and looks at the files that
 * result. Settings reach the scheduler through the shared SettingsStore and not through its
 * constructor, so init() installs a store before a test runs and cleanup() withdraws it. The file
 * names carry date and time, which lets most checks compare names alone.
 */
#include "support/FakeClock.h"
#include "history/QSiteBackupSchedule.h"
#include "settings/SettingsStore.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

// Daily backups into backup/ of a temporary application directory, driven by a clock of the test's own.
class tst_QSiteBackupSchedule : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dailyBackupIsWrittenOnceAfterItsTime_data();
    void dailyBackupIsWrittenOnceAfterItsTime();
    void backupsOlderThanTheKeptDaysAreDeleted();
    void backupOnDemandWritesTheSnapshot();

private:
    QStringList backups() const;
    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
};

void tst_QSiteBackupSchedule::init()
{
    m_dir.reset(new TestAppDir(TestAppDir::WithoutDatabase));
    QVERIFY(m_dir->isValid());
    m_settings.reset(new SettingsStore(m_dir->filePath("\\VelMs.ini")));
    SettingsStore::setShared(m_settings.get());
}

void tst_QSiteBackupSchedule::cleanup()
{
    // The shared pointer is withdrawn before the store it points to is destroyed, and the
    // directory goes last because the settings file lies in it.
    SettingsStore::setShared(nullptr);
    m_settings.reset();
    m_dir.reset();
}

QStringList tst_QSiteBackupSchedule::backups() const
{
    return QDir(QSiteBackupSchedule::backupDir()).entryList({ "site-*.json" }, QDir::Files, QDir::Name);
}

void tst_QSiteBackupSchedule::dailyBackupIsWrittenOnceAfterItsTime_data()
{
    QTest::addColumn<QString>("dailyTime"); // empty: the default
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QStringList>("expected"); // after checks at start, +1 min, +1 h, a day after that

    // The checks fall at 02:59:30, 03:00:30, 03:59:30 and 03:59:30 the next day. The first is too
    // early, the second writes, the third finds the day's backup done, and the fourth writes
    // again.
    QTest::newRow("default 03:00, started before")
        << "" << "" << QTime(2, 59, 30) << QStringList { "site-20250304-030030.json", "site-20250305-035930.json" };
    // A time already past at the start is made up for by the first check, not left until the next
    // day.
    QTest::newRow("started after the time, later that day")
        << "" << "" << QTime(14, 0) << QStringList { "site-20250304-140000.json", "site-20250305-150000.json" };
    QTest::newRow("set time 23:30, reached within the day")
        << "23:30" << "" << QTime(22, 31) << QStringList { "site-20250304-233100.json", "site-20250305-233100.json" };
    // The first check falls exactly on 03:00:00 and writes, so the set time itself already counts
    // as reached.
    QTest::newRow("unreadable time falls back to 03:00")
        << "25:99" << "" << QTime(3, 0) << QStringList { "site-20250304-030000.json", "site-20250305-040000.json" };
    QTest::newRow("switched off") << "" << "false" << QTime(14, 0) << QStringList {};
}

void tst_QSiteBackupSchedule::dailyBackupIsWrittenOnceAfterItsTime()
{
    QFETCH(QString, dailyTime);
    QFETCH(QString, enabled);
    QFETCH(QTime, start);
    QFETCH(QStringList, expected);
    if (!dailyTime.isEmpty())
        m_settings->setValue("backup/dailyTime", dailyTime);
    if (!enabled.isEmpty())
        m_settings->setValue("backup/enabled", enabled);
    FakeClock clock(QDateTime(QDate(2025, 3, 4), start));
    QSiteBackupSchedule schedule([]() { return QByteArray("{}"); }, &clock);
    schedule.check();
    clock.advance(60 * 1000);
    schedule.check();
    clock.advance(59 * 60 * 1000);
    schedule.check();
    clock.advance(24 * 3600 * 1000);
    schedule.check();
    QCOMPARE(backups(), expected);
}

void tst_QSiteBackupSchedule::backupsOlderThanTheKeptDaysAreDeleted()
{
    // Ten days before 4 March 2025 is 22 February. That day's file stays although it is ten days
    // and nine hours old by the clock, so the limit goes by dates and not by hours.
    m_settings->setValue("backup/keepDays", 10);
    QVERIFY(QDir().mkpath(QSiteBackupSchedule::backupDir()));
    const QStringList names { "site-20250101-030000.json", "site-20250221-030000.json", "site-20250222-030000.json",
                              "site-20250301-030000.json", "notes.json", "site-2025.json" };
    // The files are all created now and empty, so only the date in the name can tell how old a
    // backup is.
    for (const QString &n : names) {
        QFile f(QDir(QSiteBackupSchedule::backupDir()).filePath(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    FakeClock clock(QDateTime(QDate(2025, 3, 4), QTime(12, 0)));
    QSiteBackupSchedule schedule([]() { return QByteArray("{}"); }, &clock);
    QCOMPARE(schedule.prune(), 2);
    // The names notes.json and site-2025.json lack the full date and time of a backup, so pruning
    // leaves them alone.
    QCOMPARE(QDir(QSiteBackupSchedule::backupDir()).entryList(QDir::Files, QDir::Name),
             QStringList({ "notes.json", "site-2025.json", "site-20250222-030000.json", "site-20250301-030000.json" }));
}

void tst_QSiteBackupSchedule::backupOnDemandWritesTheSnapshot()
{
    FakeClock clock(QDateTime(QDate(2025, 3, 4), QTime(1, 0)));
    QSiteBackupSchedule schedule([]() { return QByteArray("{\"format\":\"velms-site\"}"); }, &clock);
    QString error;
    const QString path = schedule.backupNow(&error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("{\"format\":\"velms-site\"}"));
    // The folder cannot be made when a file takes its name.
    QVERIFY(QDir(QSiteBackupSchedule::backupDir()).removeRecursively());
    QFile blocker(QSiteBackupSchedule::backupDir());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // An empty path is the sign of failure; the reason is in error and has to name the backup
    // directory.
    QVERIFY(schedule.backupNow(&error).isEmpty());
    QVERIFY(error.contains("备份目录"));
}

QTEST_GUILESS_MAIN(tst_QSiteBackupSchedule)
#include "tst_QSiteBackupSchedule.moc"
