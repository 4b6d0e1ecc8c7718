#pragma once

#include "VelHalApiGlobal.h"
#include "VelHalDef.h"
#include "link/QWxBs.h"
#include "recording/QAutoCheckStorageSpace.h"
#include "registry/QBsList.h"
#include "registry/QDataProcess.h"
#include "registry/QTerminalManager.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>

class QAlarmModel;
class QRecordingOffAlarm;
class QDeviceConfigStore;
class QLog;
class QNameTable;
class QPanoramaInfo;
class QRecordDb;
class RecordingWriter;
class QSiteBackupSchedule;
class QSiteHistory;
class QTerminalDB;
class QVoiceTap;
struct SiteSnapshot;
class QThread;
namespace RecordFiles {
struct Entry;
}

// One registered station as observers outside the pages see it: copies, valid after the call.
struct VelStationState
{
    QString serial;
    BS_CONFIG config;
    bool online = false;
    qint64 silentMs = 0;
    // When it was last heard, on the library's clock.
    QDateTime lastSeen;
};

// A device the operator knows, whether or not it has reported since start: copies, valid after the call.
struct VelKnownDevice
{
    // Why it is known (any combination).
    enum Source : int {
        Named = 1, // in the name table
        Placed = 2, // on the map
        ConfiguredHere = 4, // a configuration was set to it from this PC (any run)
        SeenSinceStart = 8, // registered since start
    };
    QString serial;
    // From the name table, else the map placement's name; empty when neither names it.
    QString name;
    int sources = 0;
    // Registered since start: `config` is the registry's record, `online` and `silentMs` are live.
    bool reported = false;
    bool online = false;
    // -1 when not heard since start.
    qint64 silentMs = -1;
    // `config` holds the live record or, for a device not reported since start, the last one stored.
    bool hasConfig = false;
    BS_CONFIG config {};
    // When the stored configuration was reported (ms since the epoch); 0 when none is stored.
    qint64 storedAtMs = 0;
};

// A known device the site export could not carry, and why.
struct VelSiteOmission
{
    enum Reason : int {
        NotReported, // silent since start and no configuration stored
        NothingSettable, // a device type without settable fields (matrix host, control panel, unknown type)
    };
    QString serial;
    QString name;
    Reason reason = NotReported;
};

// The one object through which the program reaches the device link and most of the library. It owns every
// long-lived library object, wires them together once in VelHalInitial() and forwards each operation to the
// object that does the work. Use it on the thread that constructed it; all connections are direct.
class VELHALAPI_EXPORT VelHalApi : public QObject
{
    Q_OBJECT
public:
    // Builds the link, registry, terminal manager, data routing, terminal store (not yet opened), log (its file
    // is created now), storage watchdog (its timer starts) and panorama model (the table is read now).
    VelHalApi();
    ~VelHalApi() override;

    // Opens the sockets, makes the library's connections and opens the terminal store: 0 when the store's
    // database opened, -1 when not (the link works either way). A later call does nothing and returns the
    // first call's result.
    int VelHalInitial();

    // The setting that gives each terminal its last call-control status at start (on unless set to false).
    static constexpr const char *RestoreTerminalStatusesKey = "terminal/restoreStatuses";

