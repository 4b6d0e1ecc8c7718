#include "recording/QAutoCheckStorageSpace.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"
#include "recording/RecordFiles.h"
#include "support/FakeClock.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QtTest>

// The recordings read back from their names (the index's rebuild, the purge without an index): a name whose
// time does not exist or lies far ahead of the clock is not a recording the recorder made, and gets no row.
class tst_RecordFiles : public QObject
{
    Q_OBJECT
private slots:
    void onlyTimesThatExistAreRead_data();
    void onlyTimesThatExistAreRead();
    void rebuiltIndexLeavesThePurgeNoUnreachableRow();
};

namespace {
// The clock's local time: 3 January 2027, noon.
const QDateTime kNow(QDate(2027, 1, 3), QTime(12, 0, 0));

bool touch(const QString &stamp, int bytes = 640)
{
    const QString dir = QRecordPath::stationDir(17);
    if (!QDir().mkpath(dir))
        return false;
    QFile f(dir + QLatin1Char('/') + stamp + QStringLiteral(" 17 0 1234 5.snd"));
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(bytes, '\x11')) == bytes;
}
}

void tst_RecordFiles::onlyTimesThatExistAreRead_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<bool>("read");
    QTest::newRow("an hour ago") << "2027-01-03 11-00-00" << true;
    QTest::newRow("last millennium") << "1999-12-31 23-00-00" << true;
    QTest::newRow("leap day") << "2024-02-29 08-30-00" << true;
    QTest::newRow("last second of a day") << "2026-12-31 23-59-59" << true;
    QTest::newRow("a day ahead (clock set back)") << "2027-01-04 12-00-00" << true;
    QTest::newRow("no year, month or day") << "0000-00-00 00-00-00" << false;
    QTest::newRow("month 13, day 45, hour 99") << "2027-13-45 99-99-99" << false;
    QTest::newRow("29 February of a common year") << "2027-02-29 10-00-00" << false;
    QTest::newRow("31 April") << "2026-04-31 10-00-00" << false;
    QTest::newRow("hour 24") << "2026-05-01 24-00-00" << false;
    QTest::newRow("second 60") << "2026-05-01 10-00-60" << false;
    QTest::newRow("minute 60") << "2026-05-01 10-60-00" << false;
    QTest::newRow("end of time") << "9999-12-31 23-59-59" << false;
    QTest::newRow("three days ahead") << "2027-01-06 12-00-01" << false;
}

void tst_RecordFiles::onlyTimesThatExistAreRead()
{
    QFETCH(QString, stamp);
    QFETCH(bool, read);
    TestAppDir app(TestAppDir::WithoutDatabase);
    QVERIFY(app.isValid());
    QVERIFY(touch(stamp));
    FakeClock clock(kNow);
    const QList<RecordFiles::Entry> files = RecordFiles::scan(RecordFiles::MaxFiles, &clock);
    QCOMPARE(files.size(), read ? 1 : 0);
    if (read) {
        QString time = stamp;
        time[13] = QLatin1Char(':');
        time[16] = QLatin1Char(':');
        QCOMPARE(files.first().time, time);
    }
}

// Junk names beside real recordings: the rebuilt index holds the real ones only, so the oldest row is one the
// low-space purge reaches and deletes, and the newest the one really made last.
void tst_RecordFiles::rebuiltIndexLeavesThePurgeNoUnreachableRow()
{
    TestAppDir app;
    QVERIFY(app.isValid());
    for (const char *junk : { "0000-00-00 00-00-00", "2027-13-45 99-99-99", "9999-12-31 23-59-59" })
        QVERIFY(touch(QString::fromLatin1(junk)));
    QVERIFY(touch("2026-01-02 08-00-00"));
    QVERIFY(touch("2026-12-30 08-00-00"));
    FakeClock clock(kNow);
    QRecordDb db("tst-recordfiles");
    QCOMPARE(db.OpenDb(), 0);
    QCOMPARE(db.addMissingRows(RecordFiles::scan(RecordFiles::MaxFiles, &clock)), 2);
    const QList<QSqlRecord> newestFirst = db.findOrdered(nullptr, true, 0);
    QCOMPARE(newestFirst.size(), 2);
    QCOMPARE(newestFirst.first().value("Time").toString(), QStringLiteral("2026-12-30 08:00:00"));
    QCOMPARE(newestFirst.last().value("Time").toString(), QStringLiteral("2026-01-02 08:00:00"));

    // Low on space: the purge deletes the oldest recording, file and row, and leaves the junk files alone.
    QAutoCheckStorageSpace watchdog;
    watchdog.setClock(&clock);
    watchdog.setRetentionReader([] { return QAutoCheckStorageSpace::Retention(); });
    watchdog.setFreeBytesReader([] { return qint64(0); });
    watchdog.on_periodTimeout();
    const QStringList left = QDir(QRecordPath::stationDir(17)).entryList(QDir::Files, QDir::Name);
    QVERIFY2(!left.contains("2026-01-02 08-00-00 17 0 1234 5.snd"), qPrintable(left.join(", ")));
    QCOMPARE(left.size(), 4);
    const QList<QSqlRecord> after = db.findOrdered(nullptr, true, 0);
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first().value("Time").toString(), QStringLiteral("2026-12-30 08:00:00"));
}

QTEST_GUILESS_MAIN(tst_RecordFiles)
#include "tst_RecordFiles.moc"
