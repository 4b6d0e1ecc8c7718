/*
 * Drives the live-listening page with hand-made voice frames, a fake clock and outputs that write
 * into byte arrays. Frames go straight into the listener, refresh brings its paths into the table,
 * and the listen button starts or stops playback of the selected row. The tests then check which
 * taps the page installed, which bytes reached the sink and what the status label says. A row has
 * to exist and be selected before the button is clicked, so each test feeds and refreshes first.
 */
#include "audio/QLiveListen.h"
#include "audio/QPcmPlayer.h"
#include "support/FakeClock.h"
#include "voice/QPlaybackArbiter.h"
#include "voice/QPlayerDlg.h"
#include "voice/QWLiveListenDlg.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Sound output that collects what is played in the caller's array. It keeps only a pointer to that
// array, so the array has to outlive it.
class SinkOutput : public QPcmOutput
{
public:
    explicit SinkOutput(QByteArray *sink)
        : m_buffer(sink)
    {
        // Append places new data after what the array already holds, so a second output on the
        // same array does not write over the first.
        m_buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    QIODevice *device() override { return &m_buffer; }
    // The free room is constant however much was written, so a writer that asks first is not held
    // back.
    int bytesFree() const override { return 64 * 1024; }

private:
    QBuffer m_buffer;
};

// Builds 640 bytes, which is 320 samples alternating in sign: frame(100) gives -100, 100, -100 and
// so on. Sample 1 therefore carries the value itself, and the tests use it to recognise a frame.
QByteArray frame(qint16 value)
{
    QByteArray f(640, '\0');
    auto *s = reinterpret_cast<qint16 *>(f.data());
    for (int i = 0; i < 320; ++i)
        s[i] = (i % 2) ? value : qint16(-value);
    return f;
}
} // namespace

// The live-listening page over a listener fed by hand: the tap is in place only while needed, the list
// shows the active paths, the listened path plays, and the player takes the sound output over.
class tst_QWLiveListenDlg : public QObject
{
    Q_OBJECT
private slots:
    void tapIsInstalledOnlyWhileShownOrPlaying();
    void listensToTheSelectedPathAndSaysWhenItEnded();
    void playerAndLiveListeningNeverPlayAtOnce();

private:
    void feed(QLiveListen &l, int devID, int group, qint16 value)
    {
        const QByteArray f = frame(value);
        // The remaining arguments are fixed, so devID and group are what tells two paths apart.
        l.voiceFrame("0A1B2C3D4E5F60718293A4B5", devID, 0, 1234, group, f.constData(), f.size());
    }
};

void tst_QWLiveListenDlg::tapIsInstalledOnlyWhileShownOrPlaying()
{
    FakeClock clock;
    QByteArray sink;
    QLiveListen listener(&clock, [&] { return new SinkOutput(&sink); });
    QList<QVoiceTap *> installs;
    // Records each tap the page asks for; a null entry means that the tap was taken out.
    QWLiveListenDlg page(nullptr, &listener, [&](QVoiceTap *tap) { installs << tap; });
    QVERIFY(installs.isEmpty()); // not shown yet: routing pays nothing
    page.show();
    QCOMPARE(installs, QList<QVoiceTap *> { &listener });
    page.hide();
    QCOMPARE(installs, (QList<QVoiceTap *> { &listener, nullptr }));

    // Hidden while playing: the tap stays until playback stops.
    page.show();
    feed(listener, 17, 5, 3000);
    page.refresh();
    auto *table = page.findChild<QTableWidget *>(QStringLiteral("tableLive"));
    table->selectRow(0);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnListen")), Qt::LeftButton);
    QVERIFY(listener.isListening());
    // Emptied so that the next check sees only what hiding the page does.
    installs.clear();
    page.hide();
    QVERIFY(installs.isEmpty());
    // The same button stops playback, and with the page already hidden the tap is no longer
    // needed.
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnListen")), Qt::LeftButton);
    QVERIFY(!listener.isListening());
    QCOMPARE(installs, QList<QVoiceTap *> { nullptr });
}

