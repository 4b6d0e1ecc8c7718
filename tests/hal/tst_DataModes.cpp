#include "DataModes.h"
#include "QAppDir.h"
#include "QLog.h"
#include "VelHalDef.h"
#include "registry/QTerminalDB.h"
#include "registry/QTerminalManager.h"
#include "settings/SettingsStore.h"
#include "support/FakeClock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Which modes a data directory gets, decided from the directory itself, and what that means for operators who
// are different users: in a private directory nobody else reads or writes anything; in a group's shared
// directory every operator of the group reads the settings another wrote, writes the database and appends to the
// log. The operators are real users: this test as a child, started by setpriv with uids and gids that exist
// nowhere on the host (files made for them are removed with the temporary directory).
namespace {
constexpr gid_t GroupId = 61000;
constexpr uid_t FirstOperator = 61001;
constexpr uid_t SecondOperator = 61002;
const char OperatorArg[] = "--operator";
// Both operators log under one start time, so the second appends to the first one's file.
const QDateTime LogTime(QDate(2026, 2, 3), QTime(4, 5, 6));

int modeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

QString octal(int mode)
{
    return QStringLiteral("0") + QString::number(mode, 8);
}

bool changeOwner(const QString &path, uid_t uid, gid_t gid)
{
    return ::chown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

bool changeMode(const QString &path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// One operator's start on `dataDir` (as the program's start-up does it, with the library's own calls): the
// settings, the log and the database, each line of the output one result the parent compares.
int runOperator(const QString &dataDir, const QString &defaultsDir, const QString &name)
{
    QAppDir::Layout layout;
    layout.dataDir = dataDir;
    layout.defaultsDir = defaultsDir;
    const QString problem = QAppDir::setUp(layout);
    std::printf("modes=%s\n", QAppDir::modes().name());
    std::printf("prepare=%s\n", problem.isEmpty() ? "ok" : "failed");
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 0;
    }
    {
        SettingsStore settings(QAppDir::filePath(QStringLiteral("\\VelMs.ini")));
        std::printf("settingsRead=%s\n", settings.isReadable() ? "ok" : "failed");
        std::printf("tokenSeen=%s\n", qPrintable(settings.stringValue(QStringLiteral("api/token"))));
        const bool written = settings.setValue(QStringLiteral("api/token"), QStringLiteral("token-of-") + name, true);
        std::printf("settingsWrite=%s\n", written ? "ok" : "failed");
    }
    FakeClock clock(LogTime);
    QLog log(&clock);
    // log() answers 0 even when its file could not be opened: what counts is the entry in the file, written by
    // the log's own thread.
    const QString entry = QStringLiteral("started by ") + name;
    log.log(LOG_LEVEL_INFO, entry + QLatin1Char('\n'));
    log.waitWritten(5000);
    QFile logFile(log.fileName());
    const bool logged = logFile.open(QIODevice::ReadOnly) && logFile.readAll().contains(entry.toUtf8());
    std::printf("log=%s\n", logged ? "ok" : "failed");
    QTerminalDB db(QStringLiteral("operator"));
    // One row per operator, replaced at each start; the store takes terminal IDs 1-255 only, and the two
    // operators' uids map to two of them.
    const int row = 1 + int(::getuid() % MaxTerminalId);
    bool dbOk = db.OpenDb() == ResultOk && db.remove(row) == ResultOk && db.insert(row, name) == ResultOk;
    // The write-ahead files exist while the connection is open; SQLite gives them the database's mode.
    std::printf("walMode=%s\n", qPrintable(octal(modeOf(QAppDir::filePath(QStringLiteral("\\VelMs.db-wal"))))));
    std::printf("shmMode=%s\n", qPrintable(octal(modeOf(QAppDir::filePath(QStringLiteral("\\VelMs.db-shm"))))));
    dbOk = dbOk && db.findNameByID(row) == name;
    db.CloseDb();
    std::printf("db=%s\n", dbOk ? "ok" : "failed");
    return 0;
}
} // namespace

class tst_DataModes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void decide_data();
    void decide();
    void sharedDirectoryIsReadAndWrittenByEveryOperator();
    void privateDirectoryIsClosedToEveryoneElse();

private:
    QString makeDefaults(const QString &root);
    QHash<QString, QString> operatorRun(uid_t uid, const QStringList &groups, const QString &dataDir,
                                        const QString &defaultsDir);
    // Every folder and file under dir (dir itself included) whose mode is not the wanted one, as "path 0mode".
    QStringList wrongModes(const QString &dir, int dirMode, int fileMode, int secretMode);

    QTemporaryDir m_root;
};

void tst_DataModes::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("making files of other users needs root");
    QVERIFY(m_root.isValid());
    // The operators must reach their folders and this executable.
    QVERIFY(changeMode(m_root.path(), 0755));
    for (QString at = QCoreApplication::applicationFilePath(); at != QLatin1String("/");
         at = QFileInfo(at).absolutePath()) {
        if ((modeOf(at) & 01) == 0)
            QSKIP(qPrintable(at + QStringLiteral(" is closed to other users: the operators could not start")));
    }
}

