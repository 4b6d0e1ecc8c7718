#include "audio/QPcmPlayer.h"
#include "voice/QPlayerDlg.h"
#include "voice/RecordTimeText.h"
#include "voice/QWaveformView.h"
#include "voice/WaveformPeaks.h"

#include <QBuffer>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QtTest>

namespace {

// Takes the blocks the player pushes, as a sound card would, only without pacing. With a block limit it
// takes that many blocks and then reports itself full.
class CaptureOutput : public QPcmOutput
{
public:
    explicit CaptureOutput(QByteArray *sink, int blockLimit = -1)
        : m_sink(sink)
        , m_buffer(sink)
        , m_limit(blockLimit)
    {
        m_buffer.open(QIODevice::WriteOnly);
    }
    QIODevice *device() override { return &m_buffer; }
    int bytesFree() const override
    {
        if (m_limit < 0)
            return 64 * 1024;
        // The player writes only while more than one block is free.
        return qMax(0, m_limit * QPcmPlayer::BlockBytes + 1 - m_sink->size());
    }

private:
    QByteArray *m_sink;
    QBuffer m_buffer;
    int m_limit;
};

// Block k of the file holds the 16-bit value k in every sample, so a captured block tells where it came from.
QByteArray numberedBlocks(int blocks)
{
    QByteArray data(blocks * QPcmPlayer::BlockBytes, '\0');
    for (int k = 0; k < blocks; ++k) {
        for (int s = 0; s < QPcmPlayer::BlockBytes; s += 2) {
            data[k * QPcmPlayer::BlockBytes + s] = char(k & 0xFF);
            data[k * QPcmPlayer::BlockBytes + s + 1] = char((k >> 8) & 0xFF);
        }
    }
    return data;
}

int blockNumber(const QByteArray &block)
{
    return uchar(block.at(0)) | (uchar(block.at(1)) << 8);
}

const char kPlayImage[] = "btnPlay.png";
const char kStopImage[] = "btnStop.png";

} // namespace

class tst_QPlayerDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void titleAndLabelBeforeAndAfterTheFirstBlock();
    void endOfFileRewindsAndNextClickPlaysFromStart();
    void heldSliderIgnoresReportsAndReleaseSeeks();
    void fileShorterThanOneBlockNeverDividesByZero();
    void playAndPauseFollowThePlayer();
    void waveformOutlinesTheFileAndClickSeeks();
    void longFileIsOutlinedOffTheGuiThread();
    void waveformPeaksPerBucket_data();
    void waveformPeaksPerBucket();

private:
    QString writeFile(const QString &name, const QByteArray &data);
    QTemporaryDir m_dir;
    QByteArray m_captured;
};

QString tst_QPlayerDlg::writeFile(const QString &name, const QByteArray &data)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return QString();
    return path;
}

void tst_QPlayerDlg::init()
{
    m_captured.clear();
}

void tst_QPlayerDlg::titleAndLabelBeforeAndAfterTheFirstBlock()
{
    // 65000 ms = 3250 blocks.
    const QString path = writeFile(QStringLiteral("2025-03-04 09-15-02 17 0 1234 5.snd"), numberedBlocks(3250));
    QPlayerDlg dlg(path, new CaptureOutput(&m_captured, 1));
    auto *labTime = dlg.findChild<QLabel *>(QStringLiteral("labTime"));
    auto *labTitle = dlg.findChild<QLabel *>(QStringLiteral("labTitle"));
    auto *btnOpen = dlg.findChild<QPushButton *>(QStringLiteral("btnOpen"));
    QVERIFY(labTime && labTitle && btnOpen);
    QCOMPARE(labTitle->text(), QStringLiteral("2025-03-04 09-15-02 17 0 1234 5.snd"));
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    // The length is shown before playing.
    QCOMPARE(labTime->text(), QStringLiteral("00:00.000/01:05.000"));
    QVERIFY(btnOpen->styleSheet().contains(QLatin1String(kPlayImage)));
    auto *slider = dlg.findChild<QSlider *>(QStringLiteral("sliderPlayProgress"));
    QVERIFY(slider);
    dlg.show();
    dlg.layout()->activate();
    const int sliderWidthBefore = slider->width();

    QTest::mouseClick(btnOpen, Qt::LeftButton);
    QVERIFY(btnOpen->styleSheet().contains(QLatin1String(kStopImage)));
    QTRY_COMPARE(labTime->text(), QStringLiteral("00:00.020/01:05.000"));
    // The wider time text must not take room from the slider the operator may be aiming at.
    dlg.layout()->activate();
    QCOMPARE(slider->width(), sliderWidthBefore);
    QCOMPARE(m_captured.size(), QPcmPlayer::BlockBytes);
    QCOMPARE(blockNumber(m_captured.left(QPcmPlayer::BlockBytes)), 0);
}

