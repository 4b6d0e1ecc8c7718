/*
 * Exercises the station map model and its database gateway against a real SQLite file: loading,
 * adding, deleting, changing status, and the results when a table, row or image name is unusable.
 * The tests first create a temporary application directory, then usually a PanoramaTable as a
 * second connection to the same file, and then the object under test. That order matters, because
 * the model reads the table when it is constructed: rows inserted earlier are in its list, rows
 * inserted later appear only after a reload. Model answers and table rows are compared separately,
 * since memory and database can differ.
 */
#include "PanoramaTable.h"
#include "QAppDir.h"
#include "panorama/QPanoramaDeviceDb.h"
#include "panorama/QPanoramaInfo.h"
#include "support/TestAppDir.h"

#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// The map model and its table gateway against a real SQLite file in a temporary application directory.
class tst_QPanoramaInfo : public QObject
{
    Q_OBJECT
private slots:
    void emptyTableLoadsNoStation();
    void loadsRowsInTableOrderWithStoredValues();
    void unknownSerialGivesNotOnMapValues();
    void imagePathsAreComposedFromFileNames_data();
    void imagePathsAreComposedFromFileNames();
    void findAllBsCopiesAtMostN_data();
    void findAllBsCopiesAtMostN();
    void deleteBsRemovesOneEntryWithoutReload();
    void addBsAndChangeUseStatusReloadTheTable();
    void writesOfUnknownSerialChangeNothing();
    void duplicateSerialRejectedByUniqueTable();
    void duplicateSerialAcceptedByPlainTable();
    void failingWritesLeaveMemoryUnchanged();
    void missingTableGivesEmptyModelAndFailingWrites();
    void emptyTextsStayReachable_data();
    void emptyTextsStayReachable();
    void imageNamesStayInTheImageFolder_data();
    void imageNamesStayInTheImageFolder();
    void databaseThatIsNotARegularFileIsRefused_data();
    void databaseThatIsNotARegularFileIsRefused();
};

namespace {
// Has the ten columns in the order PanoramaTable::insert() binds them, because that statement
// names no columns and relies on position alone. Serial carries no unique constraint here, so two
// rows may share one.
const char kPlainTable[] = "create table Panorama (serial TEXT, x INTEGER, y INTEGER, width INTEGER, height INTEGER, "
                           "online_image TEXT, offline_image TEXT, maintenance_image TEXT, use_status INTEGER, "
                           "name TEXT)";

// Fills an existing table with three rows that differ where it matters: B has a negative x, a y of
// 0 and maintenance status, and C has an empty offline image and an empty name. The && chain stops
// at the first insert that fails, so a true result means that all three rows are in. Many expected
// values below come from these rows.
bool insertABC(PanoramaTable &t)
{
    return t.insert("A", 10, 20, 64, 48, "a_on.png", "a_off.png", "a_mt.png", PANO_DEV_USE_NORMAL, "一号站")
        && t.insert("B", -5, 0, 32, 32, "b_on.png", "b_off.png", "b_mt.png", PANO_DEV_USE_MAINTENANCE, "二号站")
        && t.insert("C", 1920, 1080, 1, 2, "c_on.png", "", "c_mt.png", PANO_DEV_USE_NORMAL, "");
}

// Asks for the application directory at the time of the call, so it gives the test's folder only
// while its TestAppDir exists. The trailing slash lets a file name be appended directly.
QString imageDir()
{
    return QAppDir::path() + QStringLiteral("/panorama/images/");
}
}

void tst_QPanoramaInfo::emptyTableLoadsNoStation()
{
    TestAppDir dir;
    QVERIFY(dir.isValid());
    {
        QPanoramaDeviceDb db;
        // 0 means that the table is there but holds no row; a count that cannot be read gives -1,
        // as in missingTableGivesEmptyModelAndFailingWrites().
        QCOMPARE(db.getBsCount(), 0);
    }
    QPanoramaInfo model;
    QCOMPARE(model.getAllBsSrial(), QStringList());
}

