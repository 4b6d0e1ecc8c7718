/*
 * Gathers the station registry, the radio link, the recorder, the stores and the alarms behind one
 * object and wires them together. VelHalInitial builds the wiring once. After that, datagrams from
 * the link reach the registry, history and supervision through direct connections made in a fixed
 * order. Faults of the log, settings, recording files and index come in through observers and end
 * as alarms. Changes made through the object are compared with the state before them, and real
 * ones go into the site history. One map of announced station states, shared by the supervision
 * timer and the voice path, decides when a station is reported on or offline.
 */
#include "VelHalApi.h"

#include "QAppDir.h"
#include "QLog.h"
#include "alarms/QAlarmModel.h"
#include "alarms/QRecordingOffAlarm.h"
#include "recording/QAutoCheckStorageSpace.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"
#include "recording/QVoiceRecordList.h"
#include "recording/QVoiceRecordStream.h"
#include "recording/RecordFiles.h"
#include "recording/RecordingBounds.h"
#include "recording/RecordingWriter.h"
#include "registry/QBsInfo.h"
#include "registry/QDeviceConfigStore.h"

#include "ProcessLimits.h"
#include "catalogue/CatalogueFile.h"
#include "catalogue/QNameTable.h"
#include "history/ConfigFields.h"
#include "history/QSiteBackupSchedule.h"
#include "history/QSiteHistory.h"
#include "history/SiteFile.h"
#include "panorama/QPanoramaInfo.h"
#include "registry/QTerminalDB.h"
#include "settings/SettingsStore.h"
#include <QStorageInfo>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>

#include "HalLog.h"

namespace {
// Descriptors kept free of recording files for SQLite, the sockets, the log and Qt itself.
constexpr long ReservedDescriptors = 256;
}

namespace {
QString statusText(int status)
{
    return QString::number(status);
}
} // namespace

// The alarm model and the recording-off alarm get this object as their QObject parent and go with
// it; the other raw pointers are deleted by hand in the destructor. The backup schedule is handed
// a callback, so siteFile() runs when a backup is made, not here.
VelHalApi::VelHalApi()
    : m_terminalDb(new QTerminalDB(QStringLiteral("terminal")))
    , m_log(new QLog)
    , m_storageWatchdog(new QAutoCheckStorageSpace)
    , m_panorama(new QPanoramaInfo)
    , m_history(new QSiteHistory)
    , m_configStore(new QDeviceConfigStore)
    , m_backups(new QSiteBackupSchedule([this]() { return siteFile(); }))
    , m_alarms(new QAlarmModel(Clock::system(), this))
    , m_recordingOffAlarm(new QRecordingOffAlarm(m_alarms, this))
{
    // Recording files are written on a thread of their own: a stalled disk never stops the link.
    m_recordingWriter = std::make_unique<RecordingWriter>(&m_bsList.recordingBounds());
    // The list borrows the pointer; the unique_ptr member keeps ownership.
    m_bsList.setRecordingWriter(m_recordingWriter.get());
}

// Tears down in order: first the things that could still call in (scan thread, timer, handlers,
// observers), then the objects they would have used. An observer left in place would hold a
// dangling pointer to this object.
VelHalApi::~VelHalApi()
{
    // Non-null only while the start scan's finished handler has not run. That handler is delivered
    // through this thread's event loop, which does not run here, so the thread is waited for and
    // deleted directly.
    if (m_startScan) {
        m_startScan->wait();
        delete m_startScan;
    }
    m_supervision.stop();
    // The last-heard times of the stations heard until now, for the next start.
    if (m_initialised) {
        // Needs the registry and the store alive, so it comes before anything is deleted.
        noteHeardTimes();
        m_configStore->flushHeard();
    }
    // Both handlers capture this object, while the link is a member and outlives the destructor's
    // body.
    m_wxBs.setVoiceHandler({});
    m_wxBs.setVoicePrefetch({});
    // The members shut down after this body: the files they close must not reach this half-destroyed object.
    m_bsList.disconnect(this);
    m_terminalManager.disconnect(this);
    // The settings store is shared by the process and can change after this object has gone, so
    // its observers are replaced with empty ones before the history and alarms they use disappear.
    SettingsStore::shared().setChangeObserver({});
    SettingsStore::shared().setFaultObserver({});
    m_bsList.recordingBounds().setFileFaultObserver({});
    m_recordingWriter->disconnect(this);
    // Goes first among the deletions: its callback builds a site file from the name table, the
    // configuration store, the panorama and the terminal database, which must all exist whenever
    // it runs.
    delete m_backups;
    delete m_history;
    delete m_configStore;
    delete m_log;
    delete m_storageWatchdog;
    delete m_panorama;
    delete m_terminalDb;
    delete m_recordIndex;
    delete m_nameTable;
}

