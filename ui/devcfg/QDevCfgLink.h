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
    virtual void disableAllBsStatus();
    virtual int sendAutoDiscovery();

    // The forwarder to g_halApi (lives as long as the program).
    static QDevCfgLink *facade();
};
