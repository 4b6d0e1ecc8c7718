// Datagrams into the device simulator's receive path, as any host on the link could send them: discovery,
// configuration sets, relayed and proxied data, junk. No socket is opened (the engine is not started), so its
// answers go nowhere; what is checked is that reading them holds.

#include "velsim/SimEngine.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <cstdint>
#include <cstdio>

// Timers and the event loop need the application object; one for the whole run, as in the program.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    static bool quiet = [] {
        // The engine prints a line per frame it handles.
        return freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)quiet;
    SimOptions options;
    options.quiet = true;
    options.answerStatus = size > 0 && (data[0] & 1);
    SimEngine engine(options);
    engine.addDevice(0, QByteArray("A1B2C3D4E5F60718293A4B5C"), 1, QByteArray("10.77.0.2"));
    engine.addDevice(1, QByteArray("FFEEDDCCBBAA998877665544"), 2, QByteArray("10.77.0.3"));
    engine.addDevice(2, QByteArray("000000000000000000000001"), 3, QByteArray("10.77.0.4"));
    // Datagrams of up to 2047 bytes, each with its length in two bytes first.
    size_t i = 1;
    while (i + 2 <= size) {
        const size_t len = ((size_t(data[i]) << 8) | data[i + 1]) & 0x7ff;
        i += 2;
        const size_t take = len < size - i ? len : size - i;
        engine.receive(QByteArray(reinterpret_cast<const char *>(data + i), int(take)), QHostAddress(0x0a4d0001u));
        i += take;
    }
    // Queued answers are sent (to no socket) from the event loop.
    QCoreApplication::processEvents();
    return 0;
}