    int sendAutoDiscovery();
    // The receive buffer the link obtained: bytes, the smallest over the receiving sockets; 0 before the link
    // is up. Below receiveBufferWanted() the link may lose voice under full load.
    int receiveBufferGranted() const;
    int receiveBufferWanted() const;
    // The link's rest after a batch read, in ms (setting "link/receiveRestMs").
    int receiveRestMs() const;
    // The registry's cached record (valid while the library lives); null when no station has the serial.
    PBS_CONFIG getBsConfig(char *serial);
    // Copies cfg into the cache and sends it to the device: 0, or -1 when no station has the serial.
    int setBsConfig(char *serial, BS_CONFIG *cfg);
    // 1 online, 0 offline or unknown.
    int getBsStatus(char *serial);
    int getBsStatus(unsigned int devID);
    // Milliseconds since the station was last heard; -1 when no station has the serial.
    qint64 getBsSilentMs(char *serial);
    // getBsStatus(serial) for many serials (local 8-bit text) at once, in the order asked.
    QVector<int> getBsStatusList(const QVector<QByteArray> &serials);
    // Re-arms every station so that its next report reaches reportBsConfigToUi again.
    void disableAllBsStatus();
    int getReocrdStatus();
    // Every voice frame of a registered station also goes to the tap, recording on or off (not owned; null
    // removes it). The registry is reached on this thread only.
    void setVoiceTap(QVoiceTap *tap);
    // The registry's name for a DevID's station (its serial); empty when no station has it.
    QString serialOfDevID(unsigned int devID) const;
    // DevIDs of the registered stations, in registration order.
    QList<unsigned int> stationDevIDs() const;
    void openRecord();
    void closeRecord();
    // The switch as it was last left ("recording/switchOn", written at every change; true before the first
    // change, so that a first start records) unless "recording/atStart" says "on" or "off" (default "last").
    static constexpr const char *RecordingSwitchKey = "recording/switchOn";
    static constexpr const char *RecordingAtStartKey = "recording/atStart";
    // Minutes between the signed manifests of the closed recordings (one more comes at every stop).
    static constexpr const char *ManifestMinutesKey = "recording/manifestMinutes";
    static constexpr int DefaultManifestMinutes = 10;
    static constexpr int MaxManifestMinutes = 24 * 60;
    // Ends recording for the process's exit, whatever the way out (a signal, the window closed, the end of the
    // session): reads what waits on the sockets, closes every open recording with all its frames, lists the
    // closed ones in a signed manifest and waits until the writer has them on disk. True when done within timeoutMs;
    // false when the volume did not keep up (the facade must then not be destroyed, as its writer may still be inside a
    // write). The switch stays as it was, for the next start.
    bool shutDownRecording(int timeoutMs);
    // Hands every open recording's gathered frames to the writer and waits for them, the files staying open
    // (the session asks to save before it may end the process); true when written within timeoutMs.
    bool flushRecordings(int timeoutMs);
    // Whether the switch is to be on at start, by the two settings.
    static bool recordingWantedAtStart();
    // Puts the switch where recordingWantedAtStart() says (the program calls it once the facade is initialised;
    // a crash, a power cut or a reboot then does not leave the site unrecorded until someone presses the button).
    void restoreRecordingSwitch();

    // Stores (or renames) a terminal; an ID outside 1-255 is refused and changes nothing.
    void saveTerminalInfoToDB(unsigned int id, QString name);
    int deleteTerminalInfoFromDB(unsigned int id);
    QString findNameById(unsigned int id);
    QList<QSqlRecord> findAllRecord();

    // The terminal starts with the status it had when the program last ran, unless the setting
    // "terminal/restoreStatuses" (default on) is off: then with send and receive.
    void addTerminalToManager(unsigned int id);
    void removeTerminalFromManager(unsigned int id);
    // A TERMINAL_CALL_STATUS value; TERMINAL_CALL_UNREGISTERED for an unknown ID.
    int getTerminalStatusByID(unsigned int id);
    void setTerminalStatusByID(unsigned int id, TERMINAL_CALL_STATUS status);
    // What the terminal itself last reported (TLV type 11, 1-4); TERMINAL_CALL_UNREGISTERED until it reports.
    int getTerminalReportedStatusByID(unsigned int id);
    void sendAllTerminalCallCtrlStatus();
    // The devices keep a terminal's call-control status only while they hear it again: the program (window or
    // engine) starts this once after VelHalInitial(), and every registered terminal's status goes out each
    // period from then on, whatever page or client changed it. A second call changes the period.
    static constexpr int CallControlBroadcastMs = 1000;
    void startCallControlBroadcast(int periodMs = CallControlBroadcastMs);
    bool isCallControlBroadcasting() const { return m_callControlBroadcast.isActive(); }
    // Applies again the settings that can change while recording runs, with nothing closed: the station and
    // talk-path bounds, the gather time, the free-space floor and the link's rest after a batch. The link's
    // sockets and receive times, the data directory and the stores take effect at the next start.
    void applyLiveSettings();

    void log(LOG_LEVEL level, QString text);

    QString getPanoBsMapBackgroundPath();
    QStringList getPanoAllBsSrial();
    // Changes whenever the placements change; equal values: nothing on the map changed in between.
    quint64 getPanoRevision();
    // -1 for a serial that is not on the map.
    int getPanoBsRx(QString serial);
    int getPanoBsRy(QString serial);
    int getPanoBsWidth(QString serial);
    int getPanoBsHeight(QString serial);
    // Full paths; empty for a serial that is not on the map.
    QString getPanoBsOnlineImagePath(QString serial);
    QString getPanoBsOfflineImagePath(QString serial);
    QString getPanoBsMaintenanceImagePath(QString serial);
    QString getPanoBsName(QString serial);
    // The name people know a device by: the name table's, else the map placement's; empty when neither names it.
    QString deviceName(const QString &serial) const;
    // A PANO_DEV_DB_USE_STATUS_TYPE value; 0 for a serial that is not on the map.
    int getPanoUseStatus(QString serial);
    // Images are file names inside the panorama image directory. 0, or -1 when the table rejected the write.
    int AddPanoBs(QString serial, int x, int y, int width, int height, QString onlineImage, QString offlineImage,
                  QString maintenanceImage, PANO_DEV_DB_USE_STATUS_TYPE useStatus, QString name);
    int DeletePanoBs(QString serial);
    int ChangePanoUseStatus(QString serial, PANO_DEV_DB_USE_STATUS_TYPE useStatus);

