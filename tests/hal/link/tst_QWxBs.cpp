/*
 * Runs the link engine on real UDP sockets inside a network namespace and checks it from both
 * sides. For sending, Capture listens beside the engine and its datagrams are compared byte by
 * byte, with their sequence numbers and senders. For receiving, frames are sent to the engine's
 * port and Received records the signals that come out, usually closed by a sentinel frame so that
 * silence can be proved without a fixed wait. Signals need a running event loop, so frames sent in
 * one go stay queued in the socket until the test waits.
 */
#include "support/LinkPort.h"
#include "support/NetNsTestMain.h"
#include "support/TestFrames.h"
#include "WireText.h"
#include "link/QWxBs.h"
#include "link/WxConfigCodec.h"
#include "link/WxLink.h"
#include "link/WxPlatform.h"

#include <QNetworkInterface>
#include <QUdpSocket>
#include <QtEndian>
#include <cstring>
#include <memory>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {
// Configuration, discovery and data frames are exchanged over the first group here, and the second
// one carries voice towards the engine.
const QHostAddress groupConfig(QStringLiteral("224.0.0.100"));
const QHostAddress groupVoice(QStringLiteral("224.0.0.200"));

quint32 ip(const char *dotted)
{
    return WireText::parseDottedAddress(dotted);
}

// One datagram as it was read, with its sender. The accessors index into the header without
// checking the length, so they may be used only on datagrams of at least ten bytes.
struct Datagram
{
    QByteArray data;
    QHostAddress from;
    quint16 command() const { return quint8(data.at(5)); }
    // The counter is little-endian at offset 8: bytes 02 00 there read as 2.
    int sequence() const { return qFromLittleEndian<quint16>(data.constData() + 8); }
};

// Listens on the wire: a plain socket that sees what the engine sends to one address (group or unicast).
class Capture
{
public:
    Capture(const QHostAddress &bindTo, const QHostAddress &group = QHostAddress())
    {
        // The engine uses the same port, so the bind has to go through the helper that allows both
        // on it. A failure lands in ok, which a test must check before relying on what it hears.
        ok = bindBesideLink(socket, bindTo, WxLink::Port);
        // A null group leaves a plain unicast listener, as used for a single device address.
        if (ok && !group.isNull())
            ok = socket.joinMulticastGroup(group);
    }
    // Everything that arrived; waits until `atLeast` datagrams are in, then a little longer for extras.
    QList<Datagram> take(int atLeast)
    {
        QList<Datagram> got;
        QElapsedTimer t;
        t.start();
        // Gives up after three seconds and returns what there is, so a missing datagram shows as a
        // wrong count in the caller and not as a hang.
        while (t.elapsed() < 3000 && got.size() < atLeast) {
            if (!socket.hasPendingDatagrams())
                socket.waitForReadyRead(100);
            drain(got);
        }
        // The extra 50 ms let surplus datagrams arrive, so that comparing the size also catches a
        // frame sent once too often.
        QTest::qWait(50);
        drain(got);
        return got;
    }
    void drain(QList<Datagram> &got)
    {
        while (socket.hasPendingDatagrams()) {
            Datagram d;
            d.data.resize(int(socket.pendingDatagramSize()));
            socket.readDatagram(d.data.data(), d.data.size(), &d.from);
            got << d;
        }
    }
    QUdpSocket socket;
    bool ok = false;
};

// Everything the engine emitted, copied during the emission (the pointers are valid only then).
struct Received
{
    QStringList events;
    QByteArray serial;
    BS_CONFIG cfg {};
    QList<QByteArray> data; // one per voice or data event

    // The lambdas keep this object's address and are connected without a context object, so
    // nothing disconnects them when it goes. It must therefore stay in place, uncopied, for as
    // long as the engine can emit.
    explicit Received(QWxBs &bs)
    {
        QObject::connect(&bs, &QWxBs::BsDiscovery, [this](char *serialNo, PBS_CONFIG c) {
            events << "BsDiscovery";
            serial = QByteArray(serialNo);
            cfg = *c;
        });
        // Makes one slot per signal, with the signal's name bound in. An event reads "RelayVoice
        // abcdef 321 9 640": device id in hexadecimal, then zone, group and length in decimal.
        auto voice = [this](const char *name) {
            return [this, name](uint devId, uint zone, uint group, void *p, uint len) {
                events << QString("%1 %2 %3 %4 %5").arg(name).arg(devId, 0, 16).arg(zone).arg(group).arg(len);
                data << QByteArray(static_cast<const char *>(p), int(len));
            };
        };
        QObject::connect(&bs, &QWxBs::RelayVoice, voice("RelayVoice"));
        QObject::connect(&bs, &QWxBs::ProxyVoice, voice("ProxyVoice"));
        auto dataFrame = [this](const char *name) {
            return [this, name](char *p, short len) {
                events << QString("%1 %2").arg(name).arg(len);
                data << QByteArray(p, len);
            };
        };
        QObject::connect(&bs, &QWxBs::reportRelayData, dataFrame("reportRelayData"));
        QObject::connect(&bs, &QWxBs::reportProxyData, dataFrame("reportProxyData"));
    }
};

