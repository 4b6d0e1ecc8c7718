#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>
#include <string>

namespace prometheus {
class Counter;
class Histogram;
class Registry;
template<typename T> class Family;
}

// What /metrics shows of the library, gathered on the GUI thread in one go and formatted on an HTTP thread.
struct ApiMetricsSnapshot
{
    struct Station
    {
        QString serial;
        QString name;
        bool up = false;
        QDateTime lastSeen;
        // Placed on the map as under maintenance: not in use, so its silence pages nobody.
        bool maintenance = false;
    };
    QVector<Station> stations;
    quint64 reportsReceived = 0;
    quint64 reportsIgnored = 0;
    // -1: the system does not tell.
    qint64 receiveBufferDrops = -1;
    quint64 voiceFramesReceived = 0;
    quint64 voiceFramesRecorded = 0;
    quint64 framesDroppedByBounds = 0;
    int streamsOpen = 0;
    quint64 recordingsWritten = 0;
    qint64 diskFreeBytes = -1;
    int eventClients = 0;
    // Readers of the event stream sent away for lagging too far behind, since the start.
    quint64 eventClientsDropped = 0;
    // The recording switch: 1 on, 0 off, -1 not told.
    int recordingSwitch = -1;
    // Active alarms per kind name (every kind listed, 0 when none is active).
    QVector<QPair<QString, int>> alarmsActive;
    // The message bus: -1 not configured, 0 away, 1 connected; its queue of events and the events it dropped.
    int busConnected = -1;
    int busQueued = 0;
    quint64 busDropped = 0;
};

// The program's own figures as the system counts them (the process_* families every exporter shows).
struct ProcessStats
{
    bool valid = false;
    double cpuSeconds = 0;
    double residentBytes = 0;
    double virtualBytes = 0;
    // Unix time in seconds.
    double startTimeSeconds = 0;
    int openFds = -1;
    qint64 maxFds = -1;

    // This process now (Linux: /proc/self); not valid elsewhere or when it cannot be read.
    static ProcessStats read();
    // The CPU time, sizes and start time from the text of /proc/<pid>/stat; false when it does not parse.
    // The command name in parentheses may hold spaces and parentheses itself: the fields start after the last ')'.
    static bool parseStat(const QByteArray &stat, long ticksPerSecond, long pageBytes, qint64 bootTimeSeconds,
                          ProcessStats *out);
};

// The metrics of the control API in the Prometheus text exposition format 0.0.4, by the client library's
// registry and serializer. The API's own answers are counted as they go (any HTTP thread); the rest is formatted
// from a snapshot and the process's figures at each scrape.
class ApiMetrics
{
public:
    ApiMetrics();
    ~ApiMetrics();
    ApiMetrics(const ApiMetrics &) = delete;
    ApiMetrics &operator=(const ApiMetrics &) = delete;

    // One answer of the API (any thread): the request's method and path as sent, its status, and the seconds from
    // its head read to its answer (negative when it was not timed, e.g. a request line that did not parse).
    // Method, path and status are reduced to a bounded set of labels, so no client can make series without end.
    void observeRequest(const std::string &method, const std::string &path, int status, double seconds);

    QByteArray format(const ApiMetricsSnapshot &s, const ProcessStats &p) const;

    // The route a path belongs to, as the OpenAPI document writes it ("/api/v1/stations/{serial}"); "other" for
    // a path that no route serves.
    static std::string handlerOf(const std::string &path);
    // The method if it is one HTTP defines, else "other".
    static std::string methodLabel(const std::string &method);
    // The stream's duration is its connection's life, not a latency: it is counted but not timed.
    static bool isTimed(const std::string &handler);

    static constexpr const char *ContentType = "text/plain; version=0.0.4; charset=utf-8";

private:
    std::shared_ptr<prometheus::Registry> m_registry;
    prometheus::Family<prometheus::Counter> *m_requests;
    prometheus::Family<prometheus::Histogram> *m_durations;
};
