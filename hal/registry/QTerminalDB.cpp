#include "QTerminalDB.h"

#include "QAppDir.h"
#include "QTerminalManager.h"
#include "RegistryLog.h"
#include "SafeFile.h"
#include "VelHalDef.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// How long a statement waits for another process's lock on the file. The driver's default of 5 s would
// freeze the screen for that long on every statement while, say, a backup holds the file; a short wait
// still rides over brief locks.
const char kConnectOptions[] = "QSQLITE_BUSY_TIMEOUT=200";
// SQLite's primary result code (low byte of an extended one) for a write refused because the file was
// opened read-only.
constexpr int kSqliteReadOnly = 8;
}

QTerminalDB::QTerminalDB(QString connectionName)
    : m_connectionName(std::move(connectionName))
{
}

QTerminalDB::~QTerminalDB()
{
    if (!m_db.isValid())
        return;
    m_db.close();
    // The handle must be gone before the connection can be removed, or Qt keeps it alive and warns.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

int QTerminalDB::OpenDb()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    const QString file = QAppDir::filePath(QStringLiteral("\\VelMs.db"));
    // SQLite follows links and opens FIFOs: the store is only ever a regular file of the data directory.
    if (!SafeFile::isRegularOrAbsent(file)) {
        qCWarning(lcRegistry) << "the database is not a regular file, refused:" << file;
        return ResultFailed;
    }
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(QLatin1String(kConnectOptions));
    if (!m_db.open()) {
        qCWarning(lcRegistry) << "cannot open" << m_db.databaseName() << m_db.lastError().text();
        return ResultFailed;
    }
    // Databases installed before the statuses were kept lack the table; the terminals work without it.
    QSqlQuery create(m_db);
    if (!create.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS TerminalStatus (ID INTEGER PRIMARY KEY, Status INTEGER NOT NULL)")))
        qCWarning(lcRegistry) << "cannot create TerminalStatus" << create.lastError().text();
    return ResultOk;
}

int QTerminalDB::CloseDb()
{
    if (!m_db.isOpen())
        return ResultFailed;
    m_db.close();
    return ResultOk;
}

int QTerminalDB::insert(int id, QString name)
{
    if (!m_db.isOpen())
        return ResultFailed;
    if (!isTerminalIdInRange(id)) {
        qCWarning(lcRegistry) << "terminal" << id << "refused: IDs are" << MinTerminalId << "to" << MaxTerminalId;
        return ResultFailed;
    }
    QSqlError error;
    auto run = [&] {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("insert into Terminal values (:ID, :Name)"));
        query.bindValue(QStringLiteral(":ID"), id);
        query.bindValue(QStringLiteral(":Name"), name);
        const bool ok = query.exec();
        error = query.lastError();
        return ok;
    };
    bool ok = run();
    if (!ok && (error.nativeErrorCode().toInt() & 0xff) == kSqliteReadOnly) {
        // A file that was read-only when the connection opened stays read-only for that connection, even
        // after it became writable again; a fresh open sees the file as it is now.
        m_db.close();
        ok = m_db.open() && run();
    }
    if (!ok) {
        qCDebug(lcRegistry) << "insert failed" << id << error.text();
        return ResultFailed;
    }
    return ResultOk;
}

int QTerminalDB::remove(int id)
{
    if (!m_db.isOpen())
        return ResultFailed;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("Delete from Terminal where ID = :ID"));
    query.bindValue(QStringLiteral(":ID"), id);
    if (!query.exec())
        qCDebug(lcRegistry) << "remove failed" << id << query.lastError().text();
    return ResultOk;
}

QString QTerminalDB::findNameByID(int id)
{
    if (!m_db.isOpen())
        return QString();
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select * from Terminal where ID = :ID"));
    query.bindValue(QStringLiteral(":ID"), id);
    if (!query.exec() || !query.first())
        return QString();
    return query.record().value(QStringLiteral("Name")).toString();
}

QList<QSqlRecord> QTerminalDB::findAllRecord()
{
    QList<QSqlRecord> records;
    if (!m_db.isOpen())
        return records;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select * from Terminal"));
    if (!query.exec())
        return records;
    for (bool valid = query.first(); valid; valid = query.next())
        records.append(query.record());
    return records;
}

int QTerminalDB::saveStatus(int id, int status)
{
    if (!m_db.isOpen())
        return ResultFailed;
    QSqlQuery query(m_db);
    if (status >= TERMINAL_CALL_NONE && status <= TERMINAL_CALL_SEND_RECV) {
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO TerminalStatus (ID, Status) VALUES (:ID, :Status)"));
        query.bindValue(QStringLiteral(":Status"), status);
    } else {
        query.prepare(QStringLiteral("DELETE FROM TerminalStatus WHERE ID = :ID"));
    }
    query.bindValue(QStringLiteral(":ID"), id);
    if (!query.exec()) {
        qCWarning(lcRegistry) << "cannot store status" << id << status << query.lastError().text();
        return ResultFailed;
    }
    return ResultOk;
}

QHash<int, int> QTerminalDB::loadStatuses()
{
    QHash<int, int> statuses;
    if (!m_db.isOpen())
        return statuses;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT ID, Status FROM TerminalStatus")))
        return statuses;
    while (query.next()) {
        bool idOk = false;
        bool statusOk = false;
        const int id = query.value(0).toInt(&idOk);
        const int status = query.value(1).toInt(&statusOk);
        if (idOk && statusOk && status >= TERMINAL_CALL_NONE && status <= TERMINAL_CALL_SEND_RECV)
            statuses.insert(id, status);
    }
    return statuses;
}
