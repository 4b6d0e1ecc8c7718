#include "VelHalDef.h"
#include "WireText.h"
#include "link/WxConfigCodec.h"
#include "link/WxLink.h"

#include <QtTest>
#include <cstddef>
#include <cstring>

Q_DECLARE_METATYPE(BS_CONFIG)

namespace {
quint32 ip(const char *dotted)
{
    return WireText::parseDottedAddress(dotted);
}

QString dotted(quint32 address)
{
    char text[16];
    WireText::formatDottedAddress(address, text);
    return QString::fromLatin1(text);
}

// A record with a distinct value in every field, so that a key written from the wrong field shows.
BS_CONFIG filledRecord(int devType)
{
    BS_CONFIG c;
    std::memset(&c, 0, sizeof c);
    c.Version = 7;
    c.DevID = 11;
    c.DevIDSum = 12;
    c.DevType = devType;
    c.ScenarioType = 2;
    c.SilenceThreshold = 3;
    c.SilenceSuppress = 4;
    c.TallyType = 5;
    c.TallyGpioType = 1;
    c.DhcpEnable = 1;
    c.Channel = 13;
    c.CallMagic = 1234;
    c.ZoneMagic = 5678;
    c.WirelessRepeat = 1;
    c.RunningMode = 4;
    c.JBDepth = 80;
    c.GroupModeInitial = 2;
    c.NwTallyEnable = 1;
    c.NetworkSync = 1;
    c.IPAddress = ip("192.168.1.50");
    c.Netmask = ip("255.255.255.0");
    c.Gateway = ip("192.168.1.1");
    c.ManagerIp = ip("192.168.1.10");
    c.AtemIp = ip("192.168.1.240");
    c.AtemPort = 9910;
    c.SwitcherBand = 3;
    c.SwitcherModel = 6;
    c.Proxy = ip("10.0.0.1");
    c.Proxy2 = ip("10.0.0.2");
    c.Proxy3 = ip("10.0.0.3");
    c.BmdTallyExt = 2;
    c.GroupId = 9;
    c.LocalId = 10;
    return c;
}

QByteArray encode(int devType, const char *serial, const BS_CONFIG &c)
{
    char out[WxLink::MaxConfigText];
    const int n = WxConfigCodec::encodeConfig(devType, serial, c, out, sizeof out);
    if (n <= 0)
        return QByteArray();
    return QByteArray(out, n);
}

struct Decoded
{
    bool reported = false;
    bool serialTerminated = false;
    QByteArray serial;
    BS_CONFIG cfg;
};

Decoded decode(const QByteArray &text)
{
    Decoded d;
    char serial[SERIAL_BUFFER_SIZE];
    std::memset(&d.cfg, 0xAA, sizeof d.cfg);
    d.reported = WxConfigCodec::decodeReport(text.constData(), text.size(), serial, &d.cfg);
    if (d.reported) {
        d.serialTerminated = serial[SERIAL_BUFFER_SIZE - 1] == '\0';
        d.serial = QByteArray(serial, int(qstrnlen(serial, SERIAL_BUFFER_SIZE)));
    }
    return d;
}

BS_CONFIG zeroRecord()
{
    BS_CONFIG c;
    std::memset(&c, 0, sizeof c);
    return c;
}

bool sameRecord(const BS_CONFIG &a, const BS_CONFIG &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

class tst_WxConfigCodec : public QObject
{
    Q_OBJECT
private slots:
    void outgoingTextPerType_data();
    void outgoingTextPerType();
    void typesWithoutTextEncodeNothing();
    void longestTextFitsItsBound();
    void serialIsCutWhenEncoding();

    void absentKeysTakeTheTypesDefaults_data();
    void absentKeysTakeTheTypesDefaults();
    void eachTypeReadsItsKeysAndIgnoresTheRest_data();
    void eachTypeReadsItsKeysAndIgnoresTheRest();
    void roundTripKeepsEveryCarriedField_data();
    void roundTripKeepsEveryCarriedField();
    void reportEdgeCases_data();
    void reportEdgeCases();
    void reportsOfTypesWithoutTextAreIgnored_data();
    void reportsOfTypesWithoutTextAreIgnored();
    void serialOfTwentyEightCharactersIsCut();
    void textEndsAtItsNulAndAtTheLengthGiven();
    void fullSizePayloadLosesItsLastByte();
    void derivedIdentifiersComeFromTheSerial();

    void decimal_data();
    void decimal();
};

void tst_WxConfigCodec::outgoingTextPerType_data()
{
    QTest::addColumn<int>("devType");
    QTest::addColumn<QByteArray>("text");
    const QByteArray serial = "Serial:0123456789ABCDEF01234567\n";
    QTest::newRow("base station") << int(DEV_TYPE_BS)
                                  << serial
            + "Channel:13\nCallMagic:1234\nZoneMagic:5678\nScenarioType:2\nSilenceThreshold:3\nSilenceSuppress:4\n"
              "RunningMode:4\nWirelessRepeat:1\nSwitcherBand:3\nSwitcherModel:6\nDhcpEnable:1\nTallyType:5\n"
              "TallyGpioType:1\nJBDepth:80\nNetworkSync:1\nGroupModeInitial:2\nNwTallyEnable:1\n"
              "IPAddress:192.168.1.50\nNetmask:255.255.255.0\nGateway:192.168.1.1\nManagerIp:192.168.1.10\n"
              "AtemIp:192.168.1.240\nAtemPort:9910\nProxy:10.0.0.1\nProxy2:10.0.0.2\nProxy3:10.0.0.3\n\n";
    QTest::newRow("repeater") << int(DEV_TYPE_RP)
                              << serial
            + "Channel:13\nCallMagic:1234\nZoneMagic:5678\nWirelessRepeat:1\nRunningMode:4\nDhcpEnable:1\n"
              "JBDepth:80\nNetworkSync:1\nGroupModeInitial:2\nIPAddress:192.168.1.50\nNetmask:255.255.255.0\n"
              "Gateway:192.168.1.1\nManagerIp:192.168.1.10\nProxy:10.0.0.1\nProxy2:10.0.0.2\nProxy3:10.0.0.3\n\n";
    QTest::newRow("wired host") << int(DEV_TYPE_CT)
                                << serial
            + "ZoneMagic:5678\nScenarioType:2\nSilenceThreshold:3\nSilenceSuppress:4\nRunningMode:4\n"
              "IPAddress:192.168.1.50\nNetmask:255.255.255.0\nGateway:192.168.1.1\nDhcpEnable:1\n"
              "GroupModeInitial:2\nJBDepth:80\nNwTallyEnable:1\nProxy:10.0.0.1\nProxy2:10.0.0.2\nProxy3:10.0.0.3\n"
              "ManagerIp:192.168.1.10\n";
    QTest::newRow("wired extension") << int(DEV_TYPE_DT)
                                     << serial
            + "ZoneMagic:5678\nScenarioType:2\nSilenceThreshold:3\nSilenceSuppress:4\nGroupId:9\nLocalId:10\n"
              "DhcpEnable:1\nRunningMode:4\nJBDepth:80\nGroupModeInitial:2\nIPAddress:192.168.1.50\n"
              "Netmask:255.255.255.0\nGateway:192.168.1.1\nProxy:10.0.0.1\nProxy2:10.0.0.2\nProxy3:10.0.0.3\n"
              "ManagerIp:192.168.1.10\n";
    QTest::newRow("voice converter") << int(DEV_TYPE_IF)
                                     << serial
            + "ZoneMagic:5678\nRunningMode:4\nDhcpEnable:1\nJBDepth:80\nGroupModeInitial:2\nAtemIp:192.168.1.240\n"
              "AtemPort:9910\nIPAddress:192.168.1.50\nNetmask:255.255.255.0\nGateway:192.168.1.1\n"
              "ManagerIp:192.168.1.10\nProxy:10.0.0.1\nProxy2:10.0.0.2\nProxy3:10.0.0.3\nSwitcherBand:3\n"
              "SwitcherModel:6\nTallyType:5\nTallyGpioType:1\nNwTallyEnable:1\n";
}

void tst_WxConfigCodec::outgoingTextPerType()
{
    QFETCH(int, devType);
    QFETCH(QByteArray, text);
    const QByteArray out = encode(devType, "0123456789ABCDEF01234567", filledRecord(devType));
    // The NUL travels with the text.
    QCOMPARE(out, text + '\0');
}

void tst_WxConfigCodec::typesWithoutTextEncodeNothing()
{
    char out[WxLink::MaxConfigText];
    for (int type : { 2, 3, 7, -1 })
        QCOMPARE(WxConfigCodec::encodeConfig(type, "AB", filledRecord(type), out, sizeof out), -1);
}

void tst_WxConfigCodec::longestTextFitsItsBound()
{
    BS_CONFIG c;
    std::memset(&c, 0xFF, sizeof c); // addresses 255.255.255.255, integers -1
    for (int32_t *f = &c.Version; f <= &c.LocalId; ++f)
        *f = std::numeric_limits<int32_t>::min();
    const char serial[] = "0123456789ABCDEF0123456789X"; // 27 characters, the most a serial holds
    for (int type : { 0, 1, 4, 5, 6 }) {
        char out[WxLink::MaxConfigText];
        const int n = WxConfigCodec::encodeConfig(type, serial, c, out, sizeof out);
        QVERIFY2(n > 0 && n <= WxLink::MaxConfigText, qPrintable(QString("type %1: %2 bytes").arg(type).arg(n)));
        QCOMPARE(int(std::strlen(out)) + 1, n);
    }
    // Too small a buffer is refused, never overrun.
    char small[64];
    QCOMPARE(WxConfigCodec::encodeConfig(0, serial, c, small, sizeof small), -1);
    // The bound is exact: the text and its NUL fit a buffer of that size, and not one byte less.
    char out[WxLink::MaxConfigText];
    const int n = WxConfigCodec::encodeConfig(0, serial, c, out, sizeof out);
    QCOMPARE(WxConfigCodec::encodeConfig(0, serial, c, out, n), n);
    QCOMPARE(WxConfigCodec::encodeConfig(0, serial, c, out, n - 1), -1);
}

void tst_WxConfigCodec::serialIsCutWhenEncoding()
{
    // A serial buffer without its NUL is read no further than its 27 characters.
    char serial[SERIAL_BUFFER_SIZE + 8];
    std::memset(serial, 'A', sizeof serial);
    const QByteArray out = encode(DEV_TYPE_CT, serial, zeroRecord());
    QVERIFY(out.startsWith("Serial:" + QByteArray(27, 'A') + "\nZoneMagic:0\n"));
    QVERIFY(encode(DEV_TYPE_CT, nullptr, zeroRecord()).startsWith("Serial:\nZoneMagic:0\n"));
}

void tst_WxConfigCodec::absentKeysTakeTheTypesDefaults_data()
{
    QTest::addColumn<int>("devType");
    QTest::addColumn<int>("jbDepth");
    QTest::addColumn<QString>("managerIp");
    QTest::addColumn<QString>("atemIp");
    QTest::addColumn<int>("groupId");
    QTest::addColumn<int>("localId");
    QTest::newRow("base station") << 0 << 60 << "0.0.0.0"
                                  << "0.0.0.0" << 0 << 0;
    QTest::newRow("repeater") << 1 << 60 << "0.0.0.0"
                              << "0.0.0.0" << 0 << 0;
    QTest::newRow("wired host") << 4 << 60 << "255.255.255.255"
                                << "0.0.0.0" << 0 << 0;
    QTest::newRow("wired extension") << 5 << 60 << "255.255.255.255"
                                     << "0.0.0.0" << 1 << 1;
    QTest::newRow("voice converter") << 6 << 0 << "0.0.0.0"
                                     << "255.255.255.255" << 0 << 0;
}

void tst_WxConfigCodec::absentKeysTakeTheTypesDefaults()
{
    QFETCH(int, devType);
    QFETCH(int, jbDepth);
    QFETCH(QString, managerIp);
    QFETCH(QString, atemIp);
    QFETCH(int, groupId);
    QFETCH(int, localId);
    const Decoded d = decode("Serial:AB\nDevType:" + QByteArray::number(devType) + "\n");
    QVERIFY(d.reported);
    QCOMPARE(d.serial, QByteArray("AB"));

    BS_CONFIG expected = zeroRecord();
    expected.DevType = devType;
    expected.JBDepth = jbDepth;
    expected.ManagerIp = ip(managerIp.toLatin1());
    expected.AtemIp = ip(atemIp.toLatin1());
    expected.GroupId = groupId;
    expected.LocalId = localId;
    expected.DevID = d.cfg.DevID;
    expected.DevIDSum = d.cfg.DevIDSum;
    QCOMPARE(dotted(d.cfg.ManagerIp), managerIp);
    QCOMPARE(dotted(d.cfg.AtemIp), atemIp);
    QCOMPARE(d.cfg.JBDepth, jbDepth);
    QVERIFY2(sameRecord(d.cfg, expected), "every other field, and the tail, is 0");
}

namespace {
// Every key of the record that a text can carry, with where it lives and whether it is an address.
struct KeyField
{
    const char *key;
    std::size_t offset;
    bool address;
};
#define KEY(name, address) { #name, offsetof(BS_CONFIG, name), address }
const KeyField kAllKeys[] = {
    KEY(Version, false),       KEY(ScenarioType, false),  KEY(SilenceThreshold, false), KEY(SilenceSuppress, false),
    KEY(TallyType, false),     KEY(TallyGpioType, false), KEY(DhcpEnable, false),       KEY(Channel, false),
    KEY(CallMagic, false),     KEY(ZoneMagic, false),     KEY(WirelessRepeat, false),   KEY(RunningMode, false),
    KEY(JBDepth, false),       KEY(GroupModeInitial, false), KEY(NwTallyEnable, false), KEY(NetworkSync, false),
    KEY(IPAddress, true),      KEY(Netmask, true),        KEY(Gateway, true),           KEY(ManagerIp, true),
    KEY(AtemIp, true),         KEY(AtemPort, false),      KEY(SwitcherBand, false),     KEY(SwitcherModel, false),
    KEY(Proxy, true),          KEY(Proxy2, true),         KEY(Proxy3, true),            KEY(BmdTallyExt, false),
    KEY(GroupId, false),       KEY(LocalId, false),
};
#undef KEY

// The keys each type's decoder recognises, as the protocol lists them (DevType and Serial aside).
QByteArrayList keysReadBy(int devType)
{
    switch (devType) {
    case 0:
        return { "Version",       "IPAddress",     "Netmask",      "Gateway",     "ManagerIp",        "AtemIp",
                 "AtemPort",      "Channel",       "CallMagic",    "ScenarioType", "SilenceThreshold", "SilenceSuppress",
                 "TallyType",     "TallyGpioType", "Proxy",        "Proxy2",      "Proxy3",           "ZoneMagic",
                 "DhcpEnable",    "SwitcherBand",  "SwitcherModel", "RunningMode", "WirelessRepeat",  "JBDepth",
                 "NetworkSync",   "GroupModeInitial", "NwTallyEnable" };
    case 1:
        return { "Version",   "IPAddress",  "Netmask",   "Gateway",        "ManagerIp",   "Channel",     "CallMagic",
                 "DhcpEnable", "Proxy",     "Proxy2",    "Proxy3",         "ZoneMagic",   "WirelessRepeat",
                 "RunningMode", "JBDepth",  "NetworkSync", "GroupModeInitial" };
    case 4:
        return { "Version",    "IPAddress",    "Netmask",  "Gateway",  "ManagerIp",   "CallMagic",  "ScenarioType",
                 "SilenceThreshold", "SilenceSuppress", "ZoneMagic", "DhcpEnable", "Proxy", "Proxy2", "Proxy3",
                 "RunningMode", "JBDepth",     "GroupModeInitial", "NwTallyEnable" };
    case 5:
        return { "Version",  "IPAddress", "Netmask", "Gateway", "ManagerIp", "ScenarioType", "DhcpEnable",
                 "SilenceThreshold", "SilenceSuppress", "ZoneMagic", "GroupId", "LocalId", "Proxy", "Proxy2",
                 "Proxy3", "RunningMode", "JBDepth", "GroupModeInitial" };
    case 6:
        return { "Version",   "DhcpEnable", "ZoneMagic", "RunningMode", "JBDepth",  "GroupModeInitial", "IPAddress",
                 "Netmask",   "Gateway",    "ManagerIp", "Proxy",       "Proxy2",   "Proxy3",           "AtemIp",
                 "AtemPort",  "TallyType",  "TallyGpioType", "SwitcherBand", "SwitcherModel", "NwTallyEnable" };
    default:
        return {};
    }
}

quint32 fieldAt(const BS_CONFIG &c, std::size_t offset)
{
    quint32 v;
    std::memcpy(&v, reinterpret_cast<const char *>(&c) + offset, sizeof v);
    return v;
}
} // namespace

void tst_WxConfigCodec::eachTypeReadsItsKeysAndIgnoresTheRest_data()
{
    QTest::addColumn<int>("devType");
    QTest::addColumn<int>("keyIndex");
    QTest::addColumn<bool>("read");
    for (int t : { 0, 1, 4, 5, 6 }) {
        const QByteArrayList readKeys = keysReadBy(t);
        for (int k = 0; k < int(sizeof kAllKeys / sizeof kAllKeys[0]); ++k) {
            const bool read = readKeys.contains(kAllKeys[k].key);
            QTest::addRow("type %d %s %s", t, read ? "reads" : "ignores", kAllKeys[k].key) << t << k << read;
        }
    }
}

void tst_WxConfigCodec::eachTypeReadsItsKeysAndIgnoresTheRest()
{
    QFETCH(int, devType);
    QFETCH(int, keyIndex);
    QFETCH(bool, read);
    const KeyField &f = kAllKeys[keyIndex];
    // A value no default has, so that a read key shows and an ignored one leaves the default.
    const QByteArray value = f.address ? QByteArray("10.20.30.40") : QByteArray("4711");
    const quint32 expectedIfRead = f.address ? ip("10.20.30.40") : 4711u;
    const QByteArray head = "Serial:0123456789ABCDEF01234567\nDevType:" + QByteArray::number(devType) + "\n";
    const Decoded without = decode(head);
    const Decoded with = decode(head + f.key + ':' + value + '\n');
    QVERIFY(without.reported && with.reported);
    const quint32 got = fieldAt(with.cfg, f.offset);
    if (read)
        QCOMPARE(got, expectedIfRead);
    else
        QCOMPARE(got, fieldAt(without.cfg, f.offset));
    // Nothing else moves: one key fills one field.
    BS_CONFIG expected = without.cfg;
    std::memcpy(reinterpret_cast<char *>(&expected) + f.offset, &got, sizeof got);
    QVERIFY2(sameRecord(with.cfg, expected), f.key);
}

void tst_WxConfigCodec::roundTripKeepsEveryCarriedField_data()
{
    QTest::addColumn<int>("devType");
    for (int t : { 0, 1, 4, 5, 6 })
        QTest::addRow("type %d", t) << t;
}

void tst_WxConfigCodec::roundTripKeepsEveryCarriedField()
{
    QFETCH(int, devType);
    const BS_CONFIG sent = filledRecord(devType);
    // A device answers with what it was sent plus its type and version.
    QByteArray text = "DevType:" + QByteArray::number(devType) + "\nVersion:7\n";
    text += encode(devType, "0123456789ABCDEF01234567", sent);
    const Decoded d = decode(text);
    QVERIFY(d.reported);
    QCOMPARE(d.serial, QByteArray("0123456789ABCDEF01234567"));
    QCOMPARE(d.cfg.DevType, devType);
    QCOMPARE(d.cfg.Version, 7);
    QCOMPARE(d.cfg.BmdTallyExt, 0); // lives only in the library's cache
    // Every field the type's text carries comes back; the others read as their absent value. On its own this
    // compares the encoder with itself; the exact texts of outgoingTextPerType pin what it writes.
    const QByteArray again = encode(devType, "0123456789ABCDEF01234567", d.cfg);
    QCOMPARE(again, encode(devType, "0123456789ABCDEF01234567", sent));
}

void tst_WxConfigCodec::reportEdgeCases_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");

    QTest::newRow("three-line repeater") << QByteArray("Serial:AB\nDevType:1\nChannel:7\n") << QByteArray("AB")
                                         << "Channel"
                                         << "7";
    QTest::newRow("no DevType decodes as base station")
        << QByteArray("Serial:AB\nNetworkSync:1\n") << QByteArray("AB") << "DevType"
        << "0";
    QTest::newRow("no DevType reads base-station keys")
        << QByteArray("Serial:AB\nNetworkSync:1\n") << QByteArray("AB") << "NetworkSync"
        << "1";
    QTest::newRow("proxy 255.255.255.255 is none") << QByteArray("Proxy:255.255.255.255\n") << QByteArray() << "Proxy"
                                                   << "0.0.0.0";
    QTest::newRow("unparsable proxy is none") << QByteArray("Proxy2:none\n") << QByteArray() << "Proxy2"
                                              << "0.0.0.0";
    QTest::newRow("unparsable address") << QByteArray("IPAddress:none\n") << QByteArray() << "IPAddress"
                                        << "255.255.255.255";
    QTest::newRow("empty payload") << QByteArray() << QByteArray() << "JBDepth"
                                   << "60";
    QTest::newRow("key in other case is ignored") << QByteArray("channel:7\n") << QByteArray() << "Channel"
                                                  << "0";
    QTest::newRow("last occurrence wins") << QByteArray("Channel:7\nChannel:9\n") << QByteArray() << "Channel"
                                          << "9";
    QTest::newRow("key of another type is ignored")
        << QByteArray("DevType:1\nScenarioType:2\n") << QByteArray() << "ScenarioType"
        << "0";
    QTest::newRow("number stops at first non-digit") << QByteArray("Channel: -12x\n") << QByteArray() << "Channel"
                                                     << "-12";
    QTest::newRow("no digits read as 0") << QByteArray("Channel:x\n") << QByteArray() << "Channel"
                                         << "0";
    QTest::newRow("value may hold a colon") << QByteArray("Serial:A:B\n") << QByteArray("A:B") << "DevType"
                                            << "0";
    QTest::newRow("line without colon spoils the next pair")
        << QByteArray("garbage\nChannel:7\nCallMagic:5\n") << QByteArray() << "Channel"
        << "0";
    QTest::newRow("pair after the spoilt one")
        << QByteArray("garbage\nChannel:7\nCallMagic:5\n") << QByteArray() << "CallMagic"
        << "5";
    // strtok skips only colons before a key, so the line feed of an empty line stays in front of it.
    QTest::newRow("empty line spoils the next key")
        << QByteArray("Channel:7\n\nCallMagic:5\n") << QByteArray() << "CallMagic"
        << "0";
    QTest::newRow("carriage return stays in the value")
        << QByteArray("Serial:AB\r\nChannel:7\r\n") << QByteArray("AB\r") << "Channel"
        << "7";
    QTest::newRow("address with trailing carriage return")
        << QByteArray("IPAddress:10.1.2.3\r\n") << QByteArray() << "IPAddress"
        << "10.1.2.3";
    QTest::newRow("DevType found inside a value picks the decoder")
        << QByteArray("Serial:xDevType:4\n") << QByteArray("xDevType:4") << "ManagerIp"
        << "255.255.255.255";
    QTest::newRow("first DevType picks the decoder, last sets the field")
        << QByteArray("DevType:5\nDevType:4\n") << QByteArray() << "GroupId"
        << "1";
    QTest::newRow("last DevType sets the field") << QByteArray("DevType:5\nDevType:4\n") << QByteArray() << "DevType"
                                                 << "4";
}

void tst_WxConfigCodec::reportEdgeCases()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, serial);
    QFETCH(QString, field);
    QFETCH(QString, value);
    const Decoded d = decode(text);
    QVERIFY(d.reported);
    QCOMPARE(d.serial, serial);
    const QMap<QString, QString> got {
        { "Channel", QString::number(d.cfg.Channel) },
        { "CallMagic", QString::number(d.cfg.CallMagic) },
        { "DevType", QString::number(d.cfg.DevType) },
        { "NetworkSync", QString::number(d.cfg.NetworkSync) },
        { "ScenarioType", QString::number(d.cfg.ScenarioType) },
        { "JBDepth", QString::number(d.cfg.JBDepth) },
        { "GroupId", QString::number(d.cfg.GroupId) },
        { "Proxy", dotted(d.cfg.Proxy) },
        { "Proxy2", dotted(d.cfg.Proxy2) },
        { "IPAddress", dotted(d.cfg.IPAddress) },
        { "ManagerIp", dotted(d.cfg.ManagerIp) },
    };
    QVERIFY2(got.contains(field), qPrintable(field));
    QCOMPARE(got.value(field), value);
}

