#include "VelHalApi.h"
#include "audio/QLiveListen.h"
#include "audio/QPcmPlayer.h"
#include "support/ModalDriver.h"
#include "support/NetNsTestMain.h"
#include "support/SimProcess.h"
#include "support/TestAppDir.h"
#include "velsim/SimWire.h"
#include "voice/QPlayerDlg.h"
#include "voice/QWLiveListenDlg.h"
#include "voice/QWRecordManagerDlg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextCodec>

#include <atomic>
#include <memory>

namespace {
const char LibAddr[] = "10.77.0.1";
const char SimAddr[] = "10.77.0.2";
const char Serial[] = "0A1B2C3D4E5F60718293A4B5";
const QString StationName = QStringLiteral("舞台左");

// What QAudioOutput presents when no sound output starts: no device to write into.
class NoOutput : public QPcmOutput
{
public:
    QIODevice *device() override { return nullptr; }
    int bytesFree() const override { return 0; }
};

// An output that writes into a file and always has room, until the test makes it fail as a device that went
// away does.
class FileOutput : public QPcmOutput
{
public:
    FileOutput(const QString &path, std::shared_ptr<std::atomic<bool>> failing)
        : m_file(path)
        , m_failing(std::move(failing))
    {
        m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }
    QIODevice *device() override { return m_file.isOpen() ? &m_file : nullptr; }
    int bytesFree() const override { return 64 * 1024; }
    bool failed() const override { return m_failing->load(); }

private:
    QFile m_file;
    std::shared_ptr<std::atomic<bool>> m_failing;
};
} // namespace

// The recording manager, its player and live listening over the real library and link, with voice from the
// simulator in a peer namespace (10.77.0.2) and the library in this process (10.77.0.1). The manager's player
// plays through the real audio output into an ALSA file sink of this process.
class tst_E2eVoicePages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void managerFollowsANewRecordingAndPlaysItOnDoubleClick();
    void playWithoutSoundOutputSaysSo();
    void liveListeningSaysWhyItStopped_data();
    void liveListeningSaysWhyItStopped();

private:
    QString path(const QString &name) const { return m_dir->filePath(QStringLiteral("\\") + name); }
    // Double-clicks the row's name cell.
    static void doubleClickRow(QTableWidget *table, int row);

    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<NetNs> m_ns;
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<VelHalApi> m_api;
    QTemporaryDir m_alsa;
};

void tst_E2eVoicePages::initTestCase()
{
    // The name table is read in the local code page, which the program sets to GB2312 at start-up.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("gb2312"));
    m_dir.reset(new TestAppDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(path(QStringLiteral("config"))));
    QFile names(path(QStringLiteral("config\\NameTable.txt")));
    QVERIFY(names.open(QIODevice::WriteOnly));
    names.write(QTextCodec::codecForName("gb2312")->fromUnicode(QLatin1String(Serial) + QLatin1Char(',') + StationName
                                                                + QLatin1Char('\n')));
    names.close();

    // Only the ALSA audio plugin (the platform plugin is loaded already), its default device a file sink.
    QVERIFY(m_alsa.isValid());
    const QString alsaPlugin
        = QLibraryInfo::location(QLibraryInfo::PluginsPath) + QStringLiteral("/audio/libqtaudio_alsa.so");
    QVERIFY2(QFile::exists(alsaPlugin), qPrintable(alsaPlugin + " missing (libqt5multimedia5-plugins)"));
    QVERIFY(QDir().mkpath(m_alsa.filePath("plugins/audio")));
    QVERIFY(QFile::link(alsaPlugin, m_alsa.filePath("plugins/audio/libqtaudio_alsa.so")));
    QCoreApplication::setLibraryPaths({ m_alsa.filePath("plugins") });
    QFile conf(m_alsa.filePath("asound.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("pcm.!default { type file slave.pcm \"null\" file \"%1\" format \"raw\" "
                              "hint { show on description \"capture\" } }\npcm.null { type null }\n")
                   .arg(m_alsa.filePath("captured.raw"))
                   .toUtf8());
    conf.close();
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(conf.fileName()));

    m_ns.reset(new NetNs);
    QString err;
    QVERIFY2(m_ns->addPeer(LibAddr, SimAddr, &err), qPrintable(err));
    m_api.reset(new VelHalApi);
    QCOMPARE(m_api->VelHalInitial(), 0);
    m_sim.reset(new SimProcess);
    QVERIFY(
        m_sim->start(*m_ns, { "--ip", SimAddr, "--devices", QStringLiteral("0=%1").arg(Serial), "--heartbeat", "1" }));
    QSignalSpy online(m_api.get(), &VelHalApi::stationOnline);
    m_api->sendAutoDiscovery();
    QVERIFY(online.wait(5000));
}

