#pragma once

#include "ApiEventRing.h"
#include "ApiJson.h"
#include "ApiMetrics.h"
#include "ApiWebPage.h"
#include "VelHalApi.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

class QNameTable;
class SettingsStore;
class VelHalApi;

namespace httplib {
class Server;
struct Request;
struct Response;
}

// What the API listens on and how far it goes; read from the settings section "api/".
struct ApiConfig
{
    bool enabled = false;
    QString bindAddress = QStringLiteral("127.0.0.1");
    int port = 8088;
    bool https = false;
    QString certFile;
    QString keyFile;
    int requestsPerSecond = 50;
    // Connections served at once; further ones wait (at most QueuedConnections) or get 503.
    int workers = 64;
    int maxEventClients = 32;
    int readTimeoutSec = 5;
    int writeTimeoutSec = 5;
    // How long an HTTP thread waits for the GUI thread before it answers 503.
    int guiWaitMs = 2000;

    static constexpr int QueuedConnections = 256;
    static constexpr int DefaultPort = 8088;

    // Reads "api/..." with defaults and ranges (bad values fall back and are reported by the store).
    static ApiConfig load(SettingsStore &store);
};

// The control and monitoring API: HTTP/1.1 with JSON on cpp-httplib, the event stream and /metrics.
// Lives on the GUI thread beside the facade. The library's threads never see the HTTP threads: every
// request that needs the library hops to the GUI thread (queued call, bounded wait) and the HTTP thread
// formats the answer from plain copies.
class QApiServer : public QObject
{
    Q_OBJECT
public:
    // hal: not owned, must outlive the server; the facade's events feed the stream from now on.
    explicit QApiServer(VelHalApi *hal, QObject *parent = nullptr);
    ~QApiServer() override;

    // Binds and starts serving; false with a reason when the address cannot be bound, the certificate
    // cannot be loaded, or no read-write token is set. A running server is stopped first.
    bool start(const ApiConfig &config, const QByteArray &readWriteToken, const QByteArray &readOnlyToken,
               QString *error);
    void stop();
    bool isRunning() const;
    // The port bound (useful with port 0); 0 when not running.
    int port() const { return m_port; }
    // Replaces the tokens of a running server (renewal in settings).
    void setTokens(const QByteArray &readWriteToken, const QByteArray &readOnlyToken);

    int eventClients() const { return m_eventClients.load(); }
    quint64 lastEventId() const { return m_ring.lastId(); }

    // Appends one event to the live stream (GUI thread). data: a JSON object.
    void publish(const QString &name, const QJsonObject &data);

signals:
    // Every write the API applied, once, on the GUI thread: the one place where a write is logged and where
    // an audit trail hooks in. action: e.g. "station.config", details: what was asked and what was done.
    void writeApplied(const QString &clientAddress, const QString &action, const QJsonObject &details);

private:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };
    enum class Access { Read, Write };

    void installRoutes();
    // Rate limit and authorisation; false when `res` already holds the refusal.
    bool admit(const httplib::Request &req, httplib::Response &res, Access access);
    static void send(httplib::Response &res, const Reply &reply);
    static void sendError(httplib::Response &res, const ApiJson::Error &error);
    // Runs fn on the GUI thread and waits at most guiWaitMs; false when the GUI thread did not take it
    // in time (then fn never runs).
    bool onGui(const std::function<void()> &fn);
    void noteWrite(const std::string &clientAddress, const QString &action, const QJsonObject &details);

    // Route bodies (HTTP threads).
    void getStations(const httplib::Request &req, httplib::Response &res);
    void getStation(const httplib::Request &req, httplib::Response &res);
    void patchStationConfig(const httplib::Request &req, httplib::Response &res);
    void postDiscovery(const httplib::Request &req, httplib::Response &res);
    void getRecording(const httplib::Request &req, httplib::Response &res);
    void putRecording(const httplib::Request &req, httplib::Response &res);
    void getRecordings(const httplib::Request &req, httplib::Response &res);
    void getRecordingAudio(const httplib::Request &req, httplib::Response &res);
    void getTerminals(const httplib::Request &req, httplib::Response &res);
    void getTerminal(const httplib::Request &req, httplib::Response &res);
    void postTerminal(const httplib::Request &req, httplib::Response &res);
    void patchTerminal(const httplib::Request &req, httplib::Response &res);
    void deleteTerminal(const httplib::Request &req, httplib::Response &res);
    void getMap(const httplib::Request &req, httplib::Response &res);
    void getMapImage(const httplib::Request &req, httplib::Response &res);
    void getSystem(const httplib::Request &req, httplib::Response &res);
    void getEvents(const httplib::Request &req, httplib::Response &res);
    void getMetrics(const httplib::Request &req, httplib::Response &res);

    // A station as the GUI thread copied it; the JSON is made from it on an HTTP thread.
    struct StationCopy
    {
        VelStationState state;
        QString name;
        bool maintenance = false;
    };
    // GUI thread: the copies of all stations, or of the one with `serial` (none when no station has it).
    QVector<StationCopy> copyStations(const QString &serial = QString());
    static QJsonObject stationJson(const StationCopy &s, const QDateTime &now);
    static void appendStationJson(QByteArray &out, const StationCopy &s, const QDateTime &now);
    QString stationName(const QString &serial, unsigned devId);

    VelHalApi *m_hal;
    std::unique_ptr<QNameTable> m_names;
    ApiWebPage m_webPage;
    ApiEventRing m_ring;
    ApiConfig m_config;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    QDateTime m_startedAt;
    QElapsedTimer m_uptime;

    std::mutex m_tokenMutex;
    QByteArray m_readWriteToken;
    QByteArray m_readOnlyToken;

    struct Bucket
    {
        double tokens;
        qint64 lastMs;
    };
    std::mutex m_rateMutex;
    std::unordered_map<std::string, Bucket> m_buckets;
    QElapsedTimer m_rateClock;

    ApiMetrics m_metrics;
    std::atomic<int> m_eventClients { 0 };
    std::atomic<bool> m_stopping { false };
};
