#pragma once

#include "VelHalDef.h"

// The library operations the device pages use. Production code reaches the facade through g_halApi;
// a test hands in its own implementation to see exactly what the pages would send.
class QDevCfgLink
{
public:
    virtual ~QDevCfgLink() = default;

    virtual PBS_CONFIG getBsConfig(char *serial);
    virtual int setBsConfig(char *serial, PBS_CONFIG cfg);
    // 1 online, 0 offline or unknown.
    virtual int getBsStatus(char *serial);
    // Milliseconds since the station was last heard; -1 when the registry holds no such station.
    virtual qint64 silentMs(char *serial);
    virtual void disableAllBsStatus();
    // What the link has turned away since start: reports ignored at the registry bound, voice frames of
    // unknown device IDs, stations whose address changed.
    struct IgnoredCounts
    {
        quint64 reportsIgnored = 0;
        quint64 voiceForUnknownDevId = 0;
        quint64 stationAddressChanges = 0;
    };
    virtual IgnoredCounts ignoredCounts();
    virtual int sendAutoDiscovery();

    // The forwarder to g_halApi (lives as long as the program).
    static QDevCfgLink *facade();
};
