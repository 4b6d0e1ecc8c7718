/*
 * Locates the data directory and fills it with what it lacks. resolve works out a Layout from the
 * arguments, the environment and the executable's place; setUp then stores the path, sets the
 * creation mask and calls prepare, which makes the folders, the database and the copies of the
 * defaults. The path and its modes live in two function-local statics that setPath writes together
 * and no lock guards, so the path belongs to start-up, before other threads ask for it.
 */
#include "QAppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cerrno>
#include <cstring>

namespace {
// A function-local static is built on first use, so the path can be asked for even during static
// initialisation.
QString &explicitDir()
{
    static QString dir;
    return dir;
}

DataModes &decidedModes()
{
    static DataModes modes;
    return modes;
}
} // namespace

QString QAppDir::path()
{
    if (!explicitDir().isEmpty())
        return explicitDir();
    return QCoreApplication::applicationDirPath();
}

void QAppDir::setPath(const QString &dir)
{
    explicitDir() = dir;
    // The directory may not exist yet; decide then judges the nearest folder above it. The modes
    // are kept from here on and do not follow later changes to the directory.
    decidedModes() = DataModes::decide(dir);
}

DataModes QAppDir::modes()
{
    return decidedModes();
}

QString QAppDir::toNative(const QString &relative)
{
    QString out = relative;
    if (QDir::separator() != QLatin1Char('\\'))
        out.replace(QLatin1Char('\\'), QDir::separator());
    return out;
}

QString QAppDir::filePath(const QString &relative)
{
    // No separator is added, so the relative path has to begin with one: "\\VelMs.db" under /data
    // gives /data/VelMs.db on Linux.
    return path() + toNative(relative);
}

QString QAppDir::installedProgramDir()
{
    return QStringLiteral(VELMS_INSTALL_BINDIR);
}

QString QAppDir::installedDefaultsDir()
{
    return QStringLiteral(VELMS_INSTALL_DEFAULTSDIR);
}

QAppDir::Layout QAppDir::resolve(const QStringList &args, const QString &envDataDir, const QString &executableDir,
                                 const QString &userDataDir)
{
    Layout layout;
    // Canonical paths resolve symbolic links, so a program started through a linked folder still
    // counts as installed.
    layout.installed = QDir(executableDir).canonicalPath() == QDir(installedProgramDir()).canonicalPath();
    QString given;
    // Starts after the program's name and does not stop at a match, so the last option wins:
    // "--data-dir /a --data-dir=/b" gives /b.
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--data-dir") && i + 1 < args.size())
            given = args.at(i + 1);
        else if (args.at(i).startsWith(QLatin1String("--data-dir=")))
            given = args.at(i).mid(int(std::strlen("--data-dir=")));
    }
    // An option with an empty value, as in "--data-dir=", falls back to the environment too.
    if (given.isEmpty())
        given = envDataDir;
    if (layout.installed) {
        layout.dataDir = given.isEmpty() ? userDataDir : given;
        layout.defaultsDir = installedDefaultsDir();
    } else if (!given.isEmpty()) {
        // A build-tree program pointed elsewhere fills that directory from its own prepared files.
        layout.dataDir = given;
        layout.defaultsDir = executableDir;
    } else {
        // defaultsDir stays empty here, which makes prepare return once the directory exists.
        layout.dataDir = executableDir;
    }
    // Made absolute so that a later change of the working directory does not move the data.
    layout.dataDir = QDir::cleanPath(QDir(layout.dataDir).absolutePath());
    return layout;
}

QString QAppDir::writeProblem(const QString &dir)
{
    // The random name keeps the probe from truncating an existing file or meeting another
    // process's probe.
    QFile probe(dir + QStringLiteral("/.velms-write-test-") + QUuid::createUuid().toString(QUuid::Id128));
    if (!probe.open(QIODevice::WriteOnly))
        return probe.errorString();
    // QFile buffers the byte, so a full disk may show only at the flush. The error text is taken
    // before close and remove can replace it.
    const bool written = probe.write("x", 1) == 1 && probe.flush();
    const QString why = probe.errorString();
    probe.close();
    probe.remove();
    return written ? QString() : why;
}

namespace {
// Statements of the schema file, without comment lines; the schema holds no ';' inside a statement.
QStringList schemaStatements(const QByteArray &text)
{
    QStringList lines;
    // Comment lines go before the text is split, since a ';' inside one would cut a statement in
    // two.
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("--")))
            lines << line;
    }
    QStringList out;
    for (const QString &stmt : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        if (!stmt.trimmed().isEmpty())
            out << stmt;
    }
    return out;
}

