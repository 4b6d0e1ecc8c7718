#include "QAutoCheckStorageSpace.h"

#include "QAppDir.h"
#include "QRecordDb.h"
#include "QRecordPath.h"
#include "RecordingBounds.h"
#include "RecordingLog.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cstring>

namespace {
constexpr qint64 kBytesPerGiB = 1073741824;
// Recordings dated before this are never purged.
const char kPurgeLowerBound[] = "2025-01-01 00:00:00";
}

QAutoCheckStorageSpace::QAutoCheckStorageSpace()
    : m_index(std::make_unique<QRecordDb>("auto check storage space"))
    , m_freeBytes([] {
        // Room for recordings is what the program, an unprivileged writer, can still use: the blocks a
        // filesystem keeps for root do not count.
        const QStorageInfo volume(QAppDir::path());
        return volume.isValid() && volume.isReady() ? volume.bytesAvailable() : qint64(-1);
    })
    , m_volumeBytes([] {
        const QStorageInfo volume(QAppDir::path());
        return volume.isValid() && volume.isReady() ? volume.bytesTotal() : qint64(-1);
    })
    , m_retention(&QAutoCheckStorageSpace::retentionFromSettings)
{
    m_index->OpenDb();
    m_periodTimer.setInterval(PeriodMs);
    connect(&m_periodTimer, &QTimer::timeout, this, &QAutoCheckStorageSpace::on_periodTimeout);
    m_periodTimer.start();
    // A flood of voice fills a volume within seconds; the purge period is far too slow for the floor.
    m_floorTimer.setInterval(FloorPeriodMs);
    connect(&m_floorTimer, &QTimer::timeout, this, &QAutoCheckStorageSpace::checkFloor);
    m_floorTimer.start();
}

void QAutoCheckStorageSpace::setVolumeBytesReader(FreeBytesReader reader)
{
    m_volumeBytes = std::move(reader);
}

void QAutoCheckStorageSpace::setFloorBytes(qint64 bytes)
{
    m_floorSetting = qMax<qint64>(0, bytes);
}

qint64 QAutoCheckStorageSpace::floorBytes() const
{
    return floorFor(m_floorSetting);
}

qint64 QAutoCheckStorageSpace::floorFor(qint64 bytes) const
{
    if (bytes > 0)
        return bytes;
    const qint64 volume = m_volumeBytes ? m_volumeBytes() : -1;
    return qMax(MinimumFloorBytes, volume > 0 ? volume / 100 : 0);
}

void QAutoCheckStorageSpace::setRecordingBounds(RecordingBounds *bounds)
{
    m_bounds = bounds;
    if (m_bounds)
        m_bounds->setBelowFloor(m_belowFloor);
}

void QAutoCheckStorageSpace::checkFloor()
{
    const qint64 free = m_freeBytes ? m_freeBytes() : -1;
    // An unreadable volume keeps the last state: guessing either way would be wrong half the time.
    if (free < 0)
        return;
    const bool below = free < floorBytes();
    if (m_bounds) {
        m_bounds->setFreeReading(free, floorBytes());
        m_bounds->setBelowFloor(below);
    }
    if (below == m_belowFloor)
        return;
    m_belowFloor = below;
    if (below)
        qCWarning(lcRecording) << "free space" << free << "bytes is below the floor of" << floorBytes()
                               << "bytes: no recording file opens";
    else
        qCInfo(lcRecording) << "free space" << free << "bytes is above the floor again: recording resumes";
    emit storageFloorChanged(below);
}

QAutoCheckStorageSpace::~QAutoCheckStorageSpace()
{
    m_index->CloseDb();
    m_index.reset();
    m_periodTimer.stop();
    m_floorTimer.stop();
}

void QAutoCheckStorageSpace::setFreeBytesReader(FreeBytesReader reader)
{
    m_freeBytes = std::move(reader);
}

void QAutoCheckStorageSpace::setClock(const Clock *clock)
{
    m_clock = clock;
}

int QAutoCheckStorageSpace::getFreeSpaceGB() const
{
    const qint64 bytes = m_freeBytes ? m_freeBytes() : -1;
    return bytes > 0 ? int(bytes / kBytesPerGiB) : 0;
}

