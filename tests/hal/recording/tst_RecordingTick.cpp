#include "recording/QVoiceRecordList.h"
#include "recording/QVoiceRecordStream.h"
#include "recording/RecordingBounds.h"
#include "recording/RecordingTick.h"
#include "support/FakeClock.h"
#include "support/TestAppDir.h"

#include <QFileInfo>
#include <QtTest>
#include <memory>
#include <vector>

namespace {
constexpr int kFrameBytes = 640;
constexpr int kTickMs = 10;
constexpr qint64 kIdleCloseMs = 10000;

QByteArray voiceFrame(int marker)
{
    QByteArray frame(kFrameBytes, '\0');
    auto *s = reinterpret_cast<qint16 *>(frame.data());
    for (int i = 0; i < kFrameBytes / 2; ++i)
        s[i] = qint16((i % 32 - 16) * 1000 / 16);
    s[0] = qint16(marker);
    return frame;
}
} // namespace

class tst_RecordingTick : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsShareOneTickWhileTheyHaveAFileOpen();
    void listsMayLeaveOrGoDuringATick();

private:
    // n more lists on the tick, of the stations after those already there, each with one talk path that has
    // gathered `frames` frames.
    void startTalks(int n, int frames);

    std::unique_ptr<TestAppDir> m_app;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<RecordingTick> m_tick;
    std::unique_ptr<RecordingBounds> m_bounds;
    std::vector<std::unique_ptr<QVoiceRecordList>> m_lists;
};

void tst_RecordingTick::init()
{
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    m_clock = std::make_unique<FakeClock>();
    m_tick = std::make_unique<RecordingTick>(kTickMs);
    m_bounds = std::make_unique<RecordingBounds>();
}

void tst_RecordingTick::cleanup()
{
    m_lists.clear();
    m_bounds.reset();
    m_tick.reset();
    m_clock.reset();
    m_app.reset();
}

void tst_RecordingTick::startTalks(int n, int frames)
{
    const std::size_t first = m_lists.size();
    for (int i = 0; i < n; ++i) {
        m_lists.push_back(std::make_unique<QVoiceRecordList>(m_clock.get(), m_bounds.get()));
        m_lists.back()->setTick(m_tick.get());
    }
    for (int f = 0; f < frames; ++f) {
        const QByteArray frame = voiceFrame(f);
        for (std::size_t i = first; i < m_lists.size(); ++i)
            m_lists[i]->writeVoiceData(int(i) + 1, 0, 1234, 5, reinterpret_cast<const short *>(frame.constData()),
                                       frame.size());
        m_clock->advance(20);
    }
}

void tst_RecordingTick::listsShareOneTickWhileTheyHaveAFileOpen()
{
    startTalks(3, 10);
    QCOMPARE(m_tick->count(), 3);
    QVERIFY(m_tick->timer().isActive());
    for (const auto &list : m_lists) {
        QVERIFY(list->isTickActive());
        QVERIFY(!list->tickTimer().isActive());
    }
    m_lists[0]->closeAllStream();
    QCOMPARE(m_tick->count(), 2);
    QVERIFY(!m_lists[0]->isTickActive());

    // The talk paused: the shared tick writes what each path gathered once the gathering has waited.
    QVoiceRecordStream *s = m_lists[1]->streams().value(0);
    QVERIFY(s);
    const QString path = s->currentFilePath();
    QCOMPARE(QFileInfo(path).size(), qint64(0));
    m_clock->advance(QVoiceRecordStream::DefaultGatherFrames * 20);
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(path).size(), qint64(10 * kFrameBytes), 2000);

    // Silent past the close: both files close at a tick, both lists leave it, and the timer stops.
    m_clock->advance(kIdleCloseMs + 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_tick->count(), 0, 2000);
    QVERIFY(!m_tick->timer().isActive());
    for (const auto &list : m_lists) {
        QVERIFY(!list->hasOpenFile());
        QVERIFY(!list->isTickActive());
    }
}

void tst_RecordingTick::listsMayLeaveOrGoDuringATick()
{
    startTalks(3, 5);
    QCOMPARE(m_tick->count(), 3);
    // The first list's close, heard during the tick, frees the third list before its turn in that tick; the
    // first list leaves the tick in its own turn. The second list is still ticked in that same round.
    QSignalSpy ticks(&m_tick->timer(), &QTimer::timeout);
    int firstClosedAt = -1;
    int secondClosedAt = -1;
    m_lists[0]->setFileObserver([&](const QString &, bool opened) {
        if (!opened && firstClosedAt < 0) {
            firstClosedAt = ticks.size();
            m_lists[2].reset();
        }
    });
    m_lists[1]->setFileObserver([&](const QString &, bool opened) {
        if (!opened && secondClosedAt < 0)
            secondClosedAt = ticks.size();
    });
    m_clock->advance(kIdleCloseMs + 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_tick->count(), 0, 2000);
    QVERIFY(firstClosedAt >= 0);
    QCOMPARE(secondClosedAt, firstClosedAt);
    QVERIFY(!m_tick->timer().isActive());
    m_lists[0]->setFileObserver({});
    m_lists[1]->setFileObserver({});

    // Voice after that joins the tick again.
    startTalks(1, 2);
    QCOMPARE(m_tick->count(), 1);
    QVERIFY(m_tick->timer().isActive());
}

QTEST_GUILESS_MAIN(tst_RecordingTick)
#include "tst_RecordingTick.moc"
