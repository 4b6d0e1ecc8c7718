#include "QRecordDb.h"

#include "QAppDir.h"
#include "RecordingLog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cstring>

Q_LOGGING_CATEGORY(lcRecording, "velms.recording")

namespace {
const char kInsert[] = "insert into VoiceRecord values (:DevID, :Type, :ZoneMagic, :GroupID, :Time)";
const char kRemove[] = "Delete from VoiceRecord where DevID = :DevID and Type = :Type and ZoneMagic = :ZoneMagic "
                       "and GroupID = :GroupID and Time = :Time";
const char kFind[] = "select * from VoiceRecord where Time > :startTime and Time < :endTime";

QString utf8(const char *text)
{
    return QString::fromUtf8(text ? text : "");
}

void bindKey(QSqlQuery &q, int DevID, int Type, int ZoneMagic, int GroupID, const char *Time)
{
    q.bindValue(QStringLiteral(":DevID"), qint32(DevID));
    q.bindValue(QStringLiteral(":Type"), qint32(Type));
    q.bindValue(QStringLiteral(":ZoneMagic"), qint32(ZoneMagic));
    q.bindValue(QStringLiteral(":GroupID"), qint32(GroupID));
    q.bindValue(QStringLiteral(":Time"), utf8(Time));
}
}

QRecordDb::QRecordDb(const char *name)
{
    std::memset(m_name, 0, sizeof m_name);
    if (name) {
        // Cut at 63 bytes without splitting a UTF-8 sequence.
        size_t n = std::strlen(name);
        if (n > sizeof m_name - 1) {
            n = sizeof m_name - 1;
            while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
                --n;
        }
        std::memcpy(m_name, name, n);
    }
}

QRecordDb::~QRecordDb()
{
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    if (m_registered)
        QSqlDatabase::removeDatabase(connectionName());
}

QString QRecordDb::connectionName() const
{
    return QString::fromUtf8(m_name);
}

bool QRecordDb::isOpen() const
{
    return m_db.isOpen();
}

int QRecordDb::OpenDb()
{
    const QString name = connectionName();
    if (!m_registered) {
        // Registering a name twice would silently replace the other owner's connection.
        if (QSqlDatabase::contains(name)) {
            qCWarning(lcRecording) << "connection name already in use:" << name;
            return -1;
        }
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        m_registered = true;
    }
    m_db.setDatabaseName(QAppDir::filePath(QStringLiteral("\\VelMs.db")));
    if (!m_db.open()) {
        qCWarning(lcRecording) << "cannot open the recording index:" << m_db.lastError().text();
        return -1;
    }
    // The shipped file is in WAL mode; there a commit needs no disk sync unless it checkpoints, which keeps
    // an insert far below a millisecond (a crash of the program loses nothing, a power cut at most the last
    // commits).
    QSqlQuery pragma(m_db);
    pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    return 0;
}

int QRecordDb::CloseDb()
{
    if (!m_db.isOpen())
        return -1;
    m_db.close();
    return 0;
}

int QRecordDb::insertItem(int DevID, int Type, int ZoneMagic, int GroupID, const char *Time)
{
    if (!m_db.isOpen())
        return -1;
    QSqlQuery q(m_db);
    if (q.prepare(QLatin1String(kInsert))) {
        bindKey(q, DevID, Type, ZoneMagic, GroupID, Time);
        if (q.exec())
            return 0;
    }
    qCDebug(lcRecording) << "insert failed:" << q.lastError().text();
    return 0;
}

int QRecordDb::removeItem(int DevID, int Type, int ZoneMagic, int GroupID, const char *Time)
{
    if (!m_db.isOpen())
        return -1;
    QSqlQuery q(m_db);
    if (q.prepare(QLatin1String(kRemove))) {
        bindKey(q, DevID, Type, ZoneMagic, GroupID, Time);
        if (q.exec())
            return 0;
    }
    qCDebug(lcRecording) << "remove failed:" << q.lastError().text();
    return 0;
}

QList<QSqlRecord> QRecordDb::FindRecord(const char *startTime, const char *endTime)
{
    QList<QSqlRecord> rows;
    if (!m_db.isOpen())
        return rows;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(QLatin1String(kFind))) {
        qCDebug(lcRecording) << "find failed:" << q.lastError().text();
        return rows;
    }
    q.bindValue(QStringLiteral(":startTime"), utf8(startTime));
    q.bindValue(QStringLiteral(":endTime"), utf8(endTime));
    if (!q.exec()) {
        qCDebug(lcRecording) << "find failed:" << q.lastError().text();
        return rows;
    }
    while (q.next())
        rows.append(q.record());
    return rows;
}
