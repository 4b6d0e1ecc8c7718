#include "QBsList.h"

#include "QBsInfo.h"

#include <cstring>

QBsList::QBsList(QRecordClock *clock)
    : m_clock(clock)
{
}

QBsList::~QBsList()
{
    qDeleteAll(m_stations);
}

QBsInfo *QBsList::findBySerial(const char *serial) const
{
    if (!serial)
        return nullptr;
    // Stations keep at most 27 serial characters; comparing that many lets an over-long serial find its
    // station instead of registering a new one with every report.
    for (QBsInfo *bs : m_stations) {
        if (std::strncmp(bs->getSerial(), serial, SERIAL_BUFFER_SIZE - 1) == 0)
            return bs;
    }
    return nullptr;
}

QBsInfo *QBsList::findByDevID(uint devID) const
{
    // Registration order decides when one station's DevID is another's DevIDSum.
    for (QBsInfo *bs : m_stations) {
        if (uint(bs->getDevID()) == devID || uint(bs->getDevIDSum()) == devID)
            return bs;
    }
    return nullptr;
}

int QBsList::getBsStatus(const char *serial)
{
    QBsInfo *bs = findBySerial(serial);
    return bs ? bs->getStatus() : 0;
}

int QBsList::getBsStatus(int devID)
{
    QBsInfo *bs = findByDevID(uint(devID));
    return bs ? bs->getStatus() : 0;
}

PBS_CONFIG QBsList::getBsConfig(const char *serial)
{
    QBsInfo *bs = findBySerial(serial);
    return bs ? bs->getConfig() : nullptr;
}

int QBsList::setBsConfig(const char *serial, PBS_CONFIG cfg)
{
    QBsInfo *bs = findBySerial(serial);
    if (!bs || !cfg)
        return -1;
    return bs->setConfig(cfg);
}

void QBsList::disableAllBsStatus()
{
    for (QBsInfo *bs : qAsConst(m_stations))
        bs->clearReported();
}

void QBsList::openRecord()
{
    for (QBsInfo *bs : qAsConst(m_stations))
        bs->startRecording();
    m_recordSwitch = 1;
}

void QBsList::closeRecord()
{
    for (QBsInfo *bs : qAsConst(m_stations))
        bs->stopRecording();
    m_recordSwitch = 0;
}

int QBsList::on_downloadBsConfig(char *pSerial, PBS_CONFIG pCfg)
{
    emit downloadBsConfig(pSerial, pCfg);
    return 0;
}

int QBsList::on_reportBsConfigToUi(char *pSerial, PBS_CONFIG pCfg)
{
    emit reportBsConfigToUi(pSerial, pCfg);
    return 0;
}

void QBsList::on_BsDiscovery(char *pSerialNo, PBS_CONFIG pCfg)
{
    if (!pSerialNo || !pCfg)
        return;
    if (QBsInfo *bs = findBySerial(pSerialNo)) {
        bs->updateConfig(pCfg);
        return;
    }
    auto *bs = new QBsInfo(pSerialNo, pCfg->DevType, m_clock);
    connect(bs, &QBsInfo::downloadBsConfig, this, &QBsList::on_downloadBsConfig, Qt::DirectConnection);
    connect(bs, &QBsInfo::reportBsConfigToUi, this, &QBsList::on_reportBsConfigToUi, Qt::DirectConnection);
    // Registered and following the recording switch before its first report goes out, so that a receiver
    // of that report already finds the station (its configuration, its status).
    m_stations.append(bs);
    if (m_recordSwitch)
        bs->startRecording();
    else
        bs->stopRecording();
    bs->updateConfig(pCfg);
}

void QBsList::routeVoice(int type, uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen)
{
    // Voice never registers a station: a frame of an unknown device is dropped.
    if (QBsInfo *bs = findByDevID(DevID))
        bs->onVoice(bs->getDevID(), type, int(ZoneMagic), int(GroupID), pData, DataLen);
}

void QBsList::on_RelayVoice(uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen)
{
    routeVoice(VoiceRelayed, DevID, ZoneMagic, GroupID, pData, DataLen);
}

void QBsList::on_ProxyVoice(uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen)
{
    routeVoice(VoiceProxied, DevID, ZoneMagic, GroupID, pData, DataLen);
}