// The result is that of opening the terminal database, 0 for success. Trouble with the log, the
// settings file, the recordings or the index does not change it and shows up as an alarm instead.
// A later call does nothing and returns the first call's result.
int VelHalApi::VelHalInitial()
{
    // A second run would open a second set of sockets and double every connection, so every report would
    // reach the program twice.
    if (m_initialised)
        return m_initialResult;
    m_initialised = true;

    // Limits are set before the sockets are opened, so the first station and the first voice frame
    // already meet them.
    applyBoundSettings();
    m_nameTable = new QNameTable;
    // A serial counts as known when it is placed on the map (use status not 0), has an entry in
    // the name table, or was configured from here. One of the three is enough.
    m_bsList.setKnownSerials([this](const char *serial) {
        const QString s = QString::fromLatin1(serial);
        return m_panorama->getUseStatus(s) != 0 || !m_nameTable->getNameBySerial(s).isEmpty()
            || m_configStore->isConfiguredHere(s);
    });
    m_storageWatchdog->setRecordingBounds(&m_bsList.recordingBounds());
    m_storageWatchdog->checkFloor();
    connect(m_storageWatchdog, &QAutoCheckStorageSpace::storageFloorChanged, this, [this](bool below) {
        // The alarm's subject is the data directory in the raise and in the clear alike; with
        // different subjects the clear would not match the alarm raised.
        m_log->log(LOG_LEVEL_INFO, below ? tr("磁盘剩余空间低于下限，录音已暂停") : tr("磁盘剩余空间已恢复，录音继续"));
        if (below)
            m_alarms->raise(VelAlarmKind::StorageBelowFloor, QAppDir::path(), tr("磁盘剩余空间低于下限，录音已暂停"));
        else
            m_alarms->clear(VelAlarmKind::StorageBelowFloor, QAppDir::path());
        emit storageFloorChanged(below);
    });
    // The floor may already be crossed before the connection above existed.
    if (m_storageWatchdog->isBelowFloor())
        m_alarms->raise(VelAlarmKind::StorageBelowFloor, QAppDir::path(), tr("磁盘剩余空间低于下限，录音已暂停"));
    connect(m_storageWatchdog, &QAutoCheckStorageSpace::retentionPendingChanged, this, [this] {
        // Runs at each change of the pending retention, cancelling included, so the alarm is
        // brought in line before listeners are told.
        reviewRetentionAlarm();
        emit retentionPendingChanged();
    });
    connect(&m_bsList, &QBsList::notice, this, [this](const QString &text) { m_log->log(LOG_LEVEL_INFO, text); });
    // Recordings the operator's retention deleted go into the site's history like those deleted by hand.
    m_storageWatchdog->setDeletedNote([this](const QString &time, const QString &path, const QString &why) {
        // The recording's time goes into the old-value slot with an empty new value, which reads
        // as "gone"; the reason is a new value with no old one. The history subject is the name of
        // the folder holding the file: for "a/b/c.wav" it is "b".
        m_history->record(
            QString::fromLatin1(QSiteHistory::KindRecordingsDelete), QFileInfo(path).dir().dirName(),
            { { QStringLiteral("recording"), time, QString() }, { QStringLiteral("reason"), QString(), why } },
            QStringLiteral("录音保留"));
    });

    // The observer is in place before the start scan's rows are written, so the outcome of that
    // first write is already reported.
    m_bsList.recordingBounds().setIndexObserver(
        [this](bool usable, const QString &why) { onRecordIndexChanged(usable, why); });
    // The log and the settings file: a failed write is an alarm with the path and the system's reason, cleared
    // by the next write that works.
    connect(m_log, &QLog::fileFaultChanged, this, [this](const QString &path, const QString &why) {
        // The signal comes from the log's own thread. With this object as context the call is
        // queued onto this object's thread, so the alarm model is not touched from the log's
        // thread.
        if (why.isEmpty())
            m_alarms->clear(VelAlarmKind::LogFileFailed, path);
        else
            m_alarms->raise(VelAlarmKind::LogFileFailed, path, tr("日志文件无法写入：%1").arg(path), why);
    });
    // The log opened its file in the constructor, before the connection above existed; a failure
    // then sent its signal to nobody and is picked up here.
    if (!m_log->fileProblem().isEmpty())
        m_alarms->raise(VelAlarmKind::LogFileFailed, m_log->fileName(),
                        tr("日志文件无法写入：%1").arg(m_log->fileName()), m_log->fileProblem());
    SettingsStore::shared().setFaultObserver([this](const QString &path, const QString &why) {
        // An empty reason means that writing works again, as with the log. The path is the alarm's
        // subject, so it must be the same in the fault and in the recovery.
        if (why.isEmpty()) {
            m_alarms->clear(VelAlarmKind::SettingsFileFailed, path);
            return;
        }
        m_alarms->raise(VelAlarmKind::SettingsFileFailed, path, tr("设置文件无法写入：%1").arg(path), why);
        m_log->log(LOG_LEVEL_INFO, tr("设置文件无法写入（%1）：%2").arg(why, path));
    });
    // Readability is asked once here, since a file that could not be read at start is a condition
    // and not an event the observer above would catch.
    if (!SettingsStore::shared().isReadable())
        m_alarms->raise(VelAlarmKind::SettingsFileFailed, SettingsStore::shared().fileName(),
                        tr("设置文件无法读取，使用默认值：%1").arg(SettingsStore::shared().fileName()));
    m_bsList.recordingBounds().setFileFaultObserver(
        [this](const QString &path, const QString &why) { onRecordingFault(path, why); });
    // From the writer thread: queued onto this one.
    connect(m_recordingWriter.get(), &RecordingWriter::writeFaultChanged, this, &VelHalApi::onRecordingFault);
    // Recordings made while the index failed (or copied in by hand) are found again from their names. The
    // folders may hold months of files: they are walked beside the event loop so that the window does not
    // wait, and the rows go in here, on the thread that owns the index connection.
    auto scanned = std::make_shared<QList<RecordFiles::Entry>>();
    // The scanning thread fills the shared list, and the finished handler reads it only after the
    // thread's work is over, so it needs no lock. Both closures hold the shared pointer, which
    // keeps the list alive whichever of them goes last.
    m_startScan = QThread::create([scanned] { *scanned = RecordFiles::scan(); });
    connect(m_startScan, &QThread::finished, this, [this, scanned] {
        // The pointer is cleared so that the destructor does not wait for, and delete, a thread
        // object already handed to the event loop.
        m_startScan->deleteLater();
        m_startScan = nullptr;
        // False: a missing index table is not created by this automatic pass. Creating it is left
        // to rebuildRecordIndex().
        indexFiles(*scanned, false);
    });
    m_startScan->start();

    m_wxBs.setReceiveRestMs(SettingsStore::shared().intValue(QStringLiteral("link/receiveRestMs"),
                                                             QWxBs::DefaultReceiveRestMs, 0, QWxBs::MaxReceiveRestMs));
    // The kernel's receive times date voice by its arrival after a stall; off only to compare its cost.
    m_wxBs.setReceiveTimes(SettingsStore::shared().boolValue(QStringLiteral("link/receiveTimes"), true));
    // A host without addresses still initialises; the link then never sends or receives.
    m_wxBs.initSockets();

    // Direct connections run inside the emit, in the order they were made. That keeps the raw
    // serial and configuration pointers valid for the slots, and puts the registry first, so that
    // the later connections to the same signal find the station already registered. Moving this
    // one down would break them.
    connect(&m_wxBs, &QWxBs::BsDiscovery, &m_bsList, &QBsList::on_BsDiscovery, Qt::DirectConnection);
    connect(&m_wxBs, &QWxBs::reportRelayData, &m_dataProcess, &QDataProcess::on_recvDataRelay, Qt::DirectConnection);
    connect(&m_wxBs, &QWxBs::reportProxyData, &m_dataProcess, &QDataProcess::on_recvDataProxy, Qt::DirectConnection);
    connect(&m_bsList, &QBsList::reportBsConfigToUi, this, &VelHalApi::on_reportBsConfigToUi, Qt::DirectConnection);
    connect(&m_bsList, &QBsList::downloadBsConfig, &m_wxBs, &QWxBs::on_downloadConfig, Qt::DirectConnection);
    connect(&m_dataProcess, &QDataProcess::sendDataRelay, &m_wxBs, &QWxBs::on_sendDataRelay, Qt::DirectConnection);
    // Call control travels in a loop: the data process reports a request, the terminal manager
    // answers it with TLV data, the data process packs that for relay, and the link sends it.
    connect(&m_dataProcess, &QDataProcess::reportTerminalCallCtrl, &m_terminalManager,
            &QTerminalManager::on_reportTerminalCallCtrl, Qt::DirectConnection);
    connect(&m_terminalManager, &QTerminalManager::sendTlvData, &m_dataProcess, &QDataProcess::on_sendTlvData,
            Qt::DirectConnection);
    // The terminals' own reports are shown beside the operator's decisions (they never replace them).
    connect(&m_dataProcess, &QDataProcess::reportTerminalCallStatus, &m_terminalManager,
            &QTerminalManager::on_reportTerminalCallStatus, Qt::DirectConnection);
    connect(&m_terminalManager, &QTerminalManager::terminalStatusReported, this, &VelHalApi::terminalCallStatusReported,
            Qt::DirectConnection);

    connect(
        &m_bsList, &QBsList::recordingFileOpened, this, [this] { ++m_recordingsWritten; }, Qt::DirectConnection);
    // Every report, not only the first after an arming, so that changes made on a device are seen.
    connect(&m_wxBs, &QWxBs::BsDiscovery, this, &VelHalApi::onReportForHistory, Qt::DirectConnection);
    // The history is opened before the settings observer is set, so that the first change observed
    // has an open history to go to.
    m_history->open();
    m_configStore->open();
    SettingsStore::shared().setChangeObserver(
        [this](const QString &key, const QVariant &before, const QVariant &after, bool secret) {
            // The watchdog's own state follows the settings it derives from, which are recorded themselves; the
            // switch's own saving is recorded as the switch.
            if (SettingsStore::isLocalKey(key) || m_savingSwitch)
                return;
            // A secret setting is recorded with the same mask on both sides: the history shows
            // that it changed and when, but neither value.
            const QString hidden = QStringLiteral("***");
            m_history->record(QString::fromLatin1(QSiteHistory::KindSettingsChange), key,
                              { { key, secret ? hidden : before.toString(), secret ? hidden : after.toString() } });
        });
    // Started after the history and the configuration store are open, since a backup reads the
    // site through this object.
    m_backups->start();

    connect(&m_bsList, &QBsList::recordingFileOpened, this, &VelHalApi::recordingFileOpened, Qt::DirectConnection);
    connect(&m_bsList, &QBsList::recordingFileClosed, this, &VelHalApi::recordingFileClosed, Qt::DirectConnection);
    connect(&m_terminalManager, &QTerminalManager::terminalStatusChanged, this, &VelHalApi::terminalCallStatusChanged,
            Qt::DirectConnection);
    // After the registry's own connection: the station is registered and marked seen when this runs.
    connect(
        &m_wxBs, &QWxBs::BsDiscovery, this,
        [this](char *serial, PBS_CONFIG) {
            // Null when the registry holds no such station, for instance because it did not take
            // the report; then there is nothing to supervise. The serial is read back from the
            // registry, so the same text is the key everywhere.
            if (QBsInfo *bs = m_bsList.findBySerial(serial))
                superviseStation(QString::fromLatin1(bs->getSerial()), bs->getStatus() == 1);
        },
        Qt::DirectConnection);
    // Hands the coming frames to the registry in pieces of at most VoiceBatch, using an array on
    // the stack so that nothing is allocated on the voice path. With VoiceBatch + 5 frames the
    // loop makes two calls, one full and one of 5; with a count of 0 it makes none.
    m_wxBs.setVoicePrefetch([this](const QWxBs::VoiceRef *frames, int count) {
        QBsList::VoicePath paths[QBsList::VoiceBatch];
        for (int from = 0; from < count; from += QBsList::VoiceBatch) {
            const int n = qMin(int(QBsList::VoiceBatch), count - from);
            for (int i = 0; i < n; ++i) {
                const QWxBs::VoiceRef &f = frames[from + i];
                paths[i]
                    = { f.DevID, f.proxied ? QBsList::VoiceProxied : QBsList::VoiceRelayed, f.ZoneMagic, f.GroupID };
            }
            m_bsList.prefetchVoice(paths, n);
        }
    });
    m_wxBs.setVoiceHandler([this](bool proxied, uint devID, uint zoneMagic, uint groupID, void *pData, uint dataLen) {
        // The arrival age is read from the link inside the handler, while it still belongs to the
        // datagram being delivered.
        m_bsList.onVoiceReceived(m_wxBs.arrivalAgeMs(), proxied, devID, zoneMagic, groupID, pData, dataLen);
        // Voice arrives fifty times a second per talk path; only a station announced offline needs a look.
        if (m_announcedOfflineCount == 0)
            return;
        // Voice proves a station alive as well as a report does, so one announced offline can come
        // back here without waiting for the next supervision tick.
        if (QBsInfo *bs = m_bsList.findByDevID(devID))
            superviseStation(QString::fromLatin1(bs->getSerial()), bs->getStatus() == 1);
    });
    connect(this, &VelHalApi::recordingSwitched, m_recordingOffAlarm, &QRecordingOffAlarm::switched);
    // The signal tells of changes alone, so the alarm is given the present state once; without
    // this, a switch that stays off from the start would go unnoticed.
    m_recordingOffAlarm->switched(getReocrdStatus() != 0);
    m_supervision.setInterval(SupervisionIntervalMs);
    connect(&m_supervision, &QTimer::timeout, this, &VelHalApi::superviseStations);
    // The start of the grace period: a placed station not heard since start is held to be offline
    // only after the heartbeat limit has passed from here. Monotonic time is used, so a change of
    // the wall clock does not shift it.
    m_supervisionStartMs = Clock::system()->elapsedMs();
    m_heardFlushedMs = m_supervisionStartMs;
    m_supervision.start();
    startManifests();

    m_initialResult = m_terminalDb->OpenDb();
    if (m_initialResult == 0) {
        // The statuses are only loaded here. They are applied one by one as addTerminalToManager()
        // registers the terminals below, so the load has to come before that loop.
        if (SettingsStore::shared().boolValue(QLatin1String(RestoreTerminalStatusesKey), true))
            m_restoredStatuses = m_terminalDb->loadStatuses();
        // Made only when the database opened, so no save is attempted on one that failed to open.
        connect(
            &m_terminalManager, &QTerminalManager::terminalStatusChanged, this,
            [this](int id, int status) { m_terminalDb->saveStatus(id, status); }, Qt::DirectConnection);
        // Every stored terminal is managed from the start, with or without the terminal page: the engine and the
        // API switch them too. A row an older version stored outside 1-255 is never registered (its broadcast
        // would switch the terminal whose ID is its low 8 bits); the page lists it flagged.
        for (const QSqlRecord &rec : m_terminalDb->findAllRecord()) {
            const int id = rec.value(QStringLiteral("ID")).toInt();
            if (isTerminalIdInRange(id))
                addTerminalToManager(unsigned(id));
        }
    }
    return m_initialResult;
}