void QAutoCheckStorageSpace::setRetentionReader(RetentionReader reader)
{
    m_retention = std::move(reader);
}

void QAutoCheckStorageSpace::setDeletedNote(DeletedNote note)
{
    m_deletedNote = std::move(note);
}

QAutoCheckStorageSpace::Retention QAutoCheckStorageSpace::retentionFromSettings()
{
    SettingsStore &store = SettingsStore::shared();
    Retention r;
    r.days = store.intValue(QStringLiteral("recording/retentionDays"), 0, 0, MaxRetentionDays);
    r.bytes = qint64(store.intValue(QStringLiteral("recording/retentionGiB"), 0, 0, MaxRetentionGiB)) * kBytesPerGiB;
    return r;
}

qint64 QAutoCheckStorageSpace::graceMsFromSettings()
{
    return qint64(SettingsStore::shared().intValue(QStringLiteral("recording/retentionGraceHours"), DefaultGraceHours,
                                                   1, MaxGraceHours))
        * 3600 * 1000;
}

bool QAutoCheckStorageSpace::isLowering(const Retention &from, const Retention &to)
{
    const bool days = to.days > 0 && (from.days == 0 || to.days < from.days);
    const bool bytes = to.bytes > 0 && (from.bytes == 0 || to.bytes < from.bytes);
    return days || bytes;
}

QAutoCheckStorageSpace::Impact QAutoCheckStorageSpace::impactOf(const Retention &r)
{
    Impact out;
    if (r.days <= 0 && r.bytes <= 0)
        return out;
    const QString cutoff = r.days > 0
        ? m_clock->localNow().date().addDays(-r.days).toString(QStringLiteral("yyyy-MM-dd"))
            + QStringLiteral(" 00:00:00")
        : QString();
    // Newest first, as the size limit keeps them; the newest one always stays.
    const QList<QSqlRecord> rows = m_index->findOrdered(nullptr, true, 0);
    qint64 sum = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const qint64 size = QFileInfo(QRecordPath::filePathFromRow(rows.at(i))).size();
        sum += size;
        const QString time = rows.at(i).value(QStringLiteral("Time")).toString();
        const bool tooOld = !cutoff.isEmpty() && time < cutoff;
        const bool overBudget = r.bytes > 0 && sum > r.bytes && i > 0;
        if (tooOld || overBudget) {
            ++out.recordings;
            out.bytes += size;
        }
    }
    return out;
}

void QAutoCheckStorageSpace::loadRetentionState()
{
    SettingsStore &store = SettingsStore::shared();
    m_retentionKnown = true;
    if (!store.contains(QStringLiteral("recording/retentionInForceDays"))) {
        // The first check of this program: what the settings say is in force, as it was before.
        m_inForce = m_retention ? m_retention() : Retention();
        saveRetentionState();
        return;
    }
    m_inForce.days = store.intValue(QStringLiteral("recording/retentionInForceDays"), 0, 0, MaxRetentionDays);
    m_inForce.bytes = store.int64Value(QStringLiteral("recording/retentionInForceBytes"), 0, 0,
                                       qint64(MaxRetentionGiB) * kBytesPerGiB);
    const QDateTime since = QDateTime::fromString(
        store.stringValue(QStringLiteral("recording/retentionLoweredSince"), QString(), 32), Qt::ISODate);
    if (since.isValid()) {
        // The grace runs from when the lowering was first seen, across restarts.
        m_pending.active = true;
        m_pending.since = since;
    }
}

void QAutoCheckStorageSpace::saveRetentionState()
{
    SettingsStore &store = SettingsStore::shared();
    store.setValue(QStringLiteral("recording/retentionInForceDays"), m_inForce.days);
    store.setValue(QStringLiteral("recording/retentionInForceBytes"), m_inForce.bytes);
    store.setValue(QStringLiteral("recording/retentionLoweredSince"),
                   m_pending.active ? m_pending.since.toString(Qt::ISODate) : QString());
}