void tst_E2eVoicePages::cleanupTestCase()
{
    if (m_sim)
        m_sim->stop();
    m_sim.reset();
    m_api.reset();
    m_ns.reset();
    m_dir.reset();
}

void tst_E2eVoicePages::doubleClickRow(QTableWidget *table, int row)
{
    const QRect cell = table->visualItemRect(table->item(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

void tst_E2eVoicePages::managerFollowsANewRecordingAndPlaysItOnDoubleClick()
{
    m_api->openRecord();
    QWRecordManagerDlg page(m_api.get());
    page.resize(1200, 600);
    page.show();
    auto *table = page.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QCOMPARE(table->rowCount(), 0);

    QSignalSpy opened(m_api.get(), &VelHalApi::recordingFileOpened);
    QSignalSpy closed(m_api.get(), &VelHalApi::recordingFileClosed);
    m_sim->command("talk " + QByteArray(Serial) + " 1234 5 2");
    QVERIFY(opened.wait(5000));
    const QString file = opened.first().first().toString();
    // Within a second of its file opening, without a search.
    QElapsedTimer listed;
    listed.start();
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 1, 1000);
    QVERIFY2(listed.elapsed() <= 1000, qPrintable(QString::number(listed.elapsed())));
    const QString time = table->item(0, 5)->text();
    QCOMPARE(table->item(0, 0)->text(), StationName);
    QCOMPARE(table->item(0, 1)->text(), QString::number(SimWire::devIdOf(Serial)));
    QVERIFY2(QFileInfo(file).fileName().startsWith(QString(time).replace(QLatin1Char(':'), QLatin1Char('-'))),
             qPrintable(file + " listed at " + time));

    // Closed 10 s after the talk: the row gets its length, and a search finds the same row.
    QVERIFY(closed.wait(20000));
    const qint64 bytes = QFileInfo(file).size();
    QVERIFY(bytes >= 2 * 32000 - 10 * 640);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 6)->text(), QStringLiteral("00:00:0%1").arg(bytes / 32000));
    page.findChild<QPushButton *>(QStringLiteral("btnSearch"))->click();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 5)->text(), time);
    m_api->closeRecord();

    // A double click plays it through the sound output; the player is titled by station and time.
    QString title, windowTitle;
    bool started = false, finished = false;
    whenModalShown([&](QWidget *modal) {
        auto *player = qobject_cast<QPlayerDlg *>(modal);
        if (!player) {
            modal->close();
            return;
        }
        title = player->findChild<QLabel *>(QStringLiteral("labTitle"))->text();
        windowTitle = player->windowTitle();
        player->findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
        started = player->isFeeding();
        // The file sink takes the sound faster than real time; the end of the file stops the feed.
        QTRY_VERIFY_WITH_TIMEOUT(!player->isFeeding(), 15000);
        finished = true;
        player->close();
    });
    doubleClickRow(table, 0);
    QVERIFY(started);
    QVERIFY(finished);
    QCOMPARE(title, StationName + QLatin1Char(' ') + time);
    QCOMPARE(windowTitle, title);
    QFile captured(m_alsa.filePath("captured.raw"));
    QVERIFY(captured.open(QIODevice::ReadOnly));
    QFile recorded(file);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QCOMPARE(captured.readAll(), recorded.readAll());
}

