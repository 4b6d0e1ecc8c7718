/*
 * Runs an HTTP server on libmicrohttpd: the library's threads read requests and send answers,
 * worker threads run the route handlers. A request gathers in an Exchange over repeated access()
 * calls, is suspended and queued by dispatch(), runs on a worker and is resumed, so that access()
 * comes again and answer() queues the response. Event streams sleep suspended until wakeStreams(),
 * a hang-up or a due keep-alive resumes them. m_jobMutex guards the job queue, m_peerMutex the
 * peers, the sleeping streams and the wake generation. Routes, logger and error body are read
 * without a lock, so set them before starting.
 */
#include "ApiHttp.h"

#include <QLoggingCategory>

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <strings.h>

Q_DECLARE_LOGGING_CATEGORY(lcApi)

namespace ApiHttp {

namespace {
// Streams and files go out in pieces of this size (one chunk of the answer each).
constexpr std::size_t BlockBytes = 64 * 1024;
// Upper bound of the sweep period, which is a quarter of the request deadline: 10000 ms would give
// 2500 and is held to 200, while 400 ms gives 100.
constexpr int SweepMs = 200;
// Descriptors the rest of the program may need beside the API's connections (files, sockets of the link).
constexpr rlim_t DescriptorsBeside = 256;
// The most of a refused request's body that is read (and dropped) before the answer.
constexpr std::size_t DiscardBytes = 1024 * 1024;

// Monotonic, so setting the system's clock neither cuts connections nor delays keep-alives. The
// values only mean something as differences.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A null pointer or another address family gives an empty text, since the buffer starts zeroed. A
// mapped IPv4 address sits in the last four of the sixteen IPv6 bytes, hence the offset 12.
std::string addressText(const sockaddr *sa)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (!sa)
        return std::string();
    if (sa->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(sa)->sin_addr, text, sizeof text);
    } else if (sa->sa_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(sa);
        // A v4 client on a dual-stack socket is named by its v4 address, as the rate limit and the log expect.
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr))
            inet_ntop(AF_INET, in6->sin6_addr.s6_addr + 12, text, sizeof text);
        else
            inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    }
    return text;
}
} // namespace

// Orders the header map without regard to case, so looking up "Content-Length" also finds
// "content-length". Query parameters use the default order and stay case-sensitive.
bool NoCase::operator()(const std::string &a, const std::string &b) const
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool Request::has_header(const char *name) const
{
    return headers.find(name) != headers.end();
}

// An absent header and an empty one both give an empty string; has_header() tells them apart. When
// a header is repeated, find() may return any one of its values.
std::string Request::get_header_value(const char *name) const
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

bool Request::has_param(const char *name) const
{
    return params.find(name) != params.end();
}

