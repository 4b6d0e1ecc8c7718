// Figures of the voice page's recording work: export speed per format against a plain copy of the same
// raw file, the waveform of a 20-minute recording against a plain read of it, and live-listening latency
// from a voice datagram's send on the wire to its write into the audio output.

#include "audio/QLiveListen.h"
#include "audio/QPcmPlayer.h"
#include "support/NetNs.h"
#include "support/SimProcess.h"
#include "support/TestAppDir.h"
#include "velsim/SimWire.h"
#include "voice/RecordingExport.h"
#include "voice/WaveformPeaks.h"
#include "VelHalApi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// 32000 bytes a second are 16000 samples of 16 bits, so 20 minutes come to 38,400,000 bytes.
constexpr int TwentyMinutesBytes = 20 * 60 * 32000;

void print(const char *what, double value, const char *unit, const QString &against = QString())
{
    std::printf("%-62s %12.3f %s%s\n", what, value, unit,
                against.isEmpty() ? "" : qPrintable(QStringLiteral("  (") + against + QLatin1Char(')')));
    std::fflush(stdout);
}

QString writeRecording(const QString &dir, int bytes)
{
    // Writes a synthetic recording of 16-bit samples. The sawtooth runs from -2000 to 1999 and its
    // factor steps through 1, 2 and 3 every 8000 samples (half a second), so the peak of about
    // 6000 fits a qint16. The product is 64-bit because the last index, about 19.2 million, times
    // 131 is beyond the range of an int.
    QByteArray data(bytes, '\0');
    auto *s = reinterpret_cast<qint16 *>(data.data());
    for (int i = 0; i < bytes / 2; ++i)
        s[i] = qint16((qint64(i) * 131 % 4000 - 2000) * ((i / 8000) % 3 + 1)); // voice-like level changes
    const QString path = QDir(dir).filePath(QStringLiteral("rec.snd"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

// The reference: the same bytes read and written back with nothing in between.
double plainCopySeconds(const QString &source, const QString &target)
{
    // Opening, flushing and closing are inside the measured time. The flush hands the data to the
    // system and does not wait for the disk. One chunk of 32000 bytes is one second of audio.
    QElapsedTimer t;
    t.start();
    QFile in(source), out(target);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    QByteArray chunk;
    while (!(chunk = in.read(32000)).isEmpty())
        out.write(chunk);
    out.flush();
    out.close();
    return t.nsecsElapsed() / 1e9;
}

// Exports the same recording once per format and prints two figures for each: seconds of audio
// handled per second, and the time as a multiple of the plain copy. With 1200 s of audio, an
// export of 0.5 s prints 2400 s audio/s; if the copy took 0.25 s, it also prints 2.00 x.
void benchExport(const QString &dir, const QString &raw, double audioSeconds)
{
    const double copy = plainCopySeconds(raw, QDir(dir).filePath(QStringLiteral("copy.raw")));
    print("plain copy of the raw file (reference)", audioSeconds / copy, "s audio/s");
    const struct
    {
        RecordingExport::Format format;
        const char *label;
    } formats[] = { { RecordingExport::Wav, "export to WAV" },
                    { RecordingExport::Flac, "export to FLAC" },
                    { RecordingExport::OggOpus, "export to Ogg/Opus" } };
    for (const auto &f : formats) {
        // One item covering the whole recording, with a fixed device and start time, so that every
        // format gets the same input.
        RecordingExport::Item item;
        item.source = raw;
        item.devID = 1;
        item.start = QDateTime(QDate(2025, 3, 4), QTime(9, 0));
        const QString target = QDir(dir).filePath(QStringLiteral("out.") + RecordingExport::extension(f.format));
        QElapsedTimer t;
        t.start();
        const auto outcome = RecordingExport::exportMerged({ item }, f.format, target);
        const double secs = t.nsecsElapsed() / 1e9;
        // A format that fails is reported and skipped, and the others still give their figures.
        if (outcome.result != RecordingExport::Ok) {
            std::printf("%s failed: %s\n", f.label, qPrintable(outcome.detail));
            continue;
        }
        print(f.label, audioSeconds / secs, "s audio/s",
              QStringLiteral("%1 x the plain copy's time").arg(secs / copy, 0, 'f', 2));
        // Removed outside the measured time, so the outputs do not pile up in the temporary
        // directory.
        QFile::remove(target);
    }
}

// Reads the file through in 128 KiB chunks, then computes the peaks of the same file, so the ratio
// shows what the waveform costs beyond the reading. The plain read runs first; swapping the two
// could change which of them meets a cold file cache.
void benchWaveform(const QString &raw)
{
    QElapsedTimer t;
    t.start();
    QFile in(raw);
    in.open(QIODevice::ReadOnly);
    qint64 sum = 0;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 17)).isEmpty())
        sum += chunk.size();
    const double read = t.nsecsElapsed() / 1e6;
    t.restart();
    const auto peaks = WaveformPeaks::compute(raw, 2000);
    const double wave = t.nsecsElapsed() / 1e6;
    print("plain read of a 20-minute recording (reference)", read, "ms");
    print("waveform of a 20-minute recording (2000 buckets)", wave, "ms",
          QStringLiteral("%1 x the plain read; %2 buckets").arg(wave / read, 0, 'f', 2).arg(peaks.size()));
    Q_UNUSED(sum);
}

