// CPU time of the control API's station list with 500 registered stations: per request over 10 000 requests
// from one keep-alive client, the GUI thread's share of it, and the CPU of 200 requests a second for 10 s from
// four clients. The reference, measured in the same run with the same clients, is a bare server of the same
// HTTP layer answering a body of the same size from memory (what the HTTP layer and the kernel cost alone).
// The clients run in this process: their own threads' CPU time is taken off every figure. Run it pinned
// (taskset -c 4,5) on an otherwise quiet pair of cores.

#include "ApiHttp.h"
#include "ApiTokens.h"
#include "QApiServer.h"
#include "VelHalApi.h"
#include "support/NetNs.h"
#include "support/ProcStats.h"
#include "support/TestAppDir.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUdpSocket>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {
constexpr int Stations = 500;
constexpr int Requests = 10000;
constexpr int PacedPerSecond = 200;
constexpr int PacedClients = 4;
constexpr int PacedSeconds = 10;

QByteArray report(int i)
{
    QByteArray serial = QByteArray::number(0x100000000000ll + i, 16).toUpper().rightJustified(24, '0');
    QByteArray payload = "Serial:" + serial + "\nDevType:0\nVersion:12\nChannel:" + QByteArray::number(i % 100)
        + "\nZoneMagic:3\nIPAddress:127.0.0.1\nJBDepth:80\n";
    QByteArray f("\x3B\x61\x7C\x5E\x03\xA2", 6);
    const int len = 12 + payload.size();
    f.append(char(len & 0xFF)).append(char(len >> 8)).append(4, '\0');
    return f + payload;
}

struct Run
{
    double serverCpu = 0; // process CPU less the clients' threads
    double guiCpu = 0;
    double seconds = 0;
    int answered = 0;
    int failures = 0;
    std::size_t bytes = 0;
};

// Runs `clients` threads, each sending `perClient` requests (paced at `perSecond` each when > 0), while this
// thread runs the event loop; CPU taken over exactly that span.
Run drive(int port, const std::string &path, const std::string &token, int clients, int perClient, double perSecond)
{
    Run run;
    std::mutex m;
    double clientCpu = 0;
    std::atomic<int> running { clients };
    const double cpu0 = ProcStats::ownCpuSeconds();
    const double gui0 = ProcStats::threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            const double own0 = ProcStats::threadCpuSeconds();
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            const httplib::Headers headers { { "Authorization", "Bearer " + token } };
            int ok = 0;
            int bad = 0;
            std::size_t bytes = 0;
            const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(c * 5);
            for (int i = 0; i < perClient; ++i) {
                if (perSecond > 0)
                    std::this_thread::sleep_until(start + std::chrono::microseconds(qint64(i * 1e6 / perSecond)));
                auto res = client.Get(path.c_str(), headers);
                if (res && res->status == 200) {
                    ++ok;
                    bytes = res->body.size();
                } else {
                    ++bad;
                }
            }
            const double own = ProcStats::threadCpuSeconds() - own0;
            std::lock_guard<std::mutex> lock(m);
            clientCpu += own;
            run.answered += ok;
            run.failures += bad;
            run.bytes = bytes;
            if (--running == 0)
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        });
    }
    qApp->exec();
    for (std::thread &t : threads)
        t.join();
    run.seconds = wall.nsecsElapsed() / 1e9;
    run.guiCpu = ProcStats::threadCpuSeconds() - gui0;
    run.serverCpu = ProcStats::ownCpuSeconds() - cpu0 - clientCpu;
    return run;
}
} // namespace