// Reads every limit from the settings and hands it to its owner. It runs at start and again from
// applyLiveSettings(), so each step must be repeatable while stations are registered and
// recordings run.
void VelHalApi::applyBoundSettings()
{
    SettingsStore &settings = SettingsStore::shared();
    m_bsList.setMaxStations(
        settings.intValue(QStringLiteral("registry/maxStations"), QBsList::MaxStations, 1, MaxStationsSetting));
    int perStation = settings.intValue(QStringLiteral("recording/maxPathsPerStation"),
                                       RecordingBounds::DefaultMaxPathsPerStation, 1, MaxPathsSetting);
    int total = settings.intValue(QStringLiteral("recording/maxPathsTotal"), RecordingBounds::DefaultMaxPathsTotal, 1,
                                  MaxPathsSetting);
    // Each talking path holds one file: the recorder stays well below the descriptor limit.
    const long limit = ProcessLimits::openFileLimit();
    // Applies only when the limit is known (above 0). With 1024 descriptors, (1024 - 256) / 2
    // leaves 384 talk paths, so a setting of 500 becomes 384 and one of 300 stays.
    if (limit > 0 && total > (limit - ReservedDescriptors) / 2) {
        // At least one path remains even where the reserve exceeds the limit: with 200 descriptors
        // the formula gives -28, which becomes 1.
        const int capped = int(qMax(1L, (limit - ReservedDescriptors) / 2));
        qCWarning(lcLog) << "open-file limit" << limit << "allows" << capped << "talk paths, not" << total;
        total = capped;
    }
    m_bsList.recordingBounds().setMaxPaths(perStation, total);
    // Paths that start together hand over their first gatherings together: the writer's queue holds them all.
    m_recordingWriter->setMaxPaths(total);
    // What a crash of the process can lose per talk path, against the cost of each write.
    const int gatherMs = settings.intValue(QStringLiteral("recording/gatherMs"),
                                           QVoiceRecordStream::DefaultGatherFrames * VoiceFrameMs, VoiceFrameMs,
                                           QVoiceRecordStream::MaxGatherFrames * VoiceFrameMs);
    // The setting is in milliseconds and the recorder counts frames; the division rounds down. The
    // setting's lower bound is one frame's length, so the result is at least 1.
    m_bsList.recordingBounds().setGatherFrames(gatherMs / VoiceFrameMs);
    const int floorMiB = settings.intValue(QStringLiteral("recording/freeSpaceFloorMiB"), 0, 0, MaxFloorMiBSetting);
    // Widened before multiplying: 2048 MiB is 2147483648 bytes, one more than a 32-bit int holds.
    // With no setting the floor is 0.
    m_storageWatchdog->setFloorBytes(qint64(floorMiB) * 1024 * 1024);
}

quint64 VelHalApi::reportsReceived() const
{
    return m_wxBs.reportsReceived();
}

qint64 VelHalApi::receiveBufferDrops() const
{
    return m_wxBs.receiveDrops();
}

quint64 VelHalApi::reportsIgnored() const
{
    return m_bsList.reportsIgnored();
}

quint64 VelHalApi::voiceForUnknownDevId() const
{
    return m_bsList.voiceForUnknownDevId();
}

quint64 VelHalApi::stationAddressChanges() const
{
    return m_bsList.stationAddressChanges();
}

quint64 VelHalApi::framesDroppedByBounds() const
{
    return m_bsList.recordingBounds().framesDropped();
}

bool VelHalApi::isBelowStorageFloor() const
{
    return m_storageWatchdog->isBelowFloor();
}

// Replaces the source of the free-space figure and checks at once, so that the floor state matches
// the new reader when this returns.
void VelHalApi::setFreeSpaceReader(std::function<qint64()> reader)
{
    m_storageWatchdog->setFreeBytesReader(std::move(reader));
    m_storageWatchdog->checkFloor();
}

void VelHalApi::setStorageClock(const Clock *clock)
{
    m_storageWatchdog->setClock(clock);
}

void VelHalApi::checkStorageNow()
{
    m_storageWatchdog->on_periodTimeout();
}

qint64 VelHalApi::storageFloorFor(qint64 settingMiB) const
{
    return m_storageWatchdog->floorFor(settingMiB * 1024 * 1024);
}

QAutoCheckStorageSpace::Pending VelHalApi::pendingRetention() const
{
    return m_storageWatchdog->pendingRetention();
}

bool VelHalApi::cancelPendingRetention()
{
    return m_storageWatchdog->cancelPendingRetention();
}

QAutoCheckStorageSpace::Impact VelHalApi::retentionImpact(int days, qint64 bytes)
{
    return m_storageWatchdog->impactOf({ days, bytes });
}

QAutoCheckStorageSpace::Retention VelHalApi::retentionInForce() const
{
    return m_storageWatchdog->retentionInForce();
}

// Hours with one decimal: 5400 seconds read as 1.5. The text is a fragment that
// reviewRetentionAlarm() also puts inside its longer sentences.
QString VelHalApi::retentionImpactText(const QAutoCheckStorageSpace::Impact &impact)
{
    return tr("将删除 %1 条录音，共 %2 小时")
        .arg(impact.recordings)
        .arg(QString::number(double(impact.seconds()) / 3600.0, 'f', 1));
}

// Brings the alarm in line with the pending retention as it stands now, so it can be called after
// any change. The fixed subject makes a second shortening update the same alarm, and lets a cancel
// or an expiry clear it.
void VelHalApi::reviewRetentionAlarm()
{
    const QString subject = QStringLiteral("recording/retention");
    const QAutoCheckStorageSpace::Pending p = m_storageWatchdog->pendingRetention();
    if (!p.active) {
        m_alarms->clear(VelAlarmKind::Generic, subject);
        return;
    }
    m_alarms->raise(VelAlarmKind::Generic, subject,
                    tr("录音保留已缩短：%1 之后%2；在此之前可取消")
                        .arg(p.due.toString(QStringLiteral("yyyy-MM-dd HH:mm")), retentionImpactText(p.impact)));
    m_log->log(LOG_LEVEL_INFO,
               tr("录音保留已缩短，%1 之后生效（%2）")
                   .arg(p.due.toString(QStringLiteral("yyyy-MM-dd HH:mm")), retentionImpactText(p.impact)));
}

