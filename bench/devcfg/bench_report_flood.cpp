// The report flood of a LAN host against the whole program path: configuration reports of ever new serials
// arrive on the link's group at a fixed rate, while the library (link, registry, recorder) and the device page
// run on the GUI thread, as in the program. Figures: CPU time of the GUI thread per wall second and the
// longest gap of its event loop, against a plain socket on the GUI thread that only reads the same datagrams
// (the cost of receiving them at all), both in this run; plus rows on the page and reports the registry
// ignored. Runs in a private network namespace of its own (root needed); nothing leaves it.
// Usage: bench_report_flood [reports per second, default 2000] [seconds, default 5]

#include "VelHalApi.h"
#include "devcfg/QBsListDlg.h"
#include "devcfg/QBsListModel.h"
#include "devcfg/QDevCfgLink.h"
#include "support/NetNs.h"
#include "support/ProcStats.h"
#include "support/TestAppDir.h"
#include "support/TestFrames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QLoggingCategory>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

struct Figures
{
    double cpuPerWall = 0;
    qint64 longestGapMs = 0;
    qint64 sent = 0;
};

// Sends the datagrams from a thread of its own (plain socket, no Qt object) in bursts every 10 ms.
void sendAll(const std::vector<QByteArray> &datagrams, int perSecond, std::atomic<qint64> *sent)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from {};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(TestFrames::Port);
    inet_pton(AF_INET, "224.0.0.100", &to.sin_addr);
    const int perBurst = qMax(1, perSecond / 100);
    auto next = std::chrono::steady_clock::now();
    size_t i = 0;
    while (i < datagrams.size()) {
        for (int b = 0; b < perBurst && i < datagrams.size(); ++b, ++i) {
            if (::sendto(fd, datagrams[i].constData(), size_t(datagrams[i].size()), 0,
                         reinterpret_cast<sockaddr *>(&to), sizeof to)
                > 0)
                ++*sent;
        }
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
    ::close(fd);
}

// Runs the GUI thread's event loop while the flood goes on (and half a second after it).
Figures flood(const std::vector<QByteArray> &datagrams, int perSecond)
{
    Figures f;
    QElapsedTimer gapClock;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] { f.longestGapMs = qMax(f.longestGapMs, gapClock.restart()); });
    std::atomic<qint64> sent { 0 };
    QElapsedTimer wall;
    const double cpu0 = ProcStats::threadCpuSeconds();
    wall.start();
    gapClock.start();
    probe.start();
    std::thread sender(sendAll, std::cref(datagrams), perSecond, &sent);
    const int runMs = int(qint64(datagrams.size()) * 1000 / perSecond) + 500;
    QTimer::singleShot(runMs, qApp, &QCoreApplication::quit);
    qApp->exec();
    sender.join();
    probe.stop();
    f.cpuPerWall = (ProcStats::threadCpuSeconds() - cpu0) / (double(wall.elapsed()) / 1000.0);
    f.sent = sent;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QString error;
    if (!NetNs::enterPrivate(&error)) {
        std::fprintf(stderr, "needs a private network namespace (root): %s\n", qPrintable(error));
        return 77;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("velms.*.debug=false\nvelms.*.info=false"));
    const int perSecond = argc > 1 ? qMax(1, atoi(argv[1])) : 2000;
    const int seconds = argc > 2 ? qMax(1, atoi(argv[2])) : 5;
    TestAppDir appDir;

    // Every report a serial never seen before, as the reproduced attack sent them.
    std::vector<QByteArray> datagrams;
    for (qint64 i = 0; i < qint64(perSecond) * seconds; ++i) {
        const QByteArray serial = QByteArray::number(0x5000000 + i, 16).toUpper().rightJustified(24, '0');
        datagrams.push_back(
            TestFrames::report("Serial:" + serial + "\nDevType:0\nChannel:3\nZoneMagic:1234\nIPAddress:10.77.0.9\n"));
    }

    // Reference: a plain socket on the GUI thread that reads the datagrams and drops them.
    Figures reference;
    qint64 read = 0;
    {
        QUdpSocket plain;
        plain.bind(QHostAddress::AnyIPv4, TestFrames::Port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
        plain.joinMulticastGroup(QHostAddress(QStringLiteral("224.0.0.100")));
        QObject::connect(&plain, &QUdpSocket::readyRead, [&] {
            while (plain.hasPendingDatagrams()) {
                plain.receiveDatagram();
                ++read;
            }
        });
        reference = flood(datagrams, perSecond);
    }

    auto *api = new VelHalApi;
    if (api->VelHalInitial() != 0)
        std::fprintf(stderr, "the library did not start fully\n");
    Figures program;
    int rows = 0;
    {
        FacadeDevCfgLink link(api);
        QBsListDlg page(nullptr, &link);
        page.resize(1100, 700);
        page.show();
        program = flood(datagrams, perSecond);
        QApplication::processEvents();
        rows = page.model()->rowCount();
    }
    const quint64 ignored = api->reportsIgnored();
    delete api;

    std::printf("flood: %lld reports of new serials at %d a second for %d s\n", program.sent, perSecond, seconds);
    std::printf("program (link, registry, device page): GUI thread CPU %.3f s per wall s; plain socket reading the "
                "same flood %.3f; ratio %.2f\n",
                program.cpuPerWall, reference.cpuPerWall, program.cpuPerWall / qMax(1e-6, reference.cpuPerWall));
    std::printf("program: longest event-loop gap %lld ms; plain socket %lld ms\n", program.longestGapMs,
                reference.longestGapMs);
    std::printf("program: rows on the device page %d, reports ignored by the registry %llu; plain socket read %lld "
                "of %lld\n",
                rows, static_cast<unsigned long long>(ignored), read, reference.sent);
    return 0;
}
