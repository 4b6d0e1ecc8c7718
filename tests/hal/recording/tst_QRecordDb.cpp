/*
 * Tests the voice record index, QRecordDb, against an SQLite file named VelMs.db in an application
 * directory set up by TestAppDir. Neither OpenDb() nor RecordFiles::scan() is given a path, so a
 * TestAppDir has to exist before they are called and, being declared first, is destroyed last.
 * Results are checked through FindRecord() or through TableReader, whose separate connection sees
 * what really reached the file. The last test goes the other way and rebuilds lost rows from the
 * names of recording files.
 */
#include "recording/QRecordDb.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QSqlQuery>
#include <QtTest>

// Reads the table back through a connection of the test's own.
class TableReader
{
public:
    // The connection name is fixed and Qt keeps names per process, so only one TableReader may be
    // alive at a time. A failed open shows up later, as "error" from rows().
    explicit TableReader(const QString &file)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst-reader"));
        m_db.setDatabaseName(file);
        m_db.open();
    }
    ~TableReader()
    {
        m_db.close();
        // Drops the last handle to the connection; removeDatabase() would otherwise warn that it
        // is still in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("tst-reader"));
    }
    // Gives one string per row with the cells joined by '|', such as "17|1|-1234|5|2025-03-04
    // 09:15:02". A failed statement gives the single entry "error", while an empty list means
    // success without rows, which is also what an insert returns.
    QStringList rows(const QString &sql = QStringLiteral("select * from VoiceRecord order by rowid"))
    {
        QStringList out;
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            return { QStringLiteral("error") };
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

private:
    QSqlDatabase m_db;
};

// Sorted so that callers do not depend on the order in which FindRecord() returns rows. The
// year-first text sorts in time order.
static QStringList times(const QList<QSqlRecord> &rows)
{
    QStringList out;
    for (const QSqlRecord &r : rows)
        out << r.value(QStringLiteral("Time")).toString();
    out.sort();
    return out;
}

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class tst_QRecordDb : public QObject
{
    Q_OBJECT
private slots:
    void insertWritesTheFiveValuesInOrder();
    void databaseThatIsNotARegularFileIsRefused();
    void findBoundsAreExclusive_data();
    void findBoundsAreExclusive();
    void findReturnsAllColumnsByName();
    void removeDeletesEveryEqualRow();
    void valuesAreBoundNotPasted();
    void closedConnectionFails();
    void databaseThatCannotOpen();
    void databaseWithoutTables();
    void nameInUseLeavesOtherConnectionAlone();
    void longNameIsCutAt63Bytes();
    void shippedSchema();
    void filesWithoutRowsAreEnteredFromTheirNames_data();
    void filesWithoutRowsAreEnteredFromTheirNames();
};

void tst_QRecordDb::insertWritesTheFiveValuesInOrder()
{
    TestAppDir app;
    QVERIFY(app.isValid());
    {
        QRecordDb db("Record1");
        QCOMPARE(db.OpenDb(), 0);
        QCOMPARE(db.insertItem(17, 1, -1234, 5, "2025-03-04 09:15:02"), 0);
        // One file, one row: the same recording entered again (its stream, a retry, the re-index) is not doubled.
        QCOMPARE(db.insertItem(17, 1, -1234, 5, "2025-03-04 09:15:02"), 0);
        // The return value alone can't show this: insertItem() also returns 0 when the table is
        // missing, as databaseWithoutTables() expects.
        QVERIFY(!db.lastStatementFailed());
        // Only GroupID differs, 6 instead of 5, which is enough to make it a separate row.
        QCOMPARE(db.insertItem(17, 1, -1234, 6, "2025-03-04 09:15:02"), 0);
        QCOMPARE(db.CloseDb(), 0);
        QCOMPARE(db.CloseDb(), -1);
    }
    TableReader reader(app.filePath("\\VelMs.db"));
    QCOMPARE(reader.rows(), QStringList({ "17|1|-1234|5|2025-03-04 09:15:02", "17|1|-1234|6|2025-03-04 09:15:02" }));
    // The joined strings hide the storage type, so SQLite is asked for it directly.
    QCOMPARE(reader.rows("select typeof(DevID), typeof(Time) from VoiceRecord limit 1"),
             QStringList({ "integer|text" }));
}

