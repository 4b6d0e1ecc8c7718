/*
 * Gives a test its own application directory: it creates the folder, optionally fills a database
 * from the schema, and points the global QAppDir at it. The destructor clears that path again.
 * Because the path is shared by the whole process, two of these objects must not overlap.
 */
#include "TestAppDir.h"

#include "QAppDir.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtDebug>

TestAppDir::TestAppDir(Database db, const QString &subPath)
{
    if (!m_tmp.isValid())
        return;
    m_path = subPath.isEmpty() ? m_tmp.path() : m_tmp.path() + QLatin1Char('/') + subPath;
    if (!QDir().mkpath(m_path))
        return;
    // isValid() turns true only here, so it also covers a failed folder or database creation.
    m_valid = (db == WithoutDatabase) || createDatabase(m_path + QStringLiteral("/VelMs.db"));
    QAppDir::setPath(m_path);
}

TestAppDir::~TestAppDir()
{
    // Runs before m_tmp is destroyed, so the path is withdrawn before its directory is deleted.
    QAppDir::setPath(QString());
}

QString TestAppDir::filePath(const QString &relative) const
{
    // No separator is added here, so the relative path brings its own, as "\VelMs.ini" does.
    return m_path + QAppDir::toNative(relative);
}

bool TestAppDir::createDatabase(const QString &file)
{
    QFile schema(QStringLiteral(VELMS_SCHEMA_SQL));
    if (!schema.open(QIODevice::ReadOnly)) {
        qWarning() << "cannot read schema" << schema.fileName();
        return false;
    }
    QString text = QString::fromUtf8(schema.readAll());
    // Drop comment lines; the schema holds no ';' inside statements.
    QStringList lines;
    // Comments go before the split, since a ';' inside one would cut a statement in two. Only
    // whole-line comments are removed.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("--")))
            lines << line;
    }
    // A unique name, because adding a connection under a name in use would replace the other one.
    const QString name = QStringLiteral("testappdir-") + QUuid::createUuid().toString();
    bool ok = true;
    {
        // The block ends the life of the handle and its queries before removeDatabase() is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open()) {
            qWarning() << "cannot create database" << file << db.lastError().text();
            ok = false;
        } else {
            for (const QString &stmt : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
                // The text after the last ';' is usually just a line break.
                if (stmt.trimmed().isEmpty())
                    continue;
                QSqlQuery q(db);
                // A failure does not end the loop, so the log shows each statement that failed.
                if (!q.exec(stmt)) {
                    qWarning() << "schema statement failed" << stmt << q.lastError().text();
                    ok = false;
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
