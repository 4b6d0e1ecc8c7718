// velsim: a fleet of simulated intercom devices on the link, for trying VelMs without hardware and for its
// end-to-end tests.

#include "SimEngine.h"
#include "SimPlatform.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTimer>

#include <cctype>
#include <cstdio>

namespace {

QByteArray generatedSerial(QRandomGenerator &rng)
{
    QByteArray bytes(12, '\0');
    for (char &b : bytes)
        b = char(rng.bounded(256));
    return bytes.toHex().toUpper();
}

bool isSerial(const QByteArray &s)
{
    if (s.size() != 24)
        return false;
    for (char c : s) {
        if (!isxdigit(uchar(c)))
            return false;
    }
    return true;
}

QByteArray firstLocalAddress()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        if (!(i.flags() & QNetworkInterface::IsUp) || (i.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return e.ip().toString().toLatin1();
        }
    }
    return "127.0.0.1";
}

// "talk" command words from a --talk option: dev:zone:group:seconds
QByteArray talkCommand(const QString &talk, const QStringList &extra)
{
    const QStringList p = talk.split(':');
    if (p.size() != 4)
        return QByteArray();
    return ("talk " + p.join(' ') + (extra.isEmpty() ? QString() : ' ' + extra.join(' '))).toLocal8Bit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velsim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMS_VERSION));

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral(
            "Simulated intercom devices for VelMs: wireless hosts (type 0), repeaters (1), wired hosts (4),\n"
            "wired extensions (5) and voice converters (6) on UDP port 23458, groups 224.0.0.100 and 224.0.0.200.\n"
            "Answers discovery, applies configuration sets addressed to its serials, reports every few seconds,\n"
            "relays voice and prints the call-control records it receives.\n\n"
            "Output: one line per event, prefixed with seconds since start, e.g.\n"
            "  device index=0 serial=... type=0 devid=...     rx discovery from=... seq=...\n"
            "  rx config-set serial=... form=ok text=\"...\"   applied serial=... changed=Channel=9\n"
            "  rx callctrl zone=0 status=2 count=2 ids=5,7   talk-end serial=... frames=250 bytes=160000\n\n")
        + SimEngine::commandHelp());
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions({
        { "devices",
          "Devices to simulate, comma separated: TYPE (one device), TYPE:COUNT, or TYPE=SERIAL (24 hex digits). "
          "Default: 0,1,4,5,6.",
          "list", "0,1,4,5,6" },
        { "seed", "Seed of the generated serials and configurations (default 1).", "n", "1" },
        { "heartbeat", "Seconds between a device's own reports; 0 for none (default 3).", "seconds", "3" },
        { "target", "Where the devices send: a group or an address (default 224.0.0.100).", "address", "224.0.0.100" },
        { "bind", "Local address whose interface is used (default: any).", "address" },
        { "ip", "Address the devices report as their own (default: this host's first non-loopback IPv4).", "address" },
        { "talk", "Start a talk at once: DEV:ZONE:GROUP:SECONDS (DEV a serial or index); repeatable.", "talk" },
        { "spurt", "Talk spurt length of --talk in ms (default: continuous).", "ms", "0" },
        { "pause", "Pause between spurts of --talk in ms.", "ms", "0" },
        { "proxy", "--talk sends proxied voice (0xA6) instead of relayed (0xA4)." },
        { "tone", "Tone of --talk in Hz (default 440).", "hz", "440" },
        { "file", "Raw 16 kHz s16le mono file that --talk sends instead of the tone (looped).", "path" },
        { "answer-status", "Answer every call-control record with terminal status records (TLV type 11)." },
        { "zone-tag", "Zone tag of the data frames the devices send (default 0).", "n", "0" },
        { "burst", "Send the answers of all devices at once instead of paced." },
        { "quiet", "Do not print every report sent." },
        { "no-stdin", "Do not read commands from standard input." },
        { "exit-after", "End after this many seconds.", "seconds" },
    });
    p.process(app);

    SimOptions opt;
    bool ok = true;
    opt.heartbeatSeconds = p.value("heartbeat").toDouble(&ok);
    if (!ok || opt.heartbeatSeconds < 0) {
        std::fprintf(stderr, "velsim: --heartbeat needs a number of seconds\n");
        return 2;
    }
    opt.target = QHostAddress(p.value("target"));
    if (opt.target.protocol() != QAbstractSocket::IPv4Protocol) {
        std::fprintf(stderr, "velsim: --target needs an IPv4 address\n");
        return 2;
    }
    if (p.isSet("bind")) {
        opt.bindAddress = QHostAddress(p.value("bind"));
        if (opt.bindAddress.protocol() != QAbstractSocket::IPv4Protocol) {
            std::fprintf(stderr, "velsim: --bind needs an IPv4 address\n");
            return 2;
        }
    }
    opt.dataZoneTag = quint16(p.value("zone-tag").toUInt());
    opt.answerStatus = p.isSet("answer-status");
    opt.quiet = p.isSet("quiet");
    opt.burst = p.isSet("burst");

    SimEngine engine(opt);
    const quint32 seed = p.value("seed").toUInt();
    QRandomGenerator rng(seed);
    const QByteArray ip = p.isSet("ip") ? p.value("ip").toLatin1() : firstLocalAddress();
    int n = 0;
    for (const QString &item : p.value("devices").split(',', Qt::SkipEmptyParts)) {
        const QString s = item.trimmed();
        int type = -1;
        int count = 1;
        QByteArray serial;
        if (s.contains('=')) {
            type = s.section('=', 0, 0).toInt(&ok);
            serial = s.section('=', 1).toLatin1();
            if (!isSerial(serial)) {
                std::fprintf(stderr, "velsim: %s is not a serial of 24 hexadecimal digits\n", serial.constData());
                return 2;
            }
        } else if (s.contains(':')) {
            type = s.section(':', 0, 0).toInt(&ok);
            bool ok2 = false;
            count = s.section(':', 1).toInt(&ok2);
            ok = ok && ok2 && count > 0;
        } else {
            type = s.toInt(&ok);
        }
        if (!ok || !(type == 0 || type == 1 || type == 4 || type == 5 || type == 6)) {
            std::fprintf(stderr, "velsim: bad device \"%s\" (types 0, 1, 4, 5, 6)\n", qPrintable(s));
            return 2;
        }
        for (int i = 0; i < count; ++i)
            engine.addDevice(type, serial.isEmpty() ? generatedSerial(rng) : serial, seed * 7919u + quint32(n++), ip);
    }

    SimPlatform::installQuitHandler();
    QString error;
    if (!engine.start(&error)) {
        std::fprintf(stderr, "velsim: %s\n", qPrintable(error));
        return 1;
    }
    QStringList talkExtra;
    if (p.value("spurt").toInt() > 0)
        talkExtra << "spurt" << p.value("spurt") << "pause" << p.value("pause");
    if (p.isSet("proxy"))
        talkExtra << "proxy";
    if (p.isSet("file"))
        talkExtra << "file" << p.value("file");
    else
        talkExtra << "tone" << p.value("tone");
    for (const QString &t : p.values("talk")) {
        const QByteArray c = talkCommand(t, talkExtra);
        if (c.isEmpty()) {
            std::fprintf(stderr, "velsim: --talk needs DEV:ZONE:GROUP:SECONDS\n");
            return 2;
        }
        engine.command(c);
    }
    if (!p.isSet("no-stdin"))
        SimPlatform::watchStdin(
            &engine, [&engine](const QByteArray &line) { engine.command(line); }, []() {});
    if (p.isSet("exit-after"))
        QTimer::singleShot(int(p.value("exit-after").toDouble() * 1000), &app, &QCoreApplication::quit);

    const int rc = app.exec();
    engine.printSummary();
    return rc;
}