// The first signal passes the pointers on as they came, null included; the second needs a serial
// to copy, so a null one sends nothing.
void VelHalApi::on_reportBsConfigToUi(char *pSerial, PBS_CONFIG pCfg)
{
    emit reportBsConfigToUi(pSerial, pCfg);
    if (pSerial)
        emit stationConfigReported(QString::fromLatin1(pSerial));
}

// Announces a station's state when it is new or has changed, and returns early otherwise, so it
// can be called for every report, voice frame and timer tick. The first call for a serial
// announces it in either state.
void VelHalApi::superviseStation(const QString &serial, bool online)
{
    auto it = m_announcedOnline.find(serial);
    if (it != m_announcedOnline.end()) {
        if (it.value() == online)
            return;
        // Keeps the rule that the count equals the number of false entries in the map, which the
        // voice handler relies on to skip its lookup. Coming online takes one off, going offline
        // adds one; insertion below and removal in superviseStations() keep the same balance.
        m_announcedOfflineCount += online ? -1 : 1;
        it.value() = online;
    } else {
        m_announcedOnline.insert(serial, online);
        if (!online)
            ++m_announcedOfflineCount;
    }
    // The moment it was last heard is final now: kept at once, a crash later does not lose it.
    if (!online)
        m_configStore->flushHeard();
    // After the map is updated, because the review reads the announced state from it, and before
    // the signals, so that listeners already find the alarm set or cleared.
    reviewStationAlarm(serial);
    if (online)
        emit stationOnline(serial);
    else
        emit stationOffline(serial);
}

// The registry's live time wins over the stored one. A serial found in neither place, or stored
// with 0, gives an invalid QDateTime.
QDateTime VelHalApi::lastHeard(const QString &serial)
{
    if (const QBsInfo *bs = m_bsList.findBySerial(serial.toLatin1().constData()))
        return bs->lastSeenTime();
    const qint64 ms = m_configStore->lastHeardMs(serial);
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms).toLocalTime() : QDateTime();
}

// Turns each station's silence into a wall-clock moment: with the clock at 1000000 ms and a
// station silent for 4000 ms, 996000 is noted. The clock is read once, so all stations are
// measured from the same moment.
void VelHalApi::noteHeardTimes()
{
    const qint64 nowMs = Clock::system()->localNow().toMSecsSinceEpoch();
    for (int i = 0; i < m_bsList.count(); ++i) {
        const QBsInfo *bs = m_bsList.at(i);
        m_configStore->noteHeard(QString::fromLatin1(bs->getSerial()), nowMs - bs->silentMs());
    }
}

// Sets or clears the offline alarm from three facts: the announced state, the use status on the
// map and the start grace. An alarm is due when the station is offline, is placed (use not 0) and
// is not under maintenance. It is safe to repeat, since the history is written only on a
// transition.
void VelHalApi::reviewStationAlarm(const QString &serial)
{
    // Offline as supervision announced it; a station not heard since start is not in m_announcedOnline and
    // counts as offline once the heartbeat limit has passed since start.
    const auto announced = m_announcedOnline.constFind(serial);
    const bool offline = announced != m_announcedOnline.constEnd() ? !announced.value() : m_startGraceOver;
    const int use = m_panorama->getUseStatus(serial);
    if (offline && use != 0 && use != PANO_DEV_USE_MAINTENANCE) {
        const QString name = m_panorama->getBsName(serial);
        const QString who = name.isEmpty() ? serial : QStringLiteral("%1 (%2)").arg(name, serial);
        // Asked before raising, because afterwards the alarm is active in any case and a repeated
        // review would add another history entry.
        const bool was = m_alarms->isActive(VelAlarmKind::StationOffline, serial);
        // The alarm is dated from when the station was last heard, not from the moment the silence
        // was noticed.
        m_alarms->raiseSince(VelAlarmKind::StationOffline, serial, lastHeard(serial), tr("基站 %1 离线").arg(who));
        // The alarm list keeps cleared alarms only for a while; the history keeps every such event.
        if (!was)
            m_history->record(QString::fromLatin1(QSiteHistory::KindStationOffline), serial,
                              { { QStringLiteral("online"), QStringLiteral("1"), QStringLiteral("0") } },
                              tr("基站监视"));
    } else if (m_alarms->clear(VelAlarmKind::StationOffline, serial) && !offline) {
        // Back online; an alarm cleared by maintenance or by leaving the map is in the history as that change.
        m_history->record(QString::fromLatin1(QSiteHistory::KindStationOnline), serial,
                          { { QStringLiteral("online"), QStringLiteral("0"), QStringLiteral("1") } }, tr("基站监视"));
    }
}

// Reviews the placed stations and also those that still have an offline alarm. A station taken off
// the map is no longer among the placed ones, and without the second group its alarm would stay.
void VelHalApi::reviewStationAlarms()
{
    QStringList serials = m_panorama->getAllBsSrial();
    for (const VelAlarm &a : m_alarms->active()) {
        if (a.kind == VelAlarmKind::StationOffline && !serials.contains(a.subject))
            serials << a.subject;
    }
    for (const QString &serial : qAsConst(serials))
        reviewStationAlarm(serial);
}

// The timer's tick: it notes heard times, announces changes, ends the start grace, follows changes
// of the map and forgets stations the registry has dropped. The removal at the end depends on the
// announcing loop having run first.
void VelHalApi::superviseStations()
{
    // Before the supervision: a station found offline now has its last-heard time written at once.
    noteHeardTimes();
    // Silence sends no signal, so a station that stops reporting is found offline here, by asking
    // for its status.
    for (int i = 0; i < m_bsList.count(); ++i) {
        QBsInfo *bs = m_bsList.at(i);
        superviseStation(QString::fromLatin1(bs->getSerial()), bs->getStatus() == 1);
    }
    const qint64 nowMs = Clock::system()->elapsedMs();
    // Heard times are noted in memory at every tick but written out only once per HeardFlushMs,
    // which limits the disk writes while bounding what a crash can lose.
    if (nowMs - m_heardFlushedMs >= HeardFlushMs) {
        m_configStore->flushHeard();
        m_heardFlushedMs = nowMs;
    }
    if (!m_startGraceOver && nowMs - m_supervisionStartMs > QBsInfo::HeartbeatTimeoutMs) {
        // Set once and not reset. The full review that follows is needed because placed stations
        // not heard since start have no entry in the map and would get no call of their own.
        m_startGraceOver = true;
        reviewStationAlarms();
    }
    // Placements also change outside the facade's own calls (a site restore): the alarms follow the map.
    if (m_panorama->revision() != m_alarmPlacementRevision) {
        // Remembered before the review, so one change of the map leads to one review.
        m_alarmPlacementRevision = m_panorama->revision();
        reviewStationAlarms();
    }
    // A station the bounded registry dropped for a new one was offline already: it is forgotten quietly. Every
    // registered station was announced just now, so only a difference in size says that one has gone.
    if (m_announcedOnline.size() != m_bsList.count()) {
        // Built only when the sizes differ, so a normal tick does without the set. If 10 stations
        // are announced and 9 registered, the loop below removes the one that is missing from the
        // set.
        QSet<QString> present;
        present.reserve(m_bsList.count());
        for (int i = 0; i < m_bsList.count(); ++i)
            present.insert(QString::fromLatin1(m_bsList.at(i)->getSerial()));
        for (auto it = m_announcedOnline.begin(); it != m_announcedOnline.end();) {
            if (present.contains(it.key())) {
                ++it;
                continue;
            }
            if (!it.value())
                --m_announcedOfflineCount;
            // Copied before the erase, which invalidates the iterator and the key it refers to;
            // the alarm is cleared with the copy.
            const QString gone = it.key();
            it = m_announcedOnline.erase(it);
            m_alarms->clear(VelAlarmKind::StationOffline, gone);
        }
    }
}

int VelHalApi::receiveBufferGranted() const
{
    return m_wxBs.receiveBufferGranted();
}

int VelHalApi::receiveBufferWanted() const
{
    return QWxBs::receiveBufferWanted();
}

int VelHalApi::receiveRestMs() const
{
    return m_wxBs.receiveRestMs();
}

int VelHalApi::sendAutoDiscovery()
{
    return m_wxBs.sendAutoDiscovery();
}

PBS_CONFIG VelHalApi::getBsConfig(char *serial)
{
    return m_bsList.getBsConfig(serial);
}