QString createDatabase(const QString &file, const QString &schemaFile, const DataModes &modes)
{
    QFile schema(schemaFile);
    if (!schema.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(schemaFile, schema.errorString());
    const QStringList statements = schemaStatements(schema.readAll());
    const QString partial = file + QStringLiteral(".new");
    // A file left by an interrupted run could already hold some tables, and creating them again
    // would fail.
    QFile::remove(partial);
    const QString name = QStringLiteral("velms-prepare-") + QUuid::createUuid().toString(QUuid::Id128);
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(partial);
        if (!db.open()) {
            problem = QStringLiteral("%1: %2").arg(partial, db.lastError().text());
        } else {
            for (const QString &stmt : statements) {
                QSqlQuery q(db);
                if (!q.exec(stmt)) {
                    problem = QStringLiteral("%1: %2").arg(schemaFile, q.lastError().text());
                    break;
                }
            }
            db.close();
        }
    }
    // The block above has ended by now, destroying the connection object and its queries; Qt wants
    // none left in use when a connection is removed.
    QSqlDatabase::removeDatabase(name);
    // SQLite creates it 0644 less the creation mask; its -wal and -shm files take the database's mode.
    if (problem.isEmpty() && !modes.setFileMode(partial))
        problem = QStringLiteral("%1: %2").arg(partial, QString::fromLocal8Bit(std::strerror(errno)));
    // Built under another name and renamed, so a failure never leaves a half-made database behind.
    if (problem.isEmpty() && !QFile::rename(partial, file))
        problem = QStringLiteral("%1: cannot be created").arg(file);
    if (!problem.isEmpty())
        QFile::remove(partial);
    return problem;
}
} // namespace

namespace {
// mkpath with the folder mode on every folder it makes (those already there keep theirs).
bool makePath(const QString &dir, const DataModes &modes)
{
    if (QFileInfo(dir).isDir())
        return true;
    // Parents come first: for /a/b/c with only /a present, b is made and given its mode, then c
    // inside it.
    const QString parent = QFileInfo(dir).absolutePath();
    if (parent != dir && !makePath(parent, modes))
        return false;
    // When mkdir fails because another process has just made the folder, its presence counts as
    // success and its mode is left alone.
    return QDir().mkdir(dir) ? modes.setDirMode(dir) : QFileInfo(dir).isDir();
}
} // namespace

QString QAppDir::prepare(const QString &dataDir, const QString &defaultsDir, const DataModes &modes)
{
    if (!makePath(QDir::cleanPath(QDir(dataDir).absolutePath()), modes))
        return QStringLiteral("%1: cannot be created (%2)").arg(dataDir, QString::fromLocal8Bit(std::strerror(errno)));
    // With defaults and data in the same directory there is nothing to copy. canonicalPath is
    // empty for a missing directory, so dataDir has to be made before this comparison.
    if (defaultsDir.isEmpty() || QDir(defaultsDir).canonicalPath() == QDir(dataDir).canonicalPath())
        return QString();

    const QString db = dataDir + QStringLiteral("/VelMs.db");
    // Only the file's presence is tested, so a changed schema is not applied to an existing
    // database.
    if (!QFileInfo::exists(db)) {
        const QString schema = defaultsDir + QStringLiteral("/VelMs.sql");
        if (!QFileInfo::exists(schema))
            return QStringLiteral("%1: missing (the installation is incomplete)").arg(schema);
        const QString problem = createDatabase(db, schema, modes);
        if (!problem.isEmpty())
            return problem;
    }
    for (const char *folder : { "config", "panorama" }) {
        const QString from = defaultsDir + QLatin1Char('/') + QLatin1String(folder);
        if (!QFileInfo(from).isDir())
            return QStringLiteral("%1: missing (the installation is incomplete)").arg(from);
        QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            // The path below the folder is kept: config/x/y.txt of the defaults becomes
            // config/x/y.txt in the data directory.
            const QString target = dataDir + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/')
                + QDir(from).relativeFilePath(source);
            // Skipping file by file keeps the operator's edits while defaults that are missing are
            // still added.
            if (QFileInfo::exists(target))
                continue;
            // QFile::copy keeps the source's mode: the installed defaults are read-only for everyone, the
            // operator's copy is editable and no more open than the data directory's files.
            if (!makePath(QFileInfo(target).absolutePath(), modes) || !QFile::copy(source, target)
                || !modes.setFileMode(target))
                return QStringLiteral("%1: cannot be created").arg(target);
        }
    }
    return QString();
}

QString QAppDir::setUp(const Layout &layout)
{
    // The order matters: setPath decides the modes that the next two lines read, and the mask is
    // in force before prepare creates its first file.
    setPath(layout.dataDir);
    modes().applyCreationMask();
    return prepare(layout.dataDir, layout.defaultsDir, modes());
}
