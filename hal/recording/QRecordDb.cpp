#include "QRecordDb.h"

#include "QAppDir.h"
#include "RecordingLog.h"
#include "SafeFile.h"
#include "VelHalDef.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <cstring>

Q_LOGGING_CATEGORY(lcRecording, "velms.recording")

namespace {
// A row goes in once: the file's own stream, the writer's retry and the re-index from the file names may each
// enter the same recording, and the table (kept as it is) has no key to refuse the second. The Time index finds
// the few rows of that second.
const char kInsert[] = "insert into VoiceRecord select :DevID, :Type, :ZoneMagic, :GroupID, :Time where not exists "
                       "(select 1 from VoiceRecord where Time = :Time and DevID = :DevID and Type = :Type and "
                       "ZoneMagic = :ZoneMagic and GroupID = :GroupID)";
const char kRemove[] = "Delete from VoiceRecord where DevID = :DevID and Type = :Type and ZoneMagic = :ZoneMagic "
                       "and GroupID = :GroupID and Time = :Time";
const char kFind[] = "select * from VoiceRecord where Time > :startTime and Time < :endTime";

// SQLite's primary result codes: another connection holds a lock; a write to a database opened read-only;
// a write that found the volume full.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteFull = 13;

// Once a statement has met another process's lock, the connections of this process stop waiting for locks
// for a while: a burst of file openings (recording switched on during a show while a backup holds the
// file) then costs one wait, not one per file.
constexpr qint64 kBusyBackoffMs = 1000;

// Milliseconds of the monotonic clock at the last lock met, 0 for never: connections on the recording writer's
// thread share it with those on the GUI thread.
std::atomic<qint64> &lastBusyMs()
{
    static std::atomic<qint64> t { 0 };
    return t;
}

qint64 monotonicMs()
{
    // Never 0, which stands for "never".
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count()
        + 1;
}

int primaryCode(const QSqlError &e)
{
    return e.nativeErrorCode().toInt() & 0xff;
}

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
            return ResultFailed;
        }
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        m_registered = true;
    }
    const QString file = QAppDir::filePath(QStringLiteral("\\VelMs.db"));
    // SQLite follows links and opens FIFOs: the index is only ever a regular file of the data directory.
    if (!SafeFile::isRegularOrAbsent(file)) {
        qCWarning(lcRecording) << "the database is not a regular file, refused:" << file;
        m_lastFailed = true;
        m_lastError = QStringLiteral("VelMs.db is not a regular file");
        return -1;
    }
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    m_busyWaitMs = BusyTimeoutMs;
    if (!m_db.open()) {
        m_lastFailed = true;
        m_lastError = m_db.lastError().text();
        qCWarning(lcRecording) << "cannot open the recording index:" << m_db.lastError().text();
        return ResultFailed;
    }
    // The shipped file is in WAL mode; there a commit needs no disk sync unless it checkpoints, which keeps
    // an insert far below a millisecond (a crash of the program loses nothing, a power cut at most the last
    // commits).
    QSqlQuery pragma(m_db);
    pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    return ResultOk;
}

int QRecordDb::CloseDb()
{
    if (!m_db.isOpen())
        return ResultFailed;
    m_db.close();
    return ResultOk;
}

int QRecordDb::insertItem(int DevID, int Type, int ZoneMagic, int GroupID, const char *Time)
{
    if (!m_db.isOpen())
        return ResultFailed;
    m_lastFailed = !runKeyed(kInsert, DevID, Type, ZoneMagic, GroupID, Time);
    return ResultOk;
}

int QRecordDb::removeItem(int DevID, int Type, int ZoneMagic, int GroupID, const char *Time)
{
    if (!m_db.isOpen())
        return ResultFailed;
    m_lastFailed = !runKeyed(kRemove, DevID, Type, ZoneMagic, GroupID, Time);
    return ResultOk;
}

void QRecordDb::applyBusyWait()
{
    const qint64 busy = lastBusyMs().load(std::memory_order_relaxed);
    const bool backingOff = busy != 0 && monotonicMs() - busy < kBusyBackoffMs;
    const int wanted = backingOff ? 0 : BusyTimeoutMs;
    if (wanted == m_busyWaitMs)
        return;
    QSqlQuery q(m_db);
    if (q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(wanted)))
        m_busyWaitMs = wanted;
}

void QRecordDb::noteFailure(const QSqlError &error)
{
    qCDebug(lcRecording) << "statement failed:" << error.text();
    m_lastError = error.text();
    m_lastDiskFull = primaryCode(error) == kSqliteFull;
    if (primaryCode(error) == kSqliteBusy)
        lastBusyMs().store(monotonicMs(), std::memory_order_relaxed);
}