// A length field given here goes into the header in place of the true length, which is how the
// malformed rows claim 0 or 65535 bytes. Valid frames leave it at -1.
QByteArray frame(quint8 command, const QByteArray &payload, quint16 zone = 0, int lengthField = -1)
{
    return TestFrames::frame(command, payload, zone, 0, lengthField);
}

// Fills the part after the 20-byte relay header with a pattern: byte 20 is 140, byte 21 is 147,
// wrapping at 256. Samples taken from a wrong offset therefore differ. At the default size of 660
// bytes, 640 are left for the voice itself.
QByteArray voicePayload(quint8 devType, quint32 devId, quint8 groupId, int size = WxLink::MinVoicePayload)
{
    QByteArray p = TestFrames::relayHeader(devType, devId, groupId);
    for (int i = p.size(); i < size; ++i)
        p.append(char(i * 7));
    return p.left(size);
}

} // namespace

class tst_QWxBs : public QObject
{
    Q_OBJECT
private slots:
    void defaultAddressesComeFromUpInterfaces();
    void withoutAddressesNothingIsSent();
    void discoveryRequestOnTheWire();
    void sequenceWrapsThroughRealSends();
    void sendOnlySocketStillSendsBothCopies();
    void configurationSetOnTheWire();
    void configurationSetOfTypesWithoutTextSendsNothing();
    void relayedDataOnTheWire();
    void sendLimits();
    void receivedCommands_data();
    void receivedCommands();
    void zoneFilterStartsAtZeroAndSelectsData();
    void malformedDatagramsEmitNothing_data();
    void malformedDatagramsEmitNothing();
    void unicastAndGroupDatagramsAreHandledOnce();
    void burstIsDrainedOverSeveralPasses();
    void batchIsToldAheadAndDispatchedInOrder_data();
    void batchIsToldAheadAndDispatchedInOrder();
    void steadyVoiceThatPausesAndResumesIsRead_data();
    void steadyVoiceThatPausesAndResumesIsRead();
    void receiveBufferIsLarge();
    void anotherProcessCannotTakeTheDatagrams_data();
    void anotherProcessCannotTakeTheDatagrams();

private:
    void sendToEngine(const QByteArray &datagram, const QHostAddress &to = groupConfig);
    bool waitForSentinel(Received &r, quint16 zone = 0);
};

void tst_QWxBs::sendToEngine(const QByteArray &datagram, const QHostAddress &to)
{
    QUdpSocket tx;
    // A failed comparison returns from this helper only; the test goes on and then fails on the
    // event it misses.
    QCOMPARE(tx.writeDatagram(datagram, to, WxLink::Port), qint64(datagram.size()));
}

// A sentinel closes each burst: once its signal arrives, everything sent before it was handled.
bool tst_QWxBs::waitForSentinel(Received &r, quint16 zone)
{
    // The zone must equal the engine's current filter, or the sentinel itself is dropped and the
    // wait ends in false after three seconds.
    sendToEngine(frame(WxLink::CmdRelayData, "end", zone));
    // The three bytes of "end" give this text. A test must not send a three-byte relay data frame
    // of its own, since it would be taken for the sentinel.
    const QString last = QStringLiteral("reportRelayData 3");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000 && (r.events.isEmpty() || r.events.last() != last))
        QTest::qWait(5);
    if (r.events.isEmpty() || r.events.last() != last)
        return false;
    // The sentinel left one entry in each list. Both are taken out, so the caller compares its own
    // events alone.
    r.events.removeLast();
    r.data.removeLast();
    return true;
}

void tst_QWxBs::defaultAddressesComeFromUpInterfaces()
{
    // The namespace has loopback only, which stands in when no other interface is up.
    QCOMPARE(QWxBs::upInterfaceAddresses(), QList<QHostAddress> { QHostAddress::LocalHost });
    // No address source is set, so the engine falls back to the interface addresses, which here
    // means one socket.
    QWxBs bs;
    QVERIFY(bs.initSockets());
    QCOMPARE(bs.socketCount(), 1);
}

// Covers the state before initSockets and the one after it found no address. The sending calls
// return -1 in both, while on_downloadConfig returns 0 even though nothing can go out, so its
// result does not tell whether a configuration was sent.
void tst_QWxBs::withoutAddressesNothingIsSent()
{
    QWxBs bs;
    BS_CONFIG cfg {};
    QCOMPARE(bs.sendAutoDiscovery(), -1);
    QCOMPARE(bs.encodeBs("AB", &cfg), -1);
    QCOMPARE(bs.on_sendDataRelay(nullptr, 0), -1);
    bs.setAddressSource([] { return QList<QHostAddress>(); });
    QVERIFY(!bs.initSockets());
    QCOMPARE(bs.socketCount(), 0);
    QCOMPARE(bs.sendAutoDiscovery(), -1);
    QCOMPARE(bs.on_downloadConfig(const_cast<char *>("AB"), &cfg), 0);
}

