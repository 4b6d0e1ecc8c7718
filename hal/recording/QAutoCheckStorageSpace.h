#pragma once

#include "Clock.h"
#include "RecordFiles.h"
#include "VelHalApiGlobal.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QRecordDb;
class RecordingBounds;

// Keeps the recordings from filling the disk: every 10 s, when 20 GiB or less are free on the application
// directory's volume, deletes the oldest recordings older than a month, one calendar day per check.
// Every second it also holds a hard floor of free space: below it no recording file opens (the recorder's
// bounds say so), because when nothing is old enough to purge the database, the log and the system still
// need room. Recording resumes by itself once the volume is above the floor again.
// Beside the low-space purge, an operator's retention (settings "recording/retentionDays" and
// "recording/retentionGiB", both off by default) keeps recordings at most so many days and at most so many
// GiB in all, oldest first, applied by the same check. A retention made shorter or smaller (by hand, by the
// API or by a restored site file) deletes nothing before a grace period ("recording/retentionGraceHours",
// default 24): until then the one in force before holds, retentionPendingChanged announces what would go,
// and cancelPendingRetention() puts the settings back. What is in force is kept in the settings store
// (keys of this PC, never in a site file), so that a restart does not cut the grace short.
class VELHALAPI_EXPORT QAutoCheckStorageSpace : public QObject
{
    Q_OBJECT
public:
    QAutoCheckStorageSpace();
    ~QAutoCheckStorageSpace() override;

    // Free bytes of the application directory's volume, -1 when unreadable (production: what QStorageInfo says an
    // unprivileged writer can use).
    using FreeBytesReader = std::function<qint64()>;
    void setFreeBytesReader(FreeBytesReader reader);
    // The clock whose local date bounds the purge windows (not owned, never null; the system clock unless set).
    void setClock(const Clock *clock);
    // Size of the volume in bytes, -1 when unreadable (production: what QStorageInfo says an unprivileged writer can
    // use).
    void setVolumeBytesReader(FreeBytesReader reader);

    // The floor in bytes; 0 = the default, the larger of 2 GiB and 1 % of the volume.
    void setFloorBytes(qint64 bytes);
    // The floor in force now.
    qint64 floorBytes() const;
    // The floor a setting of `bytes` would put in force (0: the default).
    qint64 floorFor(qint64 bytes) const;
    bool isBelowFloor() const { return m_belowFloor; }
    // Where the floor is applied (not owned; null = only the signal).
    void setRecordingBounds(RecordingBounds *bounds);
    // Reads the free space and updates the floor state (the 1 s timer calls it).
    void checkFloor();

    struct Retention
    {
        int days = 0; // 0: no age limit
        qint64 bytes = 0; // 0: no size limit
    };
    // The operator's retention (production: read from the settings store at every check, so a change in
    // the settings dialog holds from the next check on).
    using RetentionReader = std::function<Retention()>;
    void setRetentionReader(RetentionReader reader);
    // Reads the two settings from the store, each checked against its range.
    static Retention retentionFromSettings();
    // What a retention would delete now: how many recordings, and how long they last (the files' bytes at
    // the recorder's 32000 bytes a second).
    struct Impact
    {
        int recordings = 0;
        qint64 bytes = 0;
        qint64 seconds() const { return bytes / 32000; }
    };
    Impact impactOf(const Retention &r);
    // Whether `to` deletes more than `from`: a limit set where there was none, or a smaller one.
    static bool isLowering(const Retention &from, const Retention &to);

    // A lowered retention waiting for its grace period.
    struct Pending
    {
        bool active = false;
        Retention from; // in force until `due`
        Retention to; // what the settings say
        QDateTime since;
        QDateTime due;
        Impact impact; // as counted when the lowering was first seen
    };
    Pending pendingRetention() const { return m_pending; }
    // The retention applied now.
    Retention retentionInForce() const { return m_inForce; }
    // Puts the lowered settings back to the values in force, so nothing is deleted; false when nothing waits.
    bool cancelPendingRetention();
    // The grace period in force, from the settings store (hours, checked against its range).
    static qint64 graceMsFromSettings();
    static constexpr int DefaultGraceHours = 24;
    static constexpr int MaxGraceHours = 24 * 30;

