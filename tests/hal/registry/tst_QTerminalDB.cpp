/*
 * Covers the SQLite store of terminal names and call statuses. Writing calls answer 0 or -1, while
 * lookups answer with an empty string or list when there is nothing to give. Rows that the class
 * itself refuses to write, and tables of another shape, are prepared with execOn over a second
 * connection. Each test makes its TestAppDir before any QTerminalDB, so the directory is there
 * when OpenDb runs and is removed only after the connections are closed.
 */
#include "VelHalDef.h"
#include "registry/QTerminalDB.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

class tst_QTerminalDB : public QObject
{
    Q_OBJECT
private slots:
    void storesFindsAndRemoves();
    void insertTakesOnlyAddressableIds_data();
    void insertTakesOnlyAddressableIds();
    void duplicateIdFollowsInstalledTable_data();
    void duplicateIdFollowsInstalledTable();
    void textIsBoundNotSpliced();
    void missingTableFailsEachStatement();
    void unopenedOrUnopenableDatabase();
    void twoConnectionsShareTheFile();
    void destructionReleasesConnectionName();
    void statusesAreKeptAcrossConnections_data();
    void statusesAreKeptAcrossConnections();
    void statusTableIsAddedToAnOlderDatabase();
};

namespace {
// Flattens each record to "ID=Name" in the order the query gave, so one comparison checks content
// and order. The columns are read by name, so it does not notice their positions.
QStringList ids(const QList<QSqlRecord> &records)
{
    QStringList out;
    for (const QSqlRecord &r : records)
        out << r.value(QStringLiteral("ID")).toString() + QLatin1Char('=') + r.value(QStringLiteral("Name")).toString();
    return out;
}

// Runs one statement on the database file through a connection of its own.
bool execOn(const QString &file, const QString &sql)
{
    bool ok = false;
    {
        // The handle must be destroyed before removeDatabase is called below, hence the block
        // around it. The query is a temporary and is gone by the end of its own statement.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst-setup"));
        db.setDatabaseName(file);
        // If the file cannot be opened, the statement is not tried and the result is false.
        ok = db.open() && QSqlQuery(db).exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst-setup"));
    return ok;
}
}

void tst_QTerminalDB::storesFindsAndRemoves()
{
    TestAppDir app;
    QVERIFY(app.isValid());
    QTerminalDB db(QStringLiteral("terminal"));
    QCOMPARE(db.OpenDb(), 0);
    // The installed database already has the Terminal table, and it is empty.
    QVERIFY(db.findAllRecord().isEmpty());

    QCOMPARE(db.insert(7, QStringLiteral("导演")), 0);
    QCOMPARE(db.insert(3, QStringLiteral("摄像 1")), 0);
    // A row an older version stored outside 1-255 is listed and found as it is, and can be removed.
    QVERIFY(execOn(app.filePath("\\VelMs.db"), QStringLiteral("insert into Terminal values (300, 'old')")));
    QCOMPARE(db.findNameByID(3), QStringLiteral("摄像 1"));
    QCOMPARE(db.findNameByID(300), QStringLiteral("old"));
    QCOMPARE(db.findNameByID(4), QString());
    // The list keeps the order of insertion and is not sorted by ID: 7 was stored before 3.
    QCOMPARE(ids(db.findAllRecord()), (QStringList { "7=导演", "3=摄像 1", "300=old" }));
    const QSqlRecord first = db.findAllRecord().value(0);
    // Callers can rely on exactly two columns, ID first and Name second.
    QCOMPARE(first.count(), 2);
    QCOMPARE(first.fieldName(0), QStringLiteral("ID"));
    QCOMPARE(first.fieldName(1), QStringLiteral("Name"));

    QCOMPARE(db.remove(7), 0);
    QCOMPARE(db.remove(7), 0); // nothing left to delete is not an error
    QCOMPARE(db.findNameByID(7), QString());
    QCOMPARE(ids(db.findAllRecord()), (QStringList { "3=摄像 1", "300=old" }));
    // remove has no range check like that of insert; with one, an old row such as 300 could not be
    // deleted any more.
    QCOMPARE(db.remove(300), 0);
    QCOMPARE(ids(db.findAllRecord()), (QStringList { "3=摄像 1" }));
    QCOMPARE(db.CloseDb(), 0);
    // Closing is not repeatable: the second call finds nothing open and says so, and so does an
    // insert after it.
    QCOMPARE(db.CloseDb(), -1);
    QCOMPARE(db.insert(8, QStringLiteral("closed")), -1);
}

void tst_QTerminalDB::insertTakesOnlyAddressableIds_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("result");
    QTest::newRow("1") << 1 << 0;
    QTest::newRow("255") << 255 << 0;
    QTest::newRow("0") << 0 << -1;
    QTest::newRow("256") << 256 << -1;
    QTest::newRow("300 (would be sent as 44)") << 300 << -1;
    // The range has to be checked on the full int. Cut to a byte, -5 would be 251 and the largest
    // int 255, and both would pass as valid IDs.
    QTest::newRow("negative") << -5 << -1;
    QTest::newRow("largest int") << INT_MAX << -1;
}