void tst_QWxBs::discoveryRequestOnTheWire()
{
    Capture wire(QHostAddress::AnyIPv4, groupConfig);
    QVERIFY(wire.ok);
    QWxBs bs;
    bs.setAddressSource([] { return QList<QHostAddress> { QHostAddress("127.0.0.2"), QHostAddress("127.0.0.3") }; });
    QVERIFY(bs.initSockets());
    QCOMPARE(bs.socketCount(), 2);

    QCOMPARE(bs.sendAutoDiscovery(), 0);
    QList<Datagram> got = wire.take(2);
    QCOMPARE(got.size(), 2);
    QStringList senders;
    for (const Datagram &d : got) {
        senders << d.from.toString();
        // The frame is a header without payload: the length field 0c 00 is 12, the header's own
        // size. Both sockets send sequence 0, since the number is taken once per request.
        QCOMPARE(d.data.toHex(' '), QByteArray("3b 61 7c 5e 03 a3 0c 00 00 00 00 00"));
    }
    senders.sort();
    QCOMPARE(senders, QStringList({ "127.0.0.2", "127.0.0.3" }));

    // The counter advanced once per socket.
    QCOMPARE(bs.sendAutoDiscovery(), 0);
    got = wire.take(2);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].sequence(), 2);
    QCOMPARE(got[1].sequence(), 2);
}

void tst_QWxBs::sequenceWrapsThroughRealSends()
{
    QWxBs bs;
    bs.setAddressSource([] { return QList<QHostAddress> { QHostAddress("127.0.0.2") }; });
    QVERIFY(bs.initSockets());
    // Sequences 0 … 65532 go out unheard; the wire is listened to from the next one on.
    for (int i = 0; i < 65533; ++i)
        QCOMPARE(bs.sendAutoDiscovery(), 0);
    Capture wire(QHostAddress::AnyIPv4, groupConfig);
    QVERIFY(wire.ok);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(bs.sendAutoDiscovery(), 0);
    const QList<Datagram> got = wire.take(3);
    QList<int> sequences;
    for (const Datagram &d : got)
        sequences << d.sequence();
    // One datagram per send to the group; 65535 is never sent.
    QCOMPARE(sequences, QList<int>({ 65533, 65534, 0 }));
}

void tst_QWxBs::sendOnlySocketStillSendsBothCopies()
{
    // An address that cannot be bound leaves a socket that sends from a port of the system's choice. Its
    // copy to 0.0.0.0 reaches this host's loopback address, where nothing else is bound here.
    Capture wire(QHostAddress::AnyIPv4, groupConfig);
    Capture local(QHostAddress::LocalHost);
    QVERIFY(wire.ok && local.ok);
    QWxBs bs;
    bs.setAddressSource([] { return QList<QHostAddress> { QHostAddress("192.0.2.1") }; });
    QVERIFY(bs.initSockets());
    QCOMPARE(bs.socketCount(), 1);
    QCOMPARE(bs.sendAutoDiscovery(), 0);
    const QList<Datagram> group = wire.take(1);
    const QList<Datagram> unicast = local.take(1);
    QCOMPARE(group.size(), 1);
    QCOMPARE(unicast.size(), 1);
    // The copies are byte for byte the same, sequence number included, so a receiver that gets
    // both can tell that they are one request.
    QCOMPARE(unicast[0].data, group[0].data);
    QCOMPARE(unicast[0].command(), quint16(WxLink::CmdDiscovery));
}

