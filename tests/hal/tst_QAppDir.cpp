/*
 * Checks how QAppDir picks the data directory and how it fills it. resolve() is tested as a plain
 * table of inputs and expected layouts, while prepare() and writeProblem() work on real
 * directories. The prepare() tests build a small defaults tree with makeDefaults() inside a
 * QTemporaryDir, let prepare() fill a data directory from it, then look at the resulting files,
 * modes and database. From prepare() and writeProblem() an empty string means success, and other
 * text tells the problem.
 */
#include "QAppDir.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "support/MountNs.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Where the program keeps its files: chosen from the command line, the environment and where it was started
// from; filled from the read-only defaults without ever overwriting what is there.
class tst_QAppDir : public QObject
{
    Q_OBJECT
private slots:
    void resolve_data();
    void resolve();
    void prepareFillsWhatIsMissingAndNeverOverwrites();
    void prepareGivesTheDataDirectorysModes_data();
    void prepareGivesTheDataDirectorysModes();
    void prepareNamesTheMissingDefault_data();
    void prepareNamesTheMissingDefault();
    void writeProblemOfAReadOnlyDirectory();

private:
    QString makeDefaults(const QString &root);
};

void tst_QAppDir::resolve_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("env");
    QTest::addColumn<QString>("exeDir");
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<QString>("defaultsDir");
    QTest::addColumn<bool>("installed");

    // Asked of QAppDir, so the rows hold wherever the program is installed. The rows that start
    // from this directory are the ones that expect installed to be true.
    const QString bin = QAppDir::installedProgramDir();
    const QString defaults = QAppDir::installedDefaultsDir();
    // resolve() passes the same text as its fourth argument; change both together.
    const QString user = "/home/op/.local/share/velms";
    // Data and executable share one directory here, so there is nothing to copy from and
    // defaultsDir is expected empty.
    QTest::newRow("build tree: beside the executable") << QStringList { "VelMsUi" } << QString() << "/src/build/bin"
                                                       << "/src/build/bin" << QString() << false;
    QTest::newRow("installed: the user's data location")
        << QStringList { "VelMsUi" } << QString() << bin << user << defaults << true;
    QTest::newRow("installed, environment")
        << QStringList { "VelMsUi" } << "/srv/velms" << bin << "/srv/velms" << defaults << true;
    // The slash at the end is expected to be dropped: "/mnt/rec/" gives "/mnt/rec".
    QTest::newRow("installed, option wins over environment") << QStringList { "VelMsUi", "--data-dir", "/mnt/rec/" }
                                                             << "/srv/velms" << bin << "/mnt/rec" << defaults << true;
    QTest::newRow("option with equals sign")
        << QStringList { "VelMsUi", "--data-dir=/mnt/录音" } << QString() << bin << "/mnt/录音" << defaults << true;
    QTest::newRow("option without value is ignored")
        << QStringList { "VelMsUi", "--data-dir" } << QString() << bin << user << defaults << true;
    // The executable's place decides installed, not the data's: the data goes to /tmp/x, yet the
    // flag stays false.
    QTest::newRow("build tree pointed elsewhere fills it from beside the executable")
        << QStringList { "VelMsUi", "--data-dir", "/tmp/x" } << QString() << "/src/build/bin"
        << "/tmp/x"
        << "/src/build/bin" << false;
}

void tst_QAppDir::resolve()
{
    QFETCH(QStringList, args);
    QFETCH(QString, env);
    QFETCH(QString, exeDir);
    QFETCH(QString, dataDir);
    QFETCH(QString, defaultsDir);
    QFETCH(bool, installed);
    // Environment value and user location go in as arguments, so the result does not depend on the
    // account that runs the test.
    const QAppDir::Layout layout = QAppDir::resolve(args, env, exeDir, "/home/op/.local/share/velms");
    QCOMPARE(layout.dataDir, dataDir);
    QCOMPARE(layout.defaultsDir, defaultsDir);
    QCOMPARE(layout.installed, installed);
}

