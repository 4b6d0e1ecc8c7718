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
    virtual int sendAutoDiscovery();

    // The forwarder to g_halApi (lives as long as the program).
    static QDevCfgLink *facade();
};
