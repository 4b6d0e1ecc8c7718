// Registry figures: CPU the idle program spends per wall second with many registered stations, and the rate at
// which voice frames are routed through the registry into the stations' recording lists (real files).
#include "Clock.h"
#include "recording/QVoiceRecordList.h"
#include "recording/QVoiceRecordStream.h"
#include "registry/QBsInfo.h"
#include "registry/QBsList.h"
#include "support/TestAppDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
qint64 cpuMicros()
{
    rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return qint64(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000 + ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
}

// Runs the event loop for wallMs and returns the process's CPU milliseconds per wall second meanwhile.
double idleCpuPerSecond(int wallMs)
{
    QElapsedTimer wall;
    const qint64 cpu0 = cpuMicros();
    wall.start();
    QTimer::singleShot(wallMs, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    const qint64 cpu = cpuMicros() - cpu0;
    return double(cpu) / 1000.0 / (double(wall.nsecsElapsed()) / 1e9);
}

// Station i: serial whose first three bytes are i + 1, so DevID = DevIDSum = i + 1 and every station differs.
QByteArray serialOf(int i)
{
    const int n = i + 1;
    char buf[SERIAL_BUFFER_SIZE] = {};
    std::snprintf(buf, sizeof buf, "%02x%02x%02x000000000000000000", n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF);
    return QByteArray(buf);
}

void registerStations(QBsList &list, int count)
{
    for (int i = 0; i < count; ++i) {
        BS_CONFIG cfg;
        std::memset(&cfg, 0, sizeof cfg);
        QByteArray serial = serialOf(i);
        list.on_BsDiscovery(serial.data(), &cfg);
    }
}

QByteArray voiceFrame()
{
    QByteArray pcm(640, '\0');
    auto *s = reinterpret_cast<short *>(pcm.data());
    for (int i = 0; i < 320; ++i)
        s[i] = short((i % 2) ? 1200 : -1200);
    return pcm;
}

// Frames per second for `stations` stations talking at once, 250 frames (5 s of talk) each, written to real
// files in a fresh application directory: through the registry's voice slot, or straight into each station's
// recording list.
double voiceRate(int stations, const QByteArray &pcm, bool viaRegistry)
{
    const int framesPerStation = 250;
    TestAppDir dir;
    QBsList list;
    registerStations(list, stations);
    list.openRecord();
    std::vector<QBsInfo *> bs;
    for (int i = 0; i < stations; ++i)
        bs.push_back(list.at(i));
    void *data = const_cast<char *>(pcm.constData());
    const auto *samples = reinterpret_cast<const short *>(pcm.constData());

    QElapsedTimer t;
    t.start();
    for (int f = 0; f < framesPerStation; ++f) {
        for (QBsInfo *station : bs) {
            if (viaRegistry)
                list.on_RelayVoice(uint(station->getDevID()), 1234, 1, data, 640);
            else
                station->recordList()->writeVoiceData(station->getDevID(), 0, 1234, 1, samples, 640);
        }
    }
    const double rate = double(stations) * framesPerStation / (double(t.nsecsElapsed()) / 1e9);
    qint64 written = 0;
    for (QBsInfo *station : bs) {
        for (QVoiceRecordStream *stream : station->recordList()->streams())
            written += stream->isRecording() ? QFileInfo(stream->currentFilePath()).size() : 0;
    }
    list.closeRecord();
    if (written != qint64(stations) * framesPerStation * 640) {
        std::printf("  (files hold %lld bytes, expected %lld: figure not valid)\n", static_cast<long long>(written),
                    static_cast<long long>(stations) * framesPerStation * 640);
        return 0;
    }
    return rate;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Stations beyond the 1000 index connection names record without an index; once said is enough.
    QLoggingCategory::setFilterRules(QStringLiteral("velms.recording.warning=false"));
    const int idleMs = 3000;

    {
        // What a station heartbeat driven by a zero-interval repeating timer would cost, for comparison.
        QTimer spin;
        spin.start(0);
        std::printf("reference, one zero-interval repeating timer: %.1f ms CPU per wall second\n",
                    idleCpuPerSecond(1000));
    }

    for (int count : { 0, 200, 2000 }) {
        TestAppDir dir;
        if (!dir.isValid()) {
            std::fprintf(stderr, "cannot prepare an application directory\n");
            return 1;
        }
        // Above the registry's own bound (QBsList::MaxStations) only to show how idle cost grows with stations.
        QBsList list(Clock::system(), qMax(count, int(QBsList::MaxStations)));
        registerStations(list, count);
        list.openRecord();
        // Registration itself is not idle time: let the loop settle before measuring.
        idleCpuPerSecond(200);
        std::printf("idle, %d registered stations, recording on: %.2f ms CPU per wall second (over %d ms)\n", count,
                    idleCpuPerSecond(idleMs), idleMs);
        int online = 0;
        for (int i = 0; i < list.count(); ++i)
            online += list.at(i)->getStatus();
        if (online != count)
            std::printf("  (only %d of %d stations online after the idle run)\n", online, count);
    }

    {
        const int stations = 200;
        const QByteArray pcm = voiceFrame();
        double viaRegistry = 0;
        double direct = 0;
        // Alternated and the best of each kept, so that neither variant profits from a warmer file cache.
        for (int round = 0; round < 3; ++round) {
            viaRegistry = qMax(viaRegistry, voiceRate(stations, pcm, true));
            direct = qMax(direct, voiceRate(stations, pcm, false));
        }
        std::printf("voice through the registry into recording files, %d stations: %.0f frames/s "
                    "(real time needs %d)\n",
                    stations, viaRegistry, stations * 50);
        std::printf("voice written straight into the same recording lists, %d stations: %.0f frames/s "
                    "(the registry's routing costs %.1f%%)\n",
                    stations, direct, 100.0 * (direct - viaRegistry) / direct);
    }
    return 0;
}