std::string Request::get_param_value(const char *name) const
{
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// Only collects into the caller's string, so it has no failure to report; fileRead() copies the
// bytes to the library afterwards.
bool DataSink::write(const char *data, std::size_t length)
{
    m_out->append(data, length);
    return true;
}

void Response::set_header(const char *name, const std::string &value)
{
    headers.emplace_back(name, value);
}

void Response::set_content(const std::string &text, const char *type)
{
    body = text;
    contentType = type;
}

void Response::set_content(const char *data, std::size_t length, const char *type)
{
    body.assign(data, length);
    contentType = type;
}

// Wraps release into done, so that files and streams share one clean-up hook. fileFree() calls it
// when the library lets go of the response; an empty release is allowed.
void Response::set_content_provider(std::size_t length, const char *type, Provider p, std::function<void(bool)> release)
{
    providerLength = length;
    contentType = type;
    provider = std::move(p);
    done = [release] {
        if (release)
            release(true);
    };
}

// A response with a pull is sent as a stream even if a provider or a body is set too, because
// answer() checks pull first.
void Response::set_event_stream(const char *type, Pull p, std::function<void()> finished)
{
    contentType = type;
    pull = std::move(p);
    done = std::move(finished);
}

// One connection: when its current request began (for the deadline) and whether it is still arriving.
struct Server::Peer
{
    int fd = -1;
    qint64 sinceMs = 0;
    // Cleared when the whole request has arrived and set again in completed(), so neither a slow
    // handler nor a long stream counts against the request deadline.
    bool reading = true;
    // Set when the sweep has shut the socket, so that later passes leave it alone until the
    // library closes the connection.
    bool cut = false;
};

// One request and its answer, from the first header to the last byte sent.
struct Server::Exchange
{
    Server *server = nullptr;
    MHD_Connection *connection = nullptr;
    Request req;
    Response res;
    int refusal = 0; // a status the layer answers itself (413, 431, 503)
    std::size_t discarded = 0;
    // Keeps a second response from being queued when access() is called again for the same
    // request.
    bool answered = false;
    bool dispatched = false;
    // Set by the worker before it resumes the connection; access() takes it as the sign that res
    // or refusal is final.
    bool ready = false;
    std::chrono::steady_clock::time_point received;
};

// An answer of unknown length: what pull gave and was not sent yet.
struct Server::Stream
{
    Server *server = nullptr;
    MHD_Connection *connection = nullptr;
    Response::Pull pull;
    std::function<void()> done;
    std::string pending;
    // Bytes of pending already handed to the library. pull is asked for more only once this
    // reaches the end of pending.
    std::size_t offset = 0;
    qint64 lastWriteMs = 0;
    int fd = -1;
    std::uint64_t number = 0;
    // True exactly while the socket is in the m_hangups set and the stream in m_watched.
    bool watched = false;
    // The client hung up while the stream slept: the next read ends the answer and the connection.
    std::atomic<bool> gone { false };
};

namespace {
// Owns the callbacks moved out of the Response, so the transfer does not depend on the Exchange.
// fileFree() deletes it.
struct FileAnswer
{
    Response::Provider provider;
    std::function<void()> done;
    std::string piece;
};
} // namespace

// Entry points for the C library, which takes plain function pointers. The state comes back
// through cls: the Server for the daemon's callbacks, a Stream or FileAnswer for the content
// readers.
struct Callbacks
{
    // Called several times for one request: first with the headers alone, then with each piece of
    // the body, then with *uploadSize zero once the body is complete. After a dispatch, one more
    // call follows the worker's resume. *context carries the Exchange between the calls until
    // completed() frees it.
    static MHD_Result access(void *cls, MHD_Connection *c, const char *url, const char *method, const char *,
                             const char *upload, size_t *uploadSize, void **context)
    {
        auto *server = static_cast<Server *>(cls);
        auto *x = static_cast<Server::Exchange *>(*context);
        if (!x) {
            x = new Server::Exchange;
            x->server = server;
            x->connection = c;
            *context = x;
            x->req.method = method;
            x->req.path = url;
            const MHD_ConnectionInfo *ci = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            x->req.remote_addr = addressText(ci ? ci->client_addr : nullptr);
            struct Walk
            {
                Server::Exchange *x;
                std::size_t bytes;
            } walk { x, 0 };
            MHD_get_connection_values(
                c, MHD_HEADER_KIND,
                [](void *cls, MHD_ValueKind, const char *key, const char *value) -> MHD_Result {
                    auto *w = static_cast<Walk *>(cls);
                    const std::size_t v = value ? std::strlen(value) : 0;
                    // Counted as on the wire: "Name: value\r\n".
                    w->bytes += std::strlen(key) + v + 4;
                    // Lines past the limit are still counted but no longer stored, so the copy
                    // stays bounded while the total decides on the 431 below.
                    if (w->bytes <= w->x->server->m_limits.headerBytes)
                        w->x->req.headers.emplace(key, value ? std::string(value, v) : std::string());
                    return MHD_YES;
                },
                &walk);
            MHD_get_connection_values(
                c, MHD_GET_ARGUMENT_KIND,
                [](void *cls, MHD_ValueKind, const char *key, const char *value) -> MHD_Result {
                    // A parameter without a value ("?flag") is kept with an empty one, so
                    // has_param() still finds it.
                    static_cast<Server::Exchange *>(cls)->req.params.emplace(key, value ? value : "");
                    return MHD_YES;
                },
                x);
            const std::string length = x->req.get_header_value("Content-Length");
            // More than 12 characters count as the largest value instead of being parsed; an
            // absent header gives 0. With the default limits, 70000 exceeds 65536 and is refused,
            // but its body is still drained; 2000000 also exceeds the 1048576 of DiscardBytes and
            // is answered at once.
            const unsigned long long declared = length.size() > 12 ? ~0ull : std::strtoull(length.c_str(), nullptr, 10);
            if (walk.bytes > server->m_limits.headerBytes)
                x->refusal = 431;
            else if (declared > server->m_limits.bodyBytes)
                x->refusal = 413;
            // A refused request's body is read and dropped, so that the client, still sending, gets the answer
            // rather than a reset; one announced as larger than that allowance is answered (and closed) at once.
            if (x->refusal && declared > DiscardBytes)
                server->answer(c, x);
            return MHD_YES;
        }
        // Setting *uploadSize to zero reports the piece as consumed; bytes left in it would be
        // offered again.
        if (*uploadSize) {
            // Checked before appending, so the stored body never exceeds the limit, even when a
            // chunked request announced no length. On refusal, what was gathered so far is
            // dropped.
            if (!x->refusal && x->req.body.size() + *uploadSize > server->m_limits.bodyBytes) {
                x->refusal = 413;
                x->req.body.clear();
            }
            if (!x->refusal) {
                x->req.body.append(upload, *uploadSize);
            } else {
                x->discarded += *uploadSize;
                if (x->discarded > DiscardBytes) {
                    *uploadSize = 0;
                    server->answer(c, x);
                    return MHD_YES;
                }
            }
            *uploadSize = 0;
            return MHD_YES;
        }
        // The body is complete here. Either a refusal has waited for the rest of the body to be
        // drained, or the worker is done and its result can be sent.
        if (x->refusal || x->ready) {
            server->answer(c, x);
            return MHD_YES;
        }
        // Lets each request enter the job queue at most once, however often the library calls.
        if (!x->dispatched) {
            x->dispatched = true;
            const MHD_ConnectionInfo *si = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
            if (si && si->socket_context) {
                std::lock_guard<std::mutex> lock(server->m_peerMutex);
                static_cast<Server::Peer *>(si->socket_context)->reading = false;
            }
            server->dispatch(x);
        }
        return MHD_YES;
    }

    // Ends one request, not the connection: the Exchange goes, while the Peer stays for the next
    // request on the same socket. It also runs for requests that broke off, and x is null if
    // access() never made one.
    static void completed(void *, MHD_Connection *c, void **context, MHD_RequestTerminationCode)
    {
        auto *x = static_cast<Server::Exchange *>(*context);
        *context = nullptr;
        if (x) {
            const MHD_ConnectionInfo *si = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
            if (si && si->socket_context) {
                std::lock_guard<std::mutex> lock(x->server->m_peerMutex);
                auto *peer = static_cast<Server::Peer *>(si->socket_context);
                // The next request's deadline counts from here (idle keep-alive time included).
                peer->reading = true;
                peer->sinceMs = nowMs();
            }
        }
        delete x;
    }

    // A Peer lives as long as its socket. It enters and leaves m_peers under m_peerMutex, which
    // the sweep holds while walking the set, so the sweep never meets a deleted one.
    static void connection(void *cls, MHD_Connection *c, void **socketContext, MHD_ConnectionNotificationCode code)
    {
        auto *server = static_cast<Server *>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto *peer = new Server::Peer;
            const MHD_ConnectionInfo *fi = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            peer->fd = fi ? fi->connect_fd : -1;
            peer->sinceMs = nowMs();
            std::lock_guard<std::mutex> lock(server->m_peerMutex);
            server->m_peers.insert(peer);
            *socketContext = peer;
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            auto *peer = static_cast<Server::Peer *>(*socketContext);
            std::lock_guard<std::mutex> lock(server->m_peerMutex);
            server->m_peers.erase(peer);
            delete peer;
            *socketContext = nullptr;
        }
    }

    // Gives the library the next bytes of a stream. A result of 0 means nothing for now: either
    // the connection has just been suspended, or the library is to ask again at once.
    static ssize_t streamRead(void *cls, uint64_t, char *buf, size_t max)
    {
        auto *s = static_cast<Server::Stream *>(cls);
        Server *server = s->server;
        if (s->gone)
            return MHD_CONTENT_READER_END_WITH_ERROR;
        if (s->offset >= s->pending.size()) {
            s->pending.clear();
            s->offset = 0;
            if (server->m_stopping)
                return MHD_CONTENT_READER_END_OF_STREAM;
            // Read before the pull. An event that arrives after the pull found nothing raises the
            // generation through wakeStreams(), and the comparison below sees it; otherwise that
            // wake-up would be lost, since the stream is not in m_sleeping yet.
            std::uint64_t generation;
            {
                std::lock_guard<std::mutex> lock(server->m_peerMutex);
                generation = server->m_wakeGeneration;
            }
            // Called without m_peerMutex, so a pull that takes its time or takes locks of its own
            // holds up neither wakeStreams() nor the sweep.
            if (!s->pull(&s->pending))
                return MHD_CONTENT_READER_END_OF_STREAM;
            if (s->pending.empty()) {
                if (nowMs() - s->lastWriteMs >= server->m_limits.streamKeepAliveMs) {
                    // A line starting with a colon is a comment in the event-stream format, so
                    // clients ignore it.
                    s->pending = ": keep-alive\n\n";
                } else {
                    std::lock_guard<std::mutex> lock(server->m_peerMutex);
                    // Woken between the pull and now: pull again at once instead of sleeping.
                    if (generation != server->m_wakeGeneration || server->m_stopping)
                        return 0;
                    // Entering the set and suspending happen under one lock, so nobody can find
                    // the stream here and resume its connection before it is suspended.
                    server->m_sleeping.insert(s);
                    server->watchHangup(s);
                    MHD_suspend_connection(s->connection);
                    return 0;
                }
            }
        }
        // If max is 65536 and 100000 bytes are pending, this call gives 65536 and the next 34464;
        // only the one after that pulls again.
        const std::size_t n = std::min(max, s->pending.size() - s->offset);
        std::memcpy(buf, s->pending.data() + s->offset, n);
        s->offset += n;
        s->lastWriteMs = nowMs();
        return ssize_t(n);
    }

    // Runs when the library drops the response, however the stream ended. The stream leaves every
    // set under the lock before it is deleted, and done runs after the lock is released, so it may
    // call wakeStreams() without a deadlock.
    static void streamFree(void *cls)
    {
        auto *s = static_cast<Server::Stream *>(cls);
        {
            std::lock_guard<std::mutex> lock(s->server->m_peerMutex);
            s->server->unwatchHangup(s);
            s->server->m_sleeping.erase(s);
            s->server->m_streams.erase(s);
        }
        if (s->done)
            s->done();
        delete s;
    }

    // pos is the library's own count of bytes sent, so no cursor is kept here. An empty piece ends
    // the answer with an error, because the promised length can then not be reached.
    static ssize_t fileRead(void *cls, uint64_t pos, char *buf, size_t max)
    {
        auto *f = static_cast<FileAnswer *>(cls);
        f->piece.clear();
        DataSink sink(&f->piece);
        if (!f->provider(std::size_t(pos), max, sink) || f->piece.empty())
            return MHD_CONTENT_READER_END_WITH_ERROR;
        // A provider may write more than max: the surplus is dropped and asked for again, as the
        // next pos follows the bytes actually returned.
        const std::size_t n = std::min(max, f->piece.size());
        std::memcpy(buf, f->piece.data(), n);
        return ssize_t(n);
    }

    static void fileFree(void *cls)
    {
        auto *f = static_cast<FileAnswer *>(cls);
        if (f->done)
            f->done();
        delete f;
    }

    static void log(void *, const char *format, va_list ap)
    {
        char text[512];
        // Messages longer than 511 characters are cut off; vsnprintf always terminates the text.
        std::vsnprintf(text, sizeof text, format, ap);
        qCDebug(lcApi) << "http:" << QString::fromLocal8Bit(text).trimmed();
    }
};