void tst_QPanoramaInfo::loadsRowsInTableOrderWithStoredValues()
{
    TestAppDir dir;
    PanoramaTable t(dir.filePath("\\VelMs.db"));
    QVERIFY(insertABC(t));

    QPanoramaInfo model;
    QCOMPARE(model.getAllBsSrial(), (QStringList { "A", "B", "C" }));
    // A negative coordinate must come back as stored and not be mistaken for the -1 that an
    // unknown serial gives.
    QCOMPARE(model.getBsRx("B"), -5);
    QCOMPARE(model.getBsRy("B"), 0);
    QCOMPARE(model.getBsWidth("B"), 32);
    QCOMPARE(model.getBsHeight("B"), 32);
    QCOMPARE(model.getBsName("B"), QStringLiteral("二号站"));
    QCOMPARE(model.getUseStatus("B"), PANO_DEV_USE_MAINTENANCE);
    QCOMPARE(model.getBsRx("C"), 1920);
    QCOMPARE(model.getBsRy("C"), 1080);
    QCOMPARE(model.getBsWidth("C"), 1);
    QCOMPARE(model.getBsHeight("C"), 2);
    // QString's comparison takes null and empty as equal, so this accepts either form.
    QCOMPARE(model.getBsName("C"), QString());
    QCOMPARE(model.getUseStatus("A"), PANO_DEV_USE_NORMAL);
    QCOMPARE(model.getBsMapBackgroundPath(), QAppDir::path() + QStringLiteral("/panorama/Map.png"));
}

void tst_QPanoramaInfo::unknownSerialGivesNotOnMapValues()
{
    TestAppDir dir;
    PanoramaTable t(dir.filePath("\\VelMs.db"));
    QVERIFY(insertABC(t));
    QPanoramaInfo model;
    // Serials compare exactly: neither another case nor a trailing blank finds "A".
    for (const QString &serial : { QStringLiteral("Z"), QStringLiteral("a"), QStringLiteral("A ") }) {
        QCOMPARE(model.getBsRx(serial), -1);
        QCOMPARE(model.getBsRy(serial), -1);
        QCOMPARE(model.getBsWidth(serial), -1);
        QCOMPARE(model.getBsHeight(serial), -1);
        // isNull() is stricter than isEmpty(): an unknown serial gives a null string, while a
        // known station with an empty file name gives the image folder's path.
        QVERIFY(model.getBsOnlineImagePath(serial).isNull());
        QVERIFY(model.getBsOfflineImagePath(serial).isNull());
        QVERIFY(model.getBsMaintenanceImagePath(serial).isNull());
        QVERIFY(model.getBsName(serial).isNull());
        // 0 is neither of the two statuses used here, which are stored as 1 and 2, so a caller can
        // tell an unknown serial from a station in normal use.
        QCOMPARE(int(model.getUseStatus(serial)), 0);
    }
}

void tst_QPanoramaInfo::imagePathsAreComposedFromFileNames_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("online");
    QTest::addColumn<QString>("offline");
    QTest::addColumn<QString>("maintenance");
    QTest::newRow("plain file names") << "A"
                                      << "a_on.png"
                                      << "a_off.png"
                                      << "a_mt.png";
    QTest::newRow("empty file name gives the image directory") << "C"
                                                               << "c_on.png"
                                                               << ""
                                                               << "c_mt.png";
}

void tst_QPanoramaInfo::imagePathsAreComposedFromFileNames()
{
    QFETCH(QString, serial);
    QFETCH(QString, online);
    QFETCH(QString, offline);
    QFETCH(QString, maintenance);
    // A Chinese-named application directory: paths are composed as text, never re-encoded.
    TestAppDir dir(TestAppDir::WithDatabase, QStringLiteral("全景 目录"));
    PanoramaTable t(dir.filePath("\\VelMs.db"));
    QVERIFY(insertABC(t));
    QPanoramaInfo model;
    // The stored value holds only the file name and the model puts the folder in front. For C the
    // offline name is empty, so the expected result is the folder with its trailing slash.
    QCOMPARE(model.getBsOnlineImagePath(serial), imageDir() + online);
    QCOMPARE(model.getBsOfflineImagePath(serial), imageDir() + offline);
    QCOMPARE(model.getBsMaintenanceImagePath(serial), imageDir() + maintenance);
    // The expected paths are built from QAppDir too, so this makes sure that they really lie in
    // the test's own directory; otherwise both sides could agree on a wrong folder.
    QVERIFY(imageDir().startsWith(dir.path()));
}

