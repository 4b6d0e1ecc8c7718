// The configuration report decoder on arbitrary text; a decoded record must always encode within its bound.

#include "link/WxConfigCodec.h"
#include "link/WxLink.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    char serial[SERIAL_BUFFER_SIZE];
    BS_CONFIG cfg;
    if (!WxConfigCodec::decodeReport(reinterpret_cast<const char *>(data), int(size), serial, &cfg))
        return 0;
    if (size > size_t(WxLink::MaxPayload) || serial[SERIAL_BUFFER_SIZE - 1] != '\0')
        abort();
    if (cfg.DevID != calcDevID(serial, SERIAL_BUFFER_SIZE, DEV_ID_BITS))
        abort();
    // The device's answer goes back out as a configuration set of the decoder's type.
    for (int type : { 0, 1, 4, 5, 6 }) {
        char text[WxLink::MaxConfigText];
        const int n = WxConfigCodec::encodeConfig(type, serial, cfg, text, sizeof text);
        if (n <= 0 || text[n - 1] != '\0' || strlen(text) + 1 != size_t(n))
            abort();
    }
    return 0;
}