    // Additions for observers outside the pages (the control API). All of them answer from the GUI thread's
    // state and must be called there.
    // Serials of the registered stations, in registration order.
    QStringList getAllBsSerial();
    // Every registered station in one pass, in registration order (what a per-serial walk would find).
    QVector<VelStationState> getAllBsStates();
    // Milliseconds since the station was last heard; -1 when no station has the serial.
    qint64 getBsSilentMs(const QString &serial);
    // Whether the link has sockets to send on (false on a host without IPv4 addresses, and before
    // VelHalInitial).
    bool isLinkUp() const;
    // Full paths of the recording files open now.
    QStringList openRecordingFiles();
    // Index rows (DevID, Type, ZoneMagic, GroupID, Time) whose Time lies strictly between the bounds, in the
    // index's form "yyyy-MM-dd hh:mm:ss"; empty when the index cannot be opened.
    QList<QSqlRecord> findRecordRows(const QString &startTime, const QString &endTime);
    // Free bytes on the volume of the application directory; -1 when it cannot be read.
    qint64 diskFreeBytes();
    quint64 voiceFramesReceived() const { return m_bsList.voiceFramesReceived(); }
    quint64 voiceFramesRecorded() const { return m_bsList.voiceFramesRecorded(); }
    // Recording files opened since start.
    quint64 recordingsWritten() const { return m_recordingsWritten; }

    // What the bounds against a hostile LAN host have refused or noticed since start.
    // Configuration reports the link received since start (every heartbeat carries one).
    quint64 reportsReceived() const;
    // Datagrams the system dropped on the link's receiving sockets because their buffers were full (the kernel's
    // count, read when asked); -1 where the system does not tell.
    qint64 receiveBufferDrops() const;
    // Reports of new serials ignored because the registry was full.
    quint64 reportsIgnored() const;
    // Voice frames for a DevID that no registered station has.
    quint64 voiceForUnknownDevId() const;
    // Reports of a station that carried a new address (accepted; a station may move).
    quint64 stationAddressChanges() const;
    // Voice frames dropped by the talk-path bounds or the free-space floor.
    quint64 framesDroppedByBounds() const;
    // Whether free space is below the floor now (no recording file opens).
    bool isBelowStorageFloor() const;
    // Whether the recording index takes rows now. Voice is recorded without it; the files left without rows
    // are entered again from their names when the index works again, at start and by rebuildRecordIndex().
    bool isRecordIndexUsable() const;
    // Why the index failed (the database's words); empty while it works.
    QString recordIndexProblem() const;
    // Enters a row for every recording file that has none (creating the table when it is missing). The
    // number of rows added, -1 when the index cannot be written (the reason in recordIndexProblem()).
    int rebuildRecordIndex();
    // Why recording files are not being written now: the system's words for the last file that could not be
    // opened or written (recordingFaultPath()); empty while files are written. Recording stays switched on;
    // each talk path tries a new file once a second and recording resumes by itself once one opens and a
    // write succeeds.
    QString recordingFault() const { return m_recordingFault; }
    QString recordingFaultPath() const { return m_recordingFaultPath; }
    // Where the storage watchdog reads the free bytes of the data volume (-1 unreadable); checked at once.
    // The default reads the volume of the data directory.
    void setFreeSpaceReader(std::function<qint64()> reader);
    // The clock of the storage watchdog's windows and of the retention's grace period (not owned, never null).
    void setStorageClock(const Clock *clock);
    // Runs the storage watchdog's check now (its 10 s timer does the same): the purges and the retention.
    void checkStorageNow();
    // The free-space floor in force for a "recording/freeSpaceFloorMiB" of `settingMiB` (0: the default one).
    qint64 storageFloorFor(qint64 settingMiB) const;