int main(int argc, char *argv[])
{
    QString err;
    if (!NetNs::enterPrivate(&err)) {
        std::fprintf(stderr, "cannot enter a private network namespace: %s\n", qPrintable(err));
        return 2;
    }
    QCoreApplication app(argc, argv);
    TestAppDir dir;
    VelHalApi hal;
    hal.VelHalInitial();

    QUdpSocket out;
    for (int i = 0; i < Stations; ++i) {
        out.writeDatagram(report(i), QHostAddress::LocalHost, 23458);
        if (i % 50 == 49)
            QCoreApplication::processEvents();
    }
    QElapsedTimer wait;
    wait.start();
    while (hal.getAllBsSerial().size() < Stations && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const int registered = hal.getAllBsSerial().size();
    // The stations keep reporting every 3 s, as devices do, so that the list changes while it is polled.
    int next = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        for (int k = 0; k < Stations / 30; ++k, next = (next + 1) % Stations)
            out.writeDatagram(report(next), QHostAddress::LocalHost, 23458);
    });
    heartbeat.start(100);

    QApiServer server(&hal);
    ApiConfig config;
    config.port = 0;
    // One token from one address: the bench measures the answer, not the rate limit.
    config.requestsPerSecond = 100000;
    const QByteArray token = ApiTokens::generate();
    if (!server.start(config, token, QByteArray(), &err)) {
        std::fprintf(stderr, "API did not start: %s\n", qPrintable(err));
        return 2;
    }
    // Warm-up, and the body size for the reference.
    const Run warm = drive(server.port(), "/api/v1/stations", token.toStdString(), 1, 200, 0);

    ApiHttp::Server bare;
    const std::string body(warm.bytes, 'x');
    bare.route("GET", "/list", [&body](const ApiHttp::Request &, ApiHttp::Response &res) {
        res.set_content(body, "application/json");
    });
    if (!bare.start("127.0.0.1", 0, std::string(), std::string(), ApiHttp::Limits(), &err)) {
        std::fprintf(stderr, "reference did not start: %s\n", qPrintable(err));
        return 2;
    }
    // The heartbeat costs the GUI thread the same in every phase; measured alone for a second and a half.
    const double idle0 = ProcStats::ownCpuSeconds();
    QTimer::singleShot(1500, &app, &QCoreApplication::quit);
    QElapsedTimer idleWall;
    idleWall.start();
    app.exec();
    const double idlePerSecond = (ProcStats::ownCpuSeconds() - idle0) / (idleWall.nsecsElapsed() / 1e9);

    const std::string tok = token.toStdString();
    const Run api = drive(server.port(), "/api/v1/stations", tok, 1, Requests, 0);
    const Run ref = drive(bare.port(), "/list", std::string(), 1, Requests, 0);
    const int perClient = PacedPerSecond / PacedClients * PacedSeconds;
    const double rate = double(PacedPerSecond) / PacedClients;
    const Run apiPaced = drive(server.port(), "/api/v1/stations", tok, PacedClients, perClient, rate);
    const Run refPaced = drive(bare.port(), "/list", std::string(), PacedClients, perClient, rate);
    bare.stop();
    server.stop();

    auto perRequestUs = [idlePerSecond](const Run &r, double cpu) {
        return r.answered ? (cpu - idlePerSecond * r.seconds) * 1e6 / r.answered : 0.0;
    };
    std::printf("station list with %d registered stations reporting every 3 s (%zu bytes of JSON), platform-free, "
                "load %s\n",
                registered, api.bytes, qPrintable(ProcStats::loadAverage()));
    std::printf("  the reports alone: %.2f %% of a core (taken off the figures below)\n", idlePerSecond * 100);
    std::printf("  %d requests, one keep-alive client: %.1f us CPU per request (budget 200), %.1f us of it on the GUI "
                "thread (budget 50); %d failures\n",
                Requests, perRequestUs(api, api.serverCpu), perRequestUs(api, api.guiCpu), api.failures);
    std::printf("  reference, bare server of the same HTTP layer, same body size: %.1f us CPU per request; ratio "
                "%.2fx\n",
                perRequestUs(ref, ref.serverCpu),
                perRequestUs(ref, ref.serverCpu) > 0
                    ? perRequestUs(api, api.serverCpu) / perRequestUs(ref, ref.serverCpu)
                    : 0.0);
    auto share = [idlePerSecond](const Run &r) { return (r.serverCpu / r.seconds - idlePerSecond) * 100; };
    std::printf(
        "  %d requests a second for %d s from %d clients: %.2f %% of a core (budget 5 %%; GUI thread %.2f %%), %d "
        "answered, %d failures; reference %.2f %%\n",
        PacedPerSecond, PacedSeconds, PacedClients, share(apiPaced),
        (apiPaced.guiCpu / apiPaced.seconds - idlePerSecond) * 100, apiPaced.answered, apiPaced.failures,
        share(refPaced));
    return registered == Stations && api.failures == 0 && apiPaced.failures == 0 ? 0 : 1;
}