Server::Server() = default;

Server::~Server()
{
    stop();
}

// The pattern is compiled here, so a malformed one throws at registration and not during a
// request. Routes are tried in the order they were added and the first match wins.
void Server::route(const char *method, const char *pattern, Handler handler)
{
    m_routes.push_back(Route { method, std::regex(pattern), std::move(handler) });
}

void Server::setLogger(std::function<void(const Request &, int, double)> logger)
{
    m_logger = std::move(logger);
}

void Server::setErrorBody(std::function<std::string(int, const char *, const char *)> body)
{
    m_errorBody = std::move(body);
}

// Without a hook set, the plain message serves as the body.
std::string Server::errorBody(int status, const char *code, const char *message) const
{
    return m_errorBody ? m_errorBody(status, code, message) : std::string(message);
}

bool Server::start(const std::string &host, int port, const std::string &certPem, const std::string &keyPem,
                   const Limits &limits, QString *error)
{
    stop();
    // Kept as members because the daemon's options point into these strings.
    m_cert = certPem;
    m_key = keyPem;
    sockaddr_storage address {};
    unsigned flags = 0;
    auto *in4 = reinterpret_cast<sockaddr_in *>(&address);
    auto *in6 = reinterpret_cast<sockaddr_in6 *>(&address);
    // Only numeric addresses are accepted; a host name fails both conversions and is reported as
    // an error.
    if (inet_pton(AF_INET, host.c_str(), &in4->sin_addr) == 1) {
        in4->sin_family = AF_INET;
        in4->sin_port = htons(quint16(port));
    } else if (inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(quint16(port));
        flags |= MHD_USE_IPv6;
    } else {
        *error = QStringLiteral("not an address: %1").arg(QString::fromStdString(host));
        return false;
    }
    if (!certPem.empty())
        flags |= MHD_USE_TLS;
    return startDaemon(flags, &address, limits, error);
}