void tst_QRecordDb::findBoundsAreExclusive_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("found");
    const QString a = "2025-03-04 09:15:01", b = "2025-03-04 09:15:02", c = "2025-03-04 23:59:59";
    // With a and c as bounds, the rows stored at exactly a and c are left out and only b remains.
    QTest::newRow("bounds equal to rows") << a << c << QStringList { b };
    QTest::newRow("around all") << "2025-03-04 00:00:00"
                                << "2025-03-05 00:00:00" << QStringList { a, b, c };
    QTest::newRow("start equals end") << b << b << QStringList {};
    QTest::newRow("start after end") << c << a << QStringList {};
    QTest::newRow("next day") << "2025-03-05 00:00:00"
                              << "2025-03-06 00:00:00" << QStringList {};
}

void tst_QRecordDb::findBoundsAreExclusive()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, found);
    TestAppDir app;
    QRecordDb db("reccordListUiConnect");
    QCOMPARE(db.OpenDb(), 0);
    for (const char *t : { "2025-03-04 09:15:01", "2025-03-04 09:15:02", "2025-03-04 23:59:59" })
        db.insertItem(17, 0, 1, 5, t);
    // The toUtf8() temporaries live until the end of the full expression, so the pointers stay
    // valid during the call.
    QCOMPARE(times(db.FindRecord(start.toUtf8().constData(), end.toUtf8().constData())), found);
}

void tst_QRecordDb::findReturnsAllColumnsByName()
{
    TestAppDir app;
    QRecordDb db("reccordListUiConnect");
    QCOMPARE(db.OpenDb(), 0);
    db.insertItem(42, 1, 99, 7, "2025-06-01 12:00:00");
    const QList<QSqlRecord> rows = db.FindRecord("2025-06-01 00:00:00", "2025-06-02 00:00:00");
    // QCOMPARE leaves the test on failure, which protects the rows[0] accesses below.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].count(), 5);
    QCOMPARE(rows[0].value("DevID").toUInt(), 42u);
    QCOMPARE(rows[0].value("Type").toUInt(), 1u);
    QCOMPARE(rows[0].value("ZoneMagic").toUInt(), 99u);
    QCOMPARE(rows[0].value("GroupID").toUInt(), 7u);
    QCOMPARE(rows[0].value("Time").toString(), QStringLiteral("2025-06-01 12:00:00"));
}

void tst_QRecordDb::removeDeletesEveryEqualRow()
{
    TestAppDir app;
    QRecordDb db("auto check storage space");
    QCOMPARE(db.OpenDb(), 0);
    db.insertItem(17, 0, 1, 5, "2025-03-04 09:15:02");
    db.insertItem(17, 1, 1, 5, "2025-03-04 09:15:02"); // differs in Type only
    db.insertItem(17, 0, 1, 5, "2025-03-04 09:15:03"); // differs in Time only
    QCOMPARE(db.removeItem(17, 0, 1, 5, "2025-03-04 09:15:02"), 0);
    QCOMPARE(db.removeItem(99, 0, 1, 5, "2025-03-04 09:15:02"), 0); // nothing to delete is not a failure
    const QList<QSqlRecord> rows = db.FindRecord("2025-01-01 00:00:00", "2026-01-01 00:00:00");
    QCOMPARE(rows.size(), 2);
    // The 09:15:02 left here belongs to the row with Type 1, so removal compares Type as well as
    // Time.
    QCOMPARE(times(rows), QStringList({ "2025-03-04 09:15:02", "2025-03-04 09:15:03" }));
}

