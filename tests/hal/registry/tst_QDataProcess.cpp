/*
 * Feeds QDataProcess received bytes and outgoing values and compares what its signals carry. A
 * record is a type byte, a length byte and that many value bytes. The walk tests send the same
 * data through the proxy and the relay entry, and Reports turns each emission into one line of
 * text, so a comparison covers type, value and order together. The send tests go the other way and
 * look at the frame handed to the link, or at its absence when the value is too long.
 */
#include "registry/QDataProcess.h"

#include <QtTest>

#include <cstring>
#include <memory>

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Reports of one walk, in emission order, with their values copied during the emission.
struct Reports
{
    QStringList items;
    // The lambdas capture this, so the Reports object must stay at its address for as long as dp
    // can emit. The type is printed in decimal and the value in spaced hex: 0b 02 05 03 becomes
    // "status 11:05 03".
    void attach(QDataProcess &dp)
    {
        QObject::connect(&dp, &QDataProcess::reportTerminalCallCtrl, [this](uchar type, uint len, void *p) {
            items << QStringLiteral("ctrl %1:").arg(type) + QByteArray(static_cast<char *>(p), int(len)).toHex(' ');
        });
        QObject::connect(&dp, &QDataProcess::reportTerminalCallStatus, [this](uchar type, uint len, void *p) {
            items << QStringLiteral("status %1:").arg(type) + QByteArray(static_cast<char *>(p), int(len)).toHex(' ');
        });
    }
};

// 0x12 is 18, so the header is itself a record of 2 + 18 = 20 bytes. The walk steps over it like
// any type it has no signal for and finds the next record behind it.
const char *const kRelayHeader = "0012"
                                 "000000000000000000000000000000000000"; // type 0, 18 bytes
}

class tst_QDataProcess : public QObject
{
    Q_OBJECT
private slots:
    void walk_data();
    void walk();
    void walkStopsAtDataLen();
    void send_data();
    void send();
};

void tst_QDataProcess::walk_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("reports");

    QTest::newRow("empty") << QByteArray() << QStringList {};
    QTest::newRow("relay header then a status record")
        << hex(kRelayHeader) + hex("0b020503") << QStringList { "status 11:05 03" };
    QTest::newRow("control then status, in that order") << hex("0a04ff020105"
                                                               "0b020702")
                                                        << QStringList { "ctrl 10:ff 02 01 05", "status 11:07 02" };
    // The first two records take 2 + 3 and 2 + 0 bytes, so the status record must be found at
    // offset 7.
    QTest::newRow("unknown types are skipped by their length") << hex("0703aabbcc"
                                                                      "0c00"
                                                                      "0b020101")
                                                               << QStringList { "status 11:01 01" };
    QTest::newRow("empty value is reported with length 0") << hex("0b00") << QStringList { "status 11:" };
    // The length says 5 and only 2 bytes follow, so the record is dropped whole rather than
    // reported with a shorter value.
    QTest::newRow("value running past the end is not reported") << hex("0b050102") << QStringList {};
    QTest::newRow("good record, then one cut short") << hex("0a0105"
                                                            "0b05010203")
                                                     << QStringList { "ctrl 10:05" };
    QTest::newRow("lone type byte at the end") << hex("0b020101"
                                                      "0a")
                                               << QStringList { "status 11:01 01" };
    // The filler is 0x0b, the status type itself: a walk that did not step the full 2 + 255 = 257
    // bytes would land inside it and report records that are not there.
    QTest::newRow("record of 255 bytes") << hex("07ff") + QByteArray(255, '\x0b') + hex("0b020909")
                                         << QStringList { "status 11:09 09" };
}

void tst_QDataProcess::walk()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, reports);
    // Handed over in a buffer of exactly the data's size, so a read beyond it is a read outside the data.
    for (bool proxy : { false, true }) {
        // A new object and an empty list for each entry, so the reports of the proxy pass cannot
        // mix with those of the relay pass.
        QDataProcess dp;
        Reports seen;
        seen.attach(dp);
        std::unique_ptr<char[]> exact(new char[size_t(qMax(1, data.size()))]);
        std::memcpy(exact.get(), data.constData(), size_t(data.size()));
        if (proxy)
            dp.on_recvDataProxy(exact.get(), short(data.size()));
        else
            dp.on_recvDataRelay(exact.get(), short(data.size()));
        QCOMPARE(seen.items, reports);
    }
}

void tst_QDataProcess::walkStopsAtDataLen()
{
    // The bytes after dataLen would complete the record and add another; neither may be seen.
    QByteArray buffer = hex("0b020101"
                            "0b0205"
                            "06"
                            "0a0109");
    QDataProcess dp;
    Reports seen;
    seen.attach(dp);
    // Seven bytes hold the first record (4) and the start of the second (0b 02 05), whose value
    // lacks its last byte.
    dp.on_recvDataRelay(buffer.data(), 7);
    QCOMPARE(seen.items, QStringList { "status 11:01 01" });

    // Four bytes are exactly one record. valueOffset counts from the start of the data, past the
    // type and length bytes.
    const QVector<TlvRecordRef> records = walkTlvRecords(reinterpret_cast<const uchar *>(buffer.constData()), 4);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].valueOffset, 2u);
    QVERIFY(walkTlvRecords(nullptr, 4).isEmpty());
    // A negative length from the link holds nothing, not four gigabytes.
    dp.on_recvDataRelay(buffer.data(), -1);
    // The list still holds the one report of the first call, so the negative length added none.
    QCOMPARE(seen.items.size(), 1);
}

void tst_QDataProcess::send_data()
{
    QTest::addColumn<int>("len");
    QTest::addColumn<int>("sent"); // bytes handed to the link, -1 for nothing

    QTest::newRow("empty value: type and 0") << 0 << 2;
    QTest::newRow("call-control record") << 5 << 7;
    // The limit is on the whole frame: 62 value bytes plus type and length make 64. With 63 the
    // frame would need 65, and nothing is sent, not a shortened value.
    QTest::newRow("largest value") << 62 << 64;
    QTest::newRow("one byte too many") << 63 << -1;
    QTest::newRow("far too many") << 255 << -1;
}

void tst_QDataProcess::send()
{
    QFETCH(int, len);
    QFETCH(int, sent);
    // Always 255 bytes, so even the largest len a uchar can hold has a full value behind it. The
    // bytes run from 0x40 to 0x7f and repeat only after 64, so a shifted copy of up to 62 bytes
    // cannot compare equal.
    QByteArray value(255, '\0');
    for (int i = 0; i < value.size(); ++i)
        value[i] = char(0x40 + i % 64);
    QDataProcess dp;
    QList<QByteArray> frames;
    connect(&dp, &QDataProcess::sendDataRelay,
            [&frames](void *p, uint n) { frames << QByteArray(static_cast<char *>(p), int(n)); });
    dp.on_sendTlvData(10, uchar(len), value.data());
    if (sent < 0) {
        QVERIFY(frames.isEmpty());
        return;
    }
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].size(), sent);
    // The length is appended as a char, which keeps it in the frame as a real byte when it is 0.
    QCOMPARE(frames[0].left(2), QByteArray("\x0a", 1) + char(len));
    QCOMPARE(frames[0].mid(2), value.left(len));
}

QTEST_GUILESS_MAIN(tst_QDataProcess)
#include "tst_QDataProcess.moc"
