#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct MHD_Connection;
struct MHD_Daemon;

// The HTTP/1.1 layer of the API on GNU libmicrohttpd: one event-driven thread holds every connection (an idle one
// costs a socket and a small memory pool), a few worker threads run the routes. Every resource a client can take
// is bounded here, where the bytes enter: connections in all and per address, the memory of each connection
// (request line and headers included), the body, and the time a whole request may take to arrive.
namespace ApiHttp {

struct NoCase
{
    bool operator()(const std::string &a, const std::string &b) const;
};

struct Request
{
    std::string method;
    std::string path;
    std::string remote_addr;
    std::string body;
    // The route's pattern groups; [0] is the whole path.
    std::vector<std::string> matches;
    std::multimap<std::string, std::string, NoCase> headers;
    std::multimap<std::string, std::string> params;

    bool has_header(const char *name) const;
    std::string get_header_value(const char *name) const;
    bool has_param(const char *name) const;
    std::string get_param_value(const char *name) const;
};

// Where a streamed answer writes; false once the client is gone.
class DataSink
{
public:
    explicit DataSink(std::string *out)
        : m_out(out)
    {
    }
    bool write(const char *data, std::size_t length);

private:
    std::string *m_out;
};

struct Response
{
    // A file-like answer of a known length, read piece by piece: provider(offset, length, sink); false ends it.
    using Provider = std::function<bool(std::size_t offset, std::size_t length, DataSink &sink)>;
    // A stream of unknown length (the event stream): pull appends what there is now and returns false when the
    // stream ends; nothing appended means "nothing yet" and the connection sleeps until Server::wakeStreams().
    using Pull = std::function<bool(std::string *out)>;

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType;
    std::size_t providerLength = 0;
    Provider provider;
    Pull pull;
    std::function<void()> done;

    void set_header(const char *name, const std::string &value);
    void set_content(const std::string &text, const char *type);
    void set_content(const char *data, std::size_t length, const char *type);
    void set_content_provider(std::size_t length, const char *type, Provider p, std::function<void(bool)> release);
    void set_event_stream(const char *type, Pull p, std::function<void()> finished);
};

using Handler = std::function<void(const Request &, Response &)>;

struct Limits
{
    unsigned connections = 4096;
    unsigned connectionsPerAddress = 256;
    // The memory pool of one connection: request line, headers and the answer's head live in it. Above 32 KiB the
    // library maps it from the kernel instead of the heap, so that it goes back whole when the connection ends.
    std::size_t connectionMemory = 40 * 1024;
    // Header lines in total (names and values); beyond: 431.
    std::size_t headerBytes = 8 * 1024;
    std::size_t bodyBytes = 64 * 1024;
    // From the moment a connection may send a request until its last body byte: a deadline, not a per-read
    // timeout, so a client sending a byte at a time cannot hold a connection.
    int requestDeadlineMs = 10000;
    // A connection with no traffic at all for this long is closed (also an unread answer).
    unsigned idleTimeoutSec = 5;
    int workers = 16;
    // Threads that hold the connections, each with its own epoll set: a connection flooding one of them delays
    // only the connections that share it.
    unsigned pollThreads = 4;
    std::size_t queuedRequests = 1024;
    unsigned listenBacklog = 512;
    // A stream with nothing to say sends a comment this often, so that proxies and clients see it alive.
    int streamKeepAliveMs = 15000;
};

class Server
{
public:
    Server();
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // pattern: a regular expression that must match the whole path.
    void route(const char *method, const char *pattern, Handler handler);
    // Called for every answer made: status, and seconds from the whole request received to the answer made (-1 for
    // a refusal before routing: too large, busy). On a worker thread, or the connections' thread for a refusal.
    void setLogger(std::function<void(const Request &, int status, double seconds)> logger);
    // The JSON body for the layer's own refusals (no route, too large, busy): (status, code, message) -> body.
    void setErrorBody(std::function<std::string(int, const char *, const char *)> body);

    // Binds host:port (port 0: any) and serves; certPem/keyPem non-empty for TLS. false with a reason.
    bool start(const std::string &host, int port, const std::string &certPem, const std::string &keyPem,
               const Limits &limits, QString *error);
    // Serves connections handed over by adopt() only, with no listening socket (the request-parser fuzzer).
    bool startUnbound(const Limits &limits, QString *error);
    // Serves an already connected stream socket (owned from now on); false when it was refused.
    bool adopt(int fd);
    void stop();
    bool isRunning() const { return m_daemon != nullptr; }
    int port() const { return m_port; }

    // Wakes every stream that waits for data (from any thread).
    void wakeStreams();

    // What happens on one connection (public for the callbacks of the C library).
    struct Exchange;
    struct Stream;
    struct Peer;

private:
    struct Route
    {
        std::string method;
        std::regex pattern;
        Handler handler;
    };
    bool startDaemon(unsigned flags, const void *address, const Limits &limits, QString *error);
    void dispatch(Exchange *x);
    void run(Exchange *x);
    void workerLoop();
    void sweepLoop();
    std::string errorBody(int status, const char *code, const char *message) const;
    // m_peerMutex held: a sleeping stream's socket is watched for the client's hang-up, so that a client that
    // leaves is let go at once instead of at the next keep-alive.
    void watchHangup(Stream *s);
    void unwatchHangup(Stream *s);

    friend struct Callbacks;
    void answer(MHD_Connection *c, Exchange *x);

    std::vector<Route> m_routes;
    std::function<void(const Request &, int, double)> m_logger;
    std::function<std::string(int, const char *, const char *)> m_errorBody;
    Limits m_limits;
    MHD_Daemon *m_daemon = nullptr;
    int m_port = 0;
    std::string m_cert;
    std::string m_key;

    std::mutex m_jobMutex;
    std::condition_variable m_jobReady;
    std::deque<Exchange *> m_jobs;
    std::vector<std::thread> m_workers;
    std::atomic<bool> m_stopping { false };

    // Connections and streams, for the deadline sweep and the wake-ups.
    std::mutex m_peerMutex;
    std::unordered_set<Peer *> m_peers;
    std::unordered_set<Stream *> m_sleeping;
    std::unordered_set<Stream *> m_streams;
    std::uint64_t m_wakeGeneration = 0;
    // The sweeper waits on this epoll set: the sleeping streams' sockets (by stream number, never reused, so a
    // late event of a stream that woke meanwhile is recognised) and an eventfd that stop() writes.
    int m_hangups = -1;
    int m_sweepWake = -1;
    std::uint64_t m_nextStreamNumber = 0;
    std::unordered_map<std::uint64_t, Stream *> m_watched;
    std::thread m_sweeper;
};

} // namespace ApiHttp