void tst_QRecordDb::valuesAreBoundNotPasted()
{
    TestAppDir app;
    QRecordDb db("Record2");
    QCOMPARE(db.OpenDb(), 0);
    db.insertItem(17, 0, 1, 5, "2025-03-04 09:15:02");
    // Pasted into the SQL, this text would close the quote and its '1'='1' would let the 2025 row
    // match. Bound, it is one string that sorts after "2025...", so nothing is found.
    QVERIFY(db.FindRecord("2030' or '1'='1", "2030-01-01 00:00:00").isEmpty());
    // Pasted, the condition would be true for every row and empty the table. Bound, it equals no
    // Time, and deleting nothing still returns 0.
    QCOMPARE(db.removeItem(17, 0, 1, 5, "x' or '1'='1"), 0);
    QCOMPARE(db.FindRecord("2025-01-01 00:00:00", "2030-01-01 00:00:00").size(), 1);
}

void tst_QRecordDb::closedConnectionFails()
{
    TestAppDir app;
    QRecordDb never("Record3");
    QCOMPARE(never.CloseDb(), -1);
    QCOMPARE(never.insertItem(17, 0, 1, 5, "2025-03-04 09:15:02"), -1);
    QCOMPARE(never.removeItem(17, 0, 1, 5, "2025-03-04 09:15:02"), -1);
    QVERIFY(never.FindRecord("2025-01-01 00:00:00", "2030-01-01 00:00:00").isEmpty());

    QRecordDb closed("Record4");
    QCOMPARE(closed.OpenDb(), 0);
    QCOMPARE(closed.CloseDb(), 0);
    QCOMPARE(closed.insertItem(17, 0, 1, 5, "2025-03-04 09:15:02"), -1);
    TableReader reader(app.filePath("\\VelMs.db"));
    // An empty list rather than "error" shows that the table is there and that the refused insert
    // wrote nothing.
    QVERIFY(reader.rows().isEmpty());
}

void tst_QRecordDb::databaseThatCannotOpen()
{
    TestAppDir app(TestAppDir::WithoutDatabase);
    QVERIFY(QDir().mkdir(app.filePath("\\VelMs.db"))); // a directory where the file should be
    QRecordDb db("Record5");
    QCOMPARE(db.OpenDb(), -1);
    QCOMPARE(db.insertItem(17, 0, 1, 5, "2025-03-04 09:15:02"), -1);
    QCOMPARE(db.removeItem(17, 0, 1, 5, "2025-03-04 09:15:02"), -1);
    QVERIFY(db.FindRecord("2025-01-01 00:00:00", "2030-01-01 00:00:00").isEmpty());
    QCOMPARE(db.CloseDb(), -1);
}

// A missing table does not make insertItem() or removeItem() return -1; that value appears here
// only for a connection that is not open. A 0 therefore does not prove that a row was written.
void tst_QRecordDb::databaseWithoutTables()
{
    TestAppDir app(TestAppDir::WithoutDatabase);
    QRecordDb db("Record6");
    QCOMPARE(db.OpenDb(), 0); // the driver creates an empty file
    QCOMPARE(db.insertItem(17, 0, 1, 5, "2025-03-04 09:15:02"), 0);
    QCOMPARE(db.removeItem(17, 0, 1, 5, "2025-03-04 09:15:02"), 0);
    QVERIFY(db.FindRecord("2025-01-01 00:00:00", "2030-01-01 00:00:00").isEmpty());
    QCOMPARE(db.CloseDb(), 0);
    TableReader reader(app.filePath("\\VelMs.db"));
    QCOMPARE(reader.rows("select name from sqlite_master"), QStringList()); // the library created nothing
}

void tst_QRecordDb::nameInUseLeavesOtherConnectionAlone()
{
    TestAppDir app;
    QRecordDb first("Record7");
    QCOMPARE(first.OpenDb(), 0);
    {
        // The inner block destroys the second object before the first is used again, so its
        // destructor is tested too: it must not remove a connection it failed to open.
        QRecordDb second("Record7");
        QCOMPARE(second.OpenDb(), -1);
    }
    QCOMPARE(first.insertItem(17, 0, 1, 5, "2025-03-04 09:15:02"), 0);
    QCOMPARE(first.FindRecord("2025-01-01 00:00:00", "2030-01-01 00:00:00").size(), 1);
    QVERIFY(QSqlDatabase::contains("Record7"));
}