// The call control carries one byte per terminal: the store takes no ID it could not address.
void tst_QTerminalDB::insertTakesOnlyAddressableIds()
{
    QFETCH(int, id);
    QFETCH(int, result);
    TestAppDir app;
    QVERIFY(app.isValid());
    QTerminalDB db(QStringLiteral("terminal"));
    QCOMPARE(db.OpenDb(), 0);
    QCOMPARE(db.insert(id, QStringLiteral("t")), result);
    // A refused ID must leave no row behind, so the table is checked as well as the result.
    QCOMPARE(db.findAllRecord().size(), result == 0 ? 1 : 0);
}

void tst_QTerminalDB::duplicateIdFollowsInstalledTable_data()
{
    QTest::addColumn<QString>("tableSql");
    QTest::addColumn<int>("secondInsert");
    QTest::addColumn<QStringList>("rows");

    // An empty tableSql keeps the table as installed, where the second insert of ID 9 breaks the
    // uniqueness and fails.
    QTest::newRow("installed table, unique IDs") << QString() << -1 << QStringList { "9=first" };
    // This table has no key, so both rows are accepted. insert therefore makes no duplicate check
    // of its own: the table decides.
    QTest::newRow("table allowing duplicates") << QStringLiteral("CREATE TABLE Terminal (ID INTEGER, Name TEXT)") << 0
                                               << QStringList { "9=first", "9=second" };
}

void tst_QTerminalDB::duplicateIdFollowsInstalledTable()
{
    QFETCH(QString, tableSql);
    QFETCH(int, secondInsert);
    QFETCH(QStringList, rows);
    TestAppDir app;
    if (!tableSql.isEmpty()) {
        // The table is swapped before OpenDb, so the class meets it as a database it did not
        // prepare.
        QVERIFY(execOn(app.filePath("\\VelMs.db"), QStringLiteral("DROP TABLE Terminal")));
        QVERIFY(execOn(app.filePath("\\VelMs.db"), tableSql));
    }
    QTerminalDB db(QStringLiteral("terminal"));
    QCOMPARE(db.OpenDb(), 0);
    QCOMPARE(db.insert(9, QStringLiteral("first")), 0);
    QCOMPARE(db.insert(9, QStringLiteral("second")), secondInsert);
    QCOMPARE(ids(db.findAllRecord()), rows);
    // With two rows the first one the query yields wins.
    QCOMPARE(db.findNameByID(9), QStringLiteral("first"));
}

void tst_QTerminalDB::textIsBoundNotSpliced()
{
    TestAppDir app;
    QTerminalDB db(QStringLiteral("terminal"));
    QCOMPARE(db.OpenDb(), 0);
    // Pasted into the statement, the quote and bracket would end the insert and the DELETE would
    // run. Bound as a value, the text must come back character for character with both rows still
    // there.
    const QString hostile = QStringLiteral("x'); DELETE FROM Terminal; --");
    QCOMPARE(db.insert(1, QStringLiteral("keep")), 0);
    QCOMPARE(db.insert(2, hostile), 0);
    QCOMPARE(db.findNameByID(2), hostile);
    QCOMPARE(db.findAllRecord().size(), 2);
}

void tst_QTerminalDB::missingTableFailsEachStatement()
{
    TestAppDir app(TestAppDir::WithoutDatabase);
    QTerminalDB db(QStringLiteral("terminal"));
    // SQLite creates a missing file when it opens it, so OpenDb succeeds here and the missing
    // table shows only in the statements that follow.
    QCOMPARE(db.OpenDb(), 0);
    QCOMPARE(db.insert(1, QStringLiteral("a")), -1);
    // Unlike insert, remove answers 0 without the table. In these tests it gives -1 only where the
    // database is not open.
    QCOMPARE(db.remove(1), 0);
    QCOMPARE(db.findNameByID(1), QString());
    QVERIFY(db.findAllRecord().isEmpty());
}

void tst_QTerminalDB::unopenedOrUnopenableDatabase()
{
    TestAppDir app(TestAppDir::WithoutDatabase);
    // Constructed but without OpenDb: each call must fail by its return value instead of needing
    // an open connection.
    QTerminalDB never(QStringLiteral("never"));
    QCOMPARE(never.insert(1, QStringLiteral("a")), -1);
    QCOMPARE(never.remove(1), -1);
    QCOMPARE(never.findNameByID(1), QString());
    QVERIFY(never.findAllRecord().isEmpty());
    QCOMPARE(never.CloseDb(), -1);

    // A directory where the database file should be: SQLite cannot open it.
    QVERIFY(QDir(app.path()).mkdir(QStringLiteral("VelMs.db")));
    QTerminalDB db(QStringLiteral("terminal"));
    QCOMPARE(db.OpenDb(), -1);
    QCOMPARE(db.insert(1, QStringLiteral("a")), -1);
    QCOMPARE(db.remove(1), -1);
    QVERIFY(db.findAllRecord().isEmpty());
}