void tst_WxConfigCodec::reportsOfTypesWithoutTextAreIgnored_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("matrix") << QByteArray("Serial:AB\nDevType:2\n");
    QTest::newRow("panel") << QByteArray("Serial:AB\nDevType:3\n");
    QTest::newRow("above 6") << QByteArray("Serial:AB\nDevType:7\n");
    QTest::newRow("negative") << QByteArray("Serial:AB\nDevType:-1\n");
    QTest::newRow("longer than a payload") << QByteArray("Serial:AB\n") + QByteArray(WxLink::MaxPayload, 'x');
}

void tst_WxConfigCodec::reportsOfTypesWithoutTextAreIgnored()
{
    QFETCH(QByteArray, text);
    QVERIFY(!decode(text).reported);
}

void tst_WxConfigCodec::serialOfTwentyEightCharactersIsCut()
{
    const QByteArray serial(40, '7');
    const Decoded d = decode("Serial:" + serial + "\nChannel:3\n");
    QVERIFY(d.reported);
    QVERIFY(d.serialTerminated);
    QCOMPARE(d.serial, serial.left(27));
    QCOMPARE(d.cfg.Channel, 3);
}

void tst_WxConfigCodec::textEndsAtItsNulAndAtTheLengthGiven()
{
    QByteArray text("Channel:7\n");
    text += '\0';
    text += "CallMagic:5\n";
    Decoded d = decode(text);
    QCOMPARE(d.cfg.Channel, 7);
    QCOMPARE(d.cfg.CallMagic, 0);

    // Bytes past the length (left over from an earlier datagram) are not data.
    const QByteArray buffer("Channel:7\nCallMagic:5\n");
    char serial[SERIAL_BUFFER_SIZE];
    BS_CONFIG cfg;
    QVERIFY(WxConfigCodec::decodeReport(buffer.constData(), 12, serial, &cfg));
    QCOMPARE(cfg.Channel, 7);
    QCOMPARE(cfg.CallMagic, 0);
    QVERIFY(WxConfigCodec::decodeReport(buffer.constData(), 8, serial, &cfg));
    QCOMPARE(cfg.Channel, 0); // "Channel:" without a value: no pair
    QVERIFY(!WxConfigCodec::decodeReport(buffer.constData(), -1, serial, &cfg));
}

