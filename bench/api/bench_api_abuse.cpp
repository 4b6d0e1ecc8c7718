// The control API under hostile clients on its own network, inside a private network namespace: a well-behaved
// client's latency while 1000 idle connections (10 addresses), 200 connections sending one byte a second (10
// addresses) and 64 MiB of header lines from 16 connections run, against the same client on the quiet server in
// the same run. The attackers reconnect whenever the server ends one of their connections.
//
// Figures: p50 and p99 quiet and under attack, their ratio, unanswered requests, resident memory before, at its
// peak during the attack and after it. Usage: bench_api_abuse [requests, default 300] (fewer for a server that
// lets each of them wait for its timeout).

#include "ApiTokens.h"
#include "QApiServer.h"
#include "VelHalApi.h"
#include "support/NetNs.h"
#include "support/ProcStats.h"
#include "support/TestAppDir.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
int Requests = 300;
constexpr int PaceMs = 10;
constexpr int IdleConnections = 1000;
constexpr int TrickleConnections = 200;
constexpr int FloodConnections = 16;
constexpr long long FloodBytes = 64ll * 1024 * 1024;
constexpr int Addresses = 10;

struct Figures
{
    double p50 = 0;
    double p99 = 0;
    int unanswered = 0;
};

Figures measure(int port, const std::string &token)
{
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_connection_timeout(3, 0);
    client.set_read_timeout(3, 0);
    const httplib::Headers headers { { "Authorization", "Bearer " + token } };
    std::vector<double> ms;
    Figures f;
    for (int i = 0; i < Requests; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        auto res = client.Get("/api/v1/system", headers);
        const auto t1 = std::chrono::steady_clock::now();
        if (!res || res->status != 200)
            ++f.unanswered;
        else
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(PaceMs));
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        f.p50 = ms[ms.size() / 2];
        f.p99 = ms[std::min(ms.size() - 1, std::size_t(ms.size() * 0.99))];
    }
    return f;
}

// One attacking connection: what it is, when it last sent.
struct Attacker
{
    enum Kind { Idle, Trickle, Flood } kind;
    std::string from;
    int fd = -1;
    long long sent = 0;
    qint64 lastMs = 0;
};

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int connectFrom(const std::string &from, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    return fd;
}

struct AttackTotals
{
    std::atomic<long long> floodSent { 0 };
    std::atomic<int> reconnects { 0 };
    std::atomic<int> openAtEnd { 0 };
};