// Follows one download through two sockets. It consists of two sends: the first takes sequence 2
// and writes twice to the group per socket, the second takes sequence 4 and writes once to the
// group and once to the device. That makes 2 × 3 = 6 group datagrams and 2 × 1 = 2 unicast ones.
void tst_QWxBs::configurationSetOnTheWire()
{
    Capture wire(QHostAddress::AnyIPv4, groupConfig);
    Capture device(QHostAddress("127.0.0.50"));
    QVERIFY(wire.ok && device.ok);
    QWxBs bs;
    bs.setAddressSource([] { return QList<QHostAddress> { QHostAddress("127.0.0.2"), QHostAddress("127.0.0.3") }; });
    QVERIFY(bs.initSockets());
    QCOMPARE(bs.sendAutoDiscovery(), 0); // counter now 2
    QCOMPARE(wire.take(2).size(), 2);

    BS_CONFIG cfg {};
    cfg.DevType = DEV_TYPE_DT;
    cfg.IPAddress = ip("127.0.0.50");
    cfg.GroupId = 3;
    char serial[SERIAL_BUFFER_SIZE] = "0123456789ABCDEF01234567";
    QCOMPARE(bs.on_downloadConfig(serial, &cfg), 0);

    char text[WxLink::MaxConfigText];
    // The expected text comes from the same codec the tests link against, so this test checks
    // framing, addressing and numbering and not the wording of the text.
    const int n = WxConfigCodec::encodeConfig(DEV_TYPE_DT, serial, cfg, text, sizeof text);
    QVERIFY(n > 0);
    const QByteArray payload(text, n);

    // Per socket: two writes to the group from the first send, one from the second; one to the device.
    const QList<Datagram> group = wire.take(6);
    const QList<Datagram> unicast = device.take(2);
    QCOMPARE(group.size(), 6);
    QCOMPARE(unicast.size(), 2);
    // Grouped by sender and sorted, because the order in which datagrams of different sockets
    // arrive is not part of what is promised.
    QMap<QString, QList<int>> groupSeq;
    for (const Datagram &d : group) {
        QCOMPARE(d.command(), quint16(WxLink::CmdConfigSet));
        QCOMPARE(d.data.mid(WxLink::HeaderSize), payload);
        // The length field counts the header as well as the text.
        QCOMPARE(qFromLittleEndian<quint16>(d.data.constData() + 6), quint16(n + WxLink::HeaderSize));
        QCOMPARE(qFromLittleEndian<quint16>(d.data.constData() + 10), quint16(0));
        groupSeq[d.from.toString()] << d.sequence();
    }
    for (auto it = groupSeq.begin(); it != groupSeq.end(); ++it)
        std::sort(it->begin(), it->end());
    const QList<int> expected { 2, 2, 4 };
    QCOMPARE(groupSeq.value("127.0.0.2"), expected);
    QCOMPARE(groupSeq.value("127.0.0.3"), expected);
    for (const Datagram &d : unicast) {
        QCOMPARE(d.data.mid(WxLink::HeaderSize), payload);
        QCOMPARE(d.sequence(), 4);
    }

    QCOMPARE(bs.sendAutoDiscovery(), 0);
    const QList<Datagram> next = wire.take(2);
    QCOMPARE(next.size(), 2);
    // Two sends on two sockets moved the counter from 2 by 4.
    QCOMPARE(next[0].sequence(), 6);
}

void tst_QWxBs::configurationSetOfTypesWithoutTextSendsNothing()
{
    Capture wire(QHostAddress::AnyIPv4, groupConfig);
    QVERIFY(wire.ok);
    QWxBs bs;
    QVERIFY(bs.initSockets());
    BS_CONFIG cfg {};
    // The call returns 0 for these types as well, so only the silence on the wire shows that
    // nothing was sent.
    for (int type : { 2, 3, 7 }) {
        cfg.DevType = type;
        QCOMPARE(bs.on_downloadConfig(const_cast<char *>("AB"), &cfg), 0);
    }
    QCOMPARE(bs.on_downloadConfig(const_cast<char *>("AB"), nullptr), 0);
    cfg.DevType = DEV_TYPE_IF;
    QCOMPARE(bs.on_downloadConfig(const_cast<char *>("AB"), &cfg), 0);
    // Only the voice converter's: three copies to the group (its address 0.0.0.0 takes the fourth).
    const QList<Datagram> got = wire.take(3);
    QCOMPARE(got.size(), 3);
    QVERIFY(got[0].data.mid(WxLink::HeaderSize).startsWith("Serial:AB\nZoneMagic:0\nRunningMode:0\n"));
    // With one socket the counter moves by one per send, so the two sends give 0, 0 and 1.
    // Starting at 0 also shows that the refused calls before did not use up a number.
    QCOMPARE(got[0].sequence(), 0);
    QCOMPARE(got[1].sequence(), 0);
    QCOMPARE(got[2].sequence(), 1);
}

void tst_QWxBs::relayedDataOnTheWire()
{
    Capture wire(QHostAddress::AnyIPv4, groupConfig);
    QVERIFY(wire.ok);
    QWxBs bs;
    QVERIFY(bs.initSockets());
    Received r(bs);
    const QByteArray tlv = QByteArray::fromHex("0a05ff02020507");
    QCOMPARE(bs.on_sendDataRelay(const_cast<char *>(tlv.constData()), uint(tlv.size())), 0);
    // Sent to the group twice: its unicast address is the group too.
    const QList<Datagram> got = wire.take(2);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[1].data, got[0].data);
    // The length field 27 00 is hexadecimal, 39 bytes: 12 of header, 20 of relay header and 7 of
    // data.
    QCOMPARE(got[0].data.toHex(' '),
             QByteArray("3b 61 7c 5e 03 a5 27 00 00 00 00 00 "
                        "00 12 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ff ff ff 0f "
                        "0a 05 ff 02 02 05 07"));
    // The library's own data frame comes back through the group with zone tag 0 and is passed on whole.
    QTRY_COMPARE(r.events, QStringList({ "reportRelayData 27", "reportRelayData 27" }));
    // The reported 27 is decimal: the 20-byte relay header plus 7 bytes of data. The header is
    // passed on, so a receiver has to skip it to reach the data.
    QCOMPARE(r.data[0].mid(WxLink::RelayHeaderSize), tlv);
}

