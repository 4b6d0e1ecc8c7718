/*
 * Checks the byte layout of outgoing headers and the parsing of incoming datagrams as plain
 * function calls, without a socket. Two sources of bytes are kept apart: header() runs the
 * library's writer, whose output is compared with literal values, while frame() builds the
 * parser's input from TestFrames, so that a mistake made alike in writer and parser cannot cancel
 * out. parseDatagram() returns a kind and a payload pointer into the caller's buffer, so that
 * buffer must outlive the result.
 */
#include "link/WxLink.h"
#include "support/TestFrames.h"

#include <QtTest>

using WxLink::ReceivedFrame;
// Test columns carry the kind inside a QVariant, which needs the enum declared as a metatype. The
// macro specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(ReceivedFrame::Kind)

namespace {
// The library's own header writer, whose bytes the tests below pin.
QByteArray header(quint8 command, int payloadLength, int sequence = 0, quint16 zone = 0)
{
    QByteArray h(WxLink::HeaderSize, '\0');
    WxLink::writeHeader(h.data(), command, payloadLength, sequence, zone);
    return h;
}

QByteArray voicePayload(quint8 devType, quint32 devId, quint8 groupId, int size = WxLink::MinVoicePayload)
{
    // Bytes after the relay header are filled with their own index. The final left() matters when
    // size is smaller than that header: the loop then adds nothing and the result has to be cut.
    QByteArray p = TestFrames::relayHeader(devType, devId, groupId);
    for (int i = p.size(); i < size; ++i)
        p.append(char(i));
    return p.left(size);
}

// Frames to parse come from the test's own builder, independent of the writer.
QByteArray frame(quint8 command, const QByteArray &payload, quint16 zone = 0, int lengthField = -1)
{
    // With the default of -1 the declared length agrees with the payload; malformed rows pass
    // their own value to make the two disagree.
    return TestFrames::frame(command, payload, zone, 0, lengthField);
}
} // namespace

class tst_WxLink : public QObject
{
    Q_OBJECT
private slots:
    void discoveryRequestIsTheBareHeader();
    void lengthCountsTheHeaderAndTheNul();
    void relayHeaderOfSentData();
    void sequenceWrapsBefore65535();
    void groupPerCommand();
    void voiceFrameFields();
    void datagramClassification_data();
    void datagramClassification();
    void shortLengthFieldBoundsThePayload();
};

void tst_WxLink::discoveryRequestIsTheBareHeader()
{
    // Fields of two bytes go low byte first: the length 12 is 0c 00 at offset 6, the sequence
    // 0x1234 is 34 12 at offset 8 and the zone 0xBEEF is ef be at offset 10.
    QCOMPARE(header(WxLink::CmdDiscovery, 0, 0x1234).toHex(' '), QByteArray("3b 61 7c 5e 03 a3 0c 00 34 12 00 00"));
    QCOMPARE(header(WxLink::CmdRelayData, 0, 1, 0xBEEF).toHex(' '), QByteArray("3b 61 7c 5e 03 a5 0c 00 01 00 ef be"));
}

void tst_WxLink::lengthCountsTheHeaderAndTheNul()
{
    // A 300-character configuration text goes out with its NUL: 12 + 301.
    const QByteArray h = header(WxLink::CmdConfigSet, 301);
    // The two bytes are 0x39 and 0x01, so 57 + 256 = 313. The casts keep a byte of 0x80 or more
    // from being sign-extended where char is signed.
    QCOMPARE(quint8(h[6]) | quint8(h[7]) << 8, 313);
}

void tst_WxLink::relayHeaderOfSentData()
{
    // Prefilled with 0x55 because the expected bytes are mostly zero: in a zeroed buffer, a byte
    // the writer forgot would go unnoticed.
    QByteArray p(WxLink::RelayHeaderSize, '\x55');
    WxLink::writeRelayHeader(p.data());
    QCOMPARE(p.toHex(' '), QByteArray("00 12 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ff ff ff 0f"));
}

void tst_WxLink::sequenceWrapsBefore65535()
{
    QCOMPARE(WxLink::nextSequence(65533), 65534);
    QCOMPARE(WxLink::nextSequence(65534), 0);
    QCOMPARE(WxLink::nextSequence(0), 1);
}

