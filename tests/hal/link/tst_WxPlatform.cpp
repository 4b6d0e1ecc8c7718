/*
 * Exercises the socket helpers with real UDP traffic over loopback, and the drop-count parser with
 * a fixed text. datagram() derives contents from an index, queue() sends a run of them, and
 * receiveBatch() then reads through the raw descriptor into a ReceiveBatch, so order and
 * completeness can be checked by rebuilding the expected bytes. Tests that depend on batch receive
 * skip themselves where hasBatchReceive() is false; the parser test runs regardless.
 */
#include "support/NetNsTestMain.h"
#include "link/WxLink.h"
#include "link/WxPlatform.h"

#include <QUdpSocket>
#include <QtTest>

// The batch receive reads what is queued on a real socket, in order, never more than asked, and tells an
// oversized datagram by its size.
class tst_WxPlatform : public QObject
{
    Q_OBJECT
private slots:
    void batchReadsWhatIsQueued_data();
    void batchReadsWhatIsQueued();
    void oversizedDatagramFillsItsSlot();
    void agesTellHowLongDatagramsWaited_data();
    void agesTellHowLongDatagramsWaited();
    void udpTableDropsSumsTheSocketsRows_data();
    void udpTableDropsSumsTheSocketsRows();
    void receiveDropsAreTheKernelsCount();
};

namespace {
// The one byte beyond the largest frame makes truncation visible: without it, a datagram cut to
// the slot would have the same size as a valid largest frame.
constexpr int SlotBytes = WxLink::MaxFrame + 1;

QByteArray datagram(int n, int size = 100)
{
    // The fill letter repeats after 26, so the first byte carries the index as well: 1 and 27 are
    // both filled with 'b' but start differently. Size must be at least 1.
    QByteArray d(size, char('a' + n % 26));
    d[0] = char(n);
    return d;
}

// Queues `count` datagrams on rx and waits until the kernel holds them all.
bool queue(QUdpSocket &tx, QUdpSocket &rx, int count, int size = 100)
{
    for (int i = 0; i < count; ++i) {
        if (tx.writeDatagram(datagram(i, size), QHostAddress::LocalHost, rx.localPort()) != size)
            return false;
    }
    // With nothing sent, the wait would run for its full two seconds and report failure, so a
    // count of 0 succeeds at once.
    return count == 0 || rx.waitForReadyRead(2000);
}
}

void tst_WxPlatform::batchReadsWhatIsQueued_data()
{
    QTest::addColumn<int>("queued");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("expected");
    // The expected count is the smallest of queued, capacity and max: 20, 8 and 5 give 5, while
    // 20, 8 and 50 give 8.
    QTest::newRow("nothing waiting") << 0 << 8 << 8 << 0;
    QTest::newRow("fewer than the slots") << 3 << 8 << 8 << 3;
    QTest::newRow("exactly the slots") << 8 << 8 << 8 << 8;
    QTest::newRow("more than the slots") << 20 << 8 << 8 << 8;
    QTest::newRow("asked for fewer than the slots") << 20 << 8 << 5 << 5;
    QTest::newRow("asked for more than the slots") << 20 << 8 << 50 << 8;
    QTest::newRow("asked for none") << 5 << 8 << 0 << 0;
}