// Passes the configuration on and, when it was accepted (0), notes the change in the history and
// the store. Without a cached configuration there is nothing to compare with, so the call is
// passed through and no change is noted.
int VelHalApi::setBsConfig(char *serial, BS_CONFIG *cfg)
{
    const PBS_CONFIG cached = serial && cfg ? m_bsList.getBsConfig(serial) : nullptr;
    if (!cached)
        return m_bsList.setBsConfig(serial, cfg);
    BS_CONFIG before;
    // A copy, because the pointer refers to the registry's own record, which the call below may
    // overwrite; the history needs the values from before it.
    std::memcpy(&before, cached, sizeof before);
    const int rc = m_bsList.setBsConfig(serial, cfg);
    if (rc == 0) {
        m_history->noteConfigSet(QString::fromLatin1(serial), before, *cfg);
        m_configStore->noteSet(QString::fromLatin1(serial), *cfg);
    }
    return rc;
}

void VelHalApi::onReportForHistory(char *serial, PBS_CONFIG cfg)
{
    if (!serial || !cfg)
        return;
    m_history->noteReport(QString::fromLatin1(serial), *cfg);
    m_configStore->noteReport(QString::fromLatin1(serial), *cfg);
}

int VelHalApi::getBsStatus(char *serial)
{
    // The cast picks the overload that takes a constant serial.
    return m_bsList.getBsStatus(static_cast<const char *>(serial));
}

int VelHalApi::getBsStatus(unsigned int devID)
{
    return m_bsList.getBsStatus(static_cast<int>(devID));
}

qint64 VelHalApi::getBsSilentMs(char *serial)
{
    // -1 stands for a station that is not registered, so it cannot be confused with 0, heard just
    // now.
    const QBsInfo *bs = m_bsList.findBySerial(serial);
    return bs ? bs->silentMs() : -1;
}

QVector<int> VelHalApi::getBsStatusList(const QVector<QByteArray> &serials)
{
    return m_bsList.getBsStatusList(serials);
}

void VelHalApi::disableAllBsStatus()
{
    m_bsList.disableAllBsStatus();
}

void VelHalApi::setVoiceTap(QVoiceTap *tap)
{
    m_bsList.setVoiceTap(tap);
}

QString VelHalApi::serialOfDevID(unsigned int devID) const
{
    const QBsInfo *bs = m_bsList.findByDevID(devID);
    return bs ? QString::fromLatin1(bs->getSerial()) : QString();
}

QList<unsigned int> VelHalApi::stationDevIDs() const
{
    QList<unsigned int> ids;
    for (int i = 0; i < m_bsList.count(); ++i)
        ids << unsigned(m_bsList.at(i)->getDevID());
    return ids;
}

int VelHalApi::getReocrdStatus()
{
    return m_bsList.getReocrdStatus();
}

// The call reaches the list in any case, but saving, signalling and recording happen only if the
// switch was off before. Opening twice leaves one history entry.
void VelHalApi::openRecord()
{
    const bool was = m_bsList.getReocrdStatus() == 1;
    m_bsList.openRecord();
    if (was)
        return;
    saveRecordingSwitch(true);
    emit recordingSwitched(true);
    m_history->record(QString::fromLatin1(QSiteHistory::KindRecordingSwitch), QStringLiteral("recording"),
                      { { QStringLiteral("recording"), QStringLiteral("0"), QStringLiteral("1") } });
}

void VelHalApi::closeRecord()
{
    const bool was = m_bsList.getReocrdStatus() == 1;
    m_bsList.closeRecord();
    if (!was)
        return;
    saveRecordingSwitch(false);
    emit recordingSwitched(false);
    m_history->record(QString::fromLatin1(QSiteHistory::KindRecordingSwitch), QStringLiteral("recording"),
                      { { QStringLiteral("recording"), QStringLiteral("1"), QStringLiteral("0") } });
}

// The flag is up while the value is stored, so the settings observer skips this change;
// openRecord() and closeRecord() record it themselves as a switch. This relies on the observer
// running inside setValue().
void VelHalApi::saveRecordingSwitch(bool on)
{
    m_savingSwitch = true;
    SettingsStore::shared().setValue(QLatin1String(RecordingSwitchKey), on);
    m_savingSwitch = false;
}

// Ends recording in a fixed order: read what has already arrived, close the streams, queue the
// manifest, then wait for the writer. Closing before reading would lose the last voice. False
// means frames were still waiting when the time was up.
bool VelHalApi::shutDownRecording(int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Bounded: a flood must not hold the exit; the passes read what had arrived when the exit began.
    constexpr int MaxFinalPasses = 64;
    const int read = m_wxBs.readWaiting(MaxFinalPasses);
    int closed = 0;
    for (int i = 0; i < m_bsList.count(); ++i) {
        QVoiceRecordList *list = m_bsList.at(i)->recordList();
        // Counted before the close, since afterwards no stream is recording any more.
        for (const QVoiceRecordStream *stream : list->streams())
            closed += stream->isRecording() ? 1 : 0;
        list->closeAllStream();
    }
    // After the closes: the manifest lists every file this run wrote.
    m_recordingWriter->writeManifest({});
    // The wait gets what is left of the caller's time: of 3000 ms with 1200 used, 1800 remain.
    // When more than the whole has been used it is 0, not negative.
    const bool written = m_recordingWriter->waitIdleFor(int(qMax<qint64>(0, timeoutMs - elapsed.elapsed())));
    qCInfo(lcLog) << "exit:" << read << "datagrams read," << closed << "recordings closed in" << elapsed.elapsed()
                  << "ms" << (written ? "" : "; the volume did not keep up, frames still wait");
    if (!written)
        m_log->log(LOG_LEVEL_INFO, tr("退出时 %1 毫秒内未能写完全部录音").arg(timeoutMs));
    return written;
}

void VelHalApi::startManifests()
{
    const int minutes = SettingsStore::shared().intValue(QLatin1String(ManifestMinutesKey), DefaultManifestMinutes, 1,
                                                         MaxManifestMinutes);
    // Minutes to milliseconds: 5 gives 300000. The interval is read here, at start, and
    // applyLiveSettings() does not change it.
    m_manifests.setInterval(minutes * 60 * 1000);
    connect(&m_manifests, &QTimer::timeout, this, [this] { m_recordingWriter->writeManifest({}); });
    m_manifests.start();
    // The first start makes the signing key; a later one lists what an earlier run closed and did not list
    // (it ended without its stop).
    m_recordingWriter->writeManifest({});
}

// Pushes out what the streams have gathered and waits for the writer; unlike shutDownRecording()
// it leaves the recordings open. False when the writer was not idle within timeoutMs.
bool VelHalApi::flushRecordings(int timeoutMs)
{
    for (int i = 0; i < m_bsList.count(); ++i) {
        for (QVoiceRecordStream *stream : m_bsList.at(i)->recordList()->streams())
            stream->flush();
    }
    return m_recordingWriter->waitIdleFor(timeoutMs);
}

// "on" and "off" decide by themselves. Anything else falls back to the switch as last saved, with
// a warning when the word is not "last". With nothing saved yet the answer is on.
bool VelHalApi::recordingWantedAtStart()
{
    SettingsStore &settings = SettingsStore::shared();
    const QString atStart = settings.stringValue(QLatin1String(RecordingAtStartKey), QStringLiteral("last"), 8);
    if (atStart == QLatin1String("on"))
        return true;
    if (atStart == QLatin1String("off"))
        return false;
    if (atStart != QLatin1String("last"))
        qCWarning(lcLog).noquote() << "setting" << RecordingAtStartKey << "is not last, on or off:" << atStart
                                   << "; the switch starts as last left";
    return settings.boolValue(QLatin1String(RecordingSwitchKey), true);
}

void VelHalApi::restoreRecordingSwitch()
{
    if (!recordingWantedAtStart())
        return;
    // Must live until openRecord() returns: the history entry made there takes its source from
    // this scope, so it shows the start-up and not an operator.
    const QSiteHistory::SourceScope source(m_history, tr("启动"));
    openRecord();
    m_log->log(LOG_LEVEL_INFO, tr("录音开关按上次状态恢复：录音中"));
}

// Stores or renames a terminal. An insert refused for an ID already in the table becomes a remove
// and a second insert, provided the name differs. Saving the same name again changes nothing,
// records nothing and sends no signal.
void VelHalApi::saveTerminalInfoToDB(unsigned int id, QString name)
{
    // Refused before anything is touched: the rename below removes the old row first, and a row stored
    // outside 1-255 by an older version must stay until the operator deletes it.
    if (!isTerminalIdInRange(qint64(id)))
        return;
    // Read before any write: it tells a rename from a repeat, and gives the history its old value.
    const QString before = m_terminalDb->findNameByID(static_cast<int>(id));
    int rc = m_terminalDb->insert(static_cast<int>(id), name);
    if (rc != 0 && before != name) {
        // The table holds one row per ID: a stored terminal under another name is renamed.
        m_terminalDb->remove(static_cast<int>(id));
        rc = m_terminalDb->insert(static_cast<int>(id), name);
    }
    if (rc == 0 && before != name) {
        m_history->record(QString::fromLatin1(QSiteHistory::KindTerminalAdd), QString::number(id),
                          { { QStringLiteral("name"), before, name } });
        emit terminalStored(static_cast<int>(id), name);
    }
}

