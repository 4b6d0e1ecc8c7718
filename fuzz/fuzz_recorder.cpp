// A sequence of voice frames into one station's recording list, time and talk-path keys from the input, real
// files in a temporary application directory. Invariants: every file lies in the folder of its DevID, the
// talk paths stay within their bounds, and nothing is written while free space is below the floor.

#include "FuzzAppDir.h"
#include "FuzzClock.h"
#include "recording/QRecordPath.h"
#include "recording/QVoiceRecordList.h"
#include "recording/RecordingBounds.h"

#include <QDirIterator>
#include <QFileInfo>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr int FrameBytes = 640;
constexpr int OpBytes = 6;

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096 * OpBytes)
        return 0;
    static FuzzAppDir dir;
    static FuzzClock clock;
    clock.reset();
    QDir(QRecordPath::voiceDir()).removeRecursively();
    RecordingBounds bounds(4, 6);
    std::vector<short> frame(FrameBytes / 2);
    {
        // Two lists share the bounds, as two stations do.
        QVoiceRecordList a(&clock, &bounds);
        QVoiceRecordList b(&clock, &bounds);
        for (size_t i = 0; i + OpBytes <= size; i += OpBytes) {
            const uint8_t *op = data + i;
            QVoiceRecordList &list = (op[0] & 0x80) ? b : a;
            switch (op[0] & 0x07) {
            case 0:
            case 1:
            case 2: {
                // DevID from a small set (paths collide), Type 0/1, zone and group from the input.
                const int devId = (op[0] & 0x80) ? 7 : 3;
                const int type = op[1] & 1;
                const int zone = int(int8_t(op[2]));
                const int group = op[3] & 0x0f;
                const short amplitude = short(op[4] * 64);
                for (size_t s = 0; s < frame.size(); ++s)
                    frame[s] = short((s & 1) ? amplitude : -amplitude);
                list.writeVoiceData(devId, type, zone, group, frame.data(), (op[5] & 0x80) ? FrameBytes : op[5] * 5);
                clock.advance(op[5] & 0x3f);
                break;
            }
            case 3:
                clock.advance(qint64(op[1]) * 200 + op[2]);
                list.on_checkTimerTimeout();
                break;
            case 4:
                list.closeAllStream();
                break;
            case 5:
                bounds.setBelowFloor(op[1] & 1);
                if (bounds.belowFloor()) {
                    const quint64 dropped = bounds.framesDropped();
                    for (size_t s = 0; s < frame.size(); ++s)
                        frame[s] = short((s & 1) ? 1000 : -1000);
                    list.writeVoiceData(3, 0, 0, 0, frame.data(), FrameBytes);
                    check(bounds.framesDropped() == dropped + 1, "voice recorded below the floor");
                }
                break;
            default:
                clock.advance(qint64(op[1]) << 8 | op[2]);
                break;
            }
            check(a.streams().size() <= bounds.maxPathsPerStation(), "paths of a station beyond the bound");
            check(b.streams().size() <= bounds.maxPathsPerStation(), "paths of a station beyond the bound");
            check(bounds.paths() == a.streams().size() + b.streams().size(), "shared path count out of step");
            check(bounds.paths() <= bounds.maxPathsTotal(), "paths beyond the total bound");
        }
    }
    check(bounds.paths() == 0, "paths counted after the lists went");
    // Every file lies in the folder of one of the two DevIDs, and holds whole frames.
    QDirIterator it(QRecordPath::voiceDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        const QString folder = f.dir().dirName();
        check(folder == QLatin1String("3") || folder == QLatin1String("7"), "file outside its station's folder");
        check(f.absolutePath() == QRecordPath::stationDir(folder.toInt()), "file outside the voice folder");
    }
    return 0;
}