// Clears the certificate left by an earlier start(), as adopted connections are served without
// TLS.
bool Server::startUnbound(const Limits &limits, QString *error)
{
    stop();
    m_cert.clear();
    m_key.clear();
    return startDaemon(MHD_USE_NO_LISTEN_SOCKET, nullptr, limits, error);
}

bool Server::adopt(int fd)
{
    // The peer's address only names it in the limits and the log.
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // All adopted connections carry the same peer address, so together they count towards
    // connectionsPerAddress.
    return m_daemon && MHD_add_connection(m_daemon, fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == MHD_YES;
}

bool Server::startDaemon(unsigned flags, const void *address, const Limits &limits, QString *error)
{
    m_limits = limits;
    // Each connection is a descriptor: the process is let hold them all (up to its hard limit), or the
    // connection limit comes down to what it can hold beside the rest of the program.
    rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        const rlim_t wanted = rlim_t(limits.connections) + DescriptorsBeside;
        if (files.rlim_cur < wanted) {
            files.rlim_cur = std::min(wanted, files.rlim_max);
            setrlimit(RLIMIT_NOFILE, &files);
            // Read back because the result of setrlimit is not checked: what counts is the limit
            // now in force.
            getrlimit(RLIMIT_NOFILE, &files);
        }
        // With the default 4096 connections, 4352 descriptors are wanted. If only 1024 can be had,
        // 1024 - 256 = 768 connections remain; at 512 or below, half of the descriptors go to
        // connections, so 400 gives 200.
        if (files.rlim_cur < wanted)
            m_limits.connections = unsigned(files.rlim_cur > DescriptorsBeside * 2 ? files.rlim_cur - DescriptorsBeside
                                                                                   : files.rlim_cur / 2);
    }
    // Reset before any thread starts: a flag left over from stop() would end the workers at once
    // and turn every request into a 503.
    m_stopping = false;
    // Suspending and resuming is what lets a request wait for a worker, and a stream for data,
    // without occupying a polling thread.
    flags |= MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    std::vector<MHD_OptionItem> options {
        { MHD_OPTION_CONNECTION_LIMIT, intptr_t(m_limits.connections), nullptr },
        { MHD_OPTION_PER_IP_CONNECTION_LIMIT, intptr_t(limits.connectionsPerAddress), nullptr },
        { MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(limits.connectionMemory), nullptr },
        { MHD_OPTION_CONNECTION_TIMEOUT, intptr_t(limits.idleTimeoutSec), nullptr },
        { MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&Callbacks::completed), this },
        { MHD_OPTION_NOTIFY_CONNECTION, intptr_t(&Callbacks::connection), this },
        { MHD_OPTION_EXTERNAL_LOGGER, intptr_t(&Callbacks::log), this },
    };
    if (limits.pollThreads > 1)
        options.push_back({ MHD_OPTION_THREAD_POOL_SIZE, intptr_t(limits.pollThreads), nullptr });
    if (address) {
        options.push_back({ MHD_OPTION_SOCK_ADDR, 0, const_cast<void *>(address) });
        options.push_back({ MHD_OPTION_LISTEN_BACKLOG_SIZE, intptr_t(limits.listenBacklog), nullptr });
    }
    if (flags & MHD_USE_TLS) {
        options.push_back({ MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char *>(m_cert.c_str()) });
        options.push_back({ MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char *>(m_key.c_str()) });
    }
    // The library reads the array up to this entry, so options must be added before it.
    options.push_back({ MHD_OPTION_END, 0, nullptr });

    m_daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Callbacks::access, this, MHD_OPTION_ARRAY, options.data(),
                                MHD_OPTION_END);
    // Nothing else has been started yet, so a failure leaves no threads or descriptors behind and
    // isRunning() stays false.
    if (!m_daemon) {
        *error = QStringLiteral("cannot listen");
        return false;
    }
    // Port 0 lets the system choose, so the real port is asked for. Without a listening socket
    // port() stays 0.
    const MHD_DaemonInfo *info = address ? MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
    m_port = info ? info->port : 0;
    // Either call may fail without stopping the server: without the epoll set the sweeper sleeps
    // between its passes, and hang-ups of sleeping streams are not watched.
    m_hangups = epoll_create1(EPOLL_CLOEXEC);
    m_sweepWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_hangups >= 0 && m_sweepWake >= 0) {
        epoll_event wake {};
        wake.events = EPOLLIN;
        wake.data.u64 = 0; // stream numbers start at 1
        epoll_ctl(m_hangups, EPOLL_CTL_ADD, m_sweepWake, &wake);
    }
    // At least one worker runs even if the limit is 0. Requests that arrive before the workers
    // exist simply wait in the queue.
    for (int i = 0; i < std::max(1, limits.workers); ++i)
        m_workers.emplace_back([this] { workerLoop(); });
    m_sweeper = std::thread([this] { sweepLoop(); });
    return true;
}

