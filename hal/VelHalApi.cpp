#include "VelHalApi.h"

#include "recording/QAutoCheckStorageSpace.h"
#include "registry/QBsInfo.h"
#include "QAppDir.h"
#include "QLog.h"
#include "recording/QRecordDb.h"
#include "recording/QVoiceRecordList.h"
#include "recording/QVoiceRecordStream.h"

#include <QStorageInfo>
#include "catalogue/QNameTable.h"
#include "panorama/QPanoramaInfo.h"
#include "ProcessLimits.h"
#include "registry/QTerminalDB.h"
#include "settings/SettingsStore.h"

#include "HalLog.h"


namespace {
// Descriptors kept free of recording files for SQLite, the sockets, the log and Qt itself.
constexpr long ReservedDescriptors = 256;
}

VelHalApi::VelHalApi()
    : m_terminalDb(new QTerminalDB(QStringLiteral("terminal")))
    , m_log(new QLog)
    , m_storageWatchdog(new QAutoCheckStorageSpace)
    , m_panorama(new QPanoramaInfo)
{
}

VelHalApi::~VelHalApi()
{
    m_supervision.stop();
    // The members shut down after this body: the files they close must not reach this half-destroyed object.
    m_bsList.disconnect(this);
    m_terminalManager.disconnect(this);
    delete m_log;
    delete m_storageWatchdog;
    delete m_panorama;
    delete m_terminalDb;
    delete m_recordIndex;
    delete m_nameTable;
}

int VelHalApi::VelHalInitial()
{
    // A second run would open a second set of sockets and double every connection, so every report would
    // reach the program twice.
    if (m_initialised)
        return m_initialResult;
    m_initialised = true;

    applyBoundSettings();
    m_nameTable = new QNameTable;
    m_bsList.setKnownSerials([this](const char *serial) {
        const QString s = QString::fromLatin1(serial);
        return m_panorama->getUseStatus(s) != 0 || !m_nameTable->getNameBySerial(s).isEmpty();
    });
    m_storageWatchdog->setRecordingBounds(&m_bsList.recordingBounds());
    m_storageWatchdog->checkFloor();
    connect(m_storageWatchdog, &QAutoCheckStorageSpace::storageFloorChanged, this, [this](bool below) {
        m_log->log(LOG_LEVEL_INFO, below ? tr("磁盘剩余空间低于下限，录音已暂停") : tr("磁盘剩余空间已恢复，录音继续"));
        emit storageFloorChanged(below);
    });
    connect(&m_bsList, &QBsList::notice, this, [this](const QString &text) { m_log->log(LOG_LEVEL_INFO, text); });

    // A host without addresses still initialises; the link then never sends or receives.
    m_wxBs.initSockets();

    connect(&m_wxBs, &QWxBs::BsDiscovery, &m_bsList, &QBsList::on_BsDiscovery, Qt::DirectConnection);
    connect(&m_wxBs, &QWxBs::RelayVoice, &m_bsList, &QBsList::on_RelayVoice, Qt::DirectConnection);
    connect(&m_wxBs, &QWxBs::ProxyVoice, &m_bsList, &QBsList::on_ProxyVoice, Qt::DirectConnection);
    connect(&m_wxBs, &QWxBs::reportRelayData, &m_dataProcess, &QDataProcess::on_recvDataRelay, Qt::DirectConnection);
    connect(&m_wxBs, &QWxBs::reportProxyData, &m_dataProcess, &QDataProcess::on_recvDataProxy, Qt::DirectConnection);
    connect(&m_bsList, &QBsList::reportBsConfigToUi, this, &VelHalApi::on_reportBsConfigToUi, Qt::DirectConnection);
    connect(&m_bsList, &QBsList::downloadBsConfig, &m_wxBs, &QWxBs::on_downloadConfig, Qt::DirectConnection);
    connect(&m_dataProcess, &QDataProcess::sendDataRelay, &m_wxBs, &QWxBs::on_sendDataRelay, Qt::DirectConnection);
    connect(&m_dataProcess, &QDataProcess::reportTerminalCallCtrl, &m_terminalManager,
            &QTerminalManager::on_reportTerminalCallCtrl, Qt::DirectConnection);
    connect(&m_terminalManager, &QTerminalManager::sendTlvData, &m_dataProcess, &QDataProcess::on_sendTlvData,
            Qt::DirectConnection);

    connect(&m_bsList, &QBsList::recordingFileOpened, this, [this] { ++m_recordingsWritten; }, Qt::DirectConnection);
    connect(&m_bsList, &QBsList::recordingFileOpened, this, &VelHalApi::recordingFileOpened, Qt::DirectConnection);
    connect(&m_bsList, &QBsList::recordingFileClosed, this, &VelHalApi::recordingFileClosed, Qt::DirectConnection);
    connect(&m_terminalManager, &QTerminalManager::terminalStatusChanged, this, &VelHalApi::terminalCallStatusChanged,
            Qt::DirectConnection);
    // After the registry's own connection: the station is registered and marked seen when this runs.
    connect(
        &m_wxBs, &QWxBs::BsDiscovery, this,
        [this](char *serial, PBS_CONFIG) {
            if (QBsInfo *bs = m_bsList.findBySerial(serial))
                superviseStation(QString::fromLatin1(bs->getSerial()), bs->getStatus() == 1);
        },
        Qt::DirectConnection);
    auto voiceSeen = [this](uint devID, uint, uint, void *, uint) {
        // Voice arrives fifty times a second per talk path; only a station announced offline needs a look.
        if (m_announcedOfflineCount == 0)
            return;
        if (QBsInfo *bs = m_bsList.findByDevID(devID))
            superviseStation(QString::fromLatin1(bs->getSerial()), bs->getStatus() == 1);
    };
    connect(&m_wxBs, &QWxBs::RelayVoice, this, voiceSeen, Qt::DirectConnection);
    connect(&m_wxBs, &QWxBs::ProxyVoice, this, voiceSeen, Qt::DirectConnection);
    m_supervision.setInterval(SupervisionIntervalMs);
    connect(&m_supervision, &QTimer::timeout, this, &VelHalApi::superviseStations);
    m_supervision.start();

    m_initialResult = m_terminalDb->OpenDb();
    if (m_initialResult == 0) {
        if (SettingsStore::shared().boolValue(QLatin1String(RestoreTerminalStatusesKey), true))
            m_restoredStatuses = m_terminalDb->loadStatuses();
        connect(
            &m_terminalManager, &QTerminalManager::terminalStatusChanged, this,
            [this](int id, int status) { m_terminalDb->saveStatus(id, status); }, Qt::DirectConnection);
    }
    return m_initialResult;
}

