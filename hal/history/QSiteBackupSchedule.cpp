/*
 * Writes dated site backups and deletes old ones, driven by a repeating timer. Each check compares
 * the clock with the daily time and looks in the backup directory for a file of that day. The file
 * names are the only record of what was done, so a restart loses nothing and a failed backup is
 * tried again at the next check. Pruning reads its dates from the same names.
 */
#include "QSiteBackupSchedule.h"

#include "Clock.h"
#include "HistoryLog.h"
#include "QAppDir.h"
#include "SafeFile.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

namespace {
// Compiled once on first use. The anchors keep out names with anything before or after the
// pattern.
const QRegularExpression &fileNamePattern()
{
    static const QRegularExpression re(QStringLiteral("^site-(\\d{8})-(\\d{6})\\.json$"));
    return re;
}
} // namespace

QSiteBackupSchedule::QSiteBackupSchedule(std::function<QByteArray()> snapshot, const Clock *clock, QObject *parent)
    : QObject(parent)
    , m_snapshot(std::move(snapshot))
    , m_clock(clock)
{
    m_timer.setInterval(CheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &QSiteBackupSchedule::check);
}

void QSiteBackupSchedule::start()
{
    m_timer.start();
    // Checks at once, because the timer first fires only after a full interval.
    check();
}

QDateTime QSiteBackupSchedule::now() const
{
    return m_clock->localNow();
}

QString QSiteBackupSchedule::backupDir()
{
    return QAppDir::filePath(QStringLiteral("\\backup"));
}

QDate QSiteBackupSchedule::dateOfFile(const QString &fileName)
{
    const QRegularExpressionMatch m = fileNamePattern().match(fileName);
    // Eight digits that form no real date also give an invalid date.
    return m.hasMatch() ? QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd")) : QDate();
}

// Backups made on demand count as well, since their names have the same form.
bool QSiteBackupSchedule::hasBackupOn(const QDate &day) const
{
    const QStringList names = QDir(backupDir()).entryList({ QStringLiteral("site-*.json") }, QDir::Files);
    for (const QString &n : names) {
        if (dateOfFile(n) == day)
            return true;
    }
    return false;
}

void QSiteBackupSchedule::check()
{
    SettingsStore &s = SettingsStore::shared();
    if (!s.boolValue(QStringLiteral("backup/enabled"), true))
        return;
    QTime at = QTime::fromString(s.stringValue(QStringLiteral("backup/dailyTime"), QStringLiteral("03:00"), 5),
                                 QStringLiteral("HH:mm"));
    if (!at.isValid())
        at = QTime(3, 0);
    // Taken once, so that the time and the date compared below belong to the same moment.
    const QDateTime t = now();
    if (t.time() >= at && !hasBackupOn(t.date())) {
        QString error;
        if (backupNow(&error).isEmpty())
            qCWarning(lcHistory) << "scheduled backup failed:" << error;
    }
    // Runs at each enabled check, whether or not a backup was due or succeeded.
    prune();
}

QString QSiteBackupSchedule::backupNow(QString *error)
{
    const QString dir = backupDir();
    // Reports a failure both ways, by the optional string and by the signal, and gives the empty
    // path to return.
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        emit backupFailed(why);
        return QString();
    };
    if (!SafeFile::makeDir(dir))
        return failed(QCoreApplication::translate("QSiteBackupSchedule", "无法创建备份目录 %1").arg(dir));
    QString path
        = QDir(dir).filePath(QStringLiteral("site-%1.json").arg(now().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
    // The target name appears only on commit(), so an interrupted write leaves no partial file
    // that hasBackupOn() would take for a backup.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(m_snapshot()) < 0 || !f.commit())
        return failed(
            QCoreApplication::translate("QSiteBackupSchedule", "无法写入备份 %1：%2").arg(path, f.errorString()));
    qCInfo(lcHistory) << "site backup written:" << path;
    emit backupWritten(path);
    return path;
}

int QSiteBackupSchedule::prune()
{
    const int keepDays = SettingsStore::shared().intValue(QStringLiteral("backup/keepDays"), DefaultKeepDays, 1, 3650);
    // With 90 kept days, a file exactly 90 days old stays and one 91 days old goes.
    const QDate oldest = now().date().addDays(-keepDays);
    QDir dir(backupDir());
    int removed = 0;
    for (const QString &n : dir.entryList({ QStringLiteral("site-*.json") }, QDir::Files)) {
        const QDate d = dateOfFile(n);
        // An invalid date sorts before valid ones, so without the first test files with odd names
        // would be deleted.
        if (d.isValid() && d < oldest && dir.remove(n))
            ++removed;
    }
    return removed;
}