void tst_WxConfigCodec::fullSizePayloadLosesItsLastByte()
{
    // A full payload ends one byte early, where the receive buffer has room for the NUL.
    QByteArray text = "Channel:7\nCallMagic:";
    text += QByteArray(WxLink::MaxPayload - text.size() - 2, ' ') + "45";
    QCOMPARE(text.size(), WxLink::MaxPayload);
    const Decoded d = decode(text);
    QVERIFY(d.reported);
    QCOMPARE(d.cfg.CallMagic, 4);
    QCOMPARE(decode(text.left(WxLink::MaxPayload - 1)).cfg.CallMagic, 4);
    QCOMPARE(decode(text.left(WxLink::MaxPayload - 3) + "45").cfg.CallMagic, 45);
}

void tst_WxConfigCodec::derivedIdentifiersComeFromTheSerial()
{
    const Decoded d = decode("Serial:010000000100000000000000\n");
    QCOMPARE(d.cfg.DevID, 0u);
    QCOMPARE(d.cfg.DevIDSum, 2u);
    // A short serial reads NULs from its zero-filled buffer: those bytes count as 0xFF.
    const Decoded s = decode("Serial:01\n");
    char buffer[SERIAL_BUFFER_SIZE] = "01";
    QCOMPARE(s.cfg.DevID, calcDevID(buffer, SERIAL_BUFFER_SIZE, DEV_ID_BITS));
    QCOMPARE(s.cfg.DevID, 0xFFFF01u ^ 0xFFFFFFu ^ 0xFFFFFFu);
}

void tst_WxConfigCodec::decimal_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << QByteArray("42") << 42;
    QTest::newRow("leading blanks and sign") << QByteArray(" \t-17") << -17;
    QTest::newRow("plus") << QByteArray("+5") << 5;
    QTest::newRow("stops at non-digit") << QByteArray("12ab3") << 12;
    QTest::newRow("no digits") << QByteArray("abc") << 0;
    QTest::newRow("sign only") << QByteArray("-") << 0;
    QTest::newRow("most negative") << QByteArray("-2147483648") << std::numeric_limits<int>::min();
    QTest::newRow("saturates high") << QByteArray("99999999999999999999") << std::numeric_limits<int>::max();
    QTest::newRow("saturates low") << QByteArray("-99999999999999999999") << std::numeric_limits<int>::min();
}

void tst_WxConfigCodec::decimal()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(WxConfigCodec::parseDecimal(text.constData(), text.size()), value);
}

QTEST_APPLESS_MAIN(tst_WxConfigCodec)
#include "tst_WxConfigCodec.moc"