void tst_QPlayerDlg::endOfFileRewindsAndNextClickPlaysFromStart()
{
    const QString path = writeFile(QStringLiteral("short.snd"), numberedBlocks(5)); // 100 ms
    QPlayerDlg dlg(path, new CaptureOutput(&m_captured));
    auto *labTime = dlg.findChild<QLabel *>(QStringLiteral("labTime"));
    auto *slider = dlg.findChild<QSlider *>(QStringLiteral("sliderPlayProgress"));
    auto *btnOpen = dlg.findChild<QPushButton *>(QStringLiteral("btnOpen"));

    QTest::mouseClick(btnOpen, Qt::LeftButton);
    // All five blocks go out, then the dialog pauses and rewinds by itself.
    QTRY_VERIFY(btnOpen->styleSheet().contains(QLatin1String(kPlayImage)));
    QCOMPARE(m_captured.size(), 5 * QPcmPlayer::BlockBytes);
    QCOMPARE(slider->value(), 0);
    QCOMPARE(labTime->text(), QStringLiteral("00:00.000/00:00.100"));

    // Nothing more is fed while paused; the next click starts again at block 0.
    QVERIFY(!dlg.isFeeding());
    QCOMPARE(m_captured.size(), 5 * QPcmPlayer::BlockBytes);
    QTest::mouseClick(btnOpen, Qt::LeftButton);
    QTRY_VERIFY(m_captured.size() > 5 * QPcmPlayer::BlockBytes);
    QCOMPARE(blockNumber(m_captured.mid(5 * QPcmPlayer::BlockBytes, QPcmPlayer::BlockBytes)), 0);
}

void tst_QPlayerDlg::heldSliderIgnoresReportsAndReleaseSeeks()
{
    const QString path = writeFile(QStringLiteral("long.snd"), numberedBlocks(3250)); // 65000 ms
    QPlayerDlg dlg(path, new CaptureOutput(&m_captured, 1));
    auto *labTime = dlg.findChild<QLabel *>(QStringLiteral("labTime"));
    auto *slider = dlg.findChild<QSlider *>(QStringLiteral("sliderPlayProgress"));
    auto *btnOpen = dlg.findChild<QPushButton *>(QStringLiteral("btnOpen"));

    dlg.on_currentPlayPos(6500);
    QCOMPARE(slider->value(), 10);
    QCOMPARE(labTime->text(), QStringLiteral("00:06.500/01:05.000"));

    slider->setSliderDown(true); // sliderPressed
    slider->setValue(50);
    dlg.on_currentPlayPos(13000);
    QCOMPARE(slider->value(), 50);
    QCOMPARE(labTime->text(), QStringLiteral("00:06.500/01:05.000"));

    slider->setSliderDown(false); // sliderReleased: seek to 32500 ms = byte 1 040 000 = block 1625
    QCOMPARE(labTime->text(), QStringLiteral("00:06.500/01:05.000"));
    QTest::mouseClick(btnOpen, Qt::LeftButton);
    // The next block played brings the label up to date.
    QTRY_COMPARE(labTime->text(), QStringLiteral("00:32.520/01:05.000"));
    QCOMPARE(m_captured.size(), QPcmPlayer::BlockBytes);
    QCOMPARE(blockNumber(m_captured), 1040000 / QPcmPlayer::BlockBytes);
    QCOMPARE(slider->value(), 50);
}

void tst_QPlayerDlg::fileShorterThanOneBlockNeverDividesByZero()
{
    const QString path = writeFile(QStringLiteral("tiny.snd"), QByteArray(300, '\x11'));
    QPlayerDlg dlg(path, new CaptureOutput(&m_captured));
    auto *labTime = dlg.findChild<QLabel *>(QStringLiteral("labTime"));
    auto *slider = dlg.findChild<QSlider *>(QStringLiteral("sliderPlayProgress"));
    auto *btnOpen = dlg.findChild<QPushButton *>(QStringLiteral("btnOpen"));
    QCOMPARE(labTime->text(), QStringLiteral("00:00.000/00:00.000"));

    QTest::mouseClick(btnOpen, Qt::LeftButton);
    // The one short block goes out padded; its report (0 ms) leaves everything at zero.
    QTRY_COMPARE(m_captured.size(), QPcmPlayer::BlockBytes);
    QCOMPARE(labTime->text(), QStringLiteral("00:00.000/00:00.000"));
    QCOMPARE(slider->value(), 0);

    slider->setSliderDown(true);
    slider->setValue(50);
    slider->setSliderDown(false);
    dlg.on_currentPlayPos(0);
    QCOMPARE(slider->value(), 0);
    QCOMPARE(labTime->text(), QStringLiteral("00:00.000/00:00.000"));
}