bool QRecordDb::runKeyed(const char *sql, int DevID, int Type, int ZoneMagic, int GroupID, const char *Time)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        applyBusyWait();
        QSqlError error;
        {
            QSqlQuery q(m_db);
            bool ok = q.prepare(QLatin1String(sql));
            if (ok) {
                bindKey(q, DevID, Type, ZoneMagic, GroupID, Time);
                ok = q.exec();
            }
            if (ok)
                return true;
            error = q.lastError();
        }
        noteFailure(error);
        // SQLite falls back to read-only when the file could not be opened for writing, and stays so for the
        // connection's life; a fresh open finds the file writable again once the fault is over.
        if (attempt > 0 || primaryCode(error) != kSqliteReadOnly)
            return false;
        m_db.close();
        m_busyWaitMs = BusyTimeoutMs;
        if (!m_db.open())
            return false;
    }
    return false;
}

int QRecordDb::ensureTable()
{
    if (!beginStatement())
        return ResultFailed;
    QSqlQuery q(m_db);
    // The same columns and index as the shipped schema, so that an index made here is one the shipped
    // program reads.
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS VoiceRecord (DevID INTEGER, Type INTEGER, "
                               "ZoneMagic INTEGER, GroupID INTEGER, Time TEXT)"))
        || !q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS VoiceRecordTime ON VoiceRecord(Time)"))) {
        noteFailure(q.lastError());
        return ResultFailed;
    }
    m_lastFailed = false;
    return ResultOk;
}

int QRecordDb::addMissingRows(const QList<RecordFiles::Entry> &files)
{
    if (!beginStatement())
        return ResultFailed;
    if (!m_db.transaction()) {
        noteFailure(m_db.lastError());
        return ResultFailed;
    }
    auto fail = [this](const QSqlError &error) {
        noteFailure(error);
        m_db.rollback();
        m_lastFailed = true;
        return ResultFailed;
    };
    // Keys of the rows there are: one read of the table instead of one search per file.
    QSet<QString> present;
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select DevID, Type, ZoneMagic, GroupID, Time from VoiceRecord")))
            return fail(q.lastError());
        while (q.next())
            present.insert(QStringLiteral("%1 %2 %3 %4 %5")
                               .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                    q.value(3).toString(), q.value(4).toString()));
        if (q.lastError().isValid())
            return fail(q.lastError());
    }
    int added = 0;
    QSqlQuery insert(m_db);
    if (!insert.prepare(QLatin1String(kInsert)))
        return fail(insert.lastError());
    for (const RecordFiles::Entry &e : files) {
        const QString key
            = QStringLiteral("%1 %2 %3 %4 %5").arg(e.DevID).arg(e.Type).arg(e.ZoneMagic).arg(e.GroupID).arg(e.time);
        if (present.contains(key))
            continue;
        bindKey(insert, e.DevID, e.Type, e.ZoneMagic, e.GroupID, e.time.toUtf8().constData());
        if (!insert.exec())
            return fail(insert.lastError());
        present.insert(key);
        ++added;
    }
    if (!m_db.commit())
        return fail(m_db.lastError());
    m_lastFailed = false;
    return added;
}

QList<QSqlRecord> QRecordDb::findOrdered(const char *before, bool newestFirst, int limit)
{
    QList<QSqlRecord> rows;
    if (!beginStatement())
        return rows;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("select * from VoiceRecord%1 order by Time %2 limit :limit")
                            .arg(before ? QStringLiteral(" where Time < :before") : QString(),
                                 newestFirst ? QStringLiteral("desc") : QStringLiteral("asc"));
    if (!q.prepare(sql)) {
        noteFailure(q.lastError());
        return rows;
    }
    if (before)
        q.bindValue(QStringLiteral(":before"), utf8(before));
    q.bindValue(QStringLiteral(":limit"), limit > 0 ? limit : -1);
    if (!q.exec()) {
        noteFailure(q.lastError());
        return rows;
    }
    while (q.next())
        rows.append(q.record());
    m_lastFailed = q.lastError().isValid();
    if (m_lastFailed)
        noteFailure(q.lastError());
    return rows;
}

QList<QSqlRecord> QRecordDb::FindRecord(const char *startTime, const char *endTime)
{
    QList<QSqlRecord> rows;
    if (!m_db.isOpen()) {
        m_lastFailed = true;
        m_lastDiskFull = false;
        return rows;
    }
    applyBusyWait();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    m_lastFailed = true;
    if (!q.prepare(QLatin1String(kFind))) {
        noteFailure(q.lastError());
        return rows;
    }
    q.bindValue(QStringLiteral(":startTime"), utf8(startTime));
    q.bindValue(QStringLiteral(":endTime"), utf8(endTime));
    if (!q.exec()) {
        noteFailure(q.lastError());
        return rows;
    }
    while (q.next())
        rows.append(q.record());
    // A step that fails midway (a lock, a broken page) ends the rows early.
    m_lastFailed = q.lastError().isValid();
    if (m_lastFailed)
        noteFailure(q.lastError());
    return rows;
}

bool QRecordDb::beginStatement()
{
    // Failed until the statement says otherwise; a closed connection runs nothing.
    m_lastFailed = true;
    m_lastDiskFull = false;
    if (!m_db.isOpen())
        return false;
    applyBusyWait();
    return true;
}