// Builds a defaults tree under root and returns its path: a schema, one file in config, one in
// panorama and one in its images folder. Failures to open or write are not reported here; they
// show up in the caller's checks.
QString tst_QAppDir::makeDefaults(const QString &root)
{
    const QString d = root + "/defaults";
    QDir().mkpath(d + "/config");
    QDir().mkpath(d + "/panorama/images");
    QFile schema(d + "/VelMs.sql");
    schema.open(QIODevice::WriteOnly);
    // The semicolon in the comment line catches a reader that splits the script at every
    // semicolon: its second piece would begin with " with a semicolon", which is no SQL. The
    // second table shows that execution goes on after the first statement.
    schema.write("-- a comment line; with a semicolon\nCREATE TABLE Terminal (ID INTEGER, Name TEXT);\n"
                 "CREATE TABLE Other (A INTEGER);\n");
    schema.close();
    for (const char *name : { "/config/NameTable.txt", "/panorama/Map.png", "/panorama/images/on.png" }) {
        QFile f(d + name);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("default ") + name);
        f.close();
        // Installed defaults are root's and read-only.
        f.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return d;
}

void tst_QAppDir::prepareFillsWhatIsMissingAndNeverOverwrites()
{
    QTemporaryDir tmp;
    const QString defaults = makeDefaults(tmp.path());
    // No directory on this path exists yet, so prepare() has to make the whole chain.
    const QString data = tmp.path() + "/home/.local/share/velms";

    QCOMPARE(QAppDir::prepare(data, defaults, DataModes()), QString());
    for (const char *name : { "/VelMs.db", "/config/NameTable.txt", "/panorama/Map.png", "/panorama/images/on.png" })
        QVERIFY2(QFile::exists(data + name), name);
    // A copy that kept the default's read-only mode could not be edited by the operator. The exact
    // bits are compared in prepareGivesTheDataDirectorysModes().
    QVERIFY(QFileInfo(data + "/config/NameTable.txt").isWritable());
    {
        // The block ends the life of the connection object and the query before removeDatabase(),
        // which must not be called while either still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(data + "/VelMs.db");
        QVERIFY(db.open());
        QVERIFY(db.tables().contains("Terminal"));
        QVERIFY(db.tables().contains("Other"));
        // This row marks the database: had the second prepare() built it anew from the schema, ID
        // 7 would be gone.
        QSqlQuery(db).exec("INSERT INTO Terminal VALUES (7, 'kept')");
    }
    QSqlDatabase::removeDatabase("check");

    // The operator edits a file and removes another; a second start restores only the removed one.
    QFile edited(data + "/config/NameTable.txt");
    QVERIFY(edited.open(QIODevice::WriteOnly));
    edited.write("edited");
    edited.close();
    QVERIFY(QFile::remove(data + "/panorama/Map.png"));
    QCOMPARE(QAppDir::prepare(data, defaults, DataModes()), QString());
    QFile again(data + "/config/NameTable.txt");
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), QByteArray("edited"));
    QVERIFY(QFile::exists(data + "/panorama/Map.png"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check2");
        db.setDatabaseName(data + "/VelMs.db");
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT Name FROM Terminal WHERE ID = 7") && q.next());
        QCOMPARE(q.value(0).toString(), QString("kept"));
    }
    QSqlDatabase::removeDatabase("check2");
}

void tst_QAppDir::prepareGivesTheDataDirectorysModes_data()
{
    // The kind travels as an int and is cast back in the test, so the enum needs no metatype
    // declaration.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("dirMode");
    QTest::addColumn<int>("fileMode");
    QTest::newRow("private") << int(DataModes::Private) << 0750 << 0640;
    // The leading 2 is the set-group-ID bit: on Linux, what is created in such a directory takes
    // the directory's group, not the creating process's.
    QTest::newRow("shared") << int(DataModes::Shared) << 02770 << 0660;
}