void tst_QTerminalDB::twoConnectionsShareTheFile()
{
    TestAppDir app;
    QTerminalDB facade(QStringLiteral("terminal"));
    // Two objects with different connection names can be open at once on the same file. Each must
    // see the other's change on its next query, so neither may answer from a list it keeps in
    // memory.
    QTerminalDB page(QStringLiteral("TerminalCallCtrl"));
    QCOMPARE(facade.OpenDb(), 0);
    QCOMPARE(page.OpenDb(), 0);
    QCOMPARE(page.insert(12, QStringLiteral("主持")), 0);
    QCOMPARE(facade.findNameByID(12), QStringLiteral("主持"));
    QCOMPARE(facade.remove(12), 0);
    QVERIFY(page.findAllRecord().isEmpty());
}

void tst_QTerminalDB::destructionReleasesConnectionName()
{
    TestAppDir app;
    {
        QTerminalDB db(QStringLiteral("terminal"));
        QCOMPARE(db.OpenDb(), 0);
        QCOMPARE(db.insert(1, QStringLiteral("a")), 0);
        // The name is registered with Qt while the object lives. The destructor has to release it
        // without a call to CloseDb, or the next object with the same name would meet the old
        // connection.
        QVERIFY(QSqlDatabase::contains(QStringLiteral("terminal")));
    }
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("terminal")));
    QTerminalDB again(QStringLiteral("terminal"));
    QCOMPARE(again.OpenDb(), 0);
    // Only the connection went away; the row is still in the file.
    QCOMPARE(again.findNameByID(1), QStringLiteral("a"));
}

void tst_QTerminalDB::statusesAreKeptAcrossConnections_data()
{
    // Each entry is "ID=status", written in this order. An ID may occur more than once.
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QStringList>("stored");

    QTest::newRow("each status") << QStringList { "1=1", "2=2", "3=3", "4=4" }
                                 << QStringList { "1=1", "2=2", "3=3", "4=4" };
    QTest::newRow("the last write wins") << QStringList { "5=1", "5=3", "5=2" } << QStringList { "5=2" };
    QTest::newRow("unregistered removes") << QStringList { "6=1", "7=2", "6=0" } << QStringList { "7=2" };
    // A status outside the range does more than get ignored: 8=5 deletes the 3 stored just before.
    // 9=-1 has no row to delete and still must return 0.
    QTest::newRow("outside 1-4 removes, never stores") << QStringList { "8=3", "8=5", "9=-1" } << QStringList {};
}

void tst_QTerminalDB::statusesAreKeptAcrossConnections()
{
    QFETCH(QStringList, writes);
    QFETCH(QStringList, stored);
    TestAppDir app;
    {
        QTerminalDB db(QStringLiteral("terminal"));
        QCOMPARE(db.OpenDb(), 0);
        for (const QString &w : writes)
            QCOMPARE(db.saveStatus(w.section('=', 0, 0).toInt(), w.section('=', 1).toInt()), 0);
    }
    QTerminalDB again(QStringLiteral("terminal"));
    QCOMPARE(again.OpenDb(), 0);
    const QHash<int, int> loaded = again.loadStatuses();
    QStringList got;
    for (auto it = loaded.begin(); it != loaded.end(); ++it)
        got << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    // QHash iterates in no fixed order. Sorting as text is enough because the IDs in the rows have
    // one digit.
    got.sort();
    QCOMPARE(got, stored);
}

void tst_QTerminalDB::statusTableIsAddedToAnOlderDatabase()
{
    TestAppDir app;
    const QString file = app.filePath("\\VelMs.db");
    QVERIFY(execOn(file, QStringLiteral("DROP TABLE TerminalStatus")));
    // A value a hand edit could leave: read back as nothing, not as a status.
    {
        // OpenDb has to bring the dropped table back, otherwise the save below could not return 0.
        QTerminalDB db(QStringLiteral("terminal"));
        QCOMPARE(db.OpenDb(), 0);
        QCOMPARE(db.saveStatus(3, TERMINAL_CALL_SEND), 0);
    }
    QVERIFY(execOn(file, QStringLiteral("INSERT INTO TerminalStatus VALUES (4, 77)")));
    QVERIFY(execOn(file, QStringLiteral("INSERT INTO TerminalStatus VALUES (5, 'x')")));
    QTerminalDB db(QStringLiteral("terminal"));
    QCOMPARE(db.OpenDb(), 0);
    const QHash<int, int> loaded = db.loadStatuses();
    // Three rows are in the table, for IDs 3, 4 and 5. The number 77 is no status and 'x' is no
    // number, so only ID 3 is loaded.
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.value(3), int(TERMINAL_CALL_SEND));
    // The terminals' own table keeps its two columns.
    QCOMPARE(db.insert(1, QStringLiteral("a")), 0);
    // The status has a table of its own; as a third column in Terminal it would change the records
    // that findAllRecord returns.
    QCOMPARE(db.findAllRecord().value(0).count(), 2);
}

QTEST_GUILESS_MAIN(tst_QTerminalDB)
#include "tst_QTerminalDB.moc"