QAutoCheckStorageSpace::Retention QAutoCheckStorageSpace::effectiveRetention(const Retention &configured)
{
    if (!m_retentionKnown)
        loadRetentionState();
    if (!isLowering(m_inForce, configured)) {
        const bool changed = m_inForce.days != configured.days || m_inForce.bytes != configured.bytes;
        const bool wasPending = m_pending.active;
        m_inForce = configured;
        m_pending = Pending();
        if (changed || wasPending)
            saveRetentionState();
        if (wasPending)
            emit retentionPendingChanged();
        return m_inForce;
    }
    const QDateTime now = m_clock->localNow();
    const bool sameTarget = m_pending.active && m_pending.to.days == configured.days
        && m_pending.to.bytes == configured.bytes && m_pending.due.isValid();
    if (!sameTarget) {
        // A new lowering starts its grace now; one read back after a restart (a start, no end yet) keeps the
        // start it had. Either is counted now.
        const bool readBack = m_pending.active && m_pending.since.isValid() && !m_pending.due.isValid();
        const bool fresh = !readBack;
        m_pending.active = true;
        m_pending.from = m_inForce;
        m_pending.to = configured;
        if (fresh)
            m_pending.since = now;
        m_pending.due = m_pending.since.addMSecs(graceMsFromSettings());
        m_pending.impact = impactOf(configured);
        saveRetentionState();
        qCWarning(lcRecording).noquote() << "retention lowered: nothing is deleted before"
                                         << m_pending.due.toString(Qt::ISODate) << "(" << m_pending.impact.recordings
                                         << "recordings would go)";
        emit retentionPendingChanged();
    }
    if (now >= m_pending.due) {
        qCInfo(lcRecording) << "grace over: the lowered retention applies";
        m_inForce = configured;
        m_pending = Pending();
        saveRetentionState();
        emit retentionPendingChanged();
        return m_inForce;
    }
    // Until then each limit is the looser of the one in force and the configured one: a limit raised or
    // removed at the same time holds at once.
    Retention r;
    r.days = (configured.days == 0 || m_inForce.days == 0) ? 0 : qMax(configured.days, m_inForce.days);
    r.bytes = (configured.bytes == 0 || m_inForce.bytes == 0) ? 0 : qMax(configured.bytes, m_inForce.bytes);
    return r;
}

bool QAutoCheckStorageSpace::cancelPendingRetention()
{
    if (!m_pending.active)
        return false;
    // Only the limits that were lowered go back; one raised at the same time stays raised.
    SettingsStore &store = SettingsStore::shared();
    const Retention to = m_retention ? m_retention() : m_pending.to;
    if (isLowering({ m_inForce.days, 0 }, { to.days, 0 }))
        store.setValue(QStringLiteral("recording/retentionDays"), m_inForce.days);
    if (isLowering({ 0, m_inForce.bytes }, { 0, to.bytes }))
        store.setValue(QStringLiteral("recording/retentionGiB"), m_inForce.bytes / kBytesPerGiB);
    m_pending = Pending();
    saveRetentionState();
    qCInfo(lcRecording) << "lowered retention cancelled: the settings are back to the retention in force";
    emit retentionPendingChanged();
    return true;
}

void QAutoCheckStorageSpace::on_periodTimeout()
{
    ++m_checks;
    // The low-space purge comes first; the operator's retention can only delete more.
    if (getFreeSpaceGB() <= LowSpaceGB)
        purgeLowSpace();
    const Retention r = effectiveRetention(m_retention ? m_retention() : Retention());
    if (r.days > 0)
        purgeOlderThanDays(r.days);
    if (r.bytes > 0 && (m_checks - 1) % SizeCheckEvery == 0)
        purgeAboveBytes(r.bytes);
}

bool QAutoCheckStorageSpace::purgeOne(int DevID, int Type, int ZoneMagic, int GroupID, const QString &time,
                                      const char *why)
{
    const QByteArray t = time.toUtf8();
    const QString path = QRecordPath::filePath(DevID, Type, ZoneMagic, GroupID, time);
    m_removalWhy = why;
    if (m_index->removeItem(DevID, Type, ZoneMagic, GroupID, t.constData()) != 0 || m_index->lastStatementFailed())
        return false;
    if (!deleteRecordFile(DevID, Type, ZoneMagic, GroupID, time) && QFileInfo::exists(path)) {
        m_index->insertItem(DevID, Type, ZoneMagic, GroupID, t.constData());
        return true;
    }
    if (m_deletedNote)
        m_deletedNote(time, path, QString::fromLatin1(why));
    return true;
}

