/*
 * Runs the simulator's frame, TLV and config-text functions on small inputs and compares the
 * results with literal bytes, with the values put in, or with what the library's own functions
 * return. Device ids are computed by both sides from one serial. Config text travels in both
 * directions: a simulator report is decoded into a BS_CONFIG, and the set text the library encodes
 * from such a struct goes back through the simulator's checker. The cases share no state, so their
 * order doesn't matter.
 */
#include "velsim/SimConfigText.h"
#include "velsim/SimWire.h"
#include "link/WxConfigCodec.h"

#include <QtTest>

// The simulator's codec is written apart from the library's; here each side is checked against the other
// and against the bytes the wire format fixes, so a fault in either shows.
class tst_SimCodec : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its table by the _data suffix and runs the slot once per row, so
    // both names must change together.
    void devIdMatchesTheDerivationRule_data();
    void devIdMatchesTheDerivationRule();
    void framesCarryTheFixedHeaderBytes();
    void voiceFrameNamesTypeAndDevIdAtOffset12();
    void relayHeaderIsSkippedAsOneRecord();
    void libraryDecodesSimulatorReport_data();
    void libraryDecodesSimulatorReport();
    void simulatorAcceptsLibrarySetText_data();
    void simulatorAcceptsLibrarySetText();
    void malformedSetTextIsRejected_data();
    void malformedSetTextIsRejected();
    void escapeRoundTrips();
};

void tst_SimCodec::devIdMatchesTheDerivationRule_data()
{
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<uint>("devId");
    QTest::addColumn<uint>("devIdSum");
    QTest::newRow("zeros") << QByteArray("000000000000000000000000") << 0u << 0u;
    QTest::newRow("b0=1") << QByteArray("010000000000000000000000") << 1u << 1u;
    QTest::newRow("b4=1") << QByteArray("000000000100000000000000") << 1u << 1u;
    // Equal bytes four apart cancel in the id (1 XOR 1 = 0) but add up in the sum (1 + 1 = 2),
    // which tells the two derivations apart.
    QTest::newRow("b0=b4=1") << QByteArray("010000000100000000000000") << 0u << 2u;
    QTest::newRow("b3 masked") << QByteArray("000000FF0000000000000000") << 0u << 0u;
    QTest::newRow("non-hex pair is 0xFF") << QByteArray("zz0000000000000000000000") << 0xFFu << 0xFFu;
}

void tst_SimCodec::devIdMatchesTheDerivationRule()
{
    QFETCH(QByteArray, serial);
    QFETCH(uint, devId);
    QFETCH(uint, devIdSum);
    QCOMPARE(SimWire::devIdOf(serial), devId);
    QCOMPARE(SimWire::devIdSumOf(serial), devIdSum);
    // The zero fill gives the library defined bytes after the copied serial, since it is passed
    // the whole buffer size. A row's serial must not be longer than this buffer.
    char buf[SERIAL_BUFFER_SIZE] = {};
    memcpy(buf, serial.constData(), size_t(serial.size()));
    QCOMPARE(SimWire::devIdOf(serial), calcDevID(buf, SERIAL_BUFFER_SIZE, DEV_ID_BITS));
    QCOMPARE(SimWire::devIdSumOf(serial), calcDevIDSum(buf, SERIAL_BUFFER_SIZE, DEV_ID_BITS));
}

