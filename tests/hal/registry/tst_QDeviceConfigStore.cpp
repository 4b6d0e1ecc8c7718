/*
 * Exercises the store that keeps device configurations in the DeviceConfig table and last-heard
 * times in StationHeard, both in one SQLite file. Every test starts with a new directory from
 * init. What was persisted is checked by opening a second store on the same file, or with exec,
 * which reads and plants rows over a connection of its own. The stores share the connection name
 * "dc", so a test that needs two ends the first one's scope before it makes the second.
 */
#include "VelHalDef.h"
#include "registry/QDeviceConfigStore.h"
#include "support/FakeClock.h"
#include "support/TestAppDir.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtTest>

#include <cstring>

class tst_QDeviceConfigStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void reportsAndSetsAreKeptAcrossInstances();
    void anUnchangedReportWritesNothing();
    void tableIsAddedToAnOlderDatabase();
    void rowsThisProgramDidNotWriteAreSkipped_data();
    void rowsThisProgramDidNotWriteAreSkipped();
    void strangersStopAtTheBoundConfiguredDevicesDoNot();
    void lastHeardTimesAreWrittenWhenFlushedAndReadBack();
    void heardTableIsAddedBesideAnOlderDeviceConfig();
    void heardRowsThisProgramDidNotWriteAreSkipped_data();
    void heardRowsThisProgramDidNotWriteAreSkipped();

private:
    // Reads m_app, so it and exec can be used only between init and cleanup.
    QString dbFile() const { return m_app->filePath(QStringLiteral("/VelMs.db")); }
    // Runs one statement on the database through a connection of its own; the first column of each row.
    QStringList exec(const QString &sql, const QVariantList &binds = {});

    // Replaced for every test and for every data row, since QtTest runs init and cleanup around
    // each row.
    std::unique_ptr<TestAppDir> m_app;
    // One clock for the whole class, which init does not reset: time advanced in one test stays
    // advanced in the later ones. Expected times are therefore taken from the clock, not written
    // as constants.
    FakeClock m_clock;
};

namespace {
// Builds a record that differs only in type and zone. The whole struct is zeroed first, so no
// unset field brings random bytes into a comparison or into the stored blob.
BS_CONFIG config(int type, int zone)
{
    BS_CONFIG c;
    std::memset(&c, 0, sizeof c);
    c.DevType = type;
    c.ZoneMagic = zone;
    c.IPAddress = 0x0200a8c0;
    return c;
}
} // namespace

void tst_QDeviceConfigStore::init()
{
    m_app.reset(new TestAppDir);
    QVERIFY(m_app->isValid());
}

// Runs after the test function has returned, also when it failed. The stores are locals of the
// test, so they are gone before their directory is.
void tst_QDeviceConfigStore::cleanup()
{
    m_app.reset();
}