    // Called for every recording a purge deleted (its index time and file path), for the audit trail.
    using DeletedNote = std::function<void(const QString &time, const QString &path, const QString &why)>;
    void setDeletedNote(DeletedNote note);

    // Deletes recordings dated before the start of the day `days` days before today, oldest first, at most
    // MaxFilesPerCheck. Returns how many went.
    int purgeOlderThanDays(int days);
    // Deletes the oldest recordings until the files the index names take at most `bytes`, at most
    // MaxFilesPerCheck. Returns how many went.
    int purgeAboveBytes(qint64 bytes);

    // Free space in whole GiB, truncating; 0 when it cannot be read.
    int getFreeSpaceGB() const;
    // Purges the window (2025-01-01 00:00:00, today - days at 00:00:00), bounds exclusive: each recording's
    // row, then its file (a file that cannot be removed gets its row back). Stops at an index that cannot be
    // written. Returns the number of rows in the window that name a recording file.
    int deleteRecordBefore(int days);
    // True when the recording's file was removed.
    bool deleteRecordFile(int DevID, int Type, int ZoneMagic, int GroupID, QString Time);

    static constexpr int PeriodMs = 10000;
    static constexpr int LowSpaceGB = 20;
    static constexpr int OldestWindowDays = 90;
    static constexpr int NewestWindowDays = 31;
    // Recordings handled per check at most, so that a long backlog never stalls the event loop; the rest
    // of the window follows at the next checks.
    static constexpr int MaxFilesPerCheck = 2000;
    static constexpr int FloorPeriodMs = 1000;
    static constexpr qint64 MinimumFloorBytes = 2LL * 1024 * 1024 * 1024;
    // The size limit stats every recording file: done every this many checks only.
    static constexpr int SizeCheckEvery = 6;
    static constexpr int MaxRetentionDays = 36500;
    static constexpr int MaxRetentionGiB = 1000000;

signals:
    void storageFloorChanged(bool belowFloor);
    // A lowered retention began to wait, changed, was applied at the end of its grace or was cancelled.
    void retentionPendingChanged();

public slots:
    void on_periodTimeout();

private:
    void purgeLowSpace();
    // While the index cannot be read the files are found by their names: those dated strictly between the
    // bounds (an empty `after`: no lower bound) go, oldest first, at most MaxFilesPerCheck. Returns how many.
    int purgeFilesByName(const QList<RecordFiles::Entry> &files, const QString &after, const QString &before,
                         const char *why);
    std::unique_ptr<QRecordDb> m_index;
    // Why the files deleteRecordFile removes go (for their integrity record), set by the purge running.
    const char *m_removalWhy = "retention";
    void noteRemoval(const QString &path, const char *why);
    QTimer m_periodTimer;
    FreeBytesReader m_freeBytes;
    const Clock *m_clock = Clock::system();
    FreeBytesReader m_volumeBytes;
    QTimer m_floorTimer;
    qint64 m_floorSetting = 0;
    bool m_belowFloor = false;
    RecordingBounds *m_bounds = nullptr;
    RetentionReader m_retention;
    DeletedNote m_deletedNote;
    int m_checks = 0;
    // The retention in force and a lowering that waits; read from the store at the first check.
    Retention m_inForce;
    Pending m_pending;
    bool m_retentionKnown = false;
    // The retention to apply now, from the configured one: a lowering waits for its grace.
    Retention effectiveRetention(const Retention &configured);
    void loadRetentionState();
    void saveRetentionState();

    // Deletes one recording, row then file; false when the index could not be written (stop there).
    bool purgeOne(int DevID, int Type, int ZoneMagic, int GroupID, const QString &time, const char *why);
};