// The audio output stand-in: takes every frame at once and notes when each one was written.
class StampingOutput : public QPcmOutput, public QIODevice
{
public:
    // Opened here because QIODevice refuses write() on a device that is not open. Both pointers
    // are borrowed: the list and the clock must outlive the object.
    explicit StampingOutput(std::vector<std::pair<int, qint64>> *writes, const QElapsedTimer *clock)
        : m_writes(writes)
        , m_clock(clock)
    {
        open(QIODevice::WriteOnly);
    }
    QIODevice *device() override { return this; }
    // A constant amount of room, so the output never appears full and adds no waiting of its own
    // to the latency.
    int bytesFree() const override { return 64 * 1024; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Records the pair of frame number and arrival time, on the clock that also stamps the sends.
    // It needs at least one whole sample in each write, and numbers are told apart up to 65535
    // because a sample has 16 bits.
    qint64 writeData(const char *data, qint64 len) override
    {
        // The sender numbers each frame in its first sample.
        m_writes->push_back({ int(reinterpret_cast<const quint16 *>(data)[0]), m_clock->nsecsElapsed() });
        return len;
    }

private:
    std::vector<std::pair<int, qint64>> *m_writes;
    const QElapsedTimer *m_clock;
};

// A UDP socket inside the peer namespace, made on a thread that entered it: the bench's own process
// then sends as a device would, from the other end of the veth pair.
int peerSocket(const QString &peer)
{
    // Stays -1 if the namespace cannot be entered or the socket cannot be made; the caller tests
    // for that.
    int result = -1;
    // setns() moves only the calling thread, so a short-lived thread enters the peer namespace and
    // the rest of the process stays where it is. A socket keeps the namespace it was created in,
    // so it goes on working after the thread has ended.
    std::thread t([&] {
        const int ns = ::open(QFile::encodeName(QStringLiteral("/run/netns/") + peer).constData(), O_RDONLY);
        if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0)
            return;
        ::close(ns);
        // The multicast interface is set by its address, so group datagrams leave through the
        // peer's end of the pair.
        result = ::socket(AF_INET, SOCK_DGRAM, 0);
        in_addr local {};
        ::inet_pton(AF_INET, "10.77.0.2", &local);
        ::setsockopt(result, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local);
    });
    t.join();
    return result;
}