// The order matters. The flag makes dispatch() refuse new work, the workers then drain the queue
// and resume each connection, and the sweeper ends before the streams are woken, because the
// library must not be stopped with connections still suspended. Do not call it from a handler: the
// worker would wait for itself. Without a running daemon it does nothing.
void Server::stop()
{
    if (!m_daemon)
        return;
    m_stopping = true;
    m_jobReady.notify_all();
    for (std::thread &t : m_workers)
        t.join();
    m_workers.clear();
    // Ends the sweeper's epoll_wait at once instead of at its next timeout.
    if (m_sweepWake >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(m_sweepWake, &one, sizeof one);
    }
    if (m_sweeper.joinable())
        m_sweeper.join();
    // Every suspended connection goes back to the library, which ends the streams and closes them all.
    wakeStreams();
    // Closing the connections runs streamFree(), which may still use m_hangups, so the descriptors
    // are closed only afterwards.
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    m_port = 0;
    for (int *fd : { &m_hangups, &m_sweepWake }) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_watched.clear();
}

void Server::watchHangup(Stream *s)
{
    if (m_hangups < 0 || s->fd < 0 || s->watched)
        return;
    epoll_event ev {};
    // Hang-up and errors only: a client that sends more (a pipelined request) is no reason to wake the stream.
    // A client that only shuts its sending side counts as gone too: event-stream clients never do while reading.
    ev.events = EPOLLRDHUP;
    ev.data.u64 = s->number;
    // If the socket cannot be added, the stream sleeps all the same; the client's leaving then
    // shows only once the stream is woken to write.
    if (epoll_ctl(m_hangups, EPOLL_CTL_ADD, s->fd, &ev) == 0) {
        s->watched = true;
        m_watched.emplace(s->number, s);
    }
}

