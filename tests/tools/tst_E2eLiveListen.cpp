/*
 * Feeds known samples into a simulated device's talk and checks that the live listener's output
 * file holds exactly the tail of those samples. init() builds an app folder, a network namespace,
 * the library and a simulator not yet started, and cleanup() takes them down in reverse. The test
 * starts the simulator, hooks a QLiveListen into the library as its voice tap, runs two talks at
 * once and picks one by its path key. FileSinkOutput turns what the listener plays into a file
 * that can be compared byte for byte.
 */
#include "audio/QLiveListen.h"
#include "audio/QPcmPlayer.h"
#include "support/NetNsTestMain.h"
#include "support/SimProcess.h"
#include "support/TestAppDir.h"
#include "velsim/SimWire.h"
#include "VelHalApi.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <memory>

namespace {
// An audio output that writes into a file and always has room: what reached the sound output, in order.
class FileSinkOutput : public QPcmOutput
{
public:
    explicit FileSinkOutput(const QString &path)
        : m_file(path)
    {
        // Unbuffered, so the test can read the bytes through a second QFile while this one is
        // still open; append, so a second output opened on the same path would add to the file
        // instead of erasing it.
        m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }
    QIODevice *device() override { return m_file.isOpen() ? &m_file : nullptr; }
    int bytesFree() const override { return 64 * 1024; }

private:
    QFile m_file;
};

const char LibAddr[] = "10.77.0.1";
const char SimAddr[] = "10.77.0.2";
} // namespace

// Live listening end to end: voice from the simulator over a veth pair, through the real link and registry,
// into the listener and its output, with recording switched off.
class tst_E2eLiveListen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listenedPathReachesTheOutputInOrderAndEndsByItself();

private:
    static QByteArray voiceSource(int frames, int salt);

    std::unique_ptr<TestAppDir> m_appDir;
    std::unique_ptr<NetNs> m_ns;
    std::unique_ptr<VelHalApi> m_api;
    std::unique_ptr<SimProcess> m_sim;
    int m_reports = 0;
};

void tst_E2eLiveListen::init()
{
    m_appDir.reset(new TestAppDir);
    QVERIFY(m_appDir->isValid());
    m_ns.reset(new NetNs);
    QString err;
    QVERIFY2(m_ns->addPeer(LibAddr, SimAddr, &err), qPrintable(err));
    m_api.reset(new VelHalApi);
    QCOMPARE(m_api->VelHalInitial(), 0);
    m_reports = 0;
    connect(m_api.get(), &VelHalApi::reportBsConfigToUi, this, [this] { ++m_reports; });
    m_sim.reset(new SimProcess);
}

void tst_E2eLiveListen::cleanup()
{
    if (m_sim)
        m_sim->stop();
    m_sim.reset();
    m_api.reset();
    m_ns.reset();
    m_appDir.reset();
}

// Each frame is 320 samples of 16 bits, 640 bytes, so the loop relies on VoiceBlockSize being that
// size. Magnitudes run from 100 to 3099 with alternating sign: frame 1, sample 2, salt 3 gives 37
// + 6 = 43, hence -143. As 37 and 3000 share no factor, the first samples of the 100 frames all
// differ, which lets one block be located in the source.
QByteArray tst_E2eLiveListen::voiceSource(int frames, int salt)
{
    QByteArray out(frames * SimWire::VoiceBlockSize, '\0');
    auto *s = reinterpret_cast<qint16 *>(out.data());
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < 320; ++i)
            s[f * 320 + i] = qint16((i % 2 ? 1 : -1) * (100 + (f * 37 + i * salt) % 3000));
    }
    return out;
}

void tst_E2eLiveListen::listenedPathReachesTheOutputInOrderAndEndsByItself()
{
    const QByteArray serial = "0A1B2C3D4E5F60718293A4B5";
    QVERIFY(m_sim->start(*m_ns, { "--ip", SimAddr, "--devices", "0=" + serial, "--heartbeat", "1" }));
    m_api->sendAutoDiscovery();
    QTRY_COMPARE_WITH_TIMEOUT(m_reports, 1, 3000);
    QCOMPARE(m_api->getReocrdStatus(), 0);

    const QString sinkPath = m_appDir->filePath("\\sink.raw");
    QLiveListen listener(Clock::system(), [&] { return new FileSinkOutput(sinkPath); });
    m_api->setVoiceTap(&listener);

    // Two paths at once: the listened one (group 5, relayed) and another (group 6, proxied) that must not leak.
    const QByteArray source = voiceSource(100, 3);
    const QString sourcePath = m_appDir->filePath("\\a.raw");
    {
        QFile f(sourcePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(source);
    }
    const QString otherPath = m_appDir->filePath("\\b.raw");
    {
        QFile f(otherPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(voiceSource(100, 7));
    }
    // Marks the log before the talks start, so the later search for the talk's end cannot skip it.
    const int from = m_sim->lines().size();
    m_sim->command("talk " + serial + " 1234 5 2 file " + sourcePath.toLocal8Bit());
    m_sim->command("talk " + serial + " 1234 6 2 proxy file " + otherPath.toLocal8Bit());

    QTRY_COMPARE_WITH_TIMEOUT(listener.activePaths().size(), 2, 3000);
    const uint devId = SimWire::devIdOf(serial);
    QLiveListen::PathKey key { int(devId), 0, 1234, 5 };
    bool found = false;
    for (const QLiveListen::Path &p : listener.activePaths()) {
        if (p.key == key) {
            found = true;
            QCOMPARE(p.serial, serial);
            QVERIFY(p.level > 100);
        }
    }
    QVERIFY(found);
    QSignalSpy ended(&listener, &QLiveListen::listenEnded);
    QVERIFY(listener.listen(key));

    const QRegularExpression end("talk-end serial=\\w+ zone=1234 group=5 kind=relay frames=(\\d+)");
    const int at = m_sim->waitFor(end, 8000, from);
    QVERIFY(at >= 0);
    QVERIFY(ended.wait(3000));
    QVERIFY(!listener.isListening());
    // The listener is a local and m_api lives until cleanup(), so the tap is taken out before the
    // listener goes.
    m_api->setVoiceTap(nullptr);

    QFile sink(sinkPath);
    QVERIFY(sink.open(QIODevice::ReadOnly));
    const QByteArray heard = sink.readAll();
    QVERIFY2(heard.size() > 10 * SimWire::VoiceBlockSize, qPrintable(QString::number(heard.size())));
    QCOMPARE(heard.size() % SimWire::VoiceBlockSize, 0);
    // Listening began mid-talk: what was heard is one contiguous run of the source, to its end, nothing else.
    const int start = source.indexOf(heard.left(SimWire::VoiceBlockSize));
    QVERIFY(start >= 0);
    QCOMPARE(start % SimWire::VoiceBlockSize, 0);
    // mid(start) runs to the last byte, so a lost, swapped or foreign block fails, and so does a
    // missing tail: with a start at block 12, exactly 88 of the 100 blocks must be in the file.
    QVERIFY2(source.mid(start) == heard, "the output got other bytes than the listened path, or out of order");
    // Recording stayed off: no file was written.
    QVERIFY(!QDir(m_appDir->filePath("\\voice")).exists()
            || QDir(m_appDir->filePath("\\voice")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

VELMS_NETNS_TEST_MAIN(tst_E2eLiveListen)
#include "tst_E2eLiveListen.moc"