// Tests each size limit from both sides: one byte over gives -2, the limit itself gives 0. The -2
// is distinct from the -1 returned when there is no socket, so a caller can tell the two apart.
void tst_QWxBs::sendLimits()
{
    QWxBs bs;
    QVERIFY(bs.initSockets());
    QByteArray big(WxLink::MaxPayload + 1, 'x');
    QCOMPARE(bs.sendFrame(0, WxLink::CmdRelayData, 0, big.constData(), ushort(big.size())), -2);
    QCOMPARE(bs.sendFrame(0, WxLink::CmdRelayData, 0, big.constData(), WxLink::MaxPayload), 0);
    QCOMPARE(bs.on_sendDataRelay(big.data(), WxLink::MaxRelayData + 1), -2);
    QCOMPARE(bs.on_sendDataRelay(big.data(), WxLink::MaxRelayData), 0);
    // A command the library does not send writes nothing but is not an error.
    QCOMPARE(bs.sendFrame(0, WxLink::CmdConfigReport, 0, "x", 1), 0);
}

void tst_QWxBs::receivedCommands_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QByteArray>("data");

    const QByteArray voice = voicePayload(5, 0xABCDEF, 9);
    QTest::newRow("configuration report")
        << frame(0xA2, "Serial:AB\nDevType:1\nChannel:7\n") << QStringList { "BsDiscovery" } << QByteArray();
    // The expected data begins at offset 20 of the payload: the signal hands out the 640 voice
    // bytes without the relay header, unlike the data signals, which pass their payload on whole.
    QTest::newRow("relayed voice") << frame(0xA4, voice, 321) << QStringList { "RelayVoice abcdef 321 9 640" }
                                   << voice.mid(20, 640);
    QTest::newRow("proxied voice") << frame(0xA6, voice, 7) << QStringList { "ProxyVoice abcdef 7 9 640" }
                                   << voice.mid(20, 640);
    // Payloads given as plain literals end at the first zero byte when they turn into a
    // QByteArray, so these contain none.
    QTest::newRow("relayed data") << frame(0xA5, "\x0b\x02\x05\x02") << QStringList { "reportRelayData 4" }
                                  << QByteArray("\x0b\x02\x05\x02");
    QTest::newRow("proxied data") << frame(0xA7, "\x0b\x02\x05\x03") << QStringList { "reportProxyData 4" }
                                  << QByteArray("\x0b\x02\x05\x03");
    // Voice is accepted by the talker's device type: types 0 and 5 get through in this file, 3 and
    // 7 do not, whichever of the two voice commands carries them.
    QTest::newRow("voice from a panel") << frame(0xA4, voicePayload(3, 1, 1)) << QStringList() << QByteArray();
    QTest::newRow("voice from type 7") << frame(0xA6, voicePayload(7, 1, 1)) << QStringList() << QByteArray();
    QTest::newRow("configuration set") << frame(0xA0, "Serial:AB\n") << QStringList() << QByteArray();
    QTest::newRow("0xA1") << frame(0xA1, "Serial:AB\n") << QStringList() << QByteArray();
    QTest::newRow("discovery") << frame(0xA3, "") << QStringList() << QByteArray();
    QTest::newRow("unknown command") << frame(0x17, "Serial:AB\n") << QStringList() << QByteArray();
    QTest::newRow("report of a panel") << frame(0xA2, "Serial:AB\nDevType:3\n") << QStringList() << QByteArray();
}

void tst_QWxBs::receivedCommands()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, events);
    QFETCH(QByteArray, data);
    QWxBs bs;
    QVERIFY(bs.initSockets());
    Received r(bs);
    sendToEngine(datagram);
    // Also what proves the rows without events: the sentinel was handled after the datagram, so a
    // signal from it would already be recorded.
    QVERIFY(waitForSentinel(r));
    QCOMPARE(r.events, events);
    if (!data.isEmpty())
        QCOMPARE(r.data, QList<QByteArray> { data });
    if (events == QStringList { "BsDiscovery" }) {
        QCOMPARE(r.serial, QByteArray("AB"));
        QCOMPARE(r.cfg.DevType, 1);
        QCOMPARE(r.cfg.Channel, 7);
        // The report did not contain this field, so 60 is the value the engine supplies for a
        // missing one.
        QCOMPARE(r.cfg.JBDepth, 60);
    }
}

void tst_QWxBs::zoneFilterStartsAtZeroAndSelectsData()
{
    QWxBs bs;
    QCOMPARE(bs.zoneFilter(), 0);
    QVERIFY(bs.initSockets());
    Received r(bs);
    sendToEngine(frame(0xA5, "zone5", 5));
    sendToEngine(frame(0xA7, "zone0", 0));
    // The sentinel is sent with zone 0 here and with zone 5 below, following the filter in force
    // each time.
    QVERIFY(waitForSentinel(r));
    QCOMPARE(r.events, QStringList { "reportProxyData 5" });
    QCOMPARE(r.data, QList<QByteArray> { "zone0" });

    // Only the events are cleared; data keeps its earlier entry, so what follows compares events
    // alone.
    r.events.clear();
    bs.setZoneFilter(5);
    sendToEngine(frame(0xA5, "zone5", 5));
    sendToEngine(frame(0xA7, "zone0", 0));
    // Voice is not filtered: its zone tag is the talker's zone.
    sendToEngine(frame(0xA4, voicePayload(0, 1, 2), 0));
    QVERIFY(waitForSentinel(r, 5));
    QCOMPARE(r.events, QStringList({ "reportRelayData 5", "RelayVoice 1 0 2 640" }));
}

