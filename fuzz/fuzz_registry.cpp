// A sequence of reports and voice into the registry, serials, addresses and time from the input. Invariants:
// the bound on unknown stations holds, known stations are never evicted, and every station found is alive
// (AddressSanitizer reports a stale pointer after an eviction). Each voice frame is told ahead with the paths
// of the last few, as a batch read does, whose stations may since have gone.

#include "FuzzAppDir.h"
#include "FuzzClock.h"
#include "registry/QBsInfo.h"
#include "registry/QBsList.h"

#include "VelHalDef.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int OpBytes = 4;
constexpr int Bound = 6;

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}

void serialOf(uint8_t code, char *out)
{
    std::memset(out, 0, SERIAL_BUFFER_SIZE);
    // 'K' serials are known to the operator; the rest are strangers. 32 serials in all.
    std::snprintf(out, SERIAL_BUFFER_SIZE, "%c%023u", (code & 0x10) ? 'K' : 'S', unsigned(code & 0x1f));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096 * OpBytes)
        return 0;
    static FuzzAppDir dir;
    FuzzClock clock;
    QBsList list(&clock, Bound);
    list.setKnownSerials([](const char *serial) { return serial[0] == 'K'; });
    list.openRecord();
    char serial[SERIAL_BUFFER_SIZE];
    char pcm[640];
    bool knownSeen[32] = {};
    constexpr int Recent = 8;
    QBsList::VoicePath recent[Recent] = {};
    int voices = 0;
    for (size_t i = 0; i + OpBytes <= size; i += OpBytes) {
        const uint8_t *op = data + i;
        serialOf(op[1], serial);
        switch (op[0] & 0x03) {
        case 0: {
            BS_CONFIG cfg;
            std::memset(&cfg, 0, sizeof cfg);
            cfg.DevType = op[2] % 6;
            cfg.IPAddress = op[3];
            list.on_BsDiscovery(serial, &cfg);
            if (serial[0] == 'K')
                knownSeen[op[1] & 0x1f] = true;
            break;
        }
        case 1: {
            QBsInfo *bs = list.findBySerial(serial);
            std::memset(pcm, op[3], sizeof pcm);
            const uint devId = bs ? uint(bs->getDevID()) : uint(op[2]) << 8 | op[3];
            recent[voices++ % Recent] = { devId, QBsList::VoiceRelayed, op[2], uint(op[3] & 7) };
            list.prefetchVoice(recent, qMin(voices, Recent));
            list.on_RelayVoice(devId, op[2], op[3] & 7, pcm, sizeof pcm);
            break;
        }
        case 2:
            clock.advance(qint64(op[2]) * 100 + op[3]);
            break;
        default:
            if (PBS_CONFIG cfg = list.getBsConfig(serial)) {
                BS_CONFIG copy = *cfg;
                list.setBsConfig(serial, &copy);
            }
            break;
        }
        int unknown = 0;
        for (int s = 0; s < list.count(); ++s) {
            QBsInfo *bs = list.at(s);
            check(list.findBySerial(bs->getSerial()) == bs, "station not found by its own serial");
            unknown += (bs->getSerial()[0] == 'K' || bs->isKnown()) ? 0 : 1;
        }
        check(unknown <= Bound, "unknown stations beyond the bound");
        for (int k = 0; k < 32; ++k) {
            if (knownSeen[k]) {
                serialOf(uint8_t(k), serial);
                check(list.findBySerial(serial) != nullptr, "a known station was evicted");
            }
        }
    }
    return 0;
}