void tst_WxLink::groupPerCommand()
{
    QCOMPARE(QByteArray(WxLink::groupForCommand(WxLink::CmdRelayVoice)), QByteArray("224.0.0.200"));
    for (quint8 c : { WxLink::CmdConfigSet, WxLink::CmdDiscovery, WxLink::CmdRelayData })
        QCOMPARE(QByteArray(WxLink::groupForCommand(c)), QByteArray("224.0.0.100"));
    // No group means a null pointer, which callers must expect. 0xA2, 0xA6 and 0xA7 are among
    // these although parseDatagram() accepts them on arrival.
    for (quint8 c : { 0xA1, 0xA2, 0xA6, 0xA7, 0x00, 0xFF })
        QVERIFY(!WxLink::groupForCommand(c));
}

void tst_WxLink::voiceFrameFields()
{
    // The zone is 0x4321 and the filter 0, yet the frame is accepted: voice is reported with its
    // zone tag, not filtered by it.
    QByteArray f = frame(WxLink::CmdProxyVoice, voicePayload(2, 0x123456, 7), 0x4321);
    // One byte of type is followed by three of device id, low byte first, so 0x123456 appears as
    // 56 34 12. The parser must keep the type out of devId.
    QCOMPARE(f.mid(WxLink::HeaderSize + 12, 4).toHex(' '), QByteArray("02 56 34 12"));
    const ReceivedFrame r = WxLink::parseDatagram(f.data(), f.size(), 0);
    QCOMPARE(r.kind, ReceivedFrame::ProxyVoice);
    QCOMPARE(r.devId, 0x123456u);
    QCOMPARE(r.groupId, 7u);
    QCOMPARE(r.zoneTag, quint16(0x4321));
    QCOMPARE(int(r.payload - f.data()), WxLink::HeaderSize);
    QCOMPARE(r.payloadLength, WxLink::MinVoicePayload);
}

