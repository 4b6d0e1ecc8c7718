// A .snd file as anyone could have put it in the voice folder (any length, odd sizes, not PCM at all), played
// by the player with seeks, pauses and restarts from the input, and outlined as the player dialog draws it.
// Invariants: playing never moves the position past the length, and the output only ever receives whole
// blocks.

#include "FuzzAppDir.h"
#include "audio/QPcmPlayer.h"
#include "voice/WaveformPeaks.h"

#include <QBuffer>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}

class FuzzOutput : public QPcmOutput
{
public:
    FuzzOutput() { m_buffer.open(QIODevice::WriteOnly); }
    QIODevice *device() override { return &m_buffer; }
    int bytesFree() const override { return free; }
    qint64 written() const { return m_buffer.size(); }
    int free = 4096;

private:
    QBuffer m_buffer;
};
}

// Timers and the event loop need the application object; one for the whole run, as in the program.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4 || size > 256 * 1024)
        return 0;
    static FuzzAppDir dir;
    // The first bytes steer the player; the rest is the file.
    const uint8_t *ops = data;
    dir.write(QStringLiteral("\\fuzz.snd"), data + 4, size - 4);
    const QString path = QAppDir::filePath(QStringLiteral("\\fuzz.snd"));
    const qint64 fileBytes = qint64(size - 4);

    auto *output = new FuzzOutput;
    output->free = ops[0] * 32;
    QPcmPlayer player(path, output);
    check(player.getTotalMills() == QPcmPlayer::transformFilePostoTime(unsigned(fileBytes)), "length is not the file's");
    player.start();
    for (int i = 0; i < 400; ++i) {
        const uint8_t op = ops[(i + 1) % 4] ^ uint8_t(i * 37);
        switch (op % 16) {
        case 0:
            player.setCurrentPlayPos(unsigned(op) * 97u * unsigned(i));
            break;
        case 1:
            player.pause();
            break;
        case 2:
            player.start();
            break;
        case 3:
            player.reset();
            break;
        case 4:
            player.setCurrentPlayPos(0xffffffffu - op);
            break;
        default: {
            // A seek may name any instant (the dialog bounds it); playing never moves past the file's end.
            const unsigned before = player.getCurMills();
            player.on_playTimerTimeout();
            check(player.getCurMills() == before || player.getCurMills() <= player.getTotalMills(),
                  "playing moved past the end");
        }
        }
    }
    check(output->written() % QPcmPlayer::BlockBytes == 0, "a block cut short");
    player.stop();

    const QVector<WaveformPeaks::Peak> peaks = WaveformPeaks::compute(path, 1 + ops[1] % 600);
    check(peaks.size() <= 1 + ops[1] % 600, "more peaks than buckets");
    return 0;
}