void tst_SimCodec::framesCarryTheFixedHeaderBytes()
{
    const QByteArray f = SimWire::buildFrame(SimWire::CmdDiscovery, 0x0102, 0, QByteArray());
    // Multi-byte fields are little-endian: 0c 00 is the total length 12, header included, and 02
    // 01 is 0x0102. The command a3 sits at offset 5.
    QCOMPARE(f.toHex(' '), QByteArray("3b 61 7c 5e 03 a3 0c 00 02 01 00 00"));
    // The length field, not the datagram's size, ends the frame, so the extra bytes must not turn
    // up in the payload.
    const SimWire::Frame back = SimWire::parseFrame(f + "trailing");
    QVERIFY(back.valid);
    QCOMPARE(back.header.command, quint8(0xA3));
    QCOMPARE(back.payload, QByteArray());
    QVERIFY(!SimWire::parseFrame(f.left(11)).valid);
    QByteArray lying = f;
    lying[6] = char(40); // longer than the datagram
    QVERIFY(!SimWire::parseFrame(lying).valid);
    // A payload too large to send is refused with an empty array; with the 12-byte header this one
    // would make 1473 bytes.
    QVERIFY(SimWire::buildFrame(SimWire::CmdConfigSet, 0, 0, QByteArray(1461, 'x')).isEmpty());
}

void tst_SimCodec::voiceFrameNamesTypeAndDevIdAtOffset12()
{
    const QByteArray p = SimWire::voicePayload(5, 2, 0x123456, QByteArray(640, char(1)));
    // 20 bytes come before the 640 of audio.
    QCOMPARE(p.size(), 660);
    QCOMPARE(quint8(p.at(2)), quint8(5));
    // One byte of type, then the id in three bytes, low byte first: 0x123456 becomes 56 34 12.
    QCOMPARE(p.mid(12, 4).toHex(' '), QByteArray("02 56 34 12"));
    QCOMPARE(p.mid(20), QByteArray(640, char(1)));
}

void tst_SimCodec::relayHeaderIsSkippedAsOneRecord()
{
    // The appended record reads as type 0x0b, length 2, value 05 04. It is found only if the walk
    // steps over exactly the 18 value bytes of the record before it.
    const QByteArray data = SimWire::relayHeader(0, 0, 7) + QByteArray::fromHex("0b020504");
    const QList<SimWire::Tlv> records = SimWire::walkTlv(data);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).type, quint8(0));
    QCOMPARE(records.at(0).value.size(), 18);
    QCOMPARE(records.at(1).type, quint8(11));
    QCOMPARE(records.at(1).value.toHex(), QByteArray("0504"));
}

void tst_SimCodec::libraryDecodesSimulatorReport_data()
{
    QTest::addColumn<int>("type");
    for (int t : { 0, 1, 4, 5, 6 })
        QTest::newRow(qPrintable(QStringLiteral("type %1").arg(t))) << t;
}

void tst_SimCodec::libraryDecodesSimulatorReport()
{
    QFETCH(int, type);
    const QByteArray serial = "00112233445566778899AABB";
    const SimConfigText::Values v = SimConfigText::defaultValues(type, 42, "10.77.0.2");
    const QByteArray text = SimConfigText::reportText(type, serial, 123, v);
    char gotSerial[SERIAL_BUFFER_SIZE];
    BS_CONFIG cfg;
    QVERIFY(WxConfigCodec::decodeReport(text.constData(), text.size(), gotSerial, &cfg));
    QCOMPARE(QByteArray(gotSerial), serial);
    QCOMPARE(cfg.DevType, type);
    QCOMPARE(cfg.Version, 123);
    QCOMPARE(cfg.ZoneMagic, v.value("ZoneMagic").toInt());
    // toIPv4Address() returns host order while the struct holds the address in network order,
    // hence the swap.
    QCOMPARE(cfg.IPAddress, qToBigEndian(QHostAddress(QStringLiteral("10.77.0.2")).toIPv4Address()));
    QCOMPARE(cfg.JBDepth, v.value("JBDepth").toInt());
    QCOMPARE(cfg.DevID, SimWire::devIdOf(serial));
    if (type == 5) {
        QCOMPARE(cfg.GroupId, v.value("GroupId").toInt());
        QCOMPARE(cfg.LocalId, v.value("LocalId").toInt());
    }
    if (type == 0 || type == 1)
        QCOMPARE(cfg.Channel, v.value("Channel").toInt());
}

void tst_SimCodec::simulatorAcceptsLibrarySetText_data()
{
    // Both directions run over the same device types, so a type added there is tested both ways.
    libraryDecodesSimulatorReport_data();
}

