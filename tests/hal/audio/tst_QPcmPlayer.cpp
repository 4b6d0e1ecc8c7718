/*
 * Checks block-wise playback of sound files against an in-memory output. The tests write files
 * into a shared temporary directory, call the player's timer slot by hand through ticks(), and
 * compare the bytes the fake output collected and the positions seen by a signal spy. One block is
 * 640 bytes and stands for 20 ms, which links the byte offsets and times expected here. One test
 * leaves the ticking to the player's own timer and runs the event loop instead.
 */
#include "FakePcmOutput.h"
#include "audio/QPcmPlayer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Gives neighbouring blocks different content, so a skipped or repeated block shows up in a
// comparison. The i / 640 term matters: 7 * 1280 is a multiple of 256, so without it block 2 would
// equal block 0. With it, block 0 starts with 0 and block 2 with 2.
QByteArray pattern(int size)
{
    QByteArray d(size, '\0');
    for (int i = 0; i < size; ++i)
        d[i] = char((i * 7 + i / 640) & 0xff);
    return d;
}
}

class tst_QPcmPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void totalMillsCountsWholeBlocks_data();
    void totalMillsCountsWholeBlocks();
    void transforms_data();
    void transforms();
    void playsFileInBlocksAndReportsPositions();
    void shortLastBlockIsPaddedWithSilence();
    void feedsOnlyWhenOutputHasRoom();
    void feedsOnlyWhilePlaying();
    void seekingRoundsToBlocks();
    void endOfFileStopsFeedingUntilMovedBack();
    void emptyFileNeverReports();
    void missingFilePlaysNothing();
    void ownTimerPlaysToTheEnd();
    void pathAsUtf8Text();

private:
    QString makeFile(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qWarning() << "cannot write" << path;
        return path;
    }
    // Calls the slot directly. No event loop runs between the calls, so the player's own timer
    // adds no ticks, and n is the exact number of chances to push a block.
    static void ticks(QPcmPlayer &p, int n)
    {
        for (int i = 0; i < n; ++i)
            p.on_playTimerTimeout();
    }

    // Shared by the test methods of this class, so files need distinct names unless a test
    // truncates its file first, as the size test does.
    QTemporaryDir m_dir;
};

void tst_QPcmPlayer::totalMillsCountsWholeBlocks_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<uint>("total");
    QTest::newRow("empty") << qint64(0) << 0u;
    QTest::newRow("short of a block") << qint64(639) << 0u;
    QTest::newRow("one block") << qint64(640) << 20u;
    // 1000 / 640 gives 1 whole block, hence 20 ms; the remaining 360 bytes add no time.
    QTest::newRow("1000 bytes") << qint64(1000) << 20u;
    // 38400000 / 640 = 60000 blocks of 20 ms, which is 20 minutes.
    QTest::newRow("full recording") << qint64(38400000) << 1200000u;
}

void tst_QPcmPlayer::totalMillsCountsWholeBlocks()
{
    QFETCH(qint64, size);
    QFETCH(uint, total);
    const QString path = m_dir.filePath("sized.snd");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The size alone matters here, so the file is stretched to it without writing data.
        QVERIFY(f.resize(size));
    }
    QPcmPlayer p(path, new FakePcmOutput);
    QCOMPARE(p.getTotalMills(), total);
    QCOMPARE(p.getCurMills(), 0u);
    // The status is 1 before start(), 2 after it and 3 after pause() or stop(), as the tests below
    // check.
    QCOMPARE(p.getStatus(), 1);
}

void tst_QPcmPlayer::transforms_data()
{
    QTest::addColumn<uint>("in");
    QTest::addColumn<uint>("timeToPos");
    QTest::addColumn<uint>("posToTime");
    QTest::newRow("0") << 0u << 0u << 0u;
    QTest::newRow("19") << 19u << 0u << 0u;
    // As a time, 1234 / 20 = 61 blocks, and 61 * 640 = 39040. As a position, 1234 / 640 = 1 block,
    // which is 20 ms. Both divisions round down before multiplying.
    QTest::newRow("1234") << 1234u << 39040u << 20u;
    QTest::newRow("39040") << 39040u << 1249280u << 1220u;
    // The time product exceeds 32 bits and wraps in unsigned arithmetic: 214748364 * 640 becomes
    // 4294966784. The expected value is computed with the same order of operations, dividing
    // first.
    QTest::newRow("uint max") << 0xffffffffu << (0xffffffffu / 20u * 640u) << (0xffffffffu / 640u * 20u);
}

