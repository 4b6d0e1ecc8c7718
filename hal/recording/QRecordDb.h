#pragma once

#include "VelHalApiGlobal.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>

#include "RecordFiles.h"

// The recording index: table VoiceRecord (DevID, Type, ZoneMagic, GroupID, Time) of the system database.
// Each object is one named connection; several live at once on the same file.
class VELHALAPI_EXPORT QRecordDb : public QObject
{
    Q_OBJECT
public:
    // The connection name, at most 63 bytes (longer names are cut). Opens nothing.
    explicit QRecordDb(const char *name);
    ~QRecordDb() override;

    // 0 when the database beside the executable opened, -1 when not (also when another live connection of
    // the process already bears this name: it is left alone).
    int OpenDb();
    // 0 closed, -1 when it was not open.
    int CloseDb();

    // -1 when not open; otherwise 0 whatever the statement's outcome (a missing table is not reported).
    int insertItem(int DevID, int Type, int ZoneMagic, int GroupID, const char *Time);
    // Deletes every row equal in all five values. -1 when not open, else 0.
    int removeItem(int DevID, int Type, int ZoneMagic, int GroupID, const char *Time);
    // Rows whose Time lies strictly between the bounds, in the database's order; empty when not open.
    QList<QSqlRecord> FindRecord(const char *startTime, const char *endTime);
    // Rows whose Time lies strictly before the bound (null: all rows), ordered by Time (oldest first, or
    // newest first when newestFirst), at most limit rows (limit <= 0: all). Empty when not open.
    QList<QSqlRecord> findOrdered(const char *before, bool newestFirst, int limit);

    // Creates table VoiceRecord (and its time index) as the shipped schema has it, when it is missing.
    // 0 when the table is there afterwards, -1 when not open or the statement failed.
    int ensureTable();
    // One row for each recording given that has none yet (equal in all five values), in one transaction.
    // The number of rows added; -1 when not open or the index could not be read or written (nothing added).
    int addMissingRows(const QList<RecordFiles::Entry> &files);
    // The integrity record of a closed recording (table RecordingHash, beside VoiceRecord): path relative to
    // the data directory, size, SHA-256 of its whole content, the times of its first and last frame (ms since the
    // epoch, UTC), and the manifest that lists it (empty until one does).
    struct HashRow
    {
        QString path;
        qint64 size = 0;
        QString sha256;
        qint64 firstFrameMs = 0;
        qint64 lastFrameMs = 0;
        QString manifest;
        // Set when the recording was deleted (retention, low space): the next manifest lists the removal.
        qint64 removedMs = 0;
        QString removedWhy;
    };
    // Creates table RecordingHash when missing. 0, or -1 when not open or the statement failed.
    int ensureHashTable();
    // Enters or replaces the row of row.path (a file reopened within its second is hashed whole again and
    // listed anew). 0 when it went in, -1 when not.
    int putHash(const HashRow &row);
    // Notes that the recording file at `path` (its full path) was deleted, and why, so that the next
    // manifest accounts for it (a file gone without such a note is missing). 0, or -1 when not open or failed
    // (a path without an integrity record is no failure).
    int noteRemoved(const QString &path, const QString &why, qint64 utcMs);
    // The rows no manifest lists yet (closes and removals), oldest close first, at most limit. Empty when none or not
    // open.
    QList<HashRow> unlistedHashes(int limit);
    // Marks the rows of `paths` as listed in `manifest`, in one transaction. 0, or -1 (nothing marked).
    int markListed(const QStringList &paths, const QString &manifest);

    // The driver's text of the last failure; empty after a statement that ran.
    QString lastErrorText() const { return m_lastFailed ? m_lastError : QString(); }

    QString connectionName() const;
    bool isOpen() const;
    // Whether the last statement failed to run (locked or broken database, missing table); false after a
    // statement that ran, whatever it matched.
    bool lastStatementFailed() const { return m_lastFailed; }
    // Whether the last statement failed because the volume is full (then even a delete is refused).
    bool lastStatementDiskFull() const { return m_lastFailed && m_lastDiskFull; }

    // How long a statement waits for another process's lock before it fails. Short: every statement runs on
    // the GUI thread, and no connection of this process ever holds a lock across events. After such a
    // failure the connections of the process do not wait at all for a second. A write refused because the
    // file was read-only is tried once more on a fresh open.
    static constexpr int BusyTimeoutMs = 50;

private:
    bool runKeyed(const char *sql, int DevID, int Type, int ZoneMagic, int GroupID, const char *Time);
    // The start of a statement: failed until it says otherwise, nothing on a closed connection, the lock wait chosen.
    bool beginStatement();
    void applyBusyWait();
    void noteFailure(const QSqlError &error);

    QSqlDatabase m_db;
    char m_name[64];
    bool m_registered = false;
    bool m_lastFailed = false;
    bool m_lastDiskFull = false;
    int m_busyWaitMs = BusyTimeoutMs;
    QString m_lastError;
};
