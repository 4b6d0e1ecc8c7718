/*
 * Passes the device pages' requests on to the library facade, with little added on the way. A
 * configuration sent from here runs inside a history source scope, and device reports reach the
 * receiver's handler while the facade's signal is still being emitted. The only state is the
 * facade pointer, so the facade has to outlive this object.
 */
#include "QDevCfgLink.h"

#include "VelHalApi.h"
#include "history/QSiteHistory.h"

#include <QCoreApplication>

FacadeDevCfgLink::FacadeDevCfgLink(VelHalApi *api)
    : m_api(api)
{
    Q_ASSERT(api);
}

PBS_CONFIG FacadeDevCfgLink::getBsConfig(char *serial)
{
    return m_api->getBsConfig(serial);
}

int FacadeDevCfgLink::setBsConfig(char *serial, PBS_CONFIG cfg)
{
    // Named so that it lives until the function returns; an unnamed temporary would be destroyed
    // before setBsConfig runs.
    const QSiteHistory::SourceScope source(m_api->history(), QCoreApplication::translate("QDevCfgLink", "设备配置"));
    return m_api->setBsConfig(serial, cfg);
}

int FacadeDevCfgLink::getBsStatus(char *serial)
{
    return m_api->getBsStatus(serial);
}

qint64 FacadeDevCfgLink::silentMs(char *serial)
{
    return m_api->getBsSilentMs(serial);
}

QDevCfgLink::IgnoredCounts FacadeDevCfgLink::ignoredCounts()
{
    IgnoredCounts counts;
    counts.reportsIgnored = m_api->reportsIgnored();
    counts.voiceForUnknownDevId = m_api->voiceForUnknownDevId();
    counts.stationAddressChanges = m_api->stationAddressChanges();
    return counts;
}

void FacadeDevCfgLink::disableAllBsStatus()
{
    m_api->disableAllBsStatus();
}

int FacadeDevCfgLink::sendAutoDiscovery()
{
    return m_api->sendAutoDiscovery();
}

QVector<VelKnownDevice> FacadeDevCfgLink::knownDevices()
{
    return m_api->knownDevices();
}

void FacadeDevCfgLink::connectReports(QObject *receiver, ReportHandler onReport)
{
    // Direct: the record the pointer names is the registry's and is read before the link goes on.
    QObject::connect(m_api, &VelHalApi::reportBsConfigToUi, receiver, std::move(onReport), Qt::DirectConnection);
}
