#pragma once

#include "VelHalApiGlobal.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>

#include <functional>

#include "Clock.h"

// Daily backups of the site file into "backup" in the data directory, and backups on demand. Settings:
// "backup/enabled" (default on), "backup/dailyTime" ("HH:mm", default 03:00), "backup/keepDays" (default 90).
// A day's backup is written at the first check after the daily time (so a program started later that day
// still makes it); files older than the kept days are deleted. Files are named site-yyyyMMdd-hhmmss.json.
class VELHALAPI_EXPORT QSiteBackupSchedule : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultKeepDays = 90;
    static constexpr int CheckIntervalMs = 30000;

    // snapshot: makes the file's bytes (the facade's site file).
    explicit QSiteBackupSchedule(std::function<QByteArray()> snapshot, const Clock *clock = Clock::system(),
                                 QObject *parent = nullptr);

    void start();
    // Writes a backup now: its path, or empty with `error` set.
    QString backupNow(QString *error = nullptr);
    // Deletes the backups older than the kept days; the number deleted.
    int prune();
    // One check of the schedule (the timer calls it).
    void check();

    static QString backupDir();
    // The date in a backup file name; invalid for a name that is not one.
    static QDate dateOfFile(const QString &fileName);

signals:
    void backupWritten(const QString &path);
    void backupFailed(const QString &error);

private:
    QDateTime now() const;
    bool hasBackupOn(const QDate &day) const;

    std::function<QByteArray()> m_snapshot;
    const Clock *m_clock;
    QTimer m_timer;
};