void attack(int port, const std::atomic<bool> &stop, AttackTotals *totals)
{
    std::vector<Attacker> all;
    for (int i = 0; i < IdleConnections; ++i)
        all.push_back({ Attacker::Idle, "127.0.1." + std::to_string(10 + i % Addresses) });
    for (int i = 0; i < TrickleConnections; ++i)
        all.push_back({ Attacker::Trickle, "127.0.2." + std::to_string(10 + i % Addresses) });
    for (int i = 0; i < FloodConnections; ++i)
        all.push_back({ Attacker::Flood, "127.0.3." + std::to_string(10 + i) });
    const std::string line(64 * 1024, 'a');
    const char *head = "GET /api/v1/system HTTP/1.1\r\nHost: x\r\nX-Attack: ";
    std::vector<pollfd> fds(all.size());
    char sink[4096];
    while (!stop) {
        const qint64 now = nowMs();
        for (std::size_t i = 0; i < all.size(); ++i) {
            Attacker &a = all[i];
            if (a.fd < 0) {
                if (a.kind == Attacker::Flood && totals->floodSent >= FloodBytes)
                    continue;
                a.fd = connectFrom(a.from, port);
                a.lastMs = now;
                a.sent = -1; // the head goes first, once connected
                totals->reconnects++;
            }
            fds[i] = { a.fd, short(POLLIN | POLLOUT), 0 };
        }
        poll(fds.data(), nfds_t(fds.size()), 20);
        for (std::size_t i = 0; i < all.size(); ++i) {
            Attacker &a = all[i];
            if (a.fd < 0)
                continue;
            bool closed = fds[i].revents & (POLLERR | POLLHUP);
            if (fds[i].revents & POLLIN)
                closed = closed || recv(a.fd, sink, sizeof sink, 0) <= 0;
            if (!closed && (fds[i].revents & POLLOUT)) {
                if (a.sent < 0) {
                    if (a.kind != Attacker::Idle)
                        closed = send(a.fd, head, std::strlen(head), MSG_NOSIGNAL) < 0;
                    a.sent = 0;
                } else if (a.kind == Attacker::Trickle && now - a.lastMs >= 1000) {
                    closed = send(a.fd, "a", 1, MSG_NOSIGNAL) < 0;
                    a.lastMs = now;
                } else if (a.kind == Attacker::Flood && totals->floodSent < FloodBytes) {
                    const ssize_t n = send(a.fd, line.data(), line.size(), MSG_NOSIGNAL);
                    closed = n < 0 && errno != EAGAIN;
                    if (n > 0)
                        totals->floodSent += n;
                }
            }
            if (closed) {
                close(a.fd);
                a.fd = -1;
            }
        }
    }
    int open = 0;
    for (Attacker &a : all) {
        if (a.fd >= 0) {
            ++open;
            close(a.fd);
        }
    }
    totals->openAtEnd = open;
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
    if (argc > 1)
        Requests = std::max(10, std::atoi(argv[1]));
    TestAppDir dir;
    VelHalApi hal;
    hal.VelHalInitial();
    QApiServer server(&hal);
    ApiConfig config;
    config.port = 0;
    config.requestsPerSecond = 100000;
    const QByteArray token = ApiTokens::generate();
    if (!server.start(config, token, QByteArray(), &err)) {
        std::fprintf(stderr, "API did not start: %s\n", qPrintable(err));
        return 2;
    }
    const int port = server.port();
    auto serveFor = [](const std::atomic<bool> &done) {
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };

    // Quiet.
    Figures quiet;
    {
        std::atomic<bool> done { false };
        std::thread client([&] {
            measure(port, token.toStdString()); // warm-up
            quiet = measure(port, token.toStdString());
            done = true;
        });
        serveFor(done);
        client.join();
    }
    const qint64 before = ProcStats::ownStatusKb("VmRSS:");

    // Under attack: the attackers settle for two seconds, then the client measures while they go on.
    Figures attacked;
    AttackTotals totals;
    qint64 peak = before;
    {
        std::atomic<bool> stop { false };
        std::atomic<bool> done { false };
        std::thread attacker([&] { attack(port, stop, &totals); });
        std::thread client([&] {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            attacked = measure(port, token.toStdString());
            done = true;
        });
        QElapsedTimer sample;
        sample.start();
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (sample.elapsed() >= 100) {
                peak = std::max(peak, ProcStats::ownStatusKb("VmRSS:"));
                sample.restart();
            }
        }
        client.join();
        stop = true;
        attacker.join();
    }
    // After: the server lets go of what the attack made it hold.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 6000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 after = ProcStats::ownStatusKb("VmRSS:");
    server.stop();

    std::printf("well-behaved client: %d requests of /api/v1/system, one every %d ms, keep-alive, 3 s timeout\n",
                Requests, PaceMs);
    std::printf("attack: %d idle connections from %d addresses, %d sending one byte a second from %d addresses, %d "
                "sending header lines (%lld MiB in all); each reconnects when ended\n",
                IdleConnections, Addresses, TrickleConnections, Addresses, FloodConnections, FloodBytes >> 20);
    std::printf("  quiet:        p50 %.3f ms, p99 %.3f ms, unanswered %d\n", quiet.p50, quiet.p99, quiet.unanswered);
    std::printf("  under attack: p50 %.3f ms, p99 %.3f ms, unanswered %d\n", attacked.p50, attacked.p99,
                attacked.unanswered);
    std::printf("  ratio under attack to quiet: p50 %.2fx, p99 %.2fx (target p99 <= 3x, every request answered)\n",
                quiet.p50 > 0 ? attacked.p50 / quiet.p50 : 0.0, quiet.p99 > 0 ? attacked.p99 / quiet.p99 : 0.0);
    std::printf("  header bytes the attackers got sent: %lld MiB; connections made: %d; open at the end: %d\n",
                totals.floodSent.load() >> 20, totals.reconnects.load(), totals.openAtEnd.load());
    std::printf("  resident memory: before %lld KiB, peak during the attack %lld KiB (+%lld KiB, target <= 10 MiB), "
                "6 s after %lld KiB (+%lld KiB, target <= 5 MiB)\n",
                before, peak, peak - before, after, after - before);
    std::printf("  (the process holds the attackers' sockets too; their kernel buffers are not resident memory)\n");
    return 0;
}