// Each row breaks one rule about size: too short for the header, a length field smaller than the
// header or larger than the datagram, voice below its minimum, or a datagram above the maximum.
void tst_QWxBs::malformedDatagramsEmitNothing_data()
{
    QTest::addColumn<QByteArray>("datagram");
    const QByteArray report = frame(0xA2, "Serial:AB\nChannel:7\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("\xA2");
    // One byte short of the 12-byte header.
    QTest::newRow("truncated header") << report.left(11);
    // The header alone takes 12, so 11 would make the payload length negative, or huge if computed
    // unsigned.
    QTest::newRow("report length field too small") << frame(0xA2, "Serial:AB\n", 0, 11);
    QTest::newRow("report length field zero") << frame(0xA2, "Serial:AB\n", 0, 0);
    QTest::newRow("report length field beyond datagram") << frame(0xA2, "Serial:AB\n", 0, 100);
    QTest::newRow("report length field 65535") << frame(0xA2, "Serial:AB\n", 0, 65535);
    // One byte below the 660 that a voice payload needs.
    QTest::newRow("voice cut short") << frame(0xA4, voicePayload(0, 1, 1).left(659));
    QTest::newRow("voice header only") << frame(0xA6, voicePayload(0, 1, 1).left(20));
    // The field claims 12 + 660 = 672 bytes, a complete voice frame, while 40 bytes of payload are
    // there. The rest would be read from whatever the buffer held before.
    QTest::newRow("voice length field beyond datagram") << frame(0xA4, voicePayload(0, 1, 1).left(40), 0, 672);
    QTest::newRow("data length field beyond datagram") << frame(0xA5, "abc", 0, 1472);
    QTest::newRow("oversized report") << frame(0xA2, "Serial:AB\n" + QByteArray(1500, 'x'));
    QTest::newRow("oversized by one byte") << frame(0xA5, QByteArray(WxLink::MaxPayload + 1, 'x'));
    // The length field of 20 looks harmless by itself, so the real size of the datagram has to be
    // tested too.
    QTest::newRow("oversized, small length field") << frame(0xA5, QByteArray(3000, 'x'), 0, 20);
}

void tst_QWxBs::malformedDatagramsEmitNothing()
{
    QFETCH(QByteArray, datagram);
    QWxBs bs;
    QVERIFY(bs.initSockets());
    Received r(bs);
    // A full-size earlier datagram leaves its bytes in the receive buffer; none may be read as data.
    sendToEngine(frame(0xA5, QByteArray(WxLink::MaxPayload, 'Z'), 1));
    // The frame before this one is valid but tagged with zone 1, so the filter drops it and it
    // leaves no event to confuse the check.
    sendToEngine(datagram);
    QVERIFY(waitForSentinel(r));
    QCOMPARE(r.events, QStringList());

    // The same through the engine's receive handling directly, from a buffer of exactly the datagram's size.
    std::unique_ptr<char[]> copy(new char[size_t(qMax(1, datagram.size()))]);
    // The heap block has no byte after the datagram, whereas a QByteArray ends with a hidden zero.
    // A memory checker can thus catch a read even one byte too far. The size is at least 1 so that
    // the empty row has a valid block as well.
    std::memcpy(copy.get(), datagram.constData(), size_t(datagram.size()));
    bs.handleDatagram(copy.get(), datagram.size());
    QCOMPARE(r.events, QStringList());
}

void tst_QWxBs::unicastAndGroupDatagramsAreHandledOnce()
{
    QWxBs bs;
    QVERIFY(bs.initSockets());
    Received r(bs);
    sendToEngine(frame(0xA2, "Serial:G1\n"), groupConfig);
    sendToEngine(frame(0xA2, "Serial:U1\n"), QHostAddress::LocalHost);
    sendToEngine(frame(0xA4, voicePayload(0, 0x10, 1)), groupVoice);
    QVERIFY(waitForSentinel(r));
    // Exact counts matter here: a socket that heard the group through more than one membership or
    // path would raise them.
    QCOMPARE(r.events.count("BsDiscovery"), 2);
    QCOMPARE(r.events.count("RelayVoice 10 0 1 640"), 1);
    QCOMPARE(r.events.size(), 3);
}

void tst_QWxBs::burstIsDrainedOverSeveralPasses()
{
    QWxBs bs;
    QVERIFY(bs.initSockets());
    Received r(bs);
    // The pass bound: a burst is read a few datagrams at a time, between other events, and all arrive.
    int passesWithEvents = 0;
    int seen = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (r.events.size() != seen) {
            seen = r.events.size();
            ++passesWithEvents;
        }
    });
    QUdpSocket tx;
    const int burst = 500;
    // No event loop runs during this loop, so all 500 datagrams, 672 bytes each, wait in the
    // engine's receive buffer before the first is read.
    for (int i = 0; i < burst; ++i)
        tx.writeDatagram(frame(0xA4, voicePayload(0, quint32(i), 1)), groupConfig, WxLink::Port);
    tick.start(0);
    QTRY_COMPARE_WITH_TIMEOUT(r.events.size(), burst, 5000);
    QVERIFY2(passesWithEvents > 1, "the burst was not read in one go");
    // The device id carries the position in the burst, so this also proves the order.
    for (int i = 0; i < burst; ++i)
        QCOMPARE(r.events[i], QString("RelayVoice %1 0 1 640").arg(i, 0, 16));
}