// Needed whenever a stream wakes. The epoll set is level-triggered, so a hung-up socket left in it
// would be reported again and again. Calling this for an unwatched stream does nothing.
void Server::unwatchHangup(Stream *s)
{
    if (!s->watched)
        return;
    epoll_ctl(m_hangups, EPOLL_CTL_DEL, s->fd, nullptr);
    m_watched.erase(s->number);
    s->watched = false;
}

// The generation rises even when nobody sleeps, for the stream that is just between its pull and
// its suspension. Holding the lock throughout keeps the streams alive, as streamFree() needs it
// before deleting one.
void Server::wakeStreams()
{
    std::lock_guard<std::mutex> lock(m_peerMutex);
    ++m_wakeGeneration;
    for (Stream *s : m_sleeping) {
        unwatchHangup(s);
        MHD_resume_connection(s->connection);
    }
    // A stream that still finds nothing puts itself back through streamRead().
    m_sleeping.clear();
}

void Server::dispatch(Exchange *x)
{
    // The logged duration counts from here, so it includes the wait in the queue.
    x->received = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(m_jobMutex);
        if (m_jobs.size() < m_limits.queuedRequests && !m_stopping) {
            // Suspended before the job becomes visible: a worker could otherwise finish and resume
            // a connection that is not suspended yet.
            MHD_suspend_connection(x->connection);
            m_jobs.push_back(x);
            m_jobReady.notify_one();
            return;
        }
    }
    // The queue is full or the server is stopping. The connection was not suspended, so the
    // refusal is sent directly from the library's thread.
    x->refusal = 503;
    answer(x->connection, x);
}