void tst_SimCodec::simulatorAcceptsLibrarySetText()
{
    QFETCH(int, type);
    const QByteArray serial = "A1B2C3D4E5F60718293A4B5C";
    SimConfigText::Values v = SimConfigText::defaultValues(type, 7, "10.77.0.2");
    const QByteArray report = SimConfigText::reportText(type, serial, 1, v);
    char s[SERIAL_BUFFER_SIZE];
    BS_CONFIG cfg;
    QVERIFY(WxConfigCodec::decodeReport(report.constData(), report.size(), s, &cfg));
    // The same change is made to the struct and to the expected map, so the later comparison shows
    // that the edit arrives and the other values survive decoding and encoding.
    cfg.ZoneMagic = 4321;
    v["ZoneMagic"] = "4321";
    char out[1024];
    const int n = WxConfigCodec::encodeConfig(type, s, cfg, out, sizeof out);
    QVERIFY(n > 0);
    const QByteArray payload(out, n);
    const SimConfigText::SetCheck check = SimConfigText::checkSet(type, payload);
    QVERIFY2(check.ok, qPrintable(check.problem));
    QCOMPARE(check.values, v);
    // setText() leaves off the terminating NUL, whereas the length returned by encodeConfig()
    // counts it.
    QCOMPARE(payload, SimConfigText::setText(type, serial, v) + '\0');
    QCOMPARE(SimConfigText::serialOfSet(payload), serial);
}

void tst_SimCodec::malformedSetTextIsRejected_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("problem");
    const QByteArray good6 = SimConfigText::setText(6, "AB", SimConfigText::defaultValues(6, 1, "10.0.0.2"));
    QTest::newRow("no NUL") << 6 << good6 << "text not terminated by NUL";
    // The NUL is appended as a char because a "\0" literal would add nothing.
    QTest::newRow("type 6 with an empty line") << 6 << QByteArray(good6 + "\n" + '\0') << "21 lines, expected 20";
    const QByteArray good0 = SimConfigText::setText(0, "AB", SimConfigText::defaultValues(0, 1, "10.0.0.2"));
    // Type 0 text must end in an empty line, unlike type 6, where the row above has one too many.
    // Dropping the last newline removes it.
    QTest::newRow("type 0 without the empty line")
        << 0 << QByteArray(good0.left(good0.size() - 1) + '\0') << "missing the closing empty line";
    QByteArray swapped = good6;
    // If the key were not in the text, nothing would be replaced and the payload would pass the
    // check, failing this row.
    swapped.replace("RunningMode:", "RunMode:");
    QTest::newRow("wrong key") << 6 << QByteArray(swapped + '\0') << "line 3 is RunMode, expected RunningMode";
    QByteArray badAddr = good6;
    badAddr.replace("Netmask:255.255.255.0", "Netmask:255.255.256.0");
    QTest::newRow("bad address") << 6 << QByteArray(badAddr + '\0')
                                 << "Netmask has the malformed value \"255.255.256.0\"";
}

void tst_SimCodec::malformedSetTextIsRejected()
{
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    QFETCH(QString, problem);
    const SimConfigText::SetCheck check = SimConfigText::checkSet(type, payload);
    QVERIFY(!check.ok);
    QCOMPARE(check.problem, problem);
}

void tst_SimCodec::escapeRoundTrips()
{
    // The explicit 16 covers the literal through its backslash; the NUL and the non-ASCII byte
    // bring it to 18 bytes, all of which must survive.
    const QByteArray raw = QByteArray("Serial:AB\nX:\"1\"\\", 16) + '\0' + char(0xFE);
    const QByteArray e = SimConfigText::escape(raw);
    QVERIFY(!e.contains('\n'));
    QCOMPARE(SimConfigText::unescape(e), raw);
}

QTEST_GUILESS_MAIN(tst_SimCodec)
#include "tst_SimCodec.moc"