void tst_E2eVoicePages::playWithoutSoundOutputSaysSo()
{
    // One recording of the first case is in the index.
    QWRecordManagerDlg page(m_api.get());
    page.setAudioOutputs([] { return new NoOutput; });
    page.show();
    auto *table = page.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QVERIFY(table->rowCount() >= 1);

    QString status;
    bool visible = false, feeding = true;
    whenModalShown([&](QWidget *modal) {
        auto *player = qobject_cast<QPlayerDlg *>(modal);
        if (player) {
            player->findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
            auto *label = player->findChild<QLabel *>(QStringLiteral("labPlayStatus"));
            status = label->text();
            visible = label->isVisible();
            feeding = player->isFeeding();
        }
        modal->close();
    });
    doubleClickRow(table, 0);
    QVERIFY(visible);
    QCOMPARE(status, QStringLiteral("没有声音输出（没有可用的音频输出设备），无法播放"));
    QVERIFY(!feeding);
}

void tst_E2eVoicePages::liveListeningSaysWhyItStopped_data()
{
    QTest::addColumn<int>("ending");
    QTest::addColumn<QString>("status");
    // 0: no sound output at all; 1: the talk ends; 2: the output fails while listening.
    QTest::newRow("no sound output") << 0 << QStringLiteral("无法监听：没有声音输出（没有可用的音频输出设备）");
    QTest::newRow("the talk ended") << 1 << QStringLiteral("通话已结束，监听已停止");
    QTest::newRow("the output failed") << 2 << QStringLiteral("声音输出中断（音频输出设备不可用），监听已停止");
}

void tst_E2eVoicePages::liveListeningSaysWhyItStopped()
{
    QFETCH(int, ending);
    QFETCH(QString, status);
    const QString sink = path(QStringLiteral("live-%1.raw").arg(ending));
    auto failing = std::make_shared<std::atomic<bool>>(false);
    QLiveListen listener(Clock::system(), [&]() -> QPcmOutput * {
        if (ending == 0)
            return new NoOutput;
        return new FileOutput(sink, failing);
    });
    QWLiveListenDlg page(nullptr, &listener, [this](QVoiceTap *tap) { m_api->setVoiceTap(tap); });
    page.show();
    auto *table = page.findChild<QTableWidget *>(QStringLiteral("tableLive"));
    auto *label = page.findChild<QLabel *>(QStringLiteral("labLiveStatus"));
    QSignalSpy ended(&listener, &QLiveListen::listenEnded);
    QSignalSpy failed(&listener, &QLiveListen::outputFailed);

    m_sim->command("talk " + QByteArray(Serial) + " 1234 6 2");
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 1, 3000);
    table->selectRow(0);
    page.findChild<QPushButton *>(QStringLiteral("btnListen"))->click();
    if (ending == 0) {
        QVERIFY(!listener.isListening());
        QCOMPARE(label->text(), status);
    } else {
        QVERIFY(listener.isListening());
        QTRY_VERIFY(QFileInfo(sink).size() > 0);
        if (ending == 2)
            failing->store(true);
        QTRY_VERIFY_WITH_TIMEOUT(!listener.isListening(), 5000);
        QCOMPARE(label->text(), status);
        QCOMPARE(ended.size(), ending == 1 ? 1 : 0);
        QCOMPARE(failed.size(), ending == 2 ? 1 : 0);
    }
    // The next case starts with this talk over.
    m_sim->command("stop");
    QTRY_COMPARE_WITH_TIMEOUT(listener.activePaths().size(), 0, 3000);
}

VELMS_NETNS_TEST_MAIN(tst_E2eVoicePages)
#include "tst_E2eVoicePages.moc"