void Server::workerLoop()
{
    for (;;) {
        Exchange *x = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_jobMutex);
            m_jobReady.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Empty after the wait means stopping. While jobs remain the loop goes on, so every
            // queued connection gets resumed.
            if (m_jobs.empty())
                return;
            x = m_jobs.front();
            m_jobs.pop_front();
        }
        if (m_stopping)
            x->refusal = 503;
        else
            run(x);
        // The access callback answers when the library takes the connection back.
        {
            std::lock_guard<std::mutex> lock(m_peerMutex);
            x->ready = true;
        }
        // From here on x belongs to the library's thread, where completed() may delete it at any
        // moment; do not touch it after this call.
        MHD_resume_connection(x->connection);
    }
}

void Server::run(Exchange *x)
{
    bool pathKnown = false;
    Route *found = nullptr;
    std::smatch m;
    for (Route &r : m_routes) {
        if (!std::regex_match(x->req.path, m, r.pattern))
            continue;
        // Separates the two refusals: a DELETE on a path that only has a GET route gives 405, a
        // path that no route matches gives 404.
        pathKnown = true;
        // HEAD is GET without the body, which the library leaves out.
        if (r.method == x->req.method || (x->req.method == "HEAD" && r.method == "GET")) {
            found = &r;
            break;
        }
    }
    auto seconds
        = [x] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - x->received).count(); };
    if (!found) {
        x->refusal = pathKnown ? 405 : 404;
        if (m_logger)
            m_logger(x->req, x->refusal, seconds());
        return;
    }
    // The match only points into req.path, so the groups are copied out as strings. An optional
    // group that took no part becomes an empty string.
    for (const auto &s : m)
        x->req.matches.push_back(s.str());
    // Several workers may be in the same handler at once, and no lock is held around it, so
    // handlers must guard the state they share.
    found->handler(x->req, x->res);
    if (m_logger)
        m_logger(x->req, x->res.status, seconds());
}

// Turns the result into a library response, at most once per Exchange. It is reached only from
// within access(), directly or through dispatch(), while the connection is not suspended.
void Server::answer(MHD_Connection *c, Exchange *x)
{
    if (x->answered)
        return;
    x->answered = true;
    MHD_Response *response = nullptr;
    int status = x->res.status;
    if (x->refusal) {
        status = x->refusal;
        const char *code = "busy";
        const char *message = "the request could not be served";
        switch (status) {
        case 404:
            code = "not_found";
            message = "no such resource";
            break;
        case 405:
            code = "method_not_allowed";
            message = "this method is not offered here";
            break;
        case 413:
            code = "too_large";
            message = "the body is larger than 64 KiB";
            break;
        case 431:
            code = "headers_too_large";
            message = "the header lines are larger than 8 KiB in total";
            break;
        default:
            break;
        }
        // 404 and 405 were told by run(); the others never reached it.
        if (m_logger && status != 404 && status != 405)
            m_logger(x->req, status, -1);
        const std::string body = errorBody(status, code, message);
        response = MHD_create_response_from_buffer(body.size(), const_cast<char *>(body.data()), MHD_RESPMEM_MUST_COPY);
        MHD_add_response_header(response, "Content-Type", "application/json");
        if (status == 503 || status == 413 || status == 431)
            MHD_add_response_header(response, "Connection", "close");
    } else if (x->res.pull) {
        // Takes the callbacks over from the Exchange and is owned by the response from here on;
        // streamFree() deletes it.
        auto *s = new Stream;
        s->server = this;
        s->connection = c;
        s->pull = std::move(x->res.pull);
        s->done = std::move(x->res.done);
        s->lastWriteMs = nowMs();
        const MHD_ConnectionInfo *fi = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
        s->fd = fi ? fi->connect_fd : -1;
        {
            std::lock_guard<std::mutex> lock(m_peerMutex);
            // Counting before use makes the first number 1, which leaves 0 for the eventfd in the
            // epoll set.
            s->number = ++m_nextStreamNumber;
            m_streams.insert(s);
        }
        response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, BlockBytes, &Callbacks::streamRead, s,
                                                     &Callbacks::streamFree);
    } else if (x->res.provider) {
        auto *f = new FileAnswer { std::move(x->res.provider), std::move(x->res.done), std::string() };
        response = MHD_create_response_from_callback(x->res.providerLength, BlockBytes, &Callbacks::fileRead, f,
                                                     &Callbacks::fileFree);
    } else {
        // The library copies the body, so the response does not depend on how long the Exchange
        // lives.
        response = MHD_create_response_from_buffer(x->res.body.size(), const_cast<char *>(x->res.body.data()),
                                                   MHD_RESPMEM_MUST_COPY);
    }
    if (!x->refusal) {
        if (!x->res.contentType.empty())
            MHD_add_response_header(response, "Content-Type", x->res.contentType.c_str());
        for (const auto &h : x->res.headers)
            MHD_add_response_header(response, h.first.c_str(), h.second.c_str());
    }
    // Queueing takes its own reference and the next call gives up ours, so the content callbacks
    // live until the transfer ends, or are freed right here if queueing failed.
    MHD_queue_response(c, unsigned(status), response);
    MHD_destroy_response(response);
}