int QAutoCheckStorageSpace::purgeOlderThanDays(int days)
{
    const QByteArray before = (m_clock->localNow().date().addDays(-days).toString(QStringLiteral("yyyy-MM-dd"))
                               + QStringLiteral(" 00:00:00"))
                                  .toUtf8();
    const QList<QSqlRecord> rows = m_index->findOrdered(before.constData(), false, MaxFilesPerCheck);
    int deleted = 0;
    if (m_index->lastStatementFailed())
        deleted = purgeFilesByName(RecordFiles::scan(RecordFiles::MaxFiles, m_clock), QString(),
                                   QString::fromUtf8(before), "retention-days");
    for (const QSqlRecord &row : rows) {
        int DevID = 0, Type = 0, ZoneMagic = 0, GroupID = 0;
        QString time;
        if (!QRecordPath::parseRow(row, &DevID, &Type, &ZoneMagic, &GroupID, &time))
            continue;
        if (!purgeOne(DevID, Type, ZoneMagic, GroupID, time, "retention-days"))
            break;
        ++deleted;
    }
    if (deleted > 0)
        qCInfo(lcRecording) << "retention of" << days << "days:" << deleted << "recordings deleted";
    return deleted;
}

int QAutoCheckStorageSpace::purgeAboveBytes(qint64 bytes)
{
    // Newest first: the recordings that fit the budget are kept, everything older than the first one that
    // does not fit goes (oldest first, so an interrupted pass has removed the oldest).
    const QList<QSqlRecord> rows = m_index->findOrdered(nullptr, true, 0);
    qint64 sum = 0;
    int firstOver = -1;
    for (int i = 0; i < rows.size(); ++i) {
        sum += QFileInfo(QRecordPath::filePathFromRow(rows.at(i))).size();
        if (sum > bytes) {
            firstOver = i;
            break;
        }
    }
    // The newest recording always stays: it may be the file a talk is writing right now.
    if (firstOver < 0 || rows.size() < 2)
        return 0;
    firstOver = qMax(firstOver, 1);
    int deleted = 0;
    for (int i = rows.size() - 1; i >= firstOver && deleted < MaxFilesPerCheck; --i) {
        int DevID = 0, Type = 0, ZoneMagic = 0, GroupID = 0;
        QString time;
        if (!QRecordPath::parseRow(rows.at(i), &DevID, &Type, &ZoneMagic, &GroupID, &time))
            continue;
        if (!purgeOne(DevID, Type, ZoneMagic, GroupID, time, "retention-size"))
            break;
        ++deleted;
    }
    if (deleted > 0)
        qCInfo(lcRecording) << "retention of" << bytes << "bytes:" << deleted << "recordings deleted";
    return deleted;
}

void QAutoCheckStorageSpace::purgeLowSpace()
{
    for (int days = OldestWindowDays; days >= NewestWindowDays; --days) {
        if (deleteRecordBefore(days) > 0)
            break;
        // A failing index makes every window look empty: the same windows are then applied to the files'
        // names, so that a broken index cannot let the disk fill up.
        if (m_index->lastStatementFailed()) {
            qCWarning(lcRecording) << "the recording index cannot be read (" << m_index->lastErrorText()
                                   << "): purging by file names";
            const QList<RecordFiles::Entry> files = RecordFiles::scan(RecordFiles::MaxFiles, m_clock);
            for (int d = days; d >= NewestWindowDays; --d) {
                const QString upper = m_clock->localNow().date().addDays(-d).toString(QStringLiteral("yyyy-MM-dd"))
                    + QStringLiteral(" 00:00:00");
                if (purgeFilesByName(files, QString::fromLatin1(kPurgeLowerBound), upper, "low-space") > 0)
                    break;
            }
            break;
        }
    }
}