void tst_DataModes::decide_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ownGroup");
    QTest::addColumn<QString>("below");
    QTest::addColumn<int>("kind");

    QTest::newRow("plain folder") << 0755 << true << QString() << int(DataModes::Private);
    QTest::newRow("group's folder without setgid") << 0770 << false << QString() << int(DataModes::Private);
    QTest::newRow("setgid folder of the user's own group") << 02770 << true << QString() << int(DataModes::Private);
    QTest::newRow("setgid folder of another group") << 02770 << false << QString() << int(DataModes::Shared);
    QTest::newRow("missing folder below a shared one") << 02770 << false << "site/one" << int(DataModes::Shared);
    QTest::newRow("missing folder below a plain one") << 0755 << false << "site/one" << int(DataModes::Private);
}

void tst_DataModes::decide()
{
    QFETCH(int, mode);
    QFETCH(bool, ownGroup);
    QFETCH(QString, below);
    QFETCH(int, kind);
    QTemporaryDir tmp(m_root.path() + QStringLiteral("/decide-XXXXXX"));
    QVERIFY(changeOwner(tmp.path(), 0, ownGroup ? ::getegid() : GroupId));
    QVERIFY(changeMode(tmp.path(), mode));
    const QString target = below.isEmpty() ? tmp.path() : tmp.path() + QLatin1Char('/') + below;
    QCOMPARE(int(DataModes::decide(target).kind()), kind);
}

QString tst_DataModes::makeDefaults(const QString &root)
{
    const QString d = root + QStringLiteral("/defaults");
    QDir().mkpath(d + QStringLiteral("/config"));
    QDir().mkpath(d + QStringLiteral("/panorama/images"));
    QFile::copy(QStringLiteral(VELMS_SCHEMA_SQL), d + QStringLiteral("/VelMs.sql"));
    for (const char *name : { "/config/NameTable.txt", "/panorama/images/on.png" }) {
        QFile f(d + QLatin1String(name));
        f.open(QIODevice::WriteOnly);
        f.write("default");
        f.close();
    }
    // Installed defaults are readable by everyone; their copies must not keep that.
    QDirIterator it(d, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        changeMode(p, QFileInfo(p).isDir() ? 0755 : 0644);
    }
    changeMode(d, 0755);
    return d;
}

QHash<QString, QString> tst_DataModes::operatorRun(uid_t uid, const QStringList &groups, const QString &dataDir,
                                                   const QString &defaultsDir)
{
    QProcess p;
    QStringList args { QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid) };
    args << (groups.isEmpty() ? QStringLiteral("--clear-groups") : QStringLiteral("--groups=") + groups.join(','));
    args << QStringLiteral("--") << QCoreApplication::applicationFilePath() << QLatin1String(OperatorArg) << dataDir
         << defaultsDir << QStringLiteral("op%1").arg(uid);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_root.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("setpriv"), args);
    QHash<QString, QString> out;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        out.insert(QStringLiteral("exit"), QStringLiteral("timed out"));
        return out;
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            out.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    out.insert(QStringLiteral("exit"), QString::number(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1));
    const QByteArray err = p.readAllStandardError();
    if (!err.isEmpty())
        qInfo().noquote() << "operator" << uid << "said:" << err.trimmed();
    return out;
}

QStringList tst_DataModes::wrongModes(const QString &dir, int dirMode, int fileMode, int secretMode)
{
    QStringList wrong;
    auto check = [&wrong](const QString &path, int want) {
        const int mode = modeOf(path);
        if (mode != want)
            wrong << QStringLiteral("%1 %2 (wanted %3)").arg(path, octal(mode), octal(want));
    };
    check(dir, dirMode);
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (QFileInfo(p).isDir())
            check(p, dirMode);
        else
            check(p, p.endsWith(QLatin1String("/VelMs.ini")) ? secretMode : fileMode);
    }
    return wrong;
}