int VelHalApi::deleteTerminalInfoFromDB(unsigned int id)
{
    // Read before the removal, as the name cannot be looked up afterwards.
    const QString before = m_terminalDb->findNameByID(static_cast<int>(id));
    const int rc = m_terminalDb->remove(static_cast<int>(id));
    if (rc == 0)
        m_history->record(QString::fromLatin1(QSiteHistory::KindTerminalRemove), QString::number(id),
                          { { QStringLiteral("name"), before, QString() } });
    return rc;
}

QString VelHalApi::findNameById(unsigned int id)
{
    return m_terminalDb->findNameByID(static_cast<int>(id));
}

QList<QSqlRecord> VelHalApi::findAllRecord()
{
    return m_terminalDb->findAllRecord();
}

// A stored status is used once: take() removes it, so a terminal removed and added again later
// starts without it. take() gives 0 when nothing was stored, and then no status is set.
void VelHalApi::addTerminalToManager(unsigned int id)
{
    const int restored = m_restoredStatuses.take(static_cast<int>(id));
    m_terminalManager.addTerminal(static_cast<int>(id));
    if (restored != 0)
        m_terminalManager.setTerminalStatus(static_cast<int>(id), restored);
}

void VelHalApi::removeTerminalFromManager(unsigned int id)
{
    m_terminalManager.removeTerminal(static_cast<int>(id));
}

int VelHalApi::getTerminalStatusByID(unsigned int id)
{
    return m_terminalManager.getTerminalStatus(static_cast<int>(id));
}

// The status is read back after the call and compared, so the history records what the manager
// really holds. A request that changes nothing leaves no entry.
void VelHalApi::setTerminalStatusByID(unsigned int id, TERMINAL_CALL_STATUS status)
{
    const int before = m_terminalManager.getTerminalStatus(static_cast<int>(id));
    m_terminalManager.setTerminalStatus(static_cast<int>(id), status);
    const int after = m_terminalManager.getTerminalStatus(static_cast<int>(id));
    if (before != after)
        m_history->record(QString::fromLatin1(QSiteHistory::KindTerminalStatus), QString::number(id),
                          { { QStringLiteral("status"), statusText(before), statusText(after) } });
}

int VelHalApi::getTerminalReportedStatusByID(unsigned int id)
{
    return m_terminalManager.getReportedStatus(static_cast<int>(id));
}

void VelHalApi::sendAllTerminalCallCtrlStatus()
{
    m_terminalManager.on_TerminalCallCtrlSend();
}

// Applies the settings that can change while the program runs. Receive times and the manifest
// interval are not among them; VelHalInitial() reads those once.
void VelHalApi::applyLiveSettings()
{
    applyBoundSettings();
    m_wxBs.setReceiveRestMs(SettingsStore::shared().intValue(QStringLiteral("link/receiveRestMs"),
                                                             QWxBs::DefaultReceiveRestMs, 0, QWxBs::MaxReceiveRestMs));
    // A floor just changed takes effect now rather than at the watchdog's next check.
    m_storageWatchdog->checkFloor();
}

void VelHalApi::startCallControlBroadcast(int periodMs)
{
    // The unique connection lets this be called again to change the period; a second ordinary
    // connection would send every broadcast twice.
    connect(&m_callControlBroadcast, &QTimer::timeout, this, &VelHalApi::sendAllTerminalCallCtrlStatus,
            Qt::UniqueConnection);
    // At least 1 ms: a QTimer with interval 0 fires on every pass of the event loop.
    m_callControlBroadcast.start(qMax(1, periodMs));
}

void VelHalApi::log(LOG_LEVEL level, QString text)
{
    m_log->log(level, text);
}

QString VelHalApi::getPanoBsMapBackgroundPath()
{
    return m_panorama->getBsMapBackgroundPath();
}

QStringList VelHalApi::getPanoAllBsSrial()
{
    return m_panorama->getAllBsSrial();
}

quint64 VelHalApi::getPanoRevision()
{
    return m_panorama->revision();
}

int VelHalApi::getPanoBsRx(QString serial)
{
    return m_panorama->getBsRx(serial);
}

int VelHalApi::getPanoBsRy(QString serial)
{
    return m_panorama->getBsRy(serial);
}

int VelHalApi::getPanoBsWidth(QString serial)
{
    return m_panorama->getBsWidth(serial);
}

int VelHalApi::getPanoBsHeight(QString serial)
{
    return m_panorama->getBsHeight(serial);
}

QString VelHalApi::getPanoBsOnlineImagePath(QString serial)
{
    return m_panorama->getBsOnlineImagePath(serial);
}

QString VelHalApi::getPanoBsOfflineImagePath(QString serial)
{
    return m_panorama->getBsOfflineImagePath(serial);
}

QString VelHalApi::getPanoBsMaintenanceImagePath(QString serial)
{
    return m_panorama->getBsMaintenanceImagePath(serial);
}

QString VelHalApi::getPanoBsName(QString serial)
{
    return m_panorama->getBsName(serial);
}

// The name table comes first, the name on the map second; empty when neither has one.
QString VelHalApi::deviceName(const QString &serial) const
{
    const QString named = m_nameTable->getNameBySerial(serial);
    return named.isEmpty() ? m_panorama->getBsName(serial) : named;
}

int VelHalApi::getPanoUseStatus(QString serial)
{
    return m_panorama->getUseStatus(serial);
}

// Adds a placement and works out what the history should say. Changing a placement arrives as
// DeletePanoBs() followed by AddPanoBs() for the same serial, and the pair is recorded as one
// change instead of a deletion and an addition.
int VelHalApi::AddPanoBs(QString serial, int x, int y, int width, int height, QString onlineImage, QString offlineImage,
                         QString maintenanceImage, PANO_DEV_DB_USE_STATUS_TYPE useStatus, QString name)
{
    const int rc
        = m_panorama->AddBs(serial, x, y, width, height, onlineImage, offlineImage, maintenanceImage, useStatus, name);
    if (rc != 0)
        return rc;
    reviewStationAlarm(serial);
    const QList<QPair<QString, QString>> after = placementFields(serial);
    QList<QPair<QString, QString>> before;
    // True only while the deletion of this same serial is still waiting to be recorded.
    const bool replaced = !m_deletedPlacement.isEmpty() && m_deletedPlacement == serial;
    if (replaced) {
        before = m_deletedPlacementFields;
        // Emptied so that the timer set by the deletion finds nothing to record.
        m_deletedPlacement.clear();
    } else {
        // A waiting deletion of another serial is written first, which keeps the history in the
        // order things happened.
        flushPlacementDelete();
    }
    QList<FieldChange> changes;
    for (int i = 0; i < after.size(); ++i) {
        // Fields are matched by position, which works because both lists come from
        // placementFields(). Moving a station from x 10 to x 40 yields the single change x: 10,
        // 40. For a new placement the old list is empty, so all fields are listed with an empty
        // old value.
        const QString was = i < before.size() ? before.at(i).second : QString();
        if (!replaced || was != after.at(i).second)
            changes.append({ after.at(i).first, was, after.at(i).second });
    }
    // Deleting and adding back an identical placement leaves no entry at all.
    if (!replaced || !changes.isEmpty())
        m_history->record(
            QString::fromLatin1(replaced ? QSiteHistory::KindPlacementChange : QSiteHistory::KindPlacementAdd), serial,
            changes);
    return rc;
}

// Deletes at once but holds back the history entry until the event loop runs on, so that
// AddPanoBs() can turn it into a change.
int VelHalApi::DeletePanoBs(QString serial)
{
    const bool existed = m_panorama->getAllBsSrial().contains(serial);
    // Taken before the deletion, after which the map has no values for the serial.
    const QList<QPair<QString, QString>> before = existed ? placementFields(serial) : QList<QPair<QString, QString>>();
    const int rc = m_panorama->DeleteBs(serial);
    if (rc == 0)
        reviewStationAlarm(serial);
    if (rc == 0 && existed) {
        // There is room for one waiting deletion, so an earlier one is recorded before its place
        // is taken.
        flushPlacementDelete();
        m_deletedPlacement = serial;
        m_deletedPlacementFields = before;
        // Kept now, because by the time the entry is written the source scope of this call may
        // have ended.
        m_deletedPlacementSource = m_history->currentSource();
        // Recorded as a deletion unless the same serial is added again before the event loop runs on.
        QTimer::singleShot(0, this, &VelHalApi::flushPlacementDelete);
    }
    return rc;
}

