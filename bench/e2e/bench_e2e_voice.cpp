// Voice the library receives and records from the device simulator over a veth pair: frames sent by the
// simulator against voice frames found in the recordings, at several numbers of concurrent talk paths.

#include "VelHalApi.h"
#include "support/NetNs.h"
#include "support/ProcStats.h"
#include "support/SimProcess.h"
#include "support/TestAppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

// Size of one voice frame in the recordings, and the step in which they are scanned. At one frame
// every 20 ms a path makes 50 frames a second, which is 50 * 640 = 32 000 bytes.
constexpr int FrameBytes = 640;
// Seconds of talk per path; --seconds N changes it (a long run needs 32 000 bytes of disk per path and second).
double TalkSeconds = 5.0;
constexpr int PathsPerStation = 5;

// Receive buffers of the library's sockets on the link port as the kernel reports them (ss shows each one's rb).
QString receiveBuffer()
{
    // Reads the sockets of the link port at the time of the call, so it has to run while the
    // VelHalApi still holds them open.
    QStringList sizes;
    for (const ProcStats::UdpSocketMem &s : ProcStats::udpSocketsOnPort(23458))
        sizes << s.local + '=' + QString::number(s.receiveBuffer);
    return sizes.join(' ');
}

struct Recorded
{
    qint64 voiceFrames = 0;
    qint64 silentFrames = 0;
    int files = 0;
};

// Sorts recorded frames by content alone: one whose 640 bytes are all zero counts as silence fill,
// any other as voice. A frame sent as pure zeros would therefore show up as lost, which is why the
// talks carry a tone. Files that cannot be opened are left out of every count.
Recorded scanRecordings(const QString &voiceDir)
{
    Recorded r;
    const QByteArray silence(FrameBytes, '\0');
    QDirIterator it(voiceDir, { "*.snd" }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ++r.files;
        const QByteArray data = f.readAll();
        // Only whole frames count: a file of 1500 bytes gives frames at 0 and 640, and its last
        // 220 bytes are ignored.
        for (int off = 0; off + FrameBytes <= data.size(); off += FrameBytes) {
            if (std::memcmp(data.constData() + off, silence.constData(), FrameBytes) == 0)
                ++r.silentFrames;
            else
                ++r.voiceFrames;
        }
    }
    return r;
}

// One measurement with its own directory, peer, library and simulator. False means that the set-up
// failed; lost frames are only printed and still return true.
bool runOnce(int paths)
{
    TestAppDir appDir;
    NetNs ns;
    QString err;
    if (!appDir.isValid() || !ns.addPeer("10.77.0.1", "10.77.0.2", &err)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(err));
        return false;
    }
    VelHalApi api;
    api.VelHalInitial();
    int reports = 0;
    QObject::connect(&api, &VelHalApi::reportBsConfigToUi, [&reports](char *, PBS_CONFIG) { ++reports; });
    api.openRecord();

    // Rounds up, so that a partly used station is started too: 100 paths need 20 stations, 7 paths
    // need 2.
    const int stations = (paths + PathsPerStation - 1) / PathsPerStation;
    SimProcess sim;
    if (!sim.start(ns,
                   { "--devices", QStringLiteral("0:%1").arg(stations), "--heartbeat", "2", "--quiet", "--ip",
                     "10.77.0.2", "--seed", QString::number(paths) })) {
        std::fprintf(stderr, "velsim did not start\n");
        return false;
    }
    api.sendAutoDiscovery();
    QElapsedTimer wait;
    wait.start();
    // qWait keeps the event loop running, which a plain sleep would not, so the library can go on
    // working on this thread while the bench waits.
    while (reports < stations && wait.elapsed() < 10000)
        QTest::qWait(20);
    if (reports < stations) {
        std::fprintf(stderr, "only %d of %d stations registered\n", reports, stations);
        return false;
    }
    // Taken before the first talk command, so that the search for end lines starts at the output
    // that follows.
    const int from = sim.lines().size();
    for (int p = 0; p < paths; ++p) {
        // Path 7 with 5 s talks becomes "talk 1 1007 2 5 tone 307". Station and remainder together
        // are unique to each path; the tone value starts again at 300 from path 700.
        sim.command(QStringLiteral("talk %1 %2 %3 %4 tone %5")
                        .arg(p / PathsPerStation)
                        .arg(1000 + p)
                        .arg(p % PathsPerStation)
                        .arg(TalkSeconds)
                        .arg(300 + p % 700)
                        .toLatin1());
    }
    const QRegularExpression end(QStringLiteral("talk-end .* frames=(\\d+)"));
    QElapsedTimer talk;
    talk.start();
    // Gives up 20 s after the nominal end of the talks. A talk without an end line by then adds
    // nothing to sent although its recorded frames still count, so the loss figure holds only if
    // talks-ended equals paths.
    while (sim.matches(end, from).size() < paths && talk.elapsed() < qint64(TalkSeconds * 1000) + 20000)
        QTest::qWait(50);
    const QList<QRegularExpressionMatch> ends = sim.matches(end, from);
    qint64 sent = 0;
    for (const QRegularExpressionMatch &m : ends)
        sent += m.captured(1).toLongLong();
    QTest::qWait(500); // the last frames in flight
    api.closeRecord();
    const QString rb = receiveBuffer();
    sim.stop();

    const Recorded rec = scanRecordings(appDir.filePath("\\voice"));
    const qint64 lost = sent - rec.voiceFrames;
    std::printf("paths=%d stations=%d talks-ended=%d\n", paths, stations, int(ends.size()));
    std::printf("  frames sent by the simulator: %lld (%.0f frames/s over %.1f s of talk)\n", sent, sent / TalkSeconds,
                TalkSeconds);
    std::printf("  voice frames recorded: %lld in %d files (plus %lld silence fill frames)\n", rec.voiceFrames,
                rec.files, rec.silentFrames);
    std::printf("  lost: %lld frames = %.3f %% of sent\n", lost, sent ? 100.0 * lost / sent : 0.0);
    std::printf("  recorded: %.0f frames/s%s\n", rec.voiceFrames / TalkSeconds, lost == 0 ? " without losing one" : "");
    std::printf("  receive buffers (bytes, as the kernel reports them): %s\n", qPrintable(rb));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QString err;
    // Comes before the application object and the library: on Linux a network namespace belongs to
    // a thread and is inherited by the threads it starts later.
    if (!NetNs::enterPrivate(&err)) {
        std::fprintf(stderr, "cannot enter a private network namespace: %s\n", qPrintable(err));
        return 1;
    }
    QCoreApplication app(argc, argv);
    // Arguments: [--seconds N] [paths...]; default 5 s at 100, 200 and 500 paths.
    QList<int> counts;
    // An argument that is not a positive integer is skipped silently. A --seconds value that is
    // not a number converts to 0 and is refused below.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--seconds" && i + 1 < argc)
            TalkSeconds = QByteArray(argv[++i]).toDouble();
        else if (QByteArray(argv[i]).toInt() > 0)
            counts << QByteArray(argv[i]).toInt();
    }
    if (counts.isEmpty())
        counts = { 100, 200, 500 };
    if (TalkSeconds <= 0) {
        std::fprintf(stderr, "--seconds needs a positive number\n");
        return 2;
    }
    std::printf("voice over a veth pair: velsim (peer namespace) -> VelHalApi with recording on; %.0f s talks, "
                "640-byte frames every 20 ms per path\n",
                TalkSeconds);
    for (int paths : counts) {
        if (!runOnce(paths))
            return 1;
    }
    return 0;
}