void tst_QPanoramaInfo::findAllBsCopiesAtMostN_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("copied");
    QTest::newRow("n equal to the rows") << 3 << 3;
    QTest::newRow("n smaller than the rows") << 2 << 2;
    QTest::newRow("n larger than the rows") << 5 << 3;
    QTest::newRow("n of 0") << 0 << 0;
}

void tst_QPanoramaInfo::findAllBsCopiesAtMostN()
{
    QFETCH(int, n);
    QFETCH(int, copied);
    TestAppDir dir;
    PanoramaTable t(dir.filePath("\\VelMs.db"));
    QVERIFY(insertABC(t));

    QPanoramaDeviceDb db;
    QCOMPARE(db.getBsCount(), 3);
    // One guard record past n must stay untouched.
    PANO_DEV_DB_RECORD *records = QPanoramaDeviceDb::newBsRecords(n + 1);
    records[n].serial = QStringLiteral("guard");
    // The result is the smaller of n and the row count: 2 of 3 rows for n = 2, and 3 for n = 5.
    QCOMPARE(db.findAllBs(records, n), copied);
    QCOMPARE(records[n].serial, QStringLiteral("guard"));
    // records[1] is filled only when at least two rows were copied, so the n = 0 case skips the
    // field checks.
    if (copied >= 2) {
        const PANO_DEV_DB_RECORD &b = records[1];
        QCOMPARE(records[0].serial, QStringLiteral("A"));
        QCOMPARE(b.serial, QStringLiteral("B"));
        QCOMPARE(b.x, -5);
        QCOMPARE(b.y, 0);
        QCOMPARE(b.width, 32);
        QCOMPARE(b.height, 32);
        QCOMPARE(b.online_image, QStringLiteral("b_on.png"));
        QCOMPARE(b.offline_image, QStringLiteral("b_off.png"));
        QCOMPARE(b.maintenance_image, QStringLiteral("b_mt.png"));
        QCOMPARE(b.use_status, int(PANO_DEV_USE_MAINTENANCE));
        QCOMPARE(b.name, QStringLiteral("二号站"));
    }
    // Takes the same count as the allocation, guard record included.
    QPanoramaDeviceDb::freeBsRecords(records, n + 1);
}

void tst_QPanoramaInfo::deleteBsRemovesOneEntryWithoutReload()
{
    TestAppDir dir;
    PanoramaTable t(dir.filePath("\\VelMs.db"));
    QVERIFY(insertABC(t));
    QPanoramaInfo model;
    // A row added behind the model's back shows whether DeleteBs re-reads the table.
    QVERIFY(t.insert("D", 0, 0, 0, 0, "", "", "", 1, "behind"));

    QCOMPARE(model.DeleteBs("B"), 0);
    // The table now holds A, C and D, but the list shows only A and C: the entry for B was taken
    // out of memory and D was not picked up.
    QCOMPARE(model.getAllBsSrial(), (QStringList { "A", "C" }));
    QCOMPARE(model.getBsRx("B"), -1);
    // Each text is serial, use status and x, so "C:1:1920" is C in normal use at x 1920.
    QCOMPARE(t.rows(), (QStringList { "A:1:10", "C:1:1920", "D:1:0" }));
}