void tst_QPlayerDlg::playAndPauseFollowThePlayer()
{
    const QString path = writeFile(QStringLiteral("pause.snd"), numberedBlocks(3250));
    QPlayerDlg dlg(path, new CaptureOutput(&m_captured));
    auto *btnOpen = dlg.findChild<QPushButton *>(QStringLiteral("btnOpen"));
    QTest::mouseClick(btnOpen, Qt::LeftButton);
    QTRY_VERIFY(m_captured.size() >= 3 * QPcmPlayer::BlockBytes);
    QTest::mouseClick(btnOpen, Qt::LeftButton);
    QVERIFY(btnOpen->styleSheet().contains(QLatin1String(kPlayImage)));
    const int paused = m_captured.size();
    QVERIFY(!dlg.isFeeding());
    QCOMPARE(m_captured.size(), paused);
    // Playing resumes where it stopped.
    QTest::mouseClick(btnOpen, Qt::LeftButton);
    QTRY_VERIFY(m_captured.size() > paused);
    QCOMPARE(blockNumber(m_captured.mid(paused, QPcmPlayer::BlockBytes)), paused / QPcmPlayer::BlockBytes);
}

void tst_QPlayerDlg::waveformOutlinesTheFileAndClickSeeks()
{
    const QString path = writeFile(QStringLiteral("wave.snd"), numberedBlocks(3250)); // 65000 ms
    QPlayerDlg dlg(path, new CaptureOutput(&m_captured, 1));
    auto *view = dlg.findChild<QWaveformView *>(QStringLiteral("waveform"));
    auto *labTime = dlg.findChild<QLabel *>(QStringLiteral("labTime"));
    auto *btnOpen = dlg.findChild<QPushButton *>(QStringLiteral("btnOpen"));
    QVERIFY(view);
    QVERIFY(dlg.hasWaveform()); // a small file is outlined at once
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    // A click at three quarters of the width seeks there; the next block played comes from there.
    const int x = view->width() * 3 / 4;
    const unsigned int target = view->millsAt(x);
    QVERIFY(target > 48000 && target < 50000);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, view->height() / 2));
    QCOMPARE(view->position(), target);
    QCOMPARE(labTime->text().section('/', 0, 0), RecordTimeText::playTimeText(target / 20 * 20));
    QTest::mouseClick(btnOpen, Qt::LeftButton);
    QTRY_COMPARE(m_captured.size(), QPcmPlayer::BlockBytes);
    QCOMPARE(blockNumber(m_captured), int(target / 20));
    // The marker follows playback.
    QTRY_COMPARE(view->position(), target / 20 * 20 + 20);
}

void tst_QPlayerDlg::longFileIsOutlinedOffTheGuiThread()
{
    // Over the size outlined at once: 100 s.
    const QString path = writeFile(QStringLiteral("long.snd"), numberedBlocks(5000));
    QVERIFY(QFileInfo(path).size() > QPlayerDlg::SyncWaveformBytes);
    {
        QPlayerDlg dlg(path, new CaptureOutput(&m_captured));
        QTRY_VERIFY(dlg.hasWaveform());
    }
    // Closing before the outline is done waits for nothing long and leaks nothing.
    QPlayerDlg early(path, new CaptureOutput(&m_captured));
}

void tst_QPlayerDlg::waveformPeaksPerBucket_data()
{
    QTest::addColumn<QByteArray>("samples"); // 16-bit little-endian
    QTest::addColumn<int>("buckets");
    QTest::addColumn<QString>("peaks");      // "low..high" per bucket
    auto pcm = [](std::initializer_list<int> values) {
        QByteArray out;
        for (int v : values) {
            out.append(char(v & 0xFF));
            out.append(char((v >> 8) & 0xFF));
        }
        return out;
    };
    QTest::newRow("two buckets") << pcm({ 1, -5, 3, 7, -2, 4 }) << 2 << "-5..3 -2..7";
    QTest::newRow("fewer samples than buckets") << pcm({ 9, -9 }) << 5 << "9..9 -9..-9";
    QTest::newRow("extremes") << pcm({ -32768, 32767 }) << 1 << "-32768..32767";
    QTest::newRow("odd trailing byte ignored") << pcm({ 4 }) + QByteArray(1, '\x7f') << 1 << "4..4";
    QTest::newRow("empty") << QByteArray() << 3 << "";
}

void tst_QPlayerDlg::waveformPeaksPerBucket()
{
    QFETCH(QByteArray, samples);
    QFETCH(int, buckets);
    QFETCH(QString, peaks);
    const QString path = writeFile(QStringLiteral("peaks.snd"), samples);
    QStringList got;
    for (const WaveformPeaks::Peak &p : WaveformPeaks::compute(path, buckets))
        got << QStringLiteral("%1..%2").arg(p.low).arg(p.high);
    QCOMPARE(got.join(' '), peaks);
}

QTEST_MAIN(tst_QPlayerDlg)
#include "tst_QPlayerDlg.moc"