void tst_QRecordDb::longNameIsCutAt63Bytes()
{
    TestAppDir app;
    const QByteArray longName(100, 'n');
    QRecordDb db(longName.constData());
    QCOMPARE(db.connectionName(), QString(63, QLatin1Char('n')));
    QCOMPARE(db.OpenDb(), 0);
    // Qt knows the connection by the cut name, so long names that share their first 63 bytes
    // clash.
    QVERIFY(QSqlDatabase::contains(QString(63, QLatin1Char('n'))));
}

void tst_QRecordDb::shippedSchema()
{
    TestAppDir app;
    TableReader reader(app.filePath("\\VelMs.db"));
    // WAL mode is stored in the database file, so a fresh connection reports it.
    QCOMPARE(reader.rows("PRAGMA journal_mode"), QStringList({ "wal" }));
    auto columns = [&](const char *table) {
        QStringList names;
        // A table_info row starts with the column's number and name, so section 1 of "0|DevID|..."
        // is "DevID".
        for (const QString &r : reader.rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            names << r.section('|', 1, 1);
        return names;
    };
    QCOMPARE(columns("VoiceRecord"), QStringList({ "DevID", "Type", "ZoneMagic", "GroupID", "Time" }));
    QCOMPARE(columns("Terminal"), QStringList({ "ID", "Name" }));
    QCOMPARE(columns("Panorama"),
             QStringList({ "serial", "x", "y", "width", "height", "online_image", "offline_image", "maintenance_image",
                           "use_status", "name" }));
    const QStringList plan
        = reader.rows("EXPLAIN QUERY PLAN select * from VoiceRecord where Time > '2025-01-01 00:00:00' and Time < "
                      "'2025-01-02 00:00:00'");
    // The range search on Time must go through an index. Only part of the plan is matched because
    // its wording differs between SQLite versions.
    QVERIFY2(plan.join(' ').contains("USING INDEX"), qPrintable(plan.join(' ')));
    QCOMPARE(reader.rows("insert into Terminal values (1, 'a')"), QStringList());
    // The same ID with another name must fail, so ID alone is the unique key. The inserts below
    // check the same for serial, and that the other Panorama columns may be omitted.
    QCOMPARE(reader.rows("insert into Terminal values (1, 'b')"), QStringList({ "error" }));
    QCOMPARE(reader.rows("insert into Panorama (serial) values ('s')"), QStringList());
    QCOMPARE(reader.rows("insert into Panorama (serial) values ('s')"), QStringList({ "error" }));
}

void tst_QRecordDb::databaseThatIsNotARegularFileIsRefused()
{
#ifdef Q_OS_UNIX
    TestAppDir app;
    const QString db = app.filePath("\\VelMs.db");
    const QString moved = app.filePath("\\real.db");
    QVERIFY(QFile::rename(db, moved));
    // The link leads to a perfectly good database, so the refusal is about the link and not the
    // content.
    QVERIFY(QFile::link(moved, db));
    QRecordDb index("tst-link");
    QCOMPARE(index.OpenDb(), -1);
    QVERIFY(!index.isOpen());
#endif
}

void tst_QRecordDb::filesWithoutRowsAreEnteredFromTheirNames_data()
{
    QTest::addColumn<bool>("dropTable");
    QTest::newRow("rows lost") << false;
    QTest::newRow("table missing") << true;
}

// Plants files, enters rows for some of them, then checks that scan() picks the right names and
// addMissingRows() fills only the gaps. A name holds the time, DevID, Type, ZoneMagic and GroupID:
// "2025-03-04 09-16-00 17 1 1234 5.snd" becomes "17|1|1234|5|2025-03-04 09:16:00".
void tst_QRecordDb::filesWithoutRowsAreEnteredFromTheirNames()
{
    QFETCH(bool, dropTable);
    TestAppDir app;
    // Reports success as a bool because QVERIFY returns without a value and can't be used inside
    // this lambda.
    auto touch = [&app](const QString &relative) {
        QDir().mkpath(QFileInfo(app.filePath(relative)).absolutePath());
        QFile f(app.filePath(relative));
        return f.open(QIODevice::WriteOnly) && f.write(QByteArray(640, '\1')) == 640;
    };
    QVERIFY(touch("\\voice\\17\\2025-03-04 09-15-02 17 0 1234 5.snd"));  // has its row
    QVERIFY(touch("\\voice\\17\\2025-03-04 09-16-00 17 1 1234 5.snd"));  // lost its row
    QVERIFY(touch("\\voice\\-3\\2025-02-01 00-00-00 -3 0 -1 255.snd"));  // lost its row
    QVERIFY(touch("\\voice\\17\\2025-03-04 09-17-00 18 0 1234 5.snd"));  // another station's name
    QVERIFY(touch("\\voice\\017\\2025-03-04 09-18-00 17 0 1234 5.snd")); // not the rule's folder
    QVERIFY(touch("\\voice\\17\\notes.snd"));
    QVERIFY(touch("\\voice\\17\\2025-03-04 09-19-00 17 0 1234 5.wav"));
#ifdef Q_OS_UNIX
    // The link has a well-formed name with a time of its own, so it would appear in the scan if
    // links were accepted.
    QVERIFY(QFile::link(app.filePath("\\voice\\17\\2025-03-04 09-15-02 17 0 1234 5.snd"),
                        app.filePath("\\voice\\17\\2025-03-04 09-20-00 17 0 1234 5.snd")));
#endif
    QRecordDb db("tst-rebuild");
    QCOMPARE(db.OpenDb(), 0);
    QCOMPARE(db.insertItem(17, 0, 1234, 5, "2025-03-04 09:15:02"), 0);
    QCOMPARE(db.insertItem(99, 0, 1, 1, "2025-01-01 00:00:00"), 0); // a row without its file stays
    if (dropTable) {
        // Drops the table through the connection that db itself has open; the block ends the query
        // before db is used further.
        QSqlQuery q(QSqlDatabase::database(db.connectionName()));
        QVERIFY(q.exec("drop table VoiceRecord"));
        QCOMPARE(db.addMissingRows(RecordFiles::scan()), -1);
        QVERIFY(db.lastErrorText().contains("VoiceRecord"));
        // The table comes back empty, so both rows inserted above are gone.
        QCOMPARE(db.ensureTable(), 0);
    }

    const QList<RecordFiles::Entry> files = RecordFiles::scan();
    QStringList found;
    for (const RecordFiles::Entry &e : files)
        found << QFileInfo(e.path).fileName();
    // Oldest first, only names the rule forms in their own station's folder, no link.
    QCOMPARE(found, QStringList({ "2025-02-01 00-00-00 -3 0 -1 255.snd", "2025-03-04 09-15-02 17 0 1234 5.snd",
                                  "2025-03-04 09-16-00 17 1 1234 5.snd" }));
    // With the table recreated all three files need a row. Otherwise 09-15-02 still has its own
    // and only two are added.
    QCOMPARE(db.addMissingRows(files), dropTable ? 3 : 2);
    QCOMPARE(db.addMissingRows(files), 0);
    TableReader reader(app.filePath("\\VelMs.db"));
    QStringList expected { "-3|0|-1|255|2025-02-01 00:00:00", "17|0|1234|5|2025-03-04 09:15:02",
                           "17|1|1234|5|2025-03-04 09:16:00" };
    // Station 99 has no file, so its row can't be rebuilt once the table was dropped.
    if (!dropTable)
        expected << "99|0|1|1|2025-01-01 00:00:00";
    QStringList rows = reader.rows();
    // Row order depends on which rows were entered first and differs between the two cases, so
    // both lists are sorted before comparing.
    rows.sort();
    expected.sort();
    QCOMPARE(rows, expected);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_QRecordDb)
#include "tst_QRecordDb.moc"