void tst_DataModes::sharedDirectoryIsReadAndWrittenByEveryOperator()
{
    const QString defaults = makeDefaults(m_root.path());
    // The README's recipe: install -d -o root -g velms -m 2770 DIR.
    const QString data = m_root.path() + QStringLiteral("/shared");
    QVERIFY(QDir().mkdir(data));
    QVERIFY(changeOwner(data, 0, GroupId));
    QVERIFY(changeMode(data, 02770));
    const QStringList group { QString::number(GroupId) };

    const QHash<QString, QString> first = operatorRun(FirstOperator, group, data, defaults);
    QCOMPARE(first.value("exit"), QString("0"));
    QCOMPARE(first.value("modes"), QString("shared"));
    QCOMPARE(first.value("prepare"), QString("ok"));
    QCOMPARE(first.value("settingsRead"), QString("ok"));
    QCOMPARE(first.value("settingsWrite"), QString("ok"));
    QCOMPARE(first.value("log"), QString("ok"));
    QCOMPARE(first.value("db"), QString("ok"));
    QCOMPARE(first.value("walMode"), QString("0660"));
    QCOMPARE(first.value("shmMode"), QString("0660"));

    const QHash<QString, QString> second = operatorRun(SecondOperator, group, data, defaults);
    QCOMPARE(second.value("exit"), QString("0"));
    QCOMPARE(second.value("modes"), QString("shared"));
    QCOMPARE(second.value("prepare"), QString("ok"));
    QCOMPARE(second.value("settingsRead"), QString("ok"));
    QCOMPARE(second.value("tokenSeen"), QStringLiteral("token-of-op%1").arg(FirstOperator));
    QCOMPARE(second.value("settingsWrite"), QString("ok"));
    QCOMPARE(second.value("log"), QString("ok"));
    QCOMPARE(second.value("db"), QString("ok"));

    // The first operator sees what the second wrote, in a file the second made anew (the settings are
    // replaced by a rename).
    const QHash<QString, QString> again = operatorRun(FirstOperator, group, data, defaults);
    QCOMPARE(again.value("tokenSeen"), QStringLiteral("token-of-op%1").arg(SecondOperator));
    QCOMPARE(again.value("settingsWrite"), QString("ok"));
    QCOMPARE(again.value("db"), QString("ok"));

    QFile logFile(data + QStringLiteral("/log/log-") + LogTime.toString("yyyy-MM-dd hh-mm-ss") + ".txt");
    QVERIFY2(logFile.open(QIODevice::ReadOnly), qPrintable(logFile.fileName()));
    const QByteArray entries = logFile.readAll();
    QVERIFY2(entries.contains("started by op61001") && entries.contains("started by op61002"), entries.constData());

    const QStringList wrong = wrongModes(data, 02770, 0660, 0660);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    // Everything carries the operators' group, whoever made it.
    QDirIterator it(data, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QCOMPARE(QFileInfo(p).groupId(), uint(GroupId));
    }
}

void tst_DataModes::privateDirectoryIsClosedToEveryoneElse()
{
    const QString defaults = makeDefaults(m_root.path());
    // The operator's home; the data directory in it does not exist yet.
    const QString home = m_root.path() + QStringLiteral("/home-op");
    QVERIFY(QDir().mkdir(home));
    QVERIFY(changeOwner(home, FirstOperator, FirstOperator));
    QVERIFY(changeMode(home, 0755));
    const QString data = home + QStringLiteral("/.local/share/velms");

    const QHash<QString, QString> first = operatorRun(FirstOperator, {}, data, defaults);
    QCOMPARE(first.value("exit"), QString("0"));
    QCOMPARE(first.value("modes"), QString("private"));
    QCOMPARE(first.value("prepare"), QString("ok"));
    QCOMPARE(first.value("settingsWrite"), QString("ok"));
    QCOMPARE(first.value("log"), QString("ok"));
    QCOMPARE(first.value("db"), QString("ok"));
    QCOMPARE(first.value("walMode"), QString("0640"));
    QCOMPARE(first.value("shmMode"), QString("0640"));

    // Another user in the operator's own group may read the data, but never the settings with their tokens,
    // and writes nothing.
    const QHash<QString, QString> member
        = operatorRun(SecondOperator, { QString::number(FirstOperator) }, data, defaults);
    QCOMPARE(member.value("exit"), QString("0"));
    QCOMPARE(member.value("prepare"), QString("ok"));
    QCOMPARE(member.value("settingsRead"), QString("failed"));
    QCOMPARE(member.value("tokenSeen"), QString());
    QCOMPARE(member.value("settingsWrite"), QString("failed"));
    QCOMPARE(member.value("log"), QString("failed"));
    QCOMPARE(member.value("db"), QString("failed"));
    // Anyone else does not even get in.
    const QHash<QString, QString> stranger = operatorRun(SecondOperator, {}, data, defaults);
    QCOMPARE(stranger.value("exit"), QString("0"));
    QCOMPARE(stranger.value("prepare"), QString("failed"));
    QDirIterator it(data, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QVERIFY2(QFileInfo(p).ownerId() == uint(FirstOperator), qPrintable(p));
    }

    const QStringList wrong = wrongModes(data, 0750, 0640, 0600);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    // The folders the program made on the way to it are private too.
    QCOMPARE(octal(modeOf(home + QStringLiteral("/.local"))), QString("0750"));
}

int main(int argc, char *argv[])
{
    if (argc == 5 && std::strcmp(argv[1], OperatorArg) == 0) {
        QCoreApplication app(argc, argv);
        return runOperator(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    tst_DataModes tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_DataModes.moc"
