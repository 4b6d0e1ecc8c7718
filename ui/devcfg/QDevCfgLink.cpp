#include "QDevCfgLink.h"

#include "common/HalApiGlobal.h"
#include "VelHalApi.h"
#include "history/QSiteHistory.h"
#include <QCoreApplication>


PBS_CONFIG QDevCfgLink::getBsConfig(char *serial)
{
    return g_halApi ? g_halApi->getBsConfig(serial) : nullptr;
}

int QDevCfgLink::setBsConfig(char *serial, PBS_CONFIG cfg)
{
    if (!g_halApi)
        return -1;
    const QSiteHistory::SourceScope source(g_halApi->history(), QCoreApplication::translate("QDevCfgLink", "设备配置"));
    return g_halApi->setBsConfig(serial, cfg);
}

int QDevCfgLink::getBsStatus(char *serial)
{
    return g_halApi ? g_halApi->getBsStatus(serial) : 0;
}

qint64 QDevCfgLink::silentMs(char *serial)
{
    return g_halApi ? g_halApi->getBsSilentMs(serial) : -1;
}

QDevCfgLink::IgnoredCounts QDevCfgLink::ignoredCounts()
{
    IgnoredCounts counts;
    if (g_halApi) {
        counts.reportsIgnored = g_halApi->reportsIgnored();
        counts.voiceForUnknownDevId = g_halApi->voiceForUnknownDevId();
        counts.stationAddressChanges = g_halApi->stationAddressChanges();
    }
    return counts;
}

void QDevCfgLink::disableAllBsStatus()
{
    if (g_halApi)
        g_halApi->disableAllBsStatus();
}

int QDevCfgLink::sendAutoDiscovery()
{
    return g_halApi ? g_halApi->sendAutoDiscovery() : -1;
}

QDevCfgLink *QDevCfgLink::facade()
{
    static QDevCfgLink forwarder;
    return &forwarder;
}
