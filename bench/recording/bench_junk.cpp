// The junk-voice attack against the recorder, after the bounds: a LAN host sends one loud frame on ever new
// talk paths of the registered stations for 60 s of (driven) time while one real talk goes on. Printed: bytes
// written per junk frame against the size of one frame (the least a recorded frame costs), recording files
// and descriptors open at most against the bound, and the real talk's frames recorded against those sent.

#include "JunkFlood.h"
#include "recording/QRecordPath.h"
#include "recording/QVoiceRecordList.h"
#include "registry/QBsInfo.h"
#include "registry/QBsList.h"
#include "support/FakeClock.h"
#include "support/ProcStats.h"
#include "support/TestAppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace {
constexpr int FrameBytes = 640;

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestAppDir dir;
    FakeClock clock(QDateTime(QDate(2025, 3, 4), QTime(9, 15, 2)));
    QBsList list(&clock);
    list.openRecord();
    constexpr int Stations = 20;
    JunkFlood::discoverStations(list, Stations);
    QByteArray pcm = JunkFlood::loudFrame(FrameBytes);

    // 60 s: every 20 ms one real frame of station 0 and 50 junk frames (2500 a second) on new paths of the others.
    const uint real = uint(list.at(0)->getDevID());
    const int fdsBefore = ProcStats::ownFdCount();
    int fdsMax = 0;
    qint64 junk = 0;
    qint64 realSent = 0;
    const qint64 endMs = 60000;
    for (qint64 t = 0; t < endMs; t += 20) {
        list.on_RelayVoice(real, 1, 1, pcm.data(), FrameBytes);
        ++realSent;
        for (int j = 0; j < 50; ++j, ++junk) {
            const uint devId = uint(list.at(1 + int(junk % (Stations - 1)))->getDevID());
            list.on_RelayVoice(devId, uint(junk), uint(junk >> 8) & 0xff, pcm.data(), FrameBytes);
        }
        clock.advance(20);
        if (clock.ms() % 200 == 0) {
            for (int s = 0; s < list.count(); ++s)
                list.at(s)->recordList()->on_checkTimerTimeout();
            fdsMax = qMax(fdsMax, ProcStats::ownFdCount() - fdsBefore);
        }
    }
    for (int s = 0; s < list.count(); ++s)
        list.at(s)->recordList()->closeAllStream();

    const QString realDir = QRecordPath::stationDir(int(real));
    const qint64 realBytes = JunkFlood::bytesUnder(realDir);
    const qint64 all = JunkFlood::bytesUnder(QRecordPath::voiceDir());
    const qint64 junkBytes = all - realBytes;
    std::printf("junk frames sent: %lld in 60 s (driven clock), dropped by the bounds: %llu\n", junk,
                static_cast<unsigned long long>(list.recordingBounds().framesDropped()));
    std::printf("bytes written per junk frame: %.1f = %.3f x one frame (%d bytes)\n", double(junkBytes) / double(junk),
                double(junkBytes) / double(junk) / FrameBytes, FrameBytes);
    std::printf("junk written in all: %lld bytes = %.2f MB per minute of flood\n", junkBytes, junkBytes / 1e6);
    std::printf("descriptors opened at most during the flood: %d against the bound of %d talk paths\n", fdsMax,
                list.recordingBounds().maxPathsTotal());
    std::printf("real talk: %lld of %lld frames recorded = %.3f of sent\n", realBytes / FrameBytes, realSent,
                double(realBytes / FrameBytes) / double(realSent));
    return 0;
}
