// Request latency of the control API's station list with 1000 registered stations, measured by a real HTTP
// client over loopback inside a private network namespace. The reference, measured in the same run with the same
// client, is a bare server of the same HTTP layer (ApiHttp, with the API's limits) answering a body of the same size
// from memory: the ratio is what the API adds (the hop to the GUI thread, the copies, the JSON).
//
// Figures: p50 and p99 of each, and their ratios.

#include "ApiHttp.h"
#include "ApiTokens.h"
#include "QApiServer.h"
#include "VelHalApi.h"
#include "support/NetNs.h"
#include "support/TestAppDir.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
constexpr int Stations = 1000;
constexpr int Requests = 400;
constexpr int Warmup = 20;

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

struct Figures
{
    double p50 = 0;
    double p99 = 0;
    std::size_t bytes = 0;
    int failures = 0;
};

Figures measure(int port, const std::string &path, const std::string &token)
{
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    httplib::Headers headers { { "Authorization", "Bearer " + token } };
    std::vector<double> ms;
    Figures f;
    for (int i = 0; i < Warmup + Requests; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        auto res = client.Get(path.c_str(), headers);
        const auto t1 = std::chrono::steady_clock::now();
        if (!res || res->status != 200) {
            ++f.failures;
            continue;
        }
        f.bytes = res->body.size();
        if (i >= Warmup)
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        f.p50 = ms[ms.size() / 2];
        f.p99 = ms[std::min(ms.size() - 1, std::size_t(ms.size() * 0.99))];
    }
    return f;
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

    // 1000 stations report; the link reads them on this thread's event loop.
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

    QApiServer server(&hal);
    ApiConfig config;
    config.port = 0;
    config.requestsPerSecond = 100000;
    const QByteArray token = ApiTokens::generate();
    if (!server.start(config, token, QByteArray(), &err)) {
        std::fprintf(stderr, "API did not start: %s\n", qPrintable(err));
        return 2;
    }

    // The reference: a bare server of the same HTTP layer with a body of the same size.
    ApiHttp::Server bare;
    std::string body;
    bare.route("GET", "/list", [&body](const ApiHttp::Request &, ApiHttp::Response &res) {
        res.set_content(body, "application/json");
    });
    if (!bare.start("127.0.0.1", 0, std::string(), std::string(), ApiHttp::Limits(), &err)) {
        std::fprintf(stderr, "reference did not start: %s\n", qPrintable(err));
        return 2;
    }
    const int barePort = bare.port();

    Figures api;
    Figures ref;
    std::atomic<bool> done { false };
    // The client runs on a thread of its own; this thread keeps serving the API's hops.
    std::thread client([&] {
        api = measure(server.port(), "/api/v1/stations", token.toStdString());
        body.assign(api.bytes, 'x');
        ref = measure(barePort, "/list", std::string());
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client.join();
    bare.stop();
    server.stop();

    std::printf("station list with %d registered stations (%zu bytes of JSON), %d requests after %d warm-up, one "
                "keep-alive client over loopback\n",
                registered, api.bytes, Requests, Warmup);
    std::printf("  GET /api/v1/stations: p50 %.3f ms, p99 %.3f ms (failures %d)\n", api.p50, api.p99, api.failures);
    std::printf("  reference, bare server of the same HTTP layer, same body size from memory: p50 %.3f ms, p99 %.3f ms\n",
                ref.p50, ref.p99);
    std::printf("  ratio to the reference: p50 %.1fx, p99 %.1fx\n", ref.p50 > 0 ? api.p50 / ref.p50 : 0.0,
                ref.p99 > 0 ? api.p99 / ref.p99 : 0.0);
    return (registered == Stations && api.failures == 0) ? 0 : 1;
}