// Called by the timer and by the next add or delete, whichever comes first. An empty serial means
// the deletion was already recorded or absorbed into a change.
void VelHalApi::flushPlacementDelete()
{
    if (m_deletedPlacement.isEmpty())
        return;
    QList<FieldChange> changes;
    for (const auto &f : qAsConst(m_deletedPlacementFields))
        changes.append({ f.first, f.second, QString() });
    const QString serial = m_deletedPlacement;
    m_deletedPlacement.clear();
    m_history->record(QString::fromLatin1(QSiteHistory::KindPlacementDelete), serial, changes,
                      m_deletedPlacementSource);
}

int VelHalApi::ChangePanoUseStatus(QString serial, PANO_DEV_DB_USE_STATUS_TYPE useStatus)
{
    // Read before the change, to be the history's old value and to keep a status set to what it
    // already was out of the history.
    const int before = m_panorama->getUseStatus(serial);
    const int rc = m_panorama->ChangeUseStatus(serial, useStatus);
    if (rc == 0)
        reviewStationAlarm(serial);
    if (rc == 0 && before != int(useStatus))
        m_history->record(QString::fromLatin1(QSiteHistory::KindPlacementChange), serial,
                          { { QStringLiteral("useStatus"), QString::number(before), QString::number(useStatus) } });
    return rc;
}

// The order of the fields is part of the contract: AddPanoBs() compares two of these lists by
// position. Images appear by file name alone, so the history does not depend on where the folder
// lies.
QList<QPair<QString, QString>> VelHalApi::placementFields(const QString &serial)
{
    return { { QStringLiteral("x"), QString::number(m_panorama->getBsRx(serial)) },
             { QStringLiteral("y"), QString::number(m_panorama->getBsRy(serial)) },
             { QStringLiteral("width"), QString::number(m_panorama->getBsWidth(serial)) },
             { QStringLiteral("height"), QString::number(m_panorama->getBsHeight(serial)) },
             { QStringLiteral("onlineImage"), QFileInfo(m_panorama->getBsOnlineImagePath(serial)).fileName() },
             { QStringLiteral("offlineImage"), QFileInfo(m_panorama->getBsOfflineImagePath(serial)).fileName() },
             { QStringLiteral("maintenanceImage"),
               QFileInfo(m_panorama->getBsMaintenanceImagePath(serial)).fileName() },
             { QStringLiteral("useStatus"), QString::number(m_panorama->getUseStatus(serial)) },
             { QStringLiteral("name"), m_panorama->getBsName(serial) } };
}

SiteSnapshot VelHalApi::siteSnapshot()
{
    return siteSnapshot(nullptr);
}

// Merges the registry, the name table, the map and the store into one entry per serial. Registered
// stations go first, so that their live configuration is in place before the other sources find
// the entry; those then add only serials not yet listed.
QVector<VelKnownDevice> VelHalApi::knownDevices()
{
    QVector<VelKnownDevice> out;
    // Maps a serial to its index in the result.
    QHash<QString, int> at;
    QHash<QString, QString> names;
    for (const auto &n : m_nameTable->entries()) {
        // With a serial named twice the first name wins, as it does in siteSnapshot().
        if (!names.contains(n.first))
            names.insert(n.first, n.second);
    }
    const QStringList placed = m_panorama->getAllBsSrial();
    const QSet<QString> placedSet(placed.cbegin(), placed.cend());
    // Called once a second by the device list with every station registered: each entry is built in place, and
    // the stored record is copied only for a device the registry does not have (its live record wins).
    out.reserve(m_bsList.count() + names.size() + placed.size());
    at.reserve(m_bsList.count() + names.size() + placed.size());
    // Returns the entry for a serial, making it on first use. All source flags are worked out at
    // that point, so it makes no difference which loop meets the serial first. The reference is
    // valid until the next entry is appended.
    auto entry = [&](const QString &serial, const QBsInfo *live) -> VelKnownDevice & {
        auto it = at.constFind(serial);
        if (it != at.constEnd())
            return out[it.value()];
        at.insert(serial, out.size());
        out.append(VelKnownDevice());
        VelKnownDevice &d = out.last();
        d.serial = serial;
        d.name = names.value(serial);
        const bool isPlaced = placedSet.contains(serial);
        if (d.name.isEmpty() && isPlaced)
            d.name = m_panorama->getBsName(serial);
        if (names.contains(serial))
            d.sources |= VelKnownDevice::Named;
        if (isPlaced)
            d.sources |= VelKnownDevice::Placed;
        if (m_configStore->isConfiguredHere(serial))
            d.sources |= VelKnownDevice::ConfiguredHere;
        d.storedAtMs = m_configStore->reportedAtMs(serial);
        if (live) {
            d.config = *const_cast<QBsInfo *>(live)->getConfig();
            d.hasConfig = true;
        } else if (const BS_CONFIG *stored = m_configStore->config(serial)) {
            d.config = *stored;
            d.hasConfig = true;
        }
        return d;
    };
    for (int i = 0; i < m_bsList.count(); ++i) {
        QBsInfo *bs = m_bsList.at(i);
        VelKnownDevice &d = entry(QString::fromLatin1(bs->getSerial()), bs);
        d.sources |= VelKnownDevice::SeenSinceStart;
        d.reported = true;
        d.online = bs->getStatus() == 1;
        d.silentMs = bs->silentMs();
    }
    for (const auto &n : m_nameTable->entries())
        entry(n.first, nullptr);
    for (const QString &serial : placed)
        entry(serial, nullptr);
    for (const QString &serial : m_configStore->serials()) {
        // A device with a stored report but no configuration made here is not listed on that
        // ground alone.
        if (m_configStore->isConfiguredHere(serial))
            entry(serial, nullptr);
    }
    return out;
}

// Collects the whole site for export. A device without a configuration or without settable fields
// is left out and, if the caller passes a list, named there with the reason.
SiteSnapshot VelHalApi::siteSnapshot(QList<VelSiteOmission> *omitted)
{
    SiteSnapshot s;
    s.exportedAt = Clock::system()->localNow().toString(Qt::ISODate);
    QList<QPair<QString, QString>> names;
    // Read from the file rather than from the table in memory; lines with fewer than two fields
    // are skipped.
    CatalogueFile::readFields("\\config\\NameTable.txt", 512, [&names](const QStringList &f) {
        if (f.size() >= 2)
            names.append({ f.at(0), f.at(1) });
    });
    s.nameTable = names;
    for (const VelKnownDevice &k : knownDevices()) {
        auto omit = [&](VelSiteOmission::Reason reason) {
            if (omitted)
                omitted->append({ k.serial, k.name, reason });
        };
        if (!k.hasConfig) {
            omit(VelSiteOmission::NotReported);
            continue;
        }
        SiteDevice d;
        d.serial = k.serial;
        d.type = k.config.DevType;
        for (const auto &n : qAsConst(names)) {
            if (n.first == d.serial) {
                d.name = n.second;
                break;
            }
        }
        const QStringList keys = ConfigFields::settableKeys(d.type);
        if (keys.isEmpty()) {
            omit(VelSiteOmission::NothingSettable);
            continue;
        }
        for (const QString &key : keys)
            d.fields.insert(key, ConfigFields::valueText(k.config, key));
        s.devices.append(d);
    }
    for (const QSqlRecord &r : m_terminalDb->findAllRecord()) {
        SiteTerminal t;
        t.id = r.value(QStringLiteral("ID")).toInt();
        t.name = r.value(QStringLiteral("Name")).toString();
        const int status = m_terminalManager.getTerminalStatus(t.id);
        // Unregistered describes this run's manager and not the terminal, so it is exported as no
        // status.
        t.status = status == TERMINAL_CALL_UNREGISTERED ? TERMINAL_CALL_NONE : status;
        // IDs outside the valid range are kept apart, so that they are reported but not mixed with
        // usable terminals.
        if (isTerminalIdInRange(t.id))
            s.terminals.append(t);
        else
            s.terminalsLeftOut.append(t);
    }
    for (const QString &serial : m_panorama->getAllBsSrial()) {
        SitePlacement p;
        p.serial = serial;
        p.x = m_panorama->getBsRx(serial);
        p.y = m_panorama->getBsRy(serial);
        p.width = m_panorama->getBsWidth(serial);
        p.height = m_panorama->getBsHeight(serial);
        // File names without folders, matching the names siteImages() gives the image files.
        p.onlineImage = QFileInfo(m_panorama->getBsOnlineImagePath(serial)).fileName();
        p.offlineImage = QFileInfo(m_panorama->getBsOfflineImagePath(serial)).fileName();
        p.maintenanceImage = QFileInfo(m_panorama->getBsMaintenanceImagePath(serial)).fileName();
        p.useStatus = m_panorama->getUseStatus(serial);
        p.name = m_panorama->getBsName(serial);
        s.placements.append(p);
    }
    s.hasNameTable = s.hasSettings = true;
    SettingsStore &store = SettingsStore::shared();
    for (const QString &key : store.allKeys()) {
        // Settings marked secret do not enter the snapshot, and so reach neither an export nor a
        // backup made from it.
        if (!SiteFile::isSecretKey(key))
            s.settings.insert(key, store.stringValue(key, QString(), SiteFile::MaxSettingLength));
    }
    return s;
}