void VelHalApi::applyBoundSettings()
{
    SettingsStore &settings = SettingsStore::shared();
    m_bsList.setMaxStations(
        settings.intValue(QStringLiteral("registry/maxStations"), QBsList::MaxStations, 1, MaxStationsSetting));
    int perStation = settings.intValue(QStringLiteral("recording/maxPathsPerStation"),
                                       RecordingBounds::DefaultMaxPathsPerStation, 1, MaxPathsSetting);
    int total = settings.intValue(QStringLiteral("recording/maxPathsTotal"), RecordingBounds::DefaultMaxPathsTotal,
                                  1, MaxPathsSetting);
    // Each talking path holds one file: the recorder stays well below the descriptor limit.
    const long limit = ProcessLimits::openFileLimit();
    if (limit > 0 && total > (limit - ReservedDescriptors) / 2) {
        const int capped = int(qMax(1L, (limit - ReservedDescriptors) / 2));
        qCWarning(lcLog) << "open-file limit" << limit << "allows" << capped << "talk paths, not" << total;
        total = capped;
    }
    m_bsList.recordingBounds().setMaxPaths(perStation, total);
    const int floorMiB
        = settings.intValue(QStringLiteral("recording/freeSpaceFloorMiB"), 0, 0, MaxFloorMiBSetting);
    m_storageWatchdog->setFloorBytes(qint64(floorMiB) * 1024 * 1024);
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

void VelHalApi::on_reportBsConfigToUi(char *pSerial, PBS_CONFIG pCfg)
{
    emit reportBsConfigToUi(pSerial, pCfg);
    if (pSerial)
        emit stationConfigReported(QString::fromLatin1(pSerial));
}

void VelHalApi::superviseStation(const QString &serial, bool online)
{
    auto it = m_announcedOnline.find(serial);
    if (it != m_announcedOnline.end()) {
        if (it.value() == online)
            return;
        m_announcedOfflineCount += online ? -1 : 1;
        it.value() = online;
    } else {
        m_announcedOnline.insert(serial, online);
        if (!online)
            ++m_announcedOfflineCount;
    }
    if (online)
        emit stationOnline(serial);
    else
        emit stationOffline(serial);
}

void VelHalApi::superviseStations()
{
    QHash<QString, bool> present;
    present.reserve(m_bsList.count());
    for (int i = 0; i < m_bsList.count(); ++i) {
        QBsInfo *bs = m_bsList.at(i);
        const QString serial = QString::fromLatin1(bs->getSerial());
        present.insert(serial, true);
        superviseStation(serial, bs->getStatus() == 1);
    }
    // A station the bounded registry dropped for a new one was offline already: it is forgotten quietly.
    if (m_announcedOnline.size() != present.size()) {
        for (auto it = m_announcedOnline.begin(); it != m_announcedOnline.end();) {
            if (present.contains(it.key())) {
                ++it;
                continue;
            }
            if (!it.value())
                --m_announcedOfflineCount;
            it = m_announcedOnline.erase(it);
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

int VelHalApi::sendAutoDiscovery()
{
    return m_wxBs.sendAutoDiscovery();
}

PBS_CONFIG VelHalApi::getBsConfig(char *serial)
{
    return m_bsList.getBsConfig(serial);
}

int VelHalApi::setBsConfig(char *serial, BS_CONFIG *cfg)
{
    return m_bsList.setBsConfig(serial, cfg);
}

int VelHalApi::getBsStatus(char *serial)
{
    return m_bsList.getBsStatus(static_cast<const char *>(serial));
}

int VelHalApi::getBsStatus(unsigned int devID)
{
    return m_bsList.getBsStatus(static_cast<int>(devID));
}

qint64 VelHalApi::getBsSilentMs(char *serial)
{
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

void VelHalApi::openRecord()
{
    const bool was = m_bsList.getReocrdStatus() == 1;
    m_bsList.openRecord();
    if (!was)
        emit recordingSwitched(true);
}

void VelHalApi::closeRecord()
{
    const bool was = m_bsList.getReocrdStatus() == 1;
    m_bsList.closeRecord();
    if (was)
        emit recordingSwitched(false);
}

void VelHalApi::saveTerminalInfoToDB(unsigned int id, QString name)
{
    m_terminalDb->insert(static_cast<int>(id), name);
}

int VelHalApi::deleteTerminalInfoFromDB(unsigned int id)
{
    return m_terminalDb->remove(static_cast<int>(id));
}

QString VelHalApi::findNameById(unsigned int id)
{
    return m_terminalDb->findNameByID(static_cast<int>(id));
}

QList<QSqlRecord> VelHalApi::findAllRecord()
{
    return m_terminalDb->findAllRecord();
}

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

void VelHalApi::setTerminalStatusByID(unsigned int id, TERMINAL_CALL_STATUS status)
{
    m_terminalManager.setTerminalStatus(static_cast<int>(id), status);
}

void VelHalApi::sendAllTerminalCallCtrlStatus()
{
    m_terminalManager.on_TerminalCallCtrlSend();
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

int VelHalApi::getPanoUseStatus(QString serial)
{
    return m_panorama->getUseStatus(serial);
}

int VelHalApi::AddPanoBs(QString serial, int x, int y, int width, int height, QString onlineImage, QString offlineImage,
                         QString maintenanceImage, PANO_DEV_DB_USE_STATUS_TYPE useStatus, QString name)
{
    return m_panorama->AddBs(serial, x, y, width, height, onlineImage, offlineImage, maintenanceImage, useStatus, name);
}

int VelHalApi::DeletePanoBs(QString serial)
{
    return m_panorama->DeleteBs(serial);
}

int VelHalApi::ChangePanoUseStatus(QString serial, PANO_DEV_DB_USE_STATUS_TYPE useStatus)
{
    return m_panorama->ChangeUseStatus(serial, useStatus);
}

QStringList VelHalApi::getAllBsSerial()
{
    QStringList serials;
    serials.reserve(m_bsList.count());
    for (int i = 0; i < m_bsList.count(); ++i)
        serials << QString::fromLatin1(m_bsList.at(i)->getSerial());
    return serials;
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

QList<QSqlRecord> VelHalApi::findRecordRows(const QString &startTime, const QString &endTime)
{
    // A connection of its own, opened on first use: the pages' connections belong to the pages.
    if (!m_recordIndex)
        m_recordIndex = new QRecordDb("FacadeRecordQuery");
    if (!m_recordIndex->isOpen() && m_recordIndex->OpenDb() != 0)
        return {};
    return m_recordIndex->FindRecord(startTime.toUtf8().constData(), endTime.toUtf8().constData());
}

qint64 VelHalApi::diskFreeBytes()
{
    const QStorageInfo volume(QAppDir::path());
    return volume.isValid() ? volume.bytesAvailable() : -1;
}