void tst_QPcmPlayer::transforms()
{
    QFETCH(uint, in);
    QFETCH(uint, timeToPos);
    QFETCH(uint, posToTime);
    QCOMPARE(QPcmPlayer::transformTimetoFilePos(in), timeToPos);
    QCOMPARE(QPcmPlayer::transformFilePostoTime(in), posToTime);
}

void tst_QPcmPlayer::playsFileInBlocksAndReportsPositions()
{
    const QByteArray data = pattern(640 * 5);
    auto *out = new FakePcmOutput;
    QPcmPlayer p(makeFile("five.snd", data), out);
    QSignalSpy pos(&p, &QPcmPlayer::currentPlayPos);
    p.start();
    QCOMPARE(p.getStatus(), 2);
    ticks(p, 3);
    QCOMPARE(out->written(), data.left(3 * 640));
    // Two blocks are left for ten ticks; the surplus ticks must neither write nor report, which
    // keeps the signal count at 5.
    ticks(p, 10);
    QCOMPARE(out->written(), data);
    QCOMPARE(pos.size(), 5);
    // A position is the end of the block just pushed, so the first report is 20 and not 0.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(pos[i][0].toUInt(), uint(20 * (i + 1)));
    QCOMPARE(p.getCurMills(), p.getTotalMills());
    QCOMPARE(p.getStatus(), 2); // the end changes nothing; the caller sees it from the position
}

void tst_QPcmPlayer::shortLastBlockIsPaddedWithSilence()
{
    const QByteArray data = pattern(1000);
    auto *out = new FakePcmOutput;
    QPcmPlayer p(makeFile("thousand.snd", data), out);
    QSignalSpy pos(&p, &QPcmPlayer::currentPlayPos);
    p.start();
    ticks(p, 5);
    // The second block holds the last 360 bytes and 280 zero bytes, so the output still receives a
    // full 640.
    QCOMPARE(out->written(), data + QByteArray(280, '\0'));
    QCOMPARE(pos.size(), 2);
    // Both blocks are reported, but the partial one adds no time: the second report repeats 20,
    // which is also the total.
    QCOMPARE(pos.last()[0].toUInt(), 20u);
    QCOMPARE(p.getTotalMills(), 20u);
}

void tst_QPcmPlayer::feedsOnlyWhenOutputHasRoom()
{
    auto *out = new FakePcmOutput;
    QPcmPlayer p(makeFile("room.snd", pattern(640 * 3)), out);
    p.start();
    // Room for exactly one block is not enough; the player pushes only when more than 640 bytes
    // are free, so 641 lets a block through.
    out->free = 640;
    ticks(p, 3);
    QVERIFY(out->written().isEmpty());
    out->free = 641;
    ticks(p, 1);
    QCOMPARE(out->written().size(), 640);
}

void tst_QPcmPlayer::feedsOnlyWhilePlaying()
{
    const QByteArray data = pattern(640 * 4);
    auto *out = new FakePcmOutput;
    QPcmPlayer p(makeFile("status.snd", data), out);
    ticks(p, 2); // ready: nothing is played before start()
    QVERIFY(out->written().isEmpty());
    QVERIFY(!p.isFeeding());
    p.start();
    QVERIFY(p.isFeeding());
    ticks(p, 1);
    p.pause();
    QCOMPARE(p.getStatus(), 3);
    QVERIFY(!p.isFeeding());
    ticks(p, 2);
    QCOMPARE(p.getCurMills(), 20u);
    p.start();
    ticks(p, 1);
    p.stop();
    QCOMPARE(p.getStatus(), 3);
    ticks(p, 2);
    QCOMPARE(out->written(), data.left(2 * 640)); // resumed from the kept position each time
    QCOMPARE(p.getCurMills(), 40u);

    QSignalSpy pos(&p, &QPcmPlayer::currentPlayPos);
    // Moves back to the start and reports position 0 once, but leaves the status at 3, so start()
    // is needed before feeding resumes.
    p.reset();
    QCOMPARE(p.getStatus(), 3);
    QCOMPARE(pos.size(), 1);
    QCOMPARE(pos[0][0].toUInt(), 0u);
    p.start();
    ticks(p, 1);
    // The fake output keeps what it received earlier, so the two blocks played before reset() are
    // skipped in the comparison.
    QCOMPARE(out->written().mid(2 * 640), data.left(640));
}