QByteArray VelHalApi::siteFile()
{
    return SiteFile::toJson(siteSnapshot());
}

// Pairs each image's name in the archive with its path on disk. Stations often share an image, so
// a name is taken once and the first path wins; empty paths and files that are not there are
// skipped.
QList<QPair<QString, QString>> VelHalApi::siteImages()
{
    QList<QPair<QString, QString>> out;
    QStringList seen;
    auto add = [&](const QString &archiveName, const QString &path) {
        if (path.isEmpty() || seen.contains(archiveName) || !QFileInfo(path).isFile())
            return;
        seen << archiveName;
        out.append({ archiveName, path });
    };
    add(QStringLiteral("panorama/Map.png"), m_panorama->getBsMapBackgroundPath());
    for (const QString &serial : m_panorama->getAllBsSrial()) {
        for (const QString &path :
             { m_panorama->getBsOnlineImagePath(serial), m_panorama->getBsOfflineImagePath(serial),
               m_panorama->getBsMaintenanceImagePath(serial) })
            add(QStringLiteral("panorama/images/") + QFileInfo(path).fileName(), path);
    }
    return out;
}

QStringList VelHalApi::getAllBsSerial()
{
    QStringList serials;
    serials.reserve(m_bsList.count());
    for (int i = 0; i < m_bsList.count(); ++i)
        serials << QString::fromLatin1(m_bsList.at(i)->getSerial());
    return serials;
}

// Each state is a copy, so the caller can keep it after the registry changes. Online means a
// status of exactly 1, as in supervision.
QVector<VelStationState> VelHalApi::getAllBsStates()
{
    QVector<VelStationState> states;
    states.reserve(m_bsList.count());
    for (int i = 0; i < m_bsList.count(); ++i) {
        QBsInfo *bs = m_bsList.at(i);
        VelStationState st;
        st.serial = QString::fromLatin1(bs->getSerial());
        st.config = *bs->getConfig();
        st.online = bs->getStatus() == 1;
        st.silentMs = bs->silentMs();
        st.lastSeen = bs->lastSeenTime();
        states.append(st);
    }
    return states;
}

qint64 VelHalApi::getBsSilentMs(const QString &serial)
{
    const QBsInfo *bs = m_bsList.findBySerial(serial.toLatin1().constData());
    return bs ? bs->silentMs() : -1;
}

bool VelHalApi::isLinkUp() const
{
    return m_wxBs.socketCount() > 0;
}

QStringList VelHalApi::openRecordingFiles()
{
    QStringList paths;
    for (int i = 0; i < m_bsList.count(); ++i) {
        const QVoiceRecordList *list = m_bsList.at(i)->recordList();
        for (const QVoiceRecordStream *stream : list->streams()) {
            if (stream->isRecording())
                paths << stream->currentFilePath();
        }
    }
    return paths;
}

bool VelHalApi::isRecordIndexUsable() const
{
    return m_bsList.recordingBounds().indexUsable();
}

QString VelHalApi::recordIndexProblem() const
{
    return m_bsList.recordingBounds().indexProblem();
}

// Scans the folders in the calling thread, unlike the pass at start, and creates a missing table.
// Returns the number of rows added, or -1 when the index could not be used.
int VelHalApi::rebuildRecordIndex()
{
    return indexFilesWithoutRows(true);
}

int VelHalApi::indexFilesWithoutRows(bool createTable)
{
    return indexFiles(RecordFiles::scan(), createTable);
}

// Adds rows for recordings that have none. The list is taken by value because files still being
// written are struck from it first. The outcome goes to the recording bounds, whose observer
// raises or clears the index alarm.
int VelHalApi::indexFiles(QList<RecordFiles::Entry> files, bool createTable)
{
    if (!m_recordIndex)
        m_recordIndex = new QRecordDb("FacadeRecordQuery");
    if (!m_recordIndex->isOpen())
        m_recordIndex->OpenDb();
    // A file being written has its row, or gets it from its stream: a second one would list it twice.
    const QStringList open = openRecordingFiles();
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&open](const RecordFiles::Entry &e) { return open.contains(e.path); }),
                files.end());
    // Stays -1 when the database does not open or the table cannot be made, so these cases are
    // reported like a failed write. 0 is success with nothing missing.
    int added = -1;
    if (m_recordIndex->isOpen() && (!createTable || m_recordIndex->ensureTable() == 0))
        added = m_recordIndex->addMissingRows(files);
    const QString why = added < 0 ? m_recordIndex->lastErrorText() : QString();
    // Noting a success can call onRecordIndexChanged(), which would schedule another pass over the
    // files; the flag tells it that this pass is already the one.
    m_indexing = true;
    m_bsList.recordingBounds().noteIndexWrite(added >= 0, why);
    m_indexing = false;
    if (added > 0)
        m_log->log(LOG_LEVEL_INFO, tr("已按文件名为 %1 个录音文件补建索引").arg(added));
    return added;
}

// Called when the index starts or stops taking rows. Recording goes on either way, since the files
// carry enough in their names to be indexed later.
void VelHalApi::onRecordIndexChanged(bool usable, const QString &why)
{
    const QString indexFile = QAppDir::filePath(QStringLiteral("\\VelMs.db"));
    if (usable)
        m_alarms->clear(VelAlarmKind::RecordIndexUnusable, indexFile);
    else
        m_alarms->raise(VelAlarmKind::RecordIndexUnusable, indexFile, tr("录音索引无法写入"), why);
    if (usable)
        m_log->log(LOG_LEVEL_INFO, tr("录音索引已恢复"));
    else
        m_log->log(LOG_LEVEL_INFO, tr("录音索引无法写入（%1），录音继续写入文件，索引恢复后按文件名补建").arg(why));
    emit recordIndexChanged(usable);
    // A stream's row went in again: the files recorded meanwhile get theirs, outside the stream's call.
    if (usable && !m_indexing)
        QTimer::singleShot(0, this, [this] { indexFilesWithoutRows(false); });
}

void VelHalApi::onRecordingFault(const QString &path, const QString &why)
{
    // One alarm for the recordings, whichever file met the fault first: every talk path fails alike on a
    // volume that went read-only, and tries again once a second.
    const QString subject = QRecordPath::voiceDir();
    // An empty reason is a recovery. It counts only if a fault was noted before, so the successful
    // writes of several streams clear the alarm and send the signal once.
    if (why.isEmpty()) {
        if (m_recordingFault.isEmpty())
            return;
        m_recordingFault.clear();
        m_recordingFaultPath.clear();
        m_alarms->clear(VelAlarmKind::RecordingFileFailed, subject);
        m_log->log(LOG_LEVEL_INFO, tr("录音文件恢复写入：%1").arg(path));
        emit recordingFaultChanged(false);
        return;
    }
    // The fault text doubles as the state: empty means no fault. Later faults update the text and
    // the path but raise no second alarm, log line or signal, though each asks the writer to watch
    // for recovery.
    const bool first = m_recordingFault.isEmpty();
    m_recordingWriter->watchForRecovery();
    m_recordingFault = why;
    m_recordingFaultPath = path;
    if (!first)
        return;
    m_alarms->raise(VelAlarmKind::RecordingFileFailed, subject, tr("录音文件无法写入：%1").arg(path), why);
    m_log->log(LOG_LEVEL_INFO, tr("录音文件无法写入（%1）：%2，每秒重试，可写后自动继续录音").arg(why, path));
    emit recordingFaultChanged(true);
}

// Rows between the two times, from the same connection that indexFiles() uses. An index that
// cannot be opened gives an empty list, the same as a period without recordings.
QList<QSqlRecord> VelHalApi::findRecordRows(const QString &startTime, const QString &endTime)
{
    // A connection of its own, opened on first use: the pages' connections belong to the pages.
    if (!m_recordIndex)
        m_recordIndex = new QRecordDb("FacadeRecordQuery");
    if (!m_recordIndex->isOpen() && m_recordIndex->OpenDb() != 0)
        return {};
    return m_recordIndex->FindRecord(startTime.toUtf8().constData(), endTime.toUtf8().constData());
}

// Free bytes on the volume of the data directory, as available to this user; -1 when the volume
// cannot be determined, so that it is not taken for a full disk.
qint64 VelHalApi::diskFreeBytes()
{
    const QStorageInfo volume(QAppDir::path());
    return volume.isValid() ? volume.bytesAvailable() : -1;
}