    // A retention made shorter or smaller waits for a grace period before it deletes anything; meanwhile it
    // is an alarm naming what would go, and it can be cancelled (the settings go back to what is in force).
    QAutoCheckStorageSpace::Pending pendingRetention() const;
    bool cancelPendingRetention();
    // What a retention of `days` days and `bytes` bytes (0: no limit) would delete now.
    QAutoCheckStorageSpace::Impact retentionImpact(int days, qint64 bytes);
    // The retention applied now.
    QAutoCheckStorageSpace::Retention retentionInForce() const;
    // "将删除 N 条录音，共 X 小时": what the operator is told of an impact.
    static QString retentionImpactText(const QAutoCheckStorageSpace::Impact &impact);
    // How often station supervision looks for stations that crossed the heartbeat limit: an offline
    // station is announced at most this long after its 10 s of silence ran out.
    static constexpr int SupervisionIntervalMs = 1000;
    // How often the stations' last-heard times are written while they are heard (and whenever one goes
    // offline, and at the end): a crash loses at most this much of them.
    static constexpr int HeardFlushMs = 60000;
    // When a station was last heard: in this run, or as an earlier run stored it; invalid when never heard
    // from this PC. The offline alarm of a station in use says since when from it.
    QDateTime lastHeard(const QString &serial);

    // The library's one alarm list (stations in use gone offline, the storage floor, the index, failed
    // files). Owned by the facade; lives as long as it.
    QAlarmModel *alarms() const { return m_alarms; }
    // Recording off for longer than its setting is an alarm of that list (watched from VelHalInitial() on).
    QRecordingOffAlarm *recordingOffAlarm() const { return m_recordingOffAlarm; }

    // The site's history. Every change made through this facade is recorded there, with the source set by a
    // QSiteHistory::SourceScope around the call (the page or dialog, the API client); every configuration
    // report is compared there for changes made on the device. Opened by VelHalInitial().
    QSiteHistory *history() const { return m_history; }
    // Daily backups of the site file (started by VelHalInitial()).
    QSiteBackupSchedule *backupSchedule() const { return m_backups; }
    // Everything known of the site now: every registered device's cached configuration and the last stored
    // one of each known device that has not reported since start, the terminals with their call-control
    // statuses, the map placements, the name table, the settings (secrets left out).
    SiteSnapshot siteSnapshot();
    // The same; `omitted` receives the known devices it could not carry and why.
    SiteSnapshot siteSnapshot(QList<VelSiteOmission> *omitted);
    // Every device the operator knows: the registered stations (in registration order), then those named in
    // the name table, placed on the map or configured from this PC that have not reported since start. A
    // station the registry dropped for a stranger at its bound is not among them unless known otherwise.
    QVector<VelKnownDevice> knownDevices();
    // The last configurations reported, kept across restarts (opened by VelHalInitial()).
    QDeviceConfigStore *configStore() const { return m_configStore; }
    // siteSnapshot() as the bytes of a site file.
    QByteArray siteFile();
    // The map and the placements' station images that exist: (name inside a site archive, path on disk).
    QList<QPair<QString, QString>> siteImages();

signals:
    // Free space crossed the floor: below it no recording file opens; recording resumes above it.
    void storageFloorChanged(bool belowFloor);
    // A lowered retention began to wait for its grace, changed, applied or was cancelled.
    void retentionPendingChanged();
    // The recording index stopped or started taking rows again (see isRecordIndexUsable()).
    void recordIndexChanged(bool usable);
    // Recording files stopped or started being written again (see recordingFault()).
    void recordingFaultChanged(bool failing);
    // A station's configuration, once after it registered and once after each re-arming. Both pointers are
    // valid only during the emission: copy what you keep.
    void reportBsConfigToUi(char *pSerial, PBS_CONFIG pCfg);

