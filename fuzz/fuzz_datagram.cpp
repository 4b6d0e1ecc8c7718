// A whole datagram, any command, handed to the link engine's receive handling; every signal's data is read
// in full, so a pointer or length that strays outside the frame shows under the sanitizers.

#include "link/QWxBs.h"
#include "link/WxLink.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
volatile unsigned sink;

void touch(const void *p, size_t n)
{
    const auto *b = static_cast<const unsigned char *>(p);
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i)
        s += b[i];
    sink = sink + s;
}

struct Engine
{
    QWxBs bs;
    size_t size = 0; // of the datagram being handled

    Engine()
    {
        QObject::connect(&bs, &QWxBs::BsDiscovery, [](char *serial, PBS_CONFIG cfg) {
            if (strnlen(serial, SERIAL_BUFFER_SIZE) >= size_t(SERIAL_BUFFER_SIZE))
                abort(); // the serial buffer lost its NUL
            touch(cfg, sizeof *cfg);
        });
        auto voice = [this](uint devId, uint zone, uint, void *p, uint len) {
            if (len != WxLink::VoiceBlockSize || devId > 0xFFFFFF || zone > 0xFFFF
                || size < size_t(WxLink::HeaderSize + WxLink::MinVoicePayload))
                abort();
            touch(p, len);
        };
        QObject::connect(&bs, &QWxBs::RelayVoice, voice);
        QObject::connect(&bs, &QWxBs::ProxyVoice, voice);
        auto data = [this](char *p, short len) {
            if (len < 0 || size_t(len) + WxLink::HeaderSize > size)
                abort();
            touch(p, size_t(len));
        };
        QObject::connect(&bs, &QWxBs::reportRelayData, data);
        QObject::connect(&bs, &QWxBs::reportProxyData, data);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Engine engine;
    // The pure classification on the exact bytes (the fuzzer's buffer ends where the datagram ends).
    if (size <= size_t(WxLink::MaxFrame)) {
        char *copy = static_cast<char *>(malloc(size ? size : 1));
        memcpy(copy, data, size);
        const WxLink::ReceivedFrame f = WxLink::parseDatagram(copy, qint64(size), 0);
        if (f.kind != WxLink::ReceivedFrame::Drop) {
            if (f.payload != copy + WxLink::HeaderSize || f.payloadLength < 0
                || size_t(f.payloadLength) + WxLink::HeaderSize > size)
                abort();
            touch(f.payload, size_t(f.payloadLength));
        }
        free(copy);
    }
    engine.size = size;
    engine.bs.handleDatagram(reinterpret_cast<const char *>(data), qint64(size));
    return 0;
}