void tst_QPcmPlayer::seekingRoundsToBlocks()
{
    const QByteArray data = pattern(640 * 100);
    auto *out = new FakePcmOutput;
    QPcmPlayer p(makeFile("seek.snd", data), out);
    QSignalSpy pos(&p, &QPcmPlayer::currentPlayPos);
    // 1234 ms rounds down to block 61, that is 1220 ms and byte offset 39040, where the next block
    // is read. After that block the position is 1240.
    p.setCurrentPlayPos(1234);
    QCOMPARE(p.getCurMills(), 1220u);
    QCOMPARE(pos.size(), 1);
    QCOMPARE(pos[0][0].toUInt(), 1220u);
    QCOMPARE(p.getStatus(), 1); // seeking leaves the status
    p.start();
    ticks(p, 1);
    QCOMPARE(out->written(), data.mid(39040, 640));
    QCOMPARE(pos.last()[0].toUInt(), 1240u);
}

void tst_QPcmPlayer::endOfFileStopsFeedingUntilMovedBack()
{
    const QByteArray data = pattern(640 * 2);
    auto *out = new FakePcmOutput;
    QPcmPlayer p(makeFile("end.snd", data), out);
    p.start();
    ticks(p, 4);
    // Created after the end was reached, so it counts reports from the second start() on. That
    // start() does not rewind, hence no signal and no new bytes.
    QSignalSpy pos(&p, &QPcmPlayer::currentPlayPos);
    p.start();
    ticks(p, 4);
    QCOMPARE(pos.size(), 0);
    QCOMPARE(out->written(), data);
    // 20 ms is offset 640, the second of the two blocks. The status is still playing, so ticks
    // feed again without another start().
    p.setCurrentPlayPos(20);
    ticks(p, 4);
    QCOMPARE(out->written(), data + data.mid(640));
}

void tst_QPcmPlayer::emptyFileNeverReports()
{
    auto *out = new FakePcmOutput;
    QPcmPlayer p(makeFile("empty.snd", QByteArray()), out);
    QSignalSpy pos(&p, &QPcmPlayer::currentPlayPos);
    QCOMPARE(p.getTotalMills(), 0u);
    p.start();
    ticks(p, 5);
    QCOMPARE(pos.size(), 0);
    QVERIFY(out->written().isEmpty());
}

void tst_QPcmPlayer::missingFilePlaysNothing()
{
    bool destroyed = false;
    // The flag is set by the fake's destructor, which shows that the player takes over the output
    // and deletes it in its constructor when the file cannot be opened.
    QPcmPlayer p(m_dir.filePath("no such file.snd"), new FakePcmOutput(&destroyed));
    QVERIFY(destroyed); // no file, no output
    QCOMPARE(p.getTotalMills(), 0u);
    QSignalSpy pos(&p, &QPcmPlayer::currentPlayPos);
    p.start();
    ticks(p, 3);
    QCOMPARE(pos.size(), 0);
    // Seeking works without a file: the position is rounded and reported as usual and is not
    // limited by the total of 0.
    p.setCurrentPlayPos(1234);
    QCOMPARE(pos.size(), 1);
    QCOMPARE(pos[0][0].toUInt(), 1220u);
    QCOMPARE(p.getCurMills(), 1220u);

    // The cast selects the constructor taking a char pointer. A null path must behave like a
    // missing file: no length, and start() and a tick do nothing harmful.
    QPcmPlayer nullPath(static_cast<const char *>(nullptr));
    QCOMPARE(nullPath.getTotalMills(), 0u);
    nullPath.start();
    nullPath.on_playTimerTimeout();
}

void tst_QPcmPlayer::ownTimerPlaysToTheEnd()
{
    const QByteArray data = pattern(640 * 10);
    auto *out = new FakePcmOutput;
    QPcmPlayer p(makeFile("timer.snd", data), out);
    QSignalSpy pos(&p, &QPcmPlayer::currentPlayPos);
    p.start();
    // The macro runs the event loop while it waits, which lets the player's timer fire. Ten blocks
    // are 200 ms of sound; the 5 seconds leave room for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(pos.size(), 10, 5000);
    QCOMPARE(pos.last()[0].toUInt(), p.getTotalMills());
    QCOMPARE(out->written(), data);
}

void tst_QPcmPlayer::pathAsUtf8Text()
{
    const QByteArray data = pattern(640);
    const QString path = makeFile(QString::fromUtf8("录音 1.snd"), data);
    // The temporary byte array lives only until the constructor has returned, so the pointer must
    // not be needed after that.
    QPcmPlayer p(path.toUtf8().constData());
    QCOMPARE(p.getTotalMills(), 20u);
    QCOMPARE(p.getStatus(), 1);
}

QTEST_GUILESS_MAIN(tst_QPcmPlayer)
#include "tst_QPcmPlayer.moc"
