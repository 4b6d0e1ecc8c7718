// Figures of the link: configuration reports decoded and texts encoded per second, and voice datagrams
// per second received and dispatched by QWxBs over loopback, next to a minimal plain-socket receive loop in
// the same run. Runs inside a private network namespace; a child process of the same binary sends.

#include "support/NetNs.h"
#include "support/TestFrames.h"
#include "WireText.h"
#include "link/QWxBs.h"
#include "link/WxConfigCodec.h"
#include "link/WxLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QUdpSocket>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>

namespace {
const QHostAddress groupConfig(QStringLiteral("224.0.0.100"));
constexpr int ReceiveBuffer = 32 * 1024 * 1024; // what QWxBs asks for, so both receivers hold the same

QByteArray voiceFrame(quint32 seq)
{
    QByteArray block(TestFrames::VoiceBlockSize, '\0');
    for (int i = 0; i < 4; ++i)
        block[i] = char(seq >> (8 * i));
    QByteArray f = TestFrames::voiceFrame(TestFrames::CmdRelayVoice, DEV_TYPE_BS, 0x123456, 0, 1, block);
    f[8] = char(seq % 65535 & 0xFF);
    f[9] = char((seq % 65535 >> 8) & 0xFF);
    return f;
}

// Sender: `count` voice datagrams to the group, as fast as possible (rate 0) or paced in 1 ms slices.
int runSender(int count, int rate)
{
    QUdpSocket tx;
    tx.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0);
    tx.setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    for (int i = 0; i < count; ++i) {
        if (rate > 0) {
            const auto due = start + std::chrono::microseconds(qint64(i) * 1000000 / rate);
            if (due > clock::now() + std::chrono::microseconds(500))
                std::this_thread::sleep_until(due);
        }
        const QByteArray f = voiceFrame(quint32(i));
        while (tx.writeDatagram(f, groupConfig, WxLink::Port) < 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50)); // socket send buffer full
    }
    return 0;
}

struct Run
{
    int sent = 0;
    int received = 0;
    double seconds = 0; // first to last datagram
    double cpuSeconds = 0; // the receiving process's CPU time, user and system, while the senders ran
    double rate() const { return seconds > 0 ? received / seconds : 0; }
    double cpuMicrosPerDatagram() const { return received ? cpuSeconds * 1e6 / received : 0; }
};

double cpuTime()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop while `senders` child processes send; `received` counts what the receiver under test handled.
// `stallMs` every 250 ms blocks the loop as a busy screen would.
Run measure(int count, int rate, int &received, int stallMs = 0, int senders = 1)
{
    received = 0;
    Run run;
    run.sent = count;
    QElapsedTimer clock;
    qint64 first = -1;
    qint64 last = 0;
    int seen = 0;
    QTimer watch;
    watch.setInterval(1);
    QEventLoop loop;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (received != seen) {
            if (first < 0)
                first = clock.nsecsElapsed();
            last = clock.nsecsElapsed();
            seen = received;
        }
        if (received >= count || (first >= 0 && clock.nsecsElapsed() - last > 300000000LL) || clock.elapsed() > 30000)
            loop.quit();
    });
    QTimer stall;
    if (stallMs > 0) {
        QObject::connect(&stall, &QTimer::timeout, [stallMs] {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < stallMs) { }
        });
        stall.start(250);
    }
    QList<QProcess *> children;
    const double cpuStart = cpuTime();
    clock.start();
    for (int i = 0; i < senders; ++i) {
        auto *p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 { "--send", QString::number(count / senders), QString::number(rate / senders) });
        children << p;
    }
    watch.start();
    loop.exec();
    run.cpuSeconds = cpuTime() - cpuStart;
    for (QProcess *p : children) {
        p->waitForFinished(30000);
        delete p;
    }
    run.sent = count / senders * senders;
    run.received = received;
    run.seconds = first >= 0 ? double(last - first) / 1e9 : 0;
    return run;
}