void tst_WxLink::datagramClassification_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("zoneFilter");
    QTest::addColumn<ReceivedFrame::Kind>("kind");

    const QByteArray voice = voicePayload(0, 1, 1);
    QTest::newRow("report") << frame(0xA2, "Serial:AB\n") << 0 << ReceivedFrame::ConfigReport;
    QTest::newRow("empty report") << frame(0xA2, "") << 0 << ReceivedFrame::ConfigReport;
    QTest::newRow("relayed voice") << frame(0xA4, voice) << 0 << ReceivedFrame::RelayVoice;
    QTest::newRow("proxied voice") << frame(0xA6, voice) << 0 << ReceivedFrame::ProxyVoice;
    QTest::newRow("longer voice payload") << frame(0xA4, voice + "xx") << 0 << ReceivedFrame::RelayVoice;
    // Together with type 0 above, types 0 to 2 and 4 to 6 may send voice; the rows below check the
    // gap at 3 and the upper end at 7.
    for (int t : { 1, 2, 4, 5, 6 })
        QTest::addRow("voice from type %d", t)
            << frame(0xA4, voicePayload(quint8(t), 1, 1)) << 0 << ReceivedFrame::RelayVoice;
    QTest::newRow("voice from a panel") << frame(0xA4, voicePayload(3, 1, 1)) << 0 << ReceivedFrame::Drop;
    QTest::newRow("voice from type 7") << frame(0xA4, voicePayload(7, 1, 1)) << 0 << ReceivedFrame::Drop;
    QTest::newRow("voice from type 255") << frame(0xA6, voicePayload(255, 1, 1)) << 0 << ReceivedFrame::Drop;
    QTest::newRow("voice block cut short") << frame(0xA4, voice.left(659)) << 0 << ReceivedFrame::Drop;
    // Data, unlike voice, needs a zone equal to the filter. Zone 0 is an ordinary value and no
    // wildcard: filter 0 rejects zone 1, and filter 3 rejects zone 0.
    QTest::newRow("relayed data in zone") << frame(0xA5, "\x0b\x02\x05\x02", 9) << 9 << ReceivedFrame::RelayData;
    QTest::newRow("proxied data in zone") << frame(0xA7, "\x0b\x02\x05\x02", 0) << 0 << ReceivedFrame::ProxyData;
    QTest::newRow("relayed data of another zone") << frame(0xA5, "\x0b\x02\x05\x02", 1) << 0 << ReceivedFrame::Drop;
    QTest::newRow("proxied data of another zone") << frame(0xA7, "\x0b\x02\x05\x02", 0) << 3 << ReceivedFrame::Drop;
    QTest::newRow("configuration set") << frame(0xA0, "Serial:AB\n") << 0 << ReceivedFrame::Drop;
    QTest::newRow("0xA1") << frame(0xA1, "") << 0 << ReceivedFrame::Drop;
    QTest::newRow("discovery") << frame(0xA3, "") << 0 << ReceivedFrame::Drop;
    QTest::newRow("unknown command") << frame(0x42, "Serial:AB\n") << 0 << ReceivedFrame::Drop;
    // Magic and version are not examined.
    QByteArray foreign = frame(0xA2, "Serial:AB\n");
    foreign[0] = 0;
    foreign[4] = 9;
    QTest::newRow("other magic and version") << foreign << 0 << ReceivedFrame::ConfigReport;

    QTest::newRow("empty datagram") << QByteArray() << 0 << ReceivedFrame::Drop;
    QTest::newRow("truncated header") << frame(0xA2, "").left(11) << 0 << ReceivedFrame::Drop;
    // 11 is one less than the header alone; accepted, it would give a payload length of 11 - 12 =
    // -1.
    QTest::newRow("length field below header") << frame(0xA2, "Serial:AB\n", 0, 11) << 0 << ReceivedFrame::Drop;
    QTest::newRow("length field zero") << frame(0xA5, "abc", 0, 0) << 0 << ReceivedFrame::Drop;
    // The datagram has 12 + 10 = 22 bytes, so 23 claims one byte that did not arrive.
    QTest::newRow("length field beyond datagram") << frame(0xA2, "Serial:AB\n", 0, 23) << 0 << ReceivedFrame::Drop;
    QTest::newRow("voice length field beyond datagram")
        << frame(0xA4, voice.left(100), 0, 672) << 0 << ReceivedFrame::Drop;
    QTest::newRow("length field 65535") << frame(0xA7, "abc", 0, 65535) << 0 << ReceivedFrame::Drop;
    QTest::newRow("largest frame") << frame(0xA2, QByteArray(WxLink::MaxPayload, 'x')) << 0
                                   << ReceivedFrame::ConfigReport;
    QTest::newRow("one byte over the largest frame")
        << frame(0xA2, QByteArray(WxLink::MaxPayload + 1, 'x')) << 0 << ReceivedFrame::Drop;
    // The declared length is acceptable, but four trailing bytes take the datagram past the
    // largest frame, so the received size is limited as well.
    QTest::newRow("oversized, honest length field")
        << frame(0xA2, QByteArray(WxLink::MaxPayload, 'x')) + "tail" << 0 << ReceivedFrame::Drop;
}

void tst_WxLink::datagramClassification()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, zoneFilter);
    QFETCH(ReceivedFrame::Kind, kind);
    // A private copy of exactly the datagram's size, so that a read beyond it shows under a sanitizer.
    QScopedArrayPointer<char> copy(new char[size_t(qMax(1, datagram.size()))]);
    memcpy(copy.data(), datagram.constData(), size_t(datagram.size()));
    const ReceivedFrame r = WxLink::parseDatagram(copy.data(), datagram.size(), zoneFilter);
    QCOMPARE(r.kind, kind);
    if (kind == ReceivedFrame::Drop) {
        // An empty report also has length 0, but its payload pointer is set; callers must tell the
        // two apart by kind.
        QVERIFY(!r.payload);
        QCOMPARE(r.payloadLength, 0);
    } else {
        QCOMPARE(int(r.payload - copy.data()), WxLink::HeaderSize);
        QVERIFY(r.payloadLength <= datagram.size() - WxLink::HeaderSize);
    }
}

void tst_WxLink::shortLengthFieldBoundsThePayload()
{
    // Trailing bytes behind the length the frame declares are not part of it.
    QByteArray f = frame(0xA5, "abcdef", 0, WxLink::HeaderSize + 2);
    // 18 bytes arrive and 14 are declared, which leaves 14 - 12 = 2 bytes of payload.
    const ReceivedFrame r = WxLink::parseDatagram(f.data(), f.size(), 0);
    QCOMPARE(r.kind, ReceivedFrame::RelayData);
    QCOMPARE(QByteArray(r.payload, r.payloadLength), QByteArray("ab"));
}

QTEST_APPLESS_MAIN(tst_WxLink)
#include "tst_WxLink.moc"