int QAutoCheckStorageSpace::purgeFilesByName(const QList<RecordFiles::Entry> &files, const QString &after,
                                             const QString &before, const char *why)
{
    int deleted = 0;
    for (const RecordFiles::Entry &e : files) {
        if (deleted >= MaxFilesPerCheck)
            break;
        if (e.time <= after || e.time >= before)
            continue;
        if (!QFile::remove(e.path))
            continue;
        noteRemoval(e.path, why);
        ++deleted;
        // As with rows, only the operator's retention goes into the site's history.
        if (m_deletedNote && std::strcmp(why, "low-space") != 0)
            m_deletedNote(e.time, e.path, QString::fromLatin1(why));
    }
    if (deleted > 0)
        qCInfo(lcRecording) << deleted << "recordings before" << before << "deleted by their names (" << why << ")";
    return deleted;
}

int QAutoCheckStorageSpace::deleteRecordBefore(int days)
{
    // Formatted from the date alone: a midnight that a daylight-saving jump skips still bounds the window.
    const QDate last = m_clock->localNow().date().addDays(-days);
    const QByteArray upper = (last.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")).toUtf8();
    const QList<QSqlRecord> rows = m_index->FindRecord(kPurgeLowerBound, upper.constData());
    m_removalWhy = "low-space";

    int found = 0;
    int handled = 0;
    for (const QSqlRecord &row : rows) {
        int DevID = 0, Type = 0, ZoneMagic = 0, GroupID = 0;
        QString time;
        // A malformed row names no file: it is neither acted on nor counted, so it cannot hold the check at
        // its window.
        if (!QRecordPath::parseRow(row, &DevID, &Type, &ZoneMagic, &GroupID, &time))
            continue;
        ++found;
        if (handled >= MaxFilesPerCheck)
            continue;
        ++handled;
        // The row goes first and the file after it, so that no row names a missing file even for a moment
        // (an index that cannot be written now keeps file and row). A file that cannot be removed gets its
        // row back; one that is already gone stays without.
        const QByteArray t = time.toUtf8();
        if (m_index->removeItem(DevID, Type, ZoneMagic, GroupID, t.constData()) != 0)
            break;
        if (m_index->lastStatementFailed()) {
            // A full volume refuses even a delete: there the file goes first, and its row after it in the room
            // the file left. A row that still cannot go is removed by a later check; the disk must not stay
            // full for good.
            if (!m_index->lastStatementDiskFull())
                break;
            deleteRecordFile(DevID, Type, ZoneMagic, GroupID, time);
            if (QFileInfo::exists(QRecordPath::filePath(DevID, Type, ZoneMagic, GroupID, time)))
                break;
            m_index->removeItem(DevID, Type, ZoneMagic, GroupID, t.constData());
            continue;
        }
        if (!deleteRecordFile(DevID, Type, ZoneMagic, GroupID, time)
            && QFileInfo::exists(QRecordPath::filePath(DevID, Type, ZoneMagic, GroupID, time)))
            m_index->insertItem(DevID, Type, ZoneMagic, GroupID, t.constData());
    }
    if (found > 0)
        qCDebug(lcRecording) << "purge window of" << days << "days:" << found << "recordings";
    return found;
}

bool QAutoCheckStorageSpace::deleteRecordFile(int DevID, int Type, int ZoneMagic, int GroupID, QString Time)
{
    const QString path = QRecordPath::filePath(DevID, Type, ZoneMagic, GroupID, Time);
    if (path.isEmpty())
        return false;
    if (!QFile::remove(path))
        return false;
    noteRemoval(path, m_removalWhy);
    return true;
}

void QAutoCheckStorageSpace::noteRemoval(const QString &path, const char *why)
{
    // The manifests list the deletion, so that the verifier does not take the file for one gone missing.
    if (m_index->noteRemoved(path, QString::fromLatin1(why), m_clock->localNow().toMSecsSinceEpoch()) != 0
        || m_index->lastStatementFailed())
        qCWarning(lcRecording) << "the deletion of" << path
                               << "is not in the integrity record:" << m_index->lastErrorText();
}