void tst_QPanoramaInfo::addBsAndChangeUseStatusReloadTheTable()
{
    TestAppDir dir;
    PanoramaTable t(dir.filePath("\\VelMs.db"));
    QVERIFY(insertABC(t));
    QPanoramaInfo model;
    QVERIFY(t.insert("D", 0, 0, 0, 0, "", "", "", 1, "behind"));

    QCOMPARE(model.AddBs("E", 7, 8, 9, 10, "e_on.png", "e_off.png", "e_mt.png", PANO_DEV_USE_NORMAL, "五号"), 0);
    // D appears together with E, so a successful AddBs reads the whole table again instead of
    // appending its own entry.
    QCOMPARE(model.getAllBsSrial(), (QStringList { "A", "B", "C", "D", "E" }));
    QCOMPARE(model.getBsOnlineImagePath("E"), imageDir() + "e_on.png");
    QCOMPARE(model.getBsName("E"), QStringLiteral("五号"));

    QCOMPARE(model.ChangeUseStatus("A", PANO_DEV_USE_MAINTENANCE), 0);
    QCOMPARE(model.getUseStatus("A"), PANO_DEV_USE_MAINTENANCE);
    // Only the use status of that serial's row changed.
    QCOMPARE(t.rows(), (QStringList { "A:2:10", "B:2:-5", "C:1:1920", "D:1:0", "E:1:7" }));
    QCOMPARE(model.getBsRx("A"), 10);
    QCOMPARE(model.getBsName("A"), QStringLiteral("一号站"));
}

void tst_QPanoramaInfo::writesOfUnknownSerialChangeNothing()
{
    TestAppDir dir;
    PanoramaTable t(dir.filePath("\\VelMs.db"));
    QVERIFY(insertABC(t));
    QPanoramaInfo model;
    // In SQL an update or delete that matches no row still succeeds, so both calls answer 0. A
    // result of -1 means that the statement itself failed, not that the serial was missing.
    QCOMPARE(model.ChangeUseStatus("Z", PANO_DEV_USE_MAINTENANCE), 0);
    QCOMPARE(model.DeleteBs("Z"), 0);
    QCOMPARE(model.getAllBsSrial(), (QStringList { "A", "B", "C" }));
    QCOMPARE(t.rows(), (QStringList { "A:1:10", "B:2:-5", "C:1:1920" }));
}

// The installed table declares serial unique.
void tst_QPanoramaInfo::duplicateSerialRejectedByUniqueTable()
{
    TestAppDir dir;
    PanoramaTable t(dir.filePath("\\VelMs.db"));
    QVERIFY(insertABC(t));
    QPanoramaInfo model;
    // The insert breaks the unique constraint and gives -1, and the station already stored under B
    // keeps its values in memory.
    QCOMPARE(model.AddBs("B", 1, 1, 1, 1, "x", "x", "x", PANO_DEV_USE_NORMAL, "again"), -1);
    QCOMPARE(model.getAllBsSrial(), (QStringList { "A", "B", "C" }));
    QCOMPARE(model.getBsName("B"), QStringLiteral("二号站"));
}

void tst_QPanoramaInfo::duplicateSerialAcceptedByPlainTable()
{
    // Starts without the installed table, so that the test can create its own one that accepts a
    // serial twice.
    TestAppDir dir(TestAppDir::WithoutDatabase);
    PanoramaTable t(dir.filePath("\\VelMs.db"));
    QVERIFY(t.exec(kPlainTable));
    QVERIFY(insertABC(t));
    QPanoramaInfo model;

    QCOMPARE(model.AddBs("A", 99, 99, 1, 1, "x", "x", "x", PANO_DEV_USE_MAINTENANCE, "second"), 0);
    QCOMPARE(model.getAllBsSrial(), (QStringList { "A", "B", "C", "A" }));
    // The first entry in row order answers.
    QCOMPARE(model.getBsRx("A"), 10);
    QCOMPARE(model.getBsName("A"), QStringLiteral("一号站"));

    // Both rows leave the table, only the first entry leaves memory.
    QCOMPARE(model.DeleteBs("A"), 0);
    QCOMPARE(t.rows(), (QStringList { "B:2:-5", "C:1:1920" }));
    // The list was A, B, C, A and lost its first entry, so the second A, with x 99, now answers
    // for that serial.
    QCOMPARE(model.getAllBsSrial(), (QStringList { "B", "C", "A" }));
    QCOMPARE(model.getBsRx("A"), 99);
}