void tst_QAppDir::prepareGivesTheDataDirectorysModes()
{
    QFETCH(int, kind);
    QFETCH(int, dirMode);
    QFETCH(int, fileMode);
    QTemporaryDir tmp;
    // The defaults are read-only for everyone (makeDefaults): their copies must not keep that mode.
    const QString defaults = makeDefaults(tmp.path());
    const QString data = tmp.path() + "/home/.local/share/velms";
    QCOMPARE(QAppDir::prepare(data, defaults, DataModes(DataModes::Kind(kind))), QString());
    // lstat() looks at the entry itself and would not follow a link. The mask drops the file type
    // but keeps the set-ID bits: 042770 becomes 02770 and is compared as "2770". A path that is
    // not there gives "missing", so the failed comparison explains itself.
    auto mode = [](const QString &path) {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? QString::number(st.st_mode & 07777, 8)
                                                                      : QStringLiteral("missing");
    };
    // Every folder it made, those on the way to the data directory included.
    for (const QString &dir : { tmp.path() + "/home", tmp.path() + "/home/.local", data, data + "/config",
                                data + "/panorama", data + "/panorama/images" })
        QCOMPARE(mode(dir), QString::number(dirMode, 8));
    // VelMs.db has no default to be copied from; it is made from the schema and must still get the
    // same mode as the copies.
    for (const char *file : { "/VelMs.db", "/config/NameTable.txt", "/panorama/Map.png", "/panorama/images/on.png" })
        QCOMPARE(mode(data + file), QString::number(fileMode, 8));
}

void tst_QAppDir::prepareNamesTheMissingDefault_data()
{
    QTest::addColumn<QString>("removed");
    QTest::newRow("schema") << "/VelMs.sql";
    QTest::newRow("config folder") << "/config";
    QTest::newRow("panorama folder") << "/panorama";
}

// Takes one default away and expects prepare() to return a text holding that default's full path,
// whatever the wording around it.
void tst_QAppDir::prepareNamesTheMissingDefault()
{
    QFETCH(QString, removed);
    QTemporaryDir tmp;
    const QString defaults = makeDefaults(tmp.path());
    // The rows name both files and folders, and QFile::remove() does not remove a folder, so the
    // kind is looked up first.
    QVERIFY(QFileInfo(defaults + removed).isDir() ? QDir(defaults + removed).removeRecursively()
                                                  : QFile::remove(defaults + removed));
    const QString problem = QAppDir::prepare(tmp.path() + "/data", defaults, DataModes());
    QVERIFY2(problem.contains(defaults + removed), qPrintable(problem));
    // No half-made database is left to be taken for a good one next time.
    if (removed == "/VelMs.sql")
        QVERIFY(!QFile::exists(tmp.path() + "/data/VelMs.db"));
}

void tst_QAppDir::writeProblemOfAReadOnlyDirectory()
{
    QTemporaryDir tmp;
    QCOMPARE(QAppDir::writeProblem(tmp.path()), QString());
    // The check for writing must leave no trace: the listing includes hidden entries and has to be
    // empty.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    // The checks above have run for every user by now; only the mount part is skipped.
    if (geteuid() != 0)
        QSKIP("mounting a read-only volume needs root");
    QString err;
    QVERIFY2(MountNs::enterPrivate(&err), qPrintable(err));
    const QString ro = tmp.path() + "/ro";
    QVERIFY(QDir().mkpath(ro));
    // Root passes the permission bits of an ordinary read-only directory, but a read-only mount
    // refuses its writes too.
    QVERIFY2(MountNs::mountTmpfs(ro, "size=64k", MS_RDONLY), std::strerror(errno));
    const QString why = QAppDir::writeProblem(ro);
    // Unmounted before the verdict, because a failing QVERIFY2 returns at once and would leave the
    // mount inside the directory that QTemporaryDir is about to remove.
    umount2(ro.toLocal8Bit().constData(), MNT_DETACH);
    QVERIFY2(!why.isEmpty(), "a read-only volume was taken for writable");
}

QTEST_MAIN(tst_QAppDir)
#include "tst_QAppDir.moc"
