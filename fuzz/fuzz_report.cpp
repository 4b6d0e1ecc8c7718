// The configuration report decoder on arbitrary text; a decoded record must always encode within its bound,
// and the link's cache of decoded reports must answer exactly as the decoder does, for new and seen texts.

#include "link/ReportCache.h"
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
    std::memset(serial, 0x55, sizeof serial);
    std::memset(&cfg, 0xAA, sizeof cfg);
    const bool reported = WxConfigCodec::decodeReport(reinterpret_cast<const char *>(data), int(size), serial, &cfg);
    // Small, so that the fuzzer's texts also meet a cache that starts afresh.
    static ReportCache cache(16);
    for (int pass = 0; pass < 2; ++pass) {
        char cachedSerial[SERIAL_BUFFER_SIZE];
        BS_CONFIG cachedCfg;
        std::memset(cachedSerial, 0x55, sizeof cachedSerial);
        std::memset(&cachedCfg, 0xAA, sizeof cachedCfg);
        if (cache.decode(reinterpret_cast<const char *>(data), int(size), cachedSerial, &cachedCfg) != reported
            || std::memcmp(cachedSerial, serial, sizeof serial) != 0 || std::memcmp(&cachedCfg, &cfg, sizeof cfg) != 0)
            abort();
    }
    if (!reported)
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