QStringList tst_QDeviceConfigStore::exec(const QString &sql, const QVariantList &binds)
{
    QStringList out;
    {
        // The inner block ends the life of db and q before removeDatabase runs; Qt warns that a
        // connection is still in use if a handle to it is left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst-setup"));
        db.setDatabaseName(dbFile());
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            // Bound by position, so the values must come in the order of the question marks.
            for (const QVariant &b : binds)
                q.addBindValue(b);
            if (q.exec()) {
                while (q.next())
                    out << q.value(0).toString();
            } else {
                // The error text is returned as if it were a row. A caller that expects an empty
                // list or certain rows then fails with SQLite's message in the output.
                out << QStringLiteral("error: ") + q.lastError().text();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst-setup"));
    return out;
}

void tst_QDeviceConfigStore::reportsAndSetsAreKeptAcrossInstances()
{
    {
        QDeviceConfigStore store(QStringLiteral("dc"), &m_clock);
        QCOMPARE(store.open(), 0);
        QVERIFY(store.serials().isEmpty());
        // The zone number tells the versions apart: AAAA reports 11 and later 21, BBBB reports 12
        // and is set to 13.
        store.noteReport("AAAA", config(0, 11));
        store.noteReport("BBBB", config(4, 12));
        store.noteSet("BBBB", config(4, 13));
        // The later report of a device replaces its stored one.
        store.noteReport("AAAA", config(0, 21));
        QCOMPARE(store.config("AAAA")->ZoneMagic, 21);
    }
    // The first store and its memory are gone, so all that follows was read back from the file.
    QDeviceConfigStore again(QStringLiteral("dc"), &m_clock);
    QCOMPARE(again.open(), 0);
    QCOMPARE(again.serials(), (QStringList { "AAAA", "BBBB" }));
    QCOMPARE(again.config("AAAA")->ZoneMagic, 21);
    QCOMPARE(again.config("AAAA")->IPAddress, 0x0200a8c0u);
    // A set marks the device known; the stored record stays the one it reported.
    QCOMPARE(again.config("BBBB")->ZoneMagic, 12);
    QCOMPARE(again.config("BBBB")->DevType, 4);
    QVERIFY(again.isConfiguredHere("BBBB"));
    QVERIFY(!again.isConfiguredHere("AAAA"));
    // The clock is not advanced in this test, so the time stored with the report equals the
    // present one.
    QCOMPARE(again.reportedAtMs("AAAA"), m_clock.localNow().toMSecsSinceEpoch());
    // An unknown serial gives a null pointer, and 0 for its time. The lines above dereference
    // config only for serials known to be stored.
    QVERIFY(!again.config("CCCC"));
    QCOMPARE(again.reportedAtMs("CCCC"), 0);
}

// A device repeats its report with every heartbeat: only a change reaches the table.
void tst_QDeviceConfigStore::anUnchangedReportWritesNothing()
{
    QDeviceConfigStore store(QStringLiteral("dc"), &m_clock);
    QCOMPARE(store.open(), 0);
    store.noteReport("AAAA", config(0, 11));
    const QStringList first = exec(QStringLiteral("SELECT ReportedMs FROM DeviceConfig"));
    // Moves the clock so that a rewritten row would show: with the time standing still, an
    // unneeded write would leave the same ReportedMs.
    m_clock.advance(60000);
    for (int i = 0; i < 5; ++i)
        store.noteReport("AAAA", config(0, 11));
    QCOMPARE(exec(QStringLiteral("SELECT ReportedMs FROM DeviceConfig")), first);
    // Zone 12 instead of 11 is a change, so the row takes the advanced time. One element in the
    // result also shows that the row was replaced and no second one added.
    store.noteReport("AAAA", config(0, 12));
    QCOMPARE(exec(QStringLiteral("SELECT ReportedMs FROM DeviceConfig")),
             QStringList { QString::number(m_clock.localNow().toMSecsSinceEpoch()) });
}

void tst_QDeviceConfigStore::tableIsAddedToAnOlderDatabase()
{
    // IF EXISTS lets the statement succeed whether or not the new directory's database has the
    // table; the query after it confirms that the table is gone before the store opens.
    exec(QStringLiteral("DROP TABLE IF EXISTS DeviceConfig"));
    QCOMPARE(exec(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'DeviceConfig'")), QStringList());
    QDeviceConfigStore store(QStringLiteral("dc"), &m_clock);
    QCOMPARE(store.open(), 0);
    store.noteReport("AAAA", config(1, 5));
    // exec returns the first column only, so serial and type are joined into one string.
    QCOMPARE(exec(QStringLiteral("SELECT Serial || ':' || DevType FROM DeviceConfig")), QStringList { "AAAA:1" });
}

void tst_QDeviceConfigStore::rowsThisProgramDidNotWriteAreSkipped_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<bool>("read");

    const BS_CONFIG c = config(0, 3);
    // The raw bytes of the struct, which is the form the Config column holds. The rows below vary
    // its length by cutting it or adding a byte.
    const QByteArray whole(reinterpret_cast<const char *>(&c), int(sizeof c));
    QTest::newRow("a whole record") << "DDDD" << whole << true;
    // Stays a short record only while BS_CONFIG is larger than 140 bytes.
    QTest::newRow("record cut short") << "DDDD" << whole.left(140) << false;
    QTest::newRow("record too long") << "DDDD" << whole + "x" << false;
    QTest::newRow("no record") << "DDDD" << QByteArray() << false;
    QTest::newRow("empty serial") << "" << whole << false;
    QTest::newRow("serial with a line break") << "DD\nDD" << whole << false;
    QTest::newRow("serial longer than a device sends") << QString(40, 'D') << whole << false;
}

void tst_QDeviceConfigStore::rowsThisProgramDidNotWriteAreSkipped()
{
    QFETCH(QString, serial);
    QFETCH(QByteArray, blob);
    QFETCH(bool, read);
    {
        // Opened and closed only to create the table that the INSERT below needs.
        QDeviceConfigStore create(QStringLiteral("dc"), &m_clock);
        QCOMPARE(create.open(), 0);
    }
    // The planted row has ConfiguredHere set to 1, so the bad rows must be skipped although they
    // claim to be configured from this PC.
    QCOMPARE(exec(QStringLiteral("INSERT INTO DeviceConfig (Serial, DevType, ReportedMs, ConfiguredHere, Config) "
                                 "VALUES (?, 0, 1, 1, ?)"),
                  { serial, blob }),
             QStringList());
    QDeviceConfigStore store(QStringLiteral("dc"), &m_clock);
    QCOMPARE(store.open(), 0);
    // The second store reads the planted row while opening. A skipped row must be missing from the
    // list and from the lookup alike, and must not make open fail.
    QCOMPARE(store.serials(), read ? QStringList { serial } : QStringList());
    QCOMPARE(store.config(serial) != nullptr, read);
}

void tst_QDeviceConfigStore::strangersStopAtTheBoundConfiguredDevicesDoNot()
{
    QDeviceConfigStore store(QStringLiteral("dc"), &m_clock);
    QCOMPARE(store.open(), 0);
    // The number is padded to six digits, so i = 7 becomes S000007, the device that reports again
    // below. Afterwards the store is exactly full.
    for (int i = 0; i < QDeviceConfigStore::MaxDevices; ++i)
        store.noteReport(QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0')), config(0, i));
    QCOMPARE(store.serials().size(), QDeviceConfigStore::MaxDevices);
    store.noteReport("STRANGER", config(0, 1));
    QVERIFY(!store.config("STRANGER"));
    // A device stored already still follows its reports.
    store.noteReport("S000007", config(0, 99));
    QCOMPARE(store.config("S000007")->ZoneMagic, 99);
    // One configured from this PC is kept whatever the bound.
    store.noteSet("MINE", config(4, 2));
    QVERIFY(store.isConfiguredHere("MINE"));
    QCOMPARE(store.serials().size(), QDeviceConfigStore::MaxDevices + 1);
    // MaxDevices reported devices plus MINE. The table agrees with memory, so STRANGER was not
    // written to the file either.
    QCOMPARE(exec(QStringLiteral("SELECT count(*) FROM DeviceConfig")),
             QStringList { QString::number(QDeviceConfigStore::MaxDevices + 1) });
}

// The times live in memory until flushed; a flush writes only what changed by a second or more.
void tst_QDeviceConfigStore::lastHeardTimesAreWrittenWhenFlushedAndReadBack()
{
    const qint64 t0 = 1741079702000; // 2025-03-04 09:15:02 UTC
    {
        QDeviceConfigStore store(QStringLiteral("dc"), &m_clock);
        QCOMPARE(store.open(), 0);
        QCOMPARE(store.lastHeardMs("AAAA"), 0);
        store.noteHeard("AAAA", t0);
        store.noteHeard("BBBB", t0 + 5000);
        QCOMPARE(store.lastHeardMs("AAAA"), t0);
        // open has created the table, but the two times are so far only in memory.
        QCOMPARE(exec(QStringLiteral("SELECT count(*) FROM StationHeard")), QStringList { "0" });
        QVERIFY(store.flushHeard());
        QCOMPARE(exec(QStringLiteral("SELECT Serial || ':' || HeardMs FROM StationHeard ORDER BY Serial")),
                 (QStringList { QStringLiteral("AAAA:%1").arg(t0), QStringLiteral("BBBB:%1").arg(t0 + 5000) }));
        // Less than the resolution later: no change, nothing to write.
        store.noteHeard("AAAA", t0 + QDeviceConfigStore::HeardResolutionMs - 1);
        // One millisecond short of the resolution, so the old time stays, in memory too.
        QCOMPARE(store.lastHeardMs("AAAA"), t0);
        store.noteHeard("AAAA", t0 + 61000);
        QVERIFY(store.flushHeard());
    }
    QDeviceConfigStore again(QStringLiteral("dc"), &m_clock);
    QCOMPARE(again.open(), 0);
    // AAAA has the time of the second flush; BBBB, untouched since the first, must have survived
    // it.
    QCOMPARE(again.lastHeardMs("AAAA"), t0 + 61000);
    QCOMPARE(again.lastHeardMs("BBBB"), t0 + 5000);
    QCOMPARE(again.lastHeardMs("CCCC"), 0);
    // The configurations are another matter: hearing a device stores none.
    QVERIFY(!again.config("AAAA"));
}

// A database of an older program has DeviceConfig without the new table: the table comes beside it, the old
// rows stay as they were.
void tst_QDeviceConfigStore::heardTableIsAddedBesideAnOlderDeviceConfig()
{
    {
        QDeviceConfigStore create(QStringLiteral("dc"), &m_clock);
        QCOMPARE(create.open(), 0);
        create.noteReport("AAAA", config(1, 5));
    }
    // SQLite keeps the text of the CREATE statement here. Comparing it before and after shows a
    // column added to or changed in DeviceConfig, which a look at the rows could miss.
    const QStringList before = exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'DeviceConfig'"));
    // Dropping the new table leaves the file as an older program would have it: DeviceConfig with
    // a row and no StationHeard.
    QCOMPARE(exec(QStringLiteral("DROP TABLE StationHeard")), QStringList());
    QDeviceConfigStore store(QStringLiteral("dc"), &m_clock);
    QCOMPARE(store.open(), 0);
    QCOMPARE(store.config("AAAA")->ZoneMagic, 5);
    store.noteHeard("AAAA", 1741079702000);
    QVERIFY(store.flushHeard());
    QCOMPARE(exec(QStringLiteral("SELECT HeardMs FROM StationHeard")), QStringList { "1741079702000" });
    QCOMPARE(exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'DeviceConfig'")), before);
}

void tst_QDeviceConfigStore::heardRowsThisProgramDidNotWriteAreSkipped_data()
{
    QTest::addColumn<QString>("serial");
    // A QVariant column, so that one row can bind text where the others bind a number.
    QTest::addColumn<QVariant>("heard");
    // 0 is also what a serial never heard gives, so a skipped row cannot be told from a missing
    // one.
    QTest::addColumn<qint64>("read");

    QTest::newRow("a time") << "DDDD" << QVariant(qint64(1741079702000)) << qint64(1741079702000);
    QTest::newRow("zero") << "DDDD" << QVariant(qint64(0)) << qint64(0);
    QTest::newRow("negative") << "DDDD" << QVariant(qint64(-5)) << qint64(0);
    // SQLite turns text that looks like a number into one for an INTEGER column. This text does
    // not, so it stays text in the table and the store has to cope with it.
    QTest::newRow("text") << "DDDD" << QVariant(QStringLiteral("yesterday")) << qint64(0);
    QTest::newRow("serial with a line break") << "DD\nDD" << QVariant(qint64(1741079702000)) << qint64(0);
    QTest::newRow("serial longer than a device sends")
        << QString(40, 'D') << QVariant(qint64(1741079702000)) << qint64(0);
}

void tst_QDeviceConfigStore::heardRowsThisProgramDidNotWriteAreSkipped()
{
    QFETCH(QString, serial);
    QFETCH(QVariant, heard);
    QFETCH(qint64, read);
    {
        // Only creates the table, so that the row below can be planted before the store under test
        // opens.
        QDeviceConfigStore create(QStringLiteral("dc"), &m_clock);
        QCOMPARE(create.open(), 0);
    }
    // The column is declared INTEGER NOT NULL, yet SQLite keeps whatever another writer put there.
    QCOMPARE(exec(QStringLiteral("INSERT INTO StationHeard (Serial, HeardMs) VALUES (?, ?)"), { serial, heard }),
             QStringList());
    QDeviceConfigStore store(QStringLiteral("dc"), &m_clock);
    QCOMPARE(store.open(), 0);
    QCOMPARE(store.lastHeardMs(serial), read);
}

QTEST_MAIN(tst_QDeviceConfigStore)
#include "tst_QDeviceConfigStore.moc"