    // State changes for observers outside the pages (the control API, alarm sinks) and the pages themselves.
    // A station registered or heard again after it had gone offline: at once, with the report or voice frame.
    void stationOnline(const QString &serial);
    // A station silent for more than the heartbeat limit, seen by the one-second supervision.
    void stationOffline(const QString &serial);
    // A station's report reached the program (same moments as reportBsConfigToUi); getBsConfig has it.
    void stationConfigReported(const QString &serial);
    // Full path of a recording file, when it was opened and when it was closed.
    void recordingFileOpened(const QString &path);
    void recordingFileClosed(const QString &path);
    // A terminal's call-control status is a different one now, whoever changed it: a TERMINAL_CALL_STATUS
    // value (TERMINAL_CALL_SEND_RECV when added, TERMINAL_CALL_UNREGISTERED when removed).
    void terminalCallStatusChanged(int terminalId, int status);
    // A registered terminal reported its own status (1-4) from the network; the decision stays the operator's.
    void terminalCallStatusReported(int terminalId, int status);
    // The recording switch changed (openRecord / closeRecord that changed it).
    void recordingSwitched(bool on);
    // A terminal's stored name is a different one now (saveTerminalInfoToDB added or renamed it).
    void terminalStored(int terminalId, const QString &name);

public slots:
    void on_reportBsConfigToUi(char *pSerial, PBS_CONFIG pCfg);

public:
    // Upper ends of the settings' ranges ("registry/maxStations", "recording/maxPaths...",
    // "recording/freeSpaceFloorMiB"; a floor of 0 means the default).
    static constexpr int MaxStationsSetting = 20000;
    static constexpr int MaxPathsSetting = 4096;
    static constexpr int MaxFloorMiBSetting = 1024 * 1024;

private:
    // Reads the bounds from the settings store.
    void applyBoundSettings();
    void startManifests();
    // Compares every station's status with the one last announced and announces the differences.
    void superviseStations();
    void superviseStation(const QString &serial, bool online);
    // The offline alarm of one station: raised while it is offline, placed on the map and not under
    // maintenance (as the map shows it), cleared otherwise.
    void reviewStationAlarm(const QString &serial);
    void reviewStationAlarms();
    // The alarm of a lowered retention waiting for its grace: raised with what would go, cleared after.
    void reviewRetentionAlarm();

    // Before the registry: it takes the writes of the files the registry's recorders close as they go.
    std::unique_ptr<RecordingWriter> m_recordingWriter;
    QWxBs m_wxBs;
    QBsList m_bsList;
    QTerminalManager m_terminalManager;
    QDataProcess m_dataProcess;
    QTerminalDB *m_terminalDb;
    QLog *m_log;
    QAutoCheckStorageSpace *m_storageWatchdog;
    QPanoramaInfo *m_panorama;
    QNameTable *m_nameTable = nullptr;
    QSiteHistory *m_history;
    QDeviceConfigStore *m_configStore;
    QSiteBackupSchedule *m_backups;
    QAlarmModel *m_alarms;
    QRecordingOffAlarm *m_recordingOffAlarm;
    quint64 m_alarmPlacementRevision = 0;

    void onReportForHistory(char *serial, PBS_CONFIG cfg);
    QList<QPair<QString, QString>> placementFields(const QString &serial);
    void flushPlacementDelete();
    // A placement deleted and added again in one pass (the editor replaces rows) is one change.
    QString m_deletedPlacement;
    QList<QPair<QString, QString>> m_deletedPlacementFields;
    QString m_deletedPlacementSource;

    QTimer m_supervision;
    // Lists the recordings closed since the last manifest in the next one ("recording/manifestMinutes").
    QTimer m_manifests;
    QTimer m_callControlBroadcast;
    quint64 m_recordingsWritten = 0;
    QRecordDb *m_recordIndex = nullptr;
    // Rows for the files without (table created when missing only on demand); -1 when it failed.
    int indexFilesWithoutRows(bool createTable);
    int indexFiles(QList<RecordFiles::Entry> files, bool createTable);
    // The walk of the recording folders at start, beside the event loop (null once done).
    QThread *m_startScan = nullptr;
    void onRecordIndexChanged(bool usable, const QString &why);
    // A recording file could not be opened or written (why non-empty), or a write worked again (empty).
    void onRecordingFault(const QString &path, const QString &why);
    QString m_recordingFault;
    QString m_recordingFaultPath;
    bool m_indexing = false;
    // Online state last announced per serial.
    QHash<QString, bool> m_announcedOnline;
    int m_announcedOfflineCount = 0;
    // A station in use that has said nothing since start counts as offline once the heartbeat limit has passed
    // since start, as it would after it was heard.
    qint64 m_supervisionStartMs = 0;
    bool m_startGraceOver = false;
    qint64 m_heardFlushedMs = 0;
    // Hands every registered station's last-heard time to the store (in memory).
    void noteHeardTimes();

    // Writes the switch's state for the next start; the switch itself is in the history already.
    void saveRecordingSwitch(bool on);
    bool m_savingSwitch = false;

    bool m_initialised = false;
    int m_initialResult = -1;
    // Statuses stored by the previous run, each handed to its terminal when it is added (once).
    QHash<int, int> m_restoredStatuses;
};