// Sends numbered voice frames from the peer namespace and matches each one with its write into the
// output. It runs in stages: bring up the link, wait for the simulated station to register, attach
// the listener, send at the frame pace, then evaluate. A stage that cannot be set up prints its
// reason and returns, so the figures printed before it stand.
void benchLiveLatency(int argc, char **argv)
{
    TestAppDir app;
    NetNs ns;
    QString err;
    if (!app.isValid() || !ns.addPeer("10.77.0.1", "10.77.0.2", &err)) {
        std::printf("live listening: no veth pair (%s)\n", qPrintable(err));
        return;
    }
    VelHalApi api;
    api.VelHalInitial();
    int reports = 0;
    QObject::connect(&api, &VelHalApi::reportBsConfigToUi, [&] { ++reports; });
    // velsim registers the station; the frames themselves come from this process on a timer.
    SimProcess sim;
    const QByteArray serial = "0A1B2C3D4E5F60718293A4B5";
    if (!sim.start(ns, { "--ip", "10.77.0.2", "--devices", "0=" + serial, "--heartbeat", "1" })) {
        std::printf("live listening: velsim did not start\n");
        return;
    }
    // Discovery is repeated about every 100 ms until the station reports, for 5 s at most. qWait()
    // runs the event loop, without which queued signals and socket notifications would not be
    // delivered.
    QElapsedTimer deadline;
    deadline.start();
    while (reports == 0 && deadline.elapsed() < 5000) {
        api.sendAutoDiscovery();
        QTest::qWait(100);
    }
    if (reports == 0) {
        std::printf("live listening: the station did not register\n");
        return;
    }
    const int sock = peerSocket(ns.peerName());
    if (sock < 0) {
        std::printf("live listening: no socket in the peer namespace\n");
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // Declared before the listener, so both lists and the clock outlive the outputs that write to
    // them.
    std::vector<std::pair<int, qint64>> writes;
    std::vector<qint64> sent;
    QLiveListen listener(Clock::system(), [&] { return new StampingOutput(&writes, &clock); });
    api.setVoiceTap(&listener);
    const quint32 devId = SimWire::devIdOf(serial);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(SimWire::Port);
    ::inet_pton(AF_INET, SimWire::GroupConfig, &to.sin_addr);
    int frames = argc > 1 ? std::max(100, atoi(argv[1])) : 1500; // 30 s of talk
    // Every sample of frame n holds n, which lets the output recognise the frame from its first
    // sample.
    auto sendFrame = [&](int n) {
        QByteArray block(SimWire::VoiceBlockSize, '\0');
        auto *s = reinterpret_cast<quint16 *>(block.data());
        for (int i = 0; i < SimWire::VoiceBlockSize / 2; ++i)
            s[i] = quint16(n);
        const QByteArray frame = SimWire::buildFrame(SimWire::CmdRelayVoice, quint16(n), 1234,
                                                     SimWire::voicePayload(5, 0, devId, block));
        // Stamped after the frame is built and just before the send, so building it does not
        // count. One entry per call in order from 0 makes sent[n] the send time of frame n.
        sent.push_back(clock.nsecsElapsed());
        ::sendto(sock, frame.constData(), size_t(frame.size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    };
    // Frame 0 goes out before listen(), with 100 ms for it to arrive, so the talk is already under
    // way when listening begins.
    sendFrame(0);
    QTest::qWait(100);
    // These values repeat the device, the 1234 and the 5 that sendFrame() puts into its frames;
    // they must be changed together.
    listener.listen({ int(devId), 0, 1234, 5 });
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    int n = 1;
    // Sends frames 1 to frames - 1, then stops the timer on the next tick, which ends the waiting
    // loop below.
    QObject::connect(&pace, &QTimer::timeout, [&] {
        if (n < frames)
            sendFrame(n++);
        else
            pace.stop();
    });
    pace.start(SimWire::VoiceFrameMs);
    while (pace.isActive())
        QTest::qWait(50);
    // Time for the last frames to reach the output before the tap is taken away.
    QTest::qWait(300);
    // The listener is destroyed before the link object, so the link must let go of it first.
    api.setVoiceTap(nullptr);
    ::close(sock);
    sim.stop();

    std::vector<double> latency;
    for (const auto &w : writes) {
        // Frame 0 was sent before listening began and is left out; a number with no send time is
        // ignored too.
        if (w.first > 0 && w.first < int(sent.size()))
            latency.push_back((w.second - sent[size_t(w.first)]) / 1e6);
    }
    // Must come before the percentiles, which index the list and need at least one entry.
    if (latency.empty()) {
        std::printf("live listening: nothing reached the output\n");
        return;
    }
    std::sort(latency.begin(), latency.end());
    // Takes the entry at p times the count, rounded down: with 1499 latencies p50 is entry 749 and
    // p99 entry 1484. The limit to the last entry covers p = 1.
    const auto pct = [&](double p) { return latency[std::min(latency.size() - 1, size_t(p * latency.size()))]; };
    print("live listening: frames written to the output", double(latency.size()), "frames",
          QStringLiteral("of %1 sent").arg(frames - 1));
    // Against a target of 100 ms the percentage equals the figure in ms: 3.20 ms is 3.20 %.
    print("live listening latency p50, send to audio write", pct(0.50), "ms",
          QStringLiteral("%1 % of the 100 ms target").arg(pct(0.50), 0, 'f', 2));
    print("live listening latency p99, send to audio write", pct(0.99), "ms",
          QStringLiteral("%1 % of the 100 ms target").arg(pct(0.99), 0, 'f', 2));
    // Worked out from the two constants, not measured.
    print("live listening: jitter buffer before the first write", double(QLiveListen::PrimeFrames * SimWire::VoiceFrameMs),
          "ms", QStringLiteral("frames are written on arrival once primed"));
}

} // namespace

int main(int argc, char **argv)
{
    QString err;
    // Comes before the application object and any helper thread: a network namespace belongs to a
    // thread, and threads started later inherit it.
    if (!NetNs::enterPrivate(&err)) {
        std::fprintf(stderr, "cannot create a private network namespace: %s\n", qPrintable(err));
        return 1;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The export and waveform figures share this one file, which goes with the temporary directory
    // at the end.
    const QString raw = writeRecording(dir.path(), TwentyMinutesBytes);
    const double audioSeconds = TwentyMinutesBytes / 32000.0;
    std::printf("voice page figures; a 20-minute raw recording (%d bytes)\n", TwentyMinutesBytes);
    benchExport(dir.path(), raw, audioSeconds);
    benchWaveform(raw);
    benchLiveLatency(argc, argv);
    return 0;
}