void tst_QWxBs::batchIsToldAheadAndDispatchedInOrder_data()
{
    QTest::addColumn<bool>("told");
    QTest::newRow("without a voice prefetch") << false;
    QTest::newRow("with a voice prefetch") << true;
}

// Runs the same burst with and without the prefetch callback, and the signals must be the same.
// With it, the voice frames of a batch are announced before the first is dispatched, and the
// announcement has to match what is then emitted.
void tst_QWxBs::batchIsToldAheadAndDispatchedInOrder()
{
    QFETCH(bool, told);
    if (!WxPlatform::hasBatchReceive())
        QSKIP("datagrams are read one at a time here");
    QWxBs bs;
    QVERIFY(bs.initSockets());
    Received r(bs);
    QStringList ahead;
    int batches = 0;
    if (told) {
        bs.setVoicePrefetch([&](const QWxBs::VoiceRef *f, int n) {
            ++batches;
            for (int i = 0; i < n; ++i)
                ahead << QString("%1 %2 %3 %4")
                             .arg(f[i].proxied ? "ProxyVoice" : "RelayVoice")
                             .arg(f[i].DevID, 0, 16)
                             .arg(f[i].ZoneMagic)
                             .arg(f[i].GroupID);
        });
    }
    // The receiver of the first data frame moves the zone filter: the datagrams behind it in the same batch,
    // already classified for the hints, must be taken under the new filter.
    QObject::connect(&bs, &QWxBs::reportProxyData, [&] { bs.setZoneFilter(5); });
    QUdpSocket tx;
    const QList<QByteArray> burst = {
        frame(0xA4, voicePayload(0, 0x11, 1), 100),
        frame(0xA2, "Serial:AB\nDevType:1\n"),
        frame(0xA6, voicePayload(5, 0x22, 2), 200),
        frame(0xA4, voicePayload(3, 0x33, 3)), // from a panel: dropped, and not told
        frame(0xA7, "move", 0),
        frame(0xA5, "zone0", 0),
        frame(0xA5, "zone5", 5),
        frame(0xA4, voicePayload(0, 0x44, 4), 300),
    };
    for (const QByteArray &d : burst)
        QCOMPARE(tx.writeDatagram(d, groupConfig, WxLink::Port), qint64(d.size()));
    // The filter is 5 by the time the sentinel is reached, so it has to carry zone 5.
    QVERIFY(waitForSentinel(r, 5));
    const QStringList voice { "RelayVoice 11 100 1 640", "ProxyVoice 22 200 2 640", "RelayVoice 44 300 4 640" };
    // "zone0" would have passed when the batch was read and "zone5" would not; the result is the
    // reverse, because the filter is applied at dispatch.
    QCOMPARE(r.events, QStringList({ voice[0], "BsDiscovery", voice[1], "reportProxyData 4", "reportRelayData 5",
                                     voice[2] }));
    if (told) {
        // All of it was one batch read, so the filter did change halfway through one.
        QCOMPARE(batches, 1);
        QStringList expected;
        // Keeps the first four words and drops the length, which the announcement lines do not
        // contain. The panel's frame, id 33, must be missing from them.
        for (const QString &v : voice)
            expected << v.section(' ', 0, 3);
        QCOMPARE(ahead, expected);
    }
}

void tst_QWxBs::steadyVoiceThatPausesAndResumesIsRead_data()
{
    QTest::addColumn<int>("restMs");
    QTest::addColumn<int>("pauseMs");
    QTest::newRow("no rest") << 0 << 30;
    QTest::newRow("default rest, pause of a few rests") << QWxBs::DefaultReceiveRestMs << 10;
    // Here the voice resumes before the rest has ended, while in the row below the sockets have
    // long been idle by then. The two take different ways back to reading.
    QTest::newRow("longest rest, pause shorter than it") << QWxBs::MaxReceiveRestMs << 5;
    QTest::newRow("longest rest, long pause") << QWxBs::MaxReceiveRestMs << 100;
}

