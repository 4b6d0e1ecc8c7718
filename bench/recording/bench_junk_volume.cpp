// The junk-voice attack on a small real volume: a LAN host talks without pause on every talk path the bounds
// allow, for 60 s of (driven) time, while one real talk goes on. The application directory is a 64 MiB tmpfs
// mounted in a private mount namespace of this process (root needed), so free space, full-disk errors and the
// database are real. Run twice on the same volume: once with the storage watchdog holding a 16 MiB floor,
// once without any watchdog (the reference: nothing stops the flood). Printed: free space left after the flood
// against the floor, whether the index still takes a row, and the real talk recorded against what was sent.

#include "recording/QAutoCheckStorageSpace.h"
#include "recording/QRecordDb.h"
#include "JunkFlood.h"
#include "recording/QRecordPath.h"
#include "recording/QVoiceRecordList.h"
#include "registry/QBsInfo.h"
#include "registry/QBsList.h"
#include "support/FakeClock.h"
#include "support/TestAppDir.h"
#include "QAppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
constexpr int FrameBytes = 640;
constexpr qint64 VolumeBytes = 64LL * 1024 * 1024;
constexpr qint64 FloorBytes = 16LL * 1024 * 1024;
constexpr int Stations = 20;
constexpr qint64 RunMs = 60000;

struct Outcome
{
    qint64 freeAfter = 0;
    qint64 junkFrames = 0;
    qint64 realSent = 0;
    qint64 realRecorded = 0;
    quint64 dropped = 0;
    bool rowAfter = false;
};

Outcome flood(const QString &volume, bool withWatchdog)
{
    Outcome o;
    TestAppDir dir(TestAppDir::WithDatabase, QStringLiteral("app"));
    if (!dir.isValid() || !QFileInfo(dir.path()).absoluteFilePath().startsWith(volume)) {
        std::fprintf(stderr, "cannot make the application directory on %s\n", qPrintable(volume));
        return o;
    }
    FakeClock clock(QDateTime(QDate(2025, 3, 4), QTime(9, 15, 2)));
    QBsList list(&clock);
    // Every path the bounds allow: the flood is as heavy as the recorder lets it be.
    list.recordingBounds().setMaxPaths(RecordingBounds::DefaultMaxPathsPerStation,
                                       RecordingBounds::DefaultMaxPathsTotal);
    std::unique_ptr<QAutoCheckStorageSpace> watchdog;
    if (withWatchdog) {
        watchdog = std::make_unique<QAutoCheckStorageSpace>();
        watchdog->setClock(&clock);
        watchdog->setFloorBytes(FloorBytes);
        watchdog->setRecordingBounds(&list.recordingBounds());
        watchdog->checkFloor();
    }
    list.openRecord();
    JunkFlood::discoverStations(list, Stations);
    QByteArray pcm = JunkFlood::loudFrame(FrameBytes);

    const uint real = uint(list.at(0)->getDevID());
    for (qint64 t = 0; t < RunMs; t += 20) {
        // The real talk, then 32 paths on each of the other stations, every 20 ms.
        list.on_RelayVoice(real, 1, 1, pcm.data(), FrameBytes);
        ++o.realSent;
        for (int s = 1; s < Stations; ++s) {
            const uint devId = uint(list.at(s)->getDevID());
            for (int p = 0; p < RecordingBounds::DefaultMaxPathsPerStation; ++p, ++o.junkFrames)
                list.on_RelayVoice(devId, uint(1000 + p), 7, pcm.data(), FrameBytes);
        }
        clock.advance(20);
        if (clock.ms() % 200 == 0) {
            for (int s = 0; s < list.count(); ++s)
                list.at(s)->recordList()->on_checkTimerTimeout();
        }
        if (watchdog && clock.ms() % QAutoCheckStorageSpace::FloorPeriodMs == 0)
            watchdog->checkFloor();
    }
    for (int s = 0; s < list.count(); ++s)
        list.at(s)->recordList()->closeAllStream();
    o.freeAfter = QStorageInfo(volume).bytesAvailable();
    o.realRecorded = JunkFlood::bytesUnder(QRecordPath::stationDir(int(real))) / FrameBytes;
    o.dropped = list.recordingBounds().framesDropped();
    QRecordDb index("bench row after flood");
    o.rowAfter = index.OpenDb() == 0 && index.insertItem(1, 0, 1, 1, "2025-03-04 10:00:00") == 0
        && !index.lastStatementFailed();
    return o;
}

void print(const char *what, const Outcome &o)
{
    std::printf("%s: free space after the flood %.1f MiB = %.3f x the floor (%.0f MiB), %.3f of the volume\n", what,
                o.freeAfter / 1048576.0, double(o.freeAfter) / double(FloorBytes), FloorBytes / 1048576.0,
                double(o.freeAfter) / double(VolumeBytes));
    std::printf("%s: junk frames %lld, dropped by bounds and floor %llu; index takes a row after it: %s\n", what,
                o.junkFrames, static_cast<unsigned long long>(o.dropped), o.rowAfter ? "yes" : "no");
    std::printf("%s: real talk %lld of %lld frames recorded = %.3f of sent\n", what, o.realRecorded, o.realSent,
                double(o.realRecorded) / double(qMax<qint64>(1, o.realSent)));
}
}

int main(int argc, char **argv)
{
    // The mount must not be seen outside this process, and must go when it ends.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::fprintf(stderr, "needs root for a private mount namespace: %s\n", std::strerror(errno));
        return 77;
    }
    QCoreApplication app(argc, argv);
    // One warning per station and minute is still thousands of lines here.
    QLoggingCategory::setFilterRules(QStringLiteral("velms.*=false"));
    QTemporaryDir mountPoint;
    const QByteArray options = QByteArray("size=") + QByteArray::number(VolumeBytes) + ",mode=0700";
    if (!mountPoint.isValid()
        || ::mount("velms-bench", mountPoint.path().toLocal8Bit().constData(), "tmpfs", 0, options.constData()) != 0) {
        std::fprintf(stderr, "cannot mount the tmpfs volume: %s\n", std::strerror(errno));
        return 1;
    }
    const QString volume = QFileInfo(mountPoint.path()).absoluteFilePath();
    qputenv("TMPDIR", volume.toLocal8Bit());
    std::printf("volume: tmpfs of %.0f MiB, %d stations, %d talk paths at most, %lld s of driven time\n",
                VolumeBytes / 1048576.0, Stations, RecordingBounds::DefaultMaxPathsTotal, RunMs / 1000);
    const Outcome held = flood(volume, true);
    print("with the floor", held);
    const Outcome reference = flood(volume, false);
    print("reference, no watchdog", reference);
    ::umount2(mountPoint.path().toLocal8Bit().constData(), MNT_DETACH);
    return 0;
}
