#pragma once

#include "VelHalApiGlobal.h"

// Receives every voice frame the registry routes to a known station, recording on or off. Installed only
// while someone looks at live voice; without one the routing pays a single pointer test per frame.
class VELHALAPI_EXPORT QVoiceTap
{
public:
    virtual ~QVoiceTap();
    // Type 0 relayed, 1 proxied; pcm is valid only during the call (the link's receive buffer).
    virtual void voiceFrame(const char *serial, int DevID, int Type, int ZoneMagic, int GroupID, const char *pcm,
                            int len) = 0;
};