void tst_QPanoramaInfo::failingWritesLeaveMemoryUnchanged()
{
    TestAppDir dir;
    PanoramaTable t(dir.filePath("\\VelMs.db"));
    QVERIFY(insertABC(t));
    QPanoramaInfo model;
    QVERIFY(t.exec("drop table Panorama"));

    // With the table gone these writes fail. The old list must survive: a model that reloaded
    // after a failed write would end up empty, because reloading over a missing table clears the
    // list.
    QCOMPARE(model.AddBs("E", 1, 1, 1, 1, "e", "e", "e", PANO_DEV_USE_NORMAL, "e"), -1);
    QCOMPARE(model.ChangeUseStatus("A", PANO_DEV_USE_MAINTENANCE), -1);
    QCOMPARE(model.DeleteBs("B"), -1);
    QCOMPARE(model.getAllBsSrial(), (QStringList { "A", "B", "C" }));
    QCOMPARE(model.getUseStatus("A"), PANO_DEV_USE_NORMAL);
    QCOMPARE(model.getBsRx("B"), -5);
}

void tst_QPanoramaInfo::missingTableGivesEmptyModelAndFailingWrites()
{
    TestAppDir dir(TestAppDir::WithoutDatabase);
    {
        QPanoramaDeviceDb db;
        QCOMPARE(db.getBsCount(), -1);
        // The statement fails before there is a row to copy, and n is 0, so no array is needed for
        // this call.
        QCOMPARE(db.findAllBs(nullptr, 0), -1);
    }
    QPanoramaInfo model;
    QCOMPARE(model.getAllBsSrial(), QStringList());
    QCOMPARE(model.AddBs("A", 1, 1, 1, 1, "a", "a", "a", PANO_DEV_USE_NORMAL, "a"), -1);
    QCOMPARE(model.ChangeUseStatus("A", PANO_DEV_USE_MAINTENANCE), -1);
    QCOMPARE(model.DeleteBs("A"), -1);
    // A reload over a missing table empties the list instead of keeping stale entries.
    model.syncBsPanoInfoFromDB();
    QCOMPARE(model.getAllBsSrial(), QStringList());
}

void tst_QPanoramaInfo::emptyTextsStayReachable_data()
{
    QTest::addColumn<QString>("empty");
    QTest::newRow("null strings") << QString();
    QTest::newRow("empty strings") << QStringLiteral("");
}

// A station stored with empty texts (as a caller may pass null strings) must be stored as empty text, so
// that the statements naming its serial still find its row.
void tst_QPanoramaInfo::emptyTextsStayReachable()
{
    QFETCH(QString, empty);
    TestAppDir dir;
    PanoramaTable t(dir.filePath("\\VelMs.db"));
    QPanoramaInfo model;
    QCOMPARE(model.AddBs(empty, 1, 2, 3, 4, empty, empty, empty, PANO_DEV_USE_NORMAL, empty), 0);
    // A null QString bound as it is becomes SQL NULL, and NULL = '' is not true in SQL. A station
    // stored that way would give a count of 0 here, and a statement naming its serial would miss
    // it.
    QCOMPARE(t.scalar("select count(*) from Panorama where serial = '' and online_image = '' and offline_image = '' "
                      "and maintenance_image = '' and name = ''")
                 .toInt(),
             1);
    QCOMPARE(model.getAllBsSrial(), QStringList { QString() });
    QCOMPARE(model.getBsOnlineImagePath(empty), imageDir());

    QCOMPARE(model.ChangeUseStatus(empty, PANO_DEV_USE_MAINTENANCE), 0);
    // An empty serial, status 2 and x 1: the update found the row by its empty serial.
    QCOMPARE(t.rows(), QStringList { ":2:1" });
    QCOMPARE(model.getUseStatus(empty), PANO_DEV_USE_MAINTENANCE);

    QCOMPARE(model.DeleteBs(empty), 0);
    QCOMPARE(t.rows(), QStringList());
    // DeleteBs changes the list without reading the table, so a reload is needed to show that no
    // row comes back.
    model.syncBsPanoInfoFromDB();
    QCOMPARE(model.getAllBsSrial(), QStringList());
}