// Does three jobs on one thread: lets go of sleeping streams whose client hung up, shuts
// connections past their request deadline, and wakes streams due for a keep-alive. Hang-ups are
// handled as they come, the other two once per period.
void Server::sweepLoop()
{
    // Often enough that no request outlives its deadline by more than a quarter of it.
    const int periodMs = std::clamp(m_limits.requestDeadlineMs / 4, 5, SweepMs);
    qint64 nextSweep = nowMs() + periodMs;
    epoll_event events[64];
    while (!m_stopping) {
        int n = 0;
        if (m_hangups >= 0)
            n = epoll_wait(m_hangups, events, 64, int(std::max<qint64>(0, nextSweep - nowMs())));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
        // Taken only after the wait, so the sweeper never blocks the others while idle. If the
        // wait failed, n is -1 and the event loop below is skipped.
        std::lock_guard<std::mutex> lock(m_peerMutex);
        for (int i = 0; i < n; ++i) {
            const auto it = m_watched.find(events[i].data.u64);
            if (it == m_watched.end())
                continue; // the eventfd of stop(), or a stream that woke meanwhile
            Stream *s = it->second;
            // Set before the resume, so that the streamRead() that follows sees it and ends the
            // connection.
            s->gone = true;
            unwatchHangup(s);
            m_sleeping.erase(s);
            MHD_resume_connection(s->connection);
        }
        const qint64 now = nowMs();
        // A hang-up woke the loop before the period was over, so the walk over all connections
        // waits until it is due.
        if (now < nextSweep)
            continue;
        nextSweep = now + periodMs;
        // Sockets are shut but not closed here: the descriptor belongs to the library, which then
        // reports the end through connection(), where the Peer is deleted.
        for (Peer *p : m_peers) {
            // Past its deadline the socket is shut; the library then sees the end and closes the connection.
            if (p->reading && !p->cut && p->fd >= 0 && now - p->sinceMs > m_limits.requestDeadlineMs) {
                ::shutdown(p->fd, SHUT_RDWR);
                p->cut = true;
            }
        }
        // Only resumes the streams; the comment itself is written by streamRead(), which pulls
        // once more and finds the same interval exceeded. Streams that are not due stay asleep.
        bool keepAliveDue = false;
        for (Stream *s : m_sleeping)
            keepAliveDue = keepAliveDue || now - s->lastWriteMs >= m_limits.streamKeepAliveMs;
        if (keepAliveDue) {
            for (auto it = m_sleeping.begin(); it != m_sleeping.end();) {
                if (now - (*it)->lastWriteMs >= m_limits.streamKeepAliveMs) {
                    unwatchHangup(*it);
                    MHD_resume_connection((*it)->connection);
                    it = m_sleeping.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
}

} // namespace ApiHttp