// Steady voice is read by the rest's timer; a pause must hand the sockets back to their notifiers, or the voice
// after it would never be read.
void tst_QWxBs::steadyVoiceThatPausesAndResumesIsRead()
{
    QFETCH(int, restMs);
    QFETCH(int, pauseMs);
    QWxBs bs;
    // Set before the sockets are opened, so the first datagram is already read under this rest.
    bs.setReceiveRestMs(restMs);
    QVERIFY(bs.initSockets());
    Received r(bs);
    QUdpSocket tx;
    int sent = 0;
    // Numbers the frames on through all spurts. The 1 ms wait runs the event loop, so reading goes
    // on while frames keep arriving.
    auto talk = [&](int frames) {
        for (int i = 0; i < frames; ++i, ++sent) {
            tx.writeDatagram(frame(0xA4, voicePayload(0, quint32(sent), 1)), groupVoice, WxLink::Port);
            QTest::qWait(1);
        }
    };
    for (int spurt = 0; spurt < 3; ++spurt) {
        talk(40);
        // Everything sent so far must be in before the pause begins. If reading did not resume,
        // the next spurt would fail here after two seconds.
        QTRY_COMPARE_WITH_TIMEOUT(r.events.size(), sent, 2000);
        QTest::qWait(pauseMs);
    }
    for (int i = 0; i < sent; ++i)
        QCOMPARE(r.events[i], QString("RelayVoice %1 0 1 640").arg(i, 0, 16));
}

void tst_QWxBs::receiveBufferIsLarge()
{
    QWxBs bs;
    // Before initSockets there is no socket to ask, and the size is 0.
    QCOMPARE(bs.receiveBufferSize(), 0);
    QVERIFY(bs.initSockets());
    // Running as root in its namespace, the engine may force past net.core.rmem_max.
    QVERIFY2(bs.receiveBufferSize() >= 4 * 1024 * 1024, qPrintable(QString::number(bs.receiveBufferSize())));
}

namespace {
#ifdef Q_OS_LINUX
// Tries to bind address:port with the given options in a child process running as `uid`; true when it bound.
bool bindsInChild(const QHostAddress &address, quint16 port, bool reuseAddress, bool reusePort, uid_t uid)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // change it. Ids are changed in the child alone, so the test keeps its own.
        if (uid != ::getuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(3);
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        if (reuseAddress)
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (reusePort)
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        sockaddr_in sa {};
        sa.sin_family = AF_INET;
        // The socket address takes port and IP in network byte order, hence the conversion to
        // big-endian.
        sa.sin_port = qToBigEndian<quint16>(port);
        sa.sin_addr.s_addr = qToBigEndian<quint32>(address.toIPv4Address());
        ::_exit(::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status to read, so that is checked first. Exit status
    // 0 alone means that the bind succeeded.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif
}

// The option decides whether the kernel would share the port with a second socket, and the user
// decides whether it may. The last row is the control without either option.
void tst_QWxBs::anotherProcessCannotTakeTheDatagrams_data()
{
    QTest::addColumn<bool>("reuseAddress");
    QTest::addColumn<bool>("reusePort");
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("reuse address, same user") << true << false << false;
    QTest::newRow("reuse address, unprivileged user") << true << false << true;
    QTest::newRow("reuse port, unprivileged user") << false << true << true;
    QTest::newRow("both, unprivileged user") << true << true << true;
    QTest::newRow("plain bind") << false << false << false;
}

void tst_QWxBs::anotherProcessCannotTakeTheDatagrams()
{
#ifndef Q_OS_LINUX
    QSKIP("the port is held against other users on Linux");
#else
    QFETCH(bool, reuseAddress);
    QFETCH(bool, reusePort);
    QFETCH(bool, otherUser);
    QWxBs bs;
    bs.setAddressSource([] { return QList<QHostAddress> { QHostAddress("127.0.0.2") }; });
    QVERIFY(bs.initSockets());
    const uid_t uid = otherUser ? 65534 : ::getuid();
    if (otherUser && ::getuid() != 0)
        QSKIP("changing the user needs root");
    // The wildcard address is tried as well, since a socket bound to it would also match datagrams
    // for 127.0.0.2.
    for (const QHostAddress &a : { QHostAddress("127.0.0.2"), QHostAddress(QHostAddress::AnyIPv4) })
        QVERIFY2(!bindsInChild(a, WxLink::Port, reuseAddress, reusePort, uid), qPrintable(a.toString()));

    // And the link still gets every unicast report.
    Received r(bs);
    QUdpSocket tx;
    for (int i = 0; i < 20; ++i)
        tx.writeDatagram(frame(0xA2, "Serial:U" + QByteArray::number(i) + "\n"), QHostAddress("127.0.0.2"),
                         WxLink::Port);
    // The reports go to a unicast address, where the kernel hands each datagram to one socket. All
    // 20 arriving shows that none went elsewhere.
    QTRY_COMPARE_WITH_TIMEOUT(r.events.count("BsDiscovery"), 20, 5000);
#endif
}

// Supplies the namespace the tests count on: loopback as the only interface, and root rights
// inside it for the buffer size and the change of user.
VELMS_NETNS_TEST_MAIN(tst_QWxBs)
#include "tst_QWxBs.moc"