void tst_QPanoramaInfo::imageNamesStayInTheImageFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("confined");
    QTest::newRow("file name") << "e_on.png" << true;
    // Dots matter only when two of them make up a whole part of the path; inside a file name they
    // are ordinary characters.
    QTest::newRow("dots inside a name") << "e.on.v2.png" << true;
    QTest::newRow("parent folder") << "../../etc/passwd" << false;
    QTest::newRow("dot-dot alone") << ".." << false;
    QTest::newRow("absolute path") << "/etc/shadow" << false;
    // A backslash counts as a folder separator, whatever platform the test runs on, so this name
    // means e.png in the folder site.
    QTest::newRow("sub-folder of the image folder") << "site\\e.png" << true;
    // Goes one folder down and then two up, which ends outside the image folder although the name
    // starts harmlessly.
    QTest::newRow("dot-dot after a sub-folder") << "site\\..\\..\\VelMs.db" << false;
    QTest::newRow("dot-dot with backslash") << "..\\VelMs.db" << false;
    QTest::newRow("leading backslash") << "\\etc\\passwd" << false;
    QTest::newRow("drive") << "C:\\Windows\\x.png" << false;
}

void tst_QPanoramaInfo::imageNamesStayInTheImageFolder()
{
    QFETCH(QString, name);
    QFETCH(bool, confined);
    QCOMPARE(QPanoramaInfo::isConfinedImageName(name), confined);
    TestAppDir dir;
    PanoramaTable t(dir.filePath("\\VelMs.db"));
    // A row edited by hand: read, it gives no path at all rather than one outside the folder.
    QVERIFY(t.insert("D", 0, 0, 1, 1, name, "d_off.png", "d_mt.png", 1, "hand"));
    // The row was inserted past the model, so what follows tests the check made on reading, apart
    // from the one AddBs makes on writing.
    QPanoramaInfo model;
    QCOMPARE(model.getBsOnlineImagePath("D").isEmpty(), !confined);
    // One refused name blanks only its own path; the station's other images stay available.
    QCOMPARE(model.getBsOfflineImagePath("D"), imageDir() + "d_off.png");
    // Added through the model: refused, nothing written.
    QCOMPARE(model.AddBs("E", 1, 2, 3, 4, "e_on.png", name, "e_mt.png", PANO_DEV_USE_NORMAL, "e"), confined ? 0 : -1);
    // Here the name was passed as the offline image, while row D carries it as the online one, so
    // both positions are covered.
    QCOMPARE(model.getAllBsSrial().contains("E"), confined);
    // D is in the table in either case; E joins it only when its name was accepted.
    QCOMPARE(t.rows().size(), confined ? 2 : 1);
}

void tst_QPanoramaInfo::databaseThatIsNotARegularFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a database with rows") << "link";
    // SQLite would block in open() on a FIFO nobody writes.
    QTest::newRow("fifo") << "fifo";
}

void tst_QPanoramaInfo::databaseThatIsNotARegularFileIsRefused()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    TestAppDir dir;
    QVERIFY(dir.isValid());
    const QString db = dir.filePath("\\VelMs.db");
    const QString moved = dir.filePath("\\elsewhere.db");
    {
        // The scope ends this connection before the file is renamed, so nothing keeps the database
        // open under its old name.
        PanoramaTable table(db);
        QVERIFY(table.isOpen());
        QVERIFY(insertABC(table));
    }
    QVERIFY(QFile::rename(db, moved));
    if (kind == "link")
        QVERIFY(QFile::link(moved, db));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(db).constData(), 0600), 0);
    {
        QPanoramaDeviceDb store;
        // For the link, the target is a complete database with three rows, so -1 shows that the
        // path was refused and not that data was lacking.
        QCOMPARE(store.getBsCount(), -1);
        QCOMPARE(store.insertBs("D", 1, 1, 1, 1, "d", "d", "d", PANO_DEV_USE_NORMAL, "d"), -1);
    }
    QPanoramaInfo model;
    QCOMPARE(model.getAllBsSrial(), QStringList());
    // Nothing was written through the link either.
    PanoramaTable target(moved);
    // The three rows of insertABC() and no D.
    QCOMPARE(target.scalar("select count(*) from Panorama").toInt(), 3);
#else
    QSKIP("links and FIFOs are checked on Unix");
#endif
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_QPanoramaInfo)
#include "tst_QPanoramaInfo.moc"