void tst_QWLiveListenDlg::listensToTheSelectedPathAndSaysWhenItEnded()
{
    FakeClock clock;
    QByteArray sink;
    QLiveListen listener(&clock, [&] { return new SinkOutput(&sink); });
    QWLiveListenDlg page(nullptr, &listener, [](QVoiceTap *) {});
    page.show();
    feed(listener, 17, 5, 3000);
    clock.advance(20);
    feed(listener, 17, 6, 9000);
    // By the next frames group 5 has been silent for 1520 ms and group 6 for 1500 ms.
    clock.advance(1500);
    feed(listener, 17, 5, 3000);
    feed(listener, 17, 6, 9000);
    page.refresh();
    auto *table = page.findChild<QTableWidget *>(QStringLiteral("tableLive"));
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("5"));
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("中转"));
    // The path was silent for longer than a talk pause: it talks again from now.
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("00:00:00"));

    table->selectRow(1); // group 6
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnListen")), Qt::LeftButton);
    QVERIFY(listener.isListening());
    for (int i = 0; i < 5; ++i) {
        clock.advance(20);
        feed(listener, 17, 5, 3000);
        // The values 100 to 104 number the frames, so a lost, repeated or swapped one would show
        // in the sink.
        feed(listener, 17, 6, qint16(100 + i));
    }
    // Only the listened path, in order, from the first frame after listening began.
    QCOMPARE(sink.size(), 5 * 640);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(reinterpret_cast<const qint16 *>(sink.constData() + i * 640)[1], qint16(100 + i));

    QSignalSpy ended(&listener, &QLiveListen::listenEnded);
    clock.advance(QLiveListen::EndedAfterMs + 20);
    // The fake clock has already passed the limit; the wait runs the event loop so that the
    // listener can notice it.
    QVERIFY(ended.wait(2000));
    QVERIFY(!listener.isListening());
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("labLiveStatus"))->text(), QStringLiteral("通话已结束，监听已停止"));
    // Both paths ended: the list is empty and nothing stays selected for the next 监听.
    page.refresh();
    QCOMPARE(table->rowCount(), 0);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnListen")), Qt::LeftButton);
    QVERIFY(!listener.isListening());
}

void tst_QWLiveListenDlg::playerAndLiveListeningNeverPlayAtOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.snd"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 320000 bytes are nearly five times the room SinkOutput reports, so a single fill of that
        // size cannot use up the recording.
        f.write(QByteArray(640 * 500, '\x10'));
    }
    FakeClock clock;
    // Two arrays keep the player's sound apart from the live sound.
    QByteArray liveSink, playerSink;
    QLiveListen listener(&clock, [&] { return new SinkOutput(&liveSink); });
    QWLiveListenDlg page(nullptr, &listener, [](QVoiceTap *) {});
    page.show();
    feed(listener, 17, 5, 3000);
    page.refresh();
    page.findChild<QTableWidget *>(QStringLiteral("tableLive"))->selectRow(0);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnListen")), Qt::LeftButton);
    QVERIFY(listener.isListening());

    // The player starts: live listening stops and says why.
    QPlayerDlg player(path, new SinkOutput(&playerSink));
    QTest::mouseClick(player.findChild<QPushButton *>(QStringLiteral("btnOpen")), Qt::LeftButton);
    QVERIFY(!listener.isListening());
    QVERIFY(page.findChild<QLabel *>(QStringLiteral("labLiveStatus"))->text().contains(QStringLiteral("录音播放")));
    QTRY_VERIFY(!playerSink.isEmpty());

    // Live listening starts again: the player pauses.
    feed(listener, 17, 5, 3000);
    page.refresh();
    page.findChild<QTableWidget *>(QStringLiteral("tableLive"))->selectRow(0);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnListen")), Qt::LeftButton);
    QVERIFY(listener.isListening());
    QVERIFY(!player.isFeeding());
}

QTEST_MAIN(tst_QWLiveListenDlg)
#include "tst_QWLiveListenDlg.moc"
