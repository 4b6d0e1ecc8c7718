// The control API's HTTP layer on raw request bytes: the library's request parser and the layer's own checks
// (header total, body bound, routes, pipelining) over a connected socket pair, the same threads and options as
// the server that listens. A route must never see more header or body bytes than the limits let through.
#include "ApiHttp.h"

#include <QCoreApplication>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {
ApiHttp::Limits limits()
{
    ApiHttp::Limits l;
    l.workers = 2;
    l.pollThreads = 1;
    l.idleTimeoutSec = 1;
    // An input that is not a whole request is ended by its deadline: short, so that the run goes on.
    l.requestDeadlineMs = 20;
    return l;
}

ApiHttp::Server *server()
{
    static ApiHttp::Server *s = [] {
        auto *srv = new ApiHttp::Server;
        const ApiHttp::Limits l = limits();
        auto check = [l](const ApiHttp::Request &req, ApiHttp::Response &res) {
            std::size_t headerBytes = 0;
            for (const auto &h : req.headers)
                headerBytes += h.first.size() + h.second.size() + 4;
            if (req.body.size() > l.bodyBytes || headerBytes > l.headerBytes)
                __builtin_trap();
            res.set_content("{\"bytes\":" + std::to_string(req.body.size()) + "}", "application/json");
        };
        for (const char *method : { "GET", "POST", "PUT", "PATCH", "DELETE" })
            srv->route(method, R"(/api/v1/([a-z]+)(/[^/]+)?)", check);
        srv->route("GET", "/api/v1/events", [](const ApiHttp::Request &, ApiHttp::Response &res) {
            auto left = std::make_shared<int>(3);
            res.set_event_stream(
                "text/event-stream",
                [left](std::string *out) {
                    if ((*left)-- <= 0)
                        return false;
                    *out += "data: {}\n\n";
                    return true;
                },
                nullptr);
        });
        QString error;
        if (!srv->startUnbound(l, &error))
            std::abort();
        return srv;
    }();
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bigger inputs only repeat what the memory limit already cuts.
    if (size > 256 * 1024)
        return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    int sndbuf = 512 * 1024;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &sndbuf, sizeof sndbuf);
    if (!server()->adopt(pair[1])) {
        close(pair[0]);
        close(pair[1]);
        return 0;
    }
    // What fits is written at once, the client half closed; then everything the server answers is read.
    std::size_t written = 0;
    char buffer[16 * 1024];
    bool open = true;
    while (open) {
        pollfd p { pair[0], short(POLLIN | (written < size ? POLLOUT : 0)), 0 };
        if (poll(&p, 1, 3000) <= 0)
            break;
        if ((p.revents & POLLOUT) && written < size) {
            const ssize_t n = send(pair[0], data + written, size - written, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                written += std::size_t(n);
            else
                written = size;
            if (written == size)
                shutdown(pair[0], SHUT_WR);
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = recv(pair[0], buffer, sizeof buffer, MSG_DONTWAIT);
            open = n > 0 || (n < 0 && errno == EAGAIN);
        }
        if (size == 0 && written == 0) {
            shutdown(pair[0], SHUT_WR);
            written = 1;
        }
    }
    close(pair[0]);
    return 0;
}