int QRecordDb::ensureHashTable()
{
    if (!beginStatement())
        return ResultFailed;
    QSqlQuery q(m_db);
    // The same statements as the shipped schema: a database that predates the table gets it here.
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS RecordingHash (Path TEXT PRIMARY KEY, Size INTEGER NOT "
                               "NULL, Sha256 TEXT NOT NULL, FirstFrameMs INTEGER, LastFrameMs INTEGER, ClosedSeq "
                               "INTEGER, Manifest TEXT, RemovedMs INTEGER, RemovedWhy TEXT)"))
        || !q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS RecordingHashManifest ON RecordingHash(Manifest)"))) {
        noteFailure(q.lastError());
        return ResultFailed;
    }
    m_lastFailed = false;
    return ResultOk;
}

int QRecordDb::putHash(const HashRow &row)
{
    if (!beginStatement())
        return ResultFailed;
    QSqlQuery q(m_db);
    // ClosedSeq orders the closes for the manifests (rowid order changes on a replace).
    if (!q.prepare(QStringLiteral("insert or replace into RecordingHash (Path, Size, Sha256, FirstFrameMs, "
                                  "LastFrameMs, ClosedSeq, Manifest) values (:p, :s, :h, :f, :l, (select "
                                  "coalesce(max(ClosedSeq), 0) + 1 from RecordingHash), null)"))) {
        noteFailure(q.lastError());
        return ResultFailed;
    }
    q.bindValue(QStringLiteral(":p"), row.path);
    q.bindValue(QStringLiteral(":s"), row.size);
    q.bindValue(QStringLiteral(":h"), row.sha256);
    q.bindValue(QStringLiteral(":f"), row.firstFrameMs);
    q.bindValue(QStringLiteral(":l"), row.lastFrameMs);
    if (!q.exec()) {
        noteFailure(q.lastError());
        return ResultFailed;
    }
    m_lastFailed = false;
    return ResultOk;
}

int QRecordDb::noteRemoved(const QString &path, const QString &why, qint64 utcMs)
{
    if (!beginStatement())
        return ResultFailed;
    QSqlQuery q(m_db);
    // A database without the table has no record to account for: nothing to note.
    if (!m_db.tables().contains(QStringLiteral("RecordingHash"))) {
        m_lastFailed = false;
        return ResultOk;
    }
    if (!q.prepare(QStringLiteral("update RecordingHash set RemovedMs = :t, RemovedWhy = :w, Manifest = null, "
                                  "ClosedSeq = (select coalesce(max(ClosedSeq), 0) + 1 from RecordingHash) where "
                                  "Path = :p"))) {
        noteFailure(q.lastError());
        return ResultFailed;
    }
    q.bindValue(QStringLiteral(":t"), utcMs);
    q.bindValue(QStringLiteral(":w"), why);
    // The record names it relative to the data directory (absolute on both sides: relativeFilePath leaves a
    // relative name as it is).
    q.bindValue(
        QStringLiteral(":p"),
        QDir(QFileInfo(QAppDir::path()).absoluteFilePath()).relativeFilePath(QFileInfo(path).absoluteFilePath()));
    if (!q.exec()) {
        noteFailure(q.lastError());
        return ResultFailed;
    }
    m_lastFailed = false;
    return ResultOk;
}

QList<QRecordDb::HashRow> QRecordDb::unlistedHashes(int limit)
{
    QList<HashRow> rows;
    if (!beginStatement())
        return rows;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral(
            "select Path, Size, Sha256, FirstFrameMs, LastFrameMs, RemovedMs, RemovedWhy from RecordingHash where "
            "Manifest is null order by ClosedSeq limit :limit"))) {
        noteFailure(q.lastError());
        return rows;
    }
    q.bindValue(QStringLiteral(":limit"), limit > 0 ? limit : -1);
    if (!q.exec()) {
        noteFailure(q.lastError());
        return rows;
    }
    while (q.next()) {
        HashRow r;
        r.path = q.value(0).toString();
        r.size = q.value(1).toLongLong();
        r.sha256 = q.value(2).toString();
        r.firstFrameMs = q.value(3).toLongLong();
        r.lastFrameMs = q.value(4).toLongLong();
        r.removedMs = q.value(5).toLongLong();
        r.removedWhy = q.value(6).toString();
        rows.append(r);
    }
    m_lastFailed = q.lastError().isValid();
    if (m_lastFailed) {
        noteFailure(q.lastError());
        rows.clear();
    }
    return rows;
}

int QRecordDb::markListed(const QStringList &paths, const QString &manifest)
{
    if (!beginStatement())
        return ResultFailed;
    if (!m_db.transaction()) {
        noteFailure(m_db.lastError());
        return ResultFailed;
    }
    QSqlQuery q(m_db);
    bool ok = q.prepare(QStringLiteral("update RecordingHash set Manifest = :m where Path = :p"));
    for (int i = 0; ok && i < paths.size(); ++i) {
        q.bindValue(QStringLiteral(":m"), manifest);
        q.bindValue(QStringLiteral(":p"), paths.at(i));
        ok = q.exec();
    }
    if (!ok || !m_db.commit()) {
        noteFailure(ok ? m_db.lastError() : q.lastError());
        m_db.rollback();
        return ResultFailed;
    }
    m_lastFailed = false;
    return ResultOk;
}