// The plain loop: one wildcard socket in the group, read until empty on every readyRead.
Run plainLoop(int count, int rate, int senders, bool largeBuffer = true, int stallMs = 0)
{
    QUdpSocket rx;
    rx.bind(QHostAddress::AnyIPv4, WxLink::Port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    rx.joinMulticastGroup(groupConfig);
    int size = ReceiveBuffer;
    if (largeBuffer && setsockopt(int(rx.socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        setsockopt(int(rx.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    int received = 0;
    char buffer[WxLink::MaxFrame + 1];
    volatile char sink = 0;
    QObject::connect(&rx, &QUdpSocket::readyRead, [&] {
        while (rx.hasPendingDatagrams()) {
            if (rx.readDatagram(buffer, sizeof buffer) > 0) {
                sink = sink + buffer[WxLink::HeaderSize + 20];
                ++received;
            }
        }
    });
    return measure(count, rate, received, stallMs, senders);
}

Run engine(int count, int rate, int perPass, int senders, int stallMs = 0, int *granted = nullptr,
           bool receiveTimes = true)
{
    QWxBs bs;
    bs.setDatagramsPerPass(perPass);
    bs.setReceiveTimes(receiveTimes);
    bs.initSockets();
    if (granted)
        *granted = bs.receiveBufferSize();
    int received = 0;
    volatile char sink = 0;
    QObject::connect(&bs, &QWxBs::RelayVoice, [&](uint, uint, uint, void *p, uint) {
        sink = sink + *static_cast<char *>(p);
        ++received;
    });
    return measure(count, rate, received, stallMs, senders);
}

// Dispatch rate from a full queue: `count` datagrams are queued while the receiver's event loop does not run,
// then the loop drains them. The sender's speed does not enter: the figure is the receiver's own rate.
struct Drain
{
    int queued = 0;
    int received = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    double rate() const { return seconds > 0 ? received / seconds : 0; }
};

Drain drainQueued(int count, int &received, QElapsedTimer &lastAt, qint64 &lastNs)
{
    Drain d;
    received = 0;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(), { "--send", QString::number(count), "0" });
    // Blocks without running the event loop: everything stays queued in the receive buffer.
    p.waitForFinished(60000);
    d.queued = count;
    QEventLoop loop;
    QTimer watch;
    watch.setInterval(50);
    int seen = -1;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (received >= count || received == seen)
            loop.quit();
        seen = received;
    });
    const double cpu0 = cpuTime();
    lastAt.start();
    lastNs = 0;
    watch.start();
    loop.exec();
    d.cpuSeconds = cpuTime() - cpu0;
    d.received = received;
    d.seconds = lastNs / 1e9;
    return d;
}

Drain plainDrain(int count)
{
    QUdpSocket rx;
    rx.bind(QHostAddress::AnyIPv4, WxLink::Port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    rx.joinMulticastGroup(groupConfig);
    int size = ReceiveBuffer;
    if (setsockopt(int(rx.socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        setsockopt(int(rx.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    int received = 0;
    QElapsedTimer lastAt;
    qint64 lastNs = 0;
    char buffer[WxLink::MaxFrame + 1];
    volatile char sink = 0;
    QObject::connect(&rx, &QUdpSocket::readyRead, [&] {
        while (rx.hasPendingDatagrams()) {
            if (rx.readDatagram(buffer, sizeof buffer) > 0) {
                sink = sink + buffer[WxLink::HeaderSize + 20];
                ++received;
            }
        }
        lastNs = lastAt.nsecsElapsed();
    });
    return drainQueued(count, received, lastAt, lastNs);
}

Drain engineDrain(int count, int perPass, bool receiveTimes = true)
{
    QWxBs bs;
    bs.setDatagramsPerPass(perPass);
    bs.setReceiveTimes(receiveTimes);
    bs.initSockets();
    int received = 0;
    QElapsedTimer lastAt;
    qint64 lastNs = 0;
    volatile char sink = 0;
    QObject::connect(&bs, &QWxBs::RelayVoice, [&](uint, uint, uint, void *p, uint) {
        sink = sink + *static_cast<char *>(p);
        ++received;
        lastNs = lastAt.nsecsElapsed();
    });
    return drainQueued(count, received, lastAt, lastNs);
}

QByteArray fullBaseStationReport()
{
    BS_CONFIG c;
    std::memset(&c, 0, sizeof c);
    c.Channel = 13;
    c.CallMagic = 123456;
    c.ZoneMagic = 4321;
    c.JBDepth = 80;
    c.IPAddress = WireText::parseDottedAddress("192.168.100.200");
    c.Netmask = WireText::parseDottedAddress("255.255.255.0");
    c.Gateway = WireText::parseDottedAddress("192.168.100.1");
    c.ManagerIp = WireText::parseDottedAddress("192.168.100.10");
    c.AtemIp = WireText::parseDottedAddress("192.168.100.240");
    c.AtemPort = 9910;
    c.Proxy = WireText::parseDottedAddress("10.10.10.1");
    char text[WxLink::MaxConfigText];
    const int n = WxConfigCodec::encodeConfig(DEV_TYPE_BS, "0123456789ABCDEF01234567", c, text, sizeof text);
    // A device reports every key its decoder reads, its type and version included.
    return "Version:1203\nDevType:0\n" + QByteArray(text, n - 1);
}

template<typename F> double perSecond(F f)
{
    QElapsedTimer t;
    t.start();
    qint64 n = 0;
    while (t.elapsed() < 1000) {
        for (int i = 0; i < 1000; ++i)
            f();
        n += 1000;
    }
    return double(n) * 1e9 / double(t.nsecsElapsed());
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--send") == 0) {
        QCoreApplication app(argc, argv);
        return runSender(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    QString error;
    if (!NetNs::enterPrivate(&error)) {
        std::fprintf(stderr, "cannot create a private network namespace: %s\n", qPrintable(error));
        return 1;
    }
    QCoreApplication app(argc, argv);

    const QByteArray report = fullBaseStationReport();
    char serial[SERIAL_BUFFER_SIZE];
    BS_CONFIG cfg;
    volatile int sink = 0;
    const double decoded = perSecond([&] {
        WxConfigCodec::decodeReport(report.constData(), report.size(), serial, &cfg);
        sink = sink + cfg.Channel;
    });
    std::printf("config reports decoded: %.0f /s (full type-0 report, %d bytes; one per station per discovery)\n",
                decoded, int(report.size()));
    char text[WxLink::MaxConfigText];
    const double encoded
        = perSecond([&] { sink = sink + WxConfigCodec::encodeConfig(DEV_TYPE_BS, serial, cfg, text, sizeof text); });
    std::printf("config texts encoded: %.0f /s (type 0; one per operator change)\n", encoded);

    // Capacity: three senders outrun one receiver, so what arrives is what each receiver keeps up with; the
    // receiver's CPU time per datagram is the steadier figure.
    const int burst = 300000;
    const int senders = 3;
    const Run plain = plainLoop(burst, 0, senders);
    int granted = 0;
    const Run one = engine(burst, 0, 1, senders, 0, &granted);
    const Run many = engine(burst, 0, 32, senders);
    std::printf("receive buffer granted to QWxBs: %d bytes (as the kernel reports it, twice the payload room)\n",
                granted);
    auto line = [&](const char *what, const Run &r) {
        std::printf("%s: %.0f voice datagrams/s (%d of %d from %d senders), %.2f us CPU per datagram; "
                    "ratio to the plain loop %.2f (rate), %.2f (CPU)\n",
                    what, r.rate(), r.received, r.sent, senders, r.cpuMicrosPerDatagram(),
                    plain.rate() > 0 ? r.rate() / plain.rate() : 0,
                    r.cpuMicrosPerDatagram() > 0 ? plain.cpuMicrosPerDatagram() / r.cpuMicrosPerDatagram() : 0);
    };
    line("plain-socket loop (reference)", plain);
    line("QWxBs received and dispatched, 1 per socket per pass", one);
    line("QWxBs received and dispatched, 32 per socket per pass", many);

    // The receiver alone: the same queue of datagrams drained by the plain loop and by the engine.
    const int queued = 20000;
    const Drain plainQ = plainDrain(queued);
    const Drain engineQ = engineDrain(queued, 32);
    auto drainLine = [&](const char *what, const Drain &d) {
        std::printf("%s: %.0f datagrams/s dispatched from a queue of %d (%d read), %.2f us CPU per datagram; "
                    "ratio to the plain loop %.2f\n",
                    what, d.rate(), d.queued, d.received, d.received ? d.cpuSeconds * 1e6 / d.received : 0.0,
                    plainQ.rate() > 0 ? d.rate() / plainQ.rate() : 0);
    };
    drainLine("queued, plain-socket loop one datagram per call (reference)", plainQ);
    drainLine("queued, QWxBs received and dispatched, 32 per socket per pass", engineQ);

    // The kernel's receive time of each datagram (the recorder's measure of a talker's pause) against reads
    // without it, alternated so that both meet the same machine; the CPU per datagram is the figure.
    double withCpu = 0, withoutCpu = 0;
    int withN = 0, withoutN = 0;
    for (int round = 0; round < 3; ++round) {
        const Drain a = engineDrain(queued, 32, true);
        const Drain b = engineDrain(queued, 32, false);
        withCpu += a.cpuSeconds;
        withN += a.received;
        withoutCpu += b.cpuSeconds;
        withoutN += b.received;
    }
    const double withUs = withN ? withCpu * 1e6 / withN : 0;
    const double withoutUs = withoutN ? withoutCpu * 1e6 / withoutN : 0;
    std::printf("queued (as after a stall), QWxBs with kernel receive times: %.3f us CPU per datagram (%d read in "
                "3 rounds); without: %.3f us; ratio %.3f\n",
                withUs, withN, withoutUs, withoutUs > 0 ? withUs / withoutUs : 0);
    // Steady voice: the queue is found empty every few milliseconds, so the stamps are not read.
    withCpu = withoutCpu = 0;
    withN = withoutN = 0;
    for (int round = 0; round < 3; ++round) {
        const Run a = engine(50000, 25000, 32, 1, 0, nullptr, true);
        const Run b = engine(50000, 25000, 32, 1, 0, nullptr, false);
        withCpu += a.cpuSeconds;
        withN += a.received;
        withoutCpu += b.cpuSeconds;
        withoutN += b.received;
    }
    std::printf("paced 25000/s, QWxBs with kernel receive times: %.3f us CPU per datagram (%d in 3 rounds); "
                "without: %.3f us; ratio %.3f\n",
                withN ? withCpu * 1e6 / withN : 0, withN, withoutN ? withoutCpu * 1e6 / withoutN : 0,
                withoutN && withoutCpu > 0 ? (withCpu / withN) / (withoutCpu / withoutN) : 0);

    // Voice at its real worst case: 25 000 datagrams per second for 4 s, with the screen busy for 40 ms
    // every 250 ms.
    const int rate = 25000;
    const int count = rate * 4;
    for (int perPass : { 1, 32 }) {
        const Run r = engine(count, rate, perPass, 1, 40);
        std::printf("QWxBs, %d per pass, %d/s with 40 ms stalls every 250 ms: %d of %d delivered (%.3f%% lost)\n",
                    perPass, rate, r.received, r.sent, 100.0 * (r.sent - r.received) / r.sent);
    }
    const Run small = plainLoop(count, rate, 1, false, 40);
    std::printf("plain loop with the default receive buffer, same load and stalls: %d of %d delivered (%.3f%% "
                "lost)\n",
                small.received, small.sent, 100.0 * (small.sent - small.received) / small.sent);
    return sink == 12345 ? 1 : 0;
}
