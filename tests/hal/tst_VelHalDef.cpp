/*
 * Checks hexByte, which turns two characters into a byte value or -1, and the two functions that
 * reduce a device serial to a number. The expected values show a serial read as three
 * little-endian 32-bit words, which calcDevID joins by XOR and calcDevIDSum by wrapping addition,
 * both cut to the given bit count. Qt runs identifiers_data first and then identifiers once per
 * row.
 */
#include "VelHalDef.h"

#include <QtTest>
#include <cstring>

class tst_VelHalDef : public QObject
{
    Q_OBJECT
private slots:
    void identifiers_data();
    void identifiers();
    void hexByteRejectsNonHex();
    void shortCapacityYieldsZero();
    void bitCountOutsideRangeMeansNoMask();
};

void tst_VelHalDef::identifiers_data()
{
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<uint>("devId");
    QTest::addColumn<uint>("devIdSum");

    QTest::newRow("all zero") << QByteArray("000000000000000000000000") << 0u << 0u;
    QTest::newRow("b0 = 1") << QByteArray("010000000000000000000000") << 1u << 1u;
    QTest::newRow("b4 = 1") << QByteArray("000000000100000000000000") << 1u << 1u;
    // This row tells the two functions apart: equal words cancel under XOR (1 ^ 1 = 0) but add up
    // in the sum (1 + 1 = 2).
    QTest::newRow("b0 and b4 = 1") << QByteArray("010000000100000000000000") << 0u << 2u;
    QTest::newRow("b3 = 255 masked away") << QByteArray("000000ff0000000000000000") << 0u << 0u;
    QTest::newRow("upper case digits") << QByteArray("0A0B0C000000000000000000") << 0x0C0B0Au << 0x0C0B0Au;
    // A pair holding a non-hex character counts as 0xFF.
    QTest::newRow("bad pair is 0xFF") << QByteArray("zz0000000000000000000000") << 0xFFu << 0xFFu;
    // The pairs beyond a short serial come from its zero-filled buffer: NUL is no digit, so 0xFF.
    // w0 = 0x00000001, w1 = 0xFFFFFF01, w2 = 0xFFFFFFFF.
    QTest::newRow("short serial") << QByteArray("0100000001") << 0xFFu << 0xFFFF01u;
}

void tst_VelHalDef::identifiers()
{
    QFETCH(QByteArray, serial);
    QFETCH(uint, devId);
    QFETCH(uint, devIdSum);
    char buf[SERIAL_BUFFER_SIZE] = {};
    // Copying at most one byte less than the buffer holds keeps its last zero as the terminator.
    std::memcpy(buf, serial.constData(), qMin<int>(serial.size(), SERIAL_BUFFER_SIZE - 1));
    QCOMPARE(calcDevID(buf, SERIAL_BUFFER_SIZE, DEV_ID_BITS), devId);
    QCOMPARE(calcDevIDSum(buf, SERIAL_BUFFER_SIZE, DEV_ID_BITS), devIdSum);
}

void tst_VelHalDef::hexByteRejectsNonHex()
{
    QCOMPARE(hexByte("fF"), 255);
    QCOMPARE(hexByte("09"), 9);
    QCOMPARE(hexByte("g0"), -1);
    QCOMPARE(hexByte("0g"), -1);
    // The second character is not read when the first already fails (a NUL-terminated end).
    QCOMPARE(hexByte(""), -1);
}

void tst_VelHalDef::shortCapacityYieldsZero()
{
    char buf[SERIAL_BUFFER_SIZE] = "010000000100000000000000";
    // The serial has 24 digits, so a capacity of 23 cannot hold it and both results are 0.
    QCOMPARE(calcDevID(buf, 23, DEV_ID_BITS), 0u);
    QCOMPARE(calcDevIDSum(buf, 23, DEV_ID_BITS), 0u);
}

void tst_VelHalDef::bitCountOutsideRangeMeansNoMask()
{
    char buf[SERIAL_BUFFER_SIZE] = "000000ff0000000000000000";
    QCOMPARE(calcDevID(buf, SERIAL_BUFFER_SIZE, 0), 0xFF000000u);
    QCOMPARE(calcDevIDSum(buf, SERIAL_BUFFER_SIZE, 32), 0xFF000000u);
    // 31 is still in range: 0xFF000000 loses only its top bit.
    QCOMPARE(calcDevID(buf, SERIAL_BUFFER_SIZE, 31), 0x7F000000u);
}

QTEST_GUILESS_MAIN(tst_VelHalDef)
#include "tst_VelHalDef.moc"