void tst_WxPlatform::batchReadsWhatIsQueued()
{
    if (!WxPlatform::hasBatchReceive())
        QSKIP("no batch receive on this platform: the socket class reads one at a time");
    QFETCH(int, queued);
    QFETCH(int, capacity);
    QFETCH(int, max);
    QFETCH(int, expected);
    QUdpSocket rx;
    // Port 0 lets the system choose a free port, which queue() then gets from localPort().
    QVERIFY(rx.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QUdpSocket tx;
    QVERIFY(queue(tx, rx, queued));

    WxPlatform::ReceiveBatch batch(capacity, SlotBytes);
    const int n = WxPlatform::receiveBatch(rx.socketDescriptor(), batch, max);
    QCOMPARE(n, expected);
    for (int i = 0; i < n; ++i)
        QCOMPARE(QByteArray(batch.data(i), batch.size(i)), datagram(i));
    // What was left stays queued, in order, for the next read.
    int next = n;
    // For 20 queued and a first read of 5, the later reads return 8 and 7. The same batch is
    // refilled from slot 0 by each call, so its contents must be used before the next one.
    while (next < queued) {
        const int more = WxPlatform::receiveBatch(rx.socketDescriptor(), batch, capacity);
        // Without this check a read that returns 0 too early would keep the loop going forever.
        QVERIFY2(more > 0, qPrintable(QString("stopped at %1 of %2").arg(next).arg(queued)));
        for (int i = 0; i < more; ++i)
            QCOMPARE(QByteArray(batch.data(i), batch.size(i)), datagram(next + i));
        next += more;
    }
    QCOMPARE(next, queued);
    // Nothing left: the call returns at once instead of waiting.
    QCOMPARE(WxPlatform::receiveBatch(rx.socketDescriptor(), batch, capacity), 0);
}

void tst_WxPlatform::oversizedDatagramFillsItsSlot()
{
    if (!WxPlatform::hasBatchReceive())
        QSKIP("no batch receive on this platform");
    QUdpSocket rx;
    QVERIFY(rx.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QUdpSocket tx;
    QVERIFY(tx.writeDatagram(datagram(0, WxLink::MaxFrame), QHostAddress::LocalHost, rx.localPort()) > 0);
    // Sent between two datagrams that fit, so the test also shows that the cut-off remainder does
    // not turn up as a datagram of its own.
    QVERIFY(tx.writeDatagram(datagram(1, WxLink::MaxFrame + 200), QHostAddress::LocalHost, rx.localPort()) > 0);
    QVERIFY(tx.writeDatagram(datagram(2), QHostAddress::LocalHost, rx.localPort()) > 0);
    QVERIFY(rx.waitForReadyRead(2000));
    WxPlatform::ReceiveBatch batch(4, SlotBytes);
    int n = 0;
    QList<int> sizes;
    // receiveBatch() does not wait, so the loop polls until three sizes are collected. The limit
    // on tries turns a lost datagram into a failed comparison instead of a hang.
    for (int tries = 0; tries < 100 && sizes.size() < 3; ++tries) {
        n = WxPlatform::receiveBatch(rx.socketDescriptor(), batch, 4);
        for (int i = 0; i < n; ++i)
            sizes << batch.size(i);
    }
    // The largest frame fits; a longer one is cut to the slot, one byte more than any frame, and so is dropped
    // by the parser; the next one is whole.
    QCOMPARE(sizes, QList<int>({ WxLink::MaxFrame, SlotBytes, 100 }));
}

void tst_WxPlatform::agesTellHowLongDatagramsWaited_data()
{
    QTest::addColumn<bool>("stamped");
    QTest::addColumn<bool>("readTimes");
    QTest::newRow("stamped and read") << true << true;
    QTest::newRow("stamped, not read") << true << false;
    QTest::newRow("not stamped") << false << true;
}

void tst_WxPlatform::agesTellHowLongDatagramsWaited()
{
    if (!WxPlatform::hasBatchReceive())
        QSKIP("no batch receive on this platform: datagrams count as arriving when read");
    QFETCH(bool, stamped);
    QFETCH(bool, readTimes);
    QUdpSocket rx;
    QVERIFY(rx.bind(QHostAddress(QHostAddress::LocalHost), 0));
    // Enabled before the first send, so that both arrivals fall under it.
    if (stamped)
        QVERIFY(WxPlatform::enableReceiveTimes(rx.socketDescriptor()));
    QUdpSocket tx;
    // Two datagrams 300 ms apart, both read 200 ms after the second.
    QVERIFY(queue(tx, rx, 1));
    QTest::qSleep(300);
    QVERIFY(tx.writeDatagram(datagram(1), QHostAddress::LocalHost, rx.localPort()) == 100);
    QTest::qSleep(200);
    WxPlatform::ReceiveBatch batch(4, SlotBytes);
    batch.setReadTimes(readTimes);
    QCOMPARE(WxPlatform::receiveBatch(rx.socketDescriptor(), batch, 4), 2);
    // Both halves are needed: the socket must stamp arrivals and the batch must be told to read
    // the stamps. If either is absent the age is 0, the same as for a datagram that has just
    // arrived.
    if (!stamped || !readTimes) {
        QCOMPARE(batch.ageMs(0), qint64(0));
        QCOMPARE(batch.ageMs(1), qint64(0));
        return;
    }
    // The first datagram waits 300 + 200 = 500 ms and the second 200 ms. The lower bounds allow 10
    // ms of timer error, and the upper ones leave about a second for a slow machine.
    QVERIFY2(batch.ageMs(0) >= 490 && batch.ageMs(0) < 1500, qPrintable(QString::number(batch.ageMs(0))));
    QVERIFY2(batch.ageMs(1) >= 190 && batch.ageMs(1) < 1200, qPrintable(QString::number(batch.ageMs(1))));
    QVERIFY(batch.ageMs(0) - batch.ageMs(1) >= 290);
}

// The heading has 15 names but a full row has 13 fields, because the two queue sizes and the timer
// pair are each joined by a colon. The inode is therefore the tenth field of a row, not the
// twelfth. The first two rows share slot number and port, so the inode alone tells them apart.
void tst_WxPlatform::udpTableDropsSumsTheSocketsRows_data()
{
    // Rows as the kernel writes them (the heading is padded the same way); the last column is the drops.
    const QByteArray table
        = "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref "
          "pointer drops\n"
          "  119: 00000000:5B9A 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 40110 2 "
          "0000000000000000 17\n"
          "  119: 0100007F:5B9A 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 40111 2 "
          "0000000000000000 0\n"
          " 2015: 0100007F:CE4F 00000000:0000 07 00000000:00013A00 00:00000000 00000000  1000        0 51234 2 "
          "0000000000000000 4294967301\n"
          "  300: 0100007F:0035 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 notanumber 2 "
          "0000000000000000 9\n"
          "  301: truncated row 40112\n";
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QVector<quint64>>("inodes");
    QTest::addColumn<quint64>("drops");
    QTest::newRow("one socket") << table << QVector<quint64> { 40110 } << quint64(17);
    // 17 + 4294967301 = 4294967318, which is beyond 32 bits; a narrower counter would wrap to 22.
    QTest::newRow("two sockets summed") << table << QVector<quint64> { 40110, 51234 } << quint64(4294967318);
    QTest::newRow("a socket without drops") << table << QVector<quint64> { 40111 } << quint64(0);
    QTest::newRow("a socket not in the table") << table << QVector<quint64> { 99 } << quint64(0);
    // 40112 is the last word of the truncated row, so a parser that searched for the number
    // anywhere in the line would wrongly match it.
    QTest::newRow("short and unreadable rows are skipped") << table << QVector<quint64> { 40112 } << quint64(0);
    QTest::newRow("empty table") << QByteArray() << QVector<quint64> { 40110 } << quint64(0);
}

void tst_WxPlatform::udpTableDropsSumsTheSocketsRows()
{
    QFETCH(QByteArray, table);
    QFETCH(QVector<quint64>, inodes);
    QFETCH(quint64, drops);
    QCOMPARE(WxPlatform::udpTableDrops(table, inodes), drops);
}

void tst_WxPlatform::receiveDropsAreTheKernelsCount()
{
    if (!WxPlatform::hasBatchReceive())
        QSKIP("the kernel's socket table is read on Linux only");
    // A receive buffer at the system's minimum holds a few datagrams; loopback delivers each one during the send,
    // so every datagram sent is either queued or dropped by the time the loop ends.
    QUdpSocket rx;
    QUdpSocket other;
    QUdpSocket tx;
    QVERIFY(rx.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QVERIFY(other.bind(QHostAddress(QHostAddress::LocalHost), 0));
    // Has to come before the sends, since the small buffer is what forces the drops.
    WxPlatform::setReceiveBuffer(rx.socketDescriptor(), 1);
    QCOMPARE(WxPlatform::receiveDrops({ rx.socketDescriptor() }), qint64(0));
    constexpr int Sent = 200;
    // queue() succeeds even though many datagrams are lost, because a UDP send reports the full
    // size whether or not the receiver had room.
    QVERIFY(queue(tx, rx, Sent, 1000));
    int read = 0;
    // A zero-length read discards one whole datagram, so the number of reads equals the number
    // that were queued.
    while (rx.hasPendingDatagrams() && rx.readDatagram(nullptr, 0) >= 0)
        ++read;
    // Both ends matter: reading all 200 would mean that nothing was dropped, and reading none that
    // nothing was delivered, and the counts below would prove little.
    QVERIFY2(read > 0 && read < Sent, qPrintable(QString::number(read)));
    // What was not queued was dropped: if 4 were read, the kernel must report 200 - 4 = 196.
    QCOMPARE(WxPlatform::receiveDrops({ rx.socketDescriptor() }), qint64(Sent - read));
    // The second socket received nothing, so adding it leaves the sum unchanged, and asking for it
    // alone gives 0: drops of sockets not asked for stay out.
    QCOMPARE(WxPlatform::receiveDrops({ rx.socketDescriptor(), other.socketDescriptor() }), qint64(Sent - read));
    QCOMPARE(WxPlatform::receiveDrops({ other.socketDescriptor() }), qint64(0));
    // Not a socket, or no descriptor at all: nothing counted.
    QCOMPARE(WxPlatform::receiveDrops({ qintptr(-1), qintptr(0) }), qint64(0));
}

VELMS_NETNS_TEST_MAIN(tst_WxPlatform)
#include "tst_WxPlatform.moc"
