#pragma once

#include "ApiEventRing.h"
#include "ApiJson.h"
#include "ApiMetrics.h"
#include "ApiStationSnapshot.h"
#include "ApiWebPage.h"
#include "VelHalApi.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSocketNotifier>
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

namespace ApiHttp {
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
    // A plain-HTTP bind on an address other than loopback is refused unless this is set.
    bool allowPlainHttp = false;
    // Requests served at once (threads running routes); further ones wait in the HTTP layer's queue.
    int workers = 16;
    int maxEventClients = 32;
    // Connections open at once, in all and from one client address; beyond, a connection is closed at once.
    int maxConnections = 4096;
    int connectionsPerAddress = 256;
    // A whole request (headers and body) must arrive within this; a connection idle this long is closed.
    int requestDeadlineSec = 10;
    int idleTimeoutSec = 5;
    // How long an HTTP thread waits for the GUI thread before it answers 503.
    int guiWaitMs = 2000;

    static constexpr int DefaultPort = 8088;

    bool isLoopbackBind() const;
    // Plain HTTP on an address other than loopback without the explicit permission: the tokens would cross the
    // network in clear, so the server does not start.
    bool plainHttpRefused() const { return !https && !isLoopbackBind() && !allowPlainHttp; }
    // Empty when the configuration may be served; otherwise why not and what to change.
    QString refusal() const;

    // Reads "api/..." with defaults and ranges (bad values fall back and are reported by the store). The desktop
    // program serves the API only when switched on; the engine, which has no other face, unless switched off.
    static ApiConfig load(SettingsStore &store, bool enabledByDefault = false);
};

// The control and monitoring API: HTTP/1.1 with JSON on the HTTP layer ApiHttp, the event stream and /metrics.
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
    // Also serves the API on a local (Unix domain) socket at `path`, made with mode 0660: whoever the file system
    // lets connect (the owner and the socket's group) is trusted without a token, as a local operator. Plain
    // HTTP, independent of start() and stop(). False with a reason when the socket cannot be made.
    bool startLocal(const QString &path, QString *error);
    void stopLocal();
    bool isServingLocal() const { return m_local != nullptr; }
    // The port bound (useful with port 0); 0 when not running.
    int port() const { return m_port; }
    // Replaces the tokens of a running server (renewal in settings).
    void setTokens(const QByteArray &readWriteToken, const QByteArray &readOnlyToken);

    int eventClients() const { return m_eventClients.load(); }
    quint64 lastEventId() const { return m_ring.lastId(); }
    // The stream identity, made at construction: every event id is "<instance>-<sequence>", so that a client
    // coming back after a restart is recognised and told of the gap.
    QByteArray instanceId() const { return m_instance; }

    // Appends one event to the live stream (GUI thread). data: a JSON object.
    void publish(const QString &name, const QJsonObject &data);

    // The API's state and writes for another front end of it (the message bus), on the GUI thread, with the
    // API's JSON and checks. client: who asked, as the site history and writeApplied() name it ("MQTT velms-a").
    QJsonArray stationsJson();
    // Empty when no station has the serial.
    QJsonObject stationJsonOf(const QString &serial);
    QJsonArray terminalsJson();
    // Empty when no terminal has the id.
    QJsonObject terminalJsonOf(int id);
    // As PATCH /api/v1/terminals/<id>: false with the error when refused, and then nothing changed.
    bool writeTerminal(const QString &client, int id, const QJsonObject &change, QJsonObject *after,
                       ApiJson::Error *err);
    // As PUT /api/v1/recording; the recording status after.
    QJsonObject writeRecording(const QString &client, bool on);
    // As POST /api/v1/alarms/acknowledge with the parsed body: whole or nothing.
    bool writeAlarmAcknowledge(const QString &client, QVector<quint64> ids, bool all, QJsonArray *done,
                               ApiJson::Error *err);

    // Fills the figures of another part (the message bus) into each /metrics snapshot, on the GUI thread.
    void setMetricsSource(std::function<void(ApiMetricsSnapshot *)> fill) { m_metricsSource = std::move(fill); }

signals:
    // Each event as publish() appended it, with the id the stream gives it ("<instance>-<sequence>") and its
    // data as the stream sends it (compact JSON with the time).
    void eventPublished(const QByteArray &id, const QString &name, const QByteArray &data);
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

    void installRoutes(ApiHttp::Server &s);
    void acceptLocal();
    // Rate limit and authorisation; false when `res` already holds the refusal.
    bool admit(const ApiHttp::Request &req, ApiHttp::Response &res, Access access);
    static void send(ApiHttp::Response &res, const Reply &reply);
    // A list's 200 with its ETag (a digest of the body), or 304 without the body when the client's
    // If-None-Match names it already.
    static void sendList(const ApiHttp::Request &req, ApiHttp::Response &res, const QByteArray &body);
    static void sendList(const ApiHttp::Request &req, ApiHttp::Response &res, const QByteArray &body,
                         const std::string &tag);
    static void sendError(ApiHttp::Response &res, const ApiJson::Error &error);
    // Runs fn on the GUI thread and waits at most guiWaitMs; false when the GUI thread did not take it
    // in time (then fn never runs).
    bool onGui(const std::function<void()> &fn);
    void noteWrite(const std::string &clientAddress, const QString &action, const QJsonObject &details);

    // Route bodies (HTTP threads).
    void getStations(const ApiHttp::Request &req, ApiHttp::Response &res);
    void getStation(const ApiHttp::Request &req, ApiHttp::Response &res);
    void patchStationConfig(const ApiHttp::Request &req, ApiHttp::Response &res);
    void postDiscovery(const ApiHttp::Request &req, ApiHttp::Response &res);
    void getRecording(const ApiHttp::Request &req, ApiHttp::Response &res);
    void putRecording(const ApiHttp::Request &req, ApiHttp::Response &res);
    void getRecordings(const ApiHttp::Request &req, ApiHttp::Response &res);
    void getRecordingAudio(const ApiHttp::Request &req, ApiHttp::Response &res);
    void getTerminals(const ApiHttp::Request &req, ApiHttp::Response &res);
    void getTerminal(const ApiHttp::Request &req, ApiHttp::Response &res);
    void postTerminal(const ApiHttp::Request &req, ApiHttp::Response &res);
    void patchTerminal(const ApiHttp::Request &req, ApiHttp::Response &res);
    void patchTerminals(const ApiHttp::Request &req, ApiHttp::Response &res);
    // GUI thread: checks every change, then applies them all (renames first, put back if the store refuses
    // one) or none. bulk: errors name the item ("terminals[2].talk"). after: the terminals as they are now;
    // notes: what was asked and done, one object per terminal.
    bool applyTerminalChanges(const QVector<ApiJson::TerminalBulkItem> &items, bool bulk,
                              QVector<ApiJson::TerminalRecord> *after, QJsonArray *notes, ApiJson::Error *err);
    // GUI thread: one terminal's PATCH, audited for the client.
    bool applyTerminalWrite(const std::string &client, int id, const QJsonObject &body,
                            QVector<ApiJson::TerminalRecord> *after, ApiJson::Error *err);
    // GUI thread: the recording switch, audited for the client; the status after.
    QJsonObject applyRecordingWrite(const std::string &client, bool on);
    // GUI thread: checks the ids (all: every unacknowledged active one) and acknowledges; false with err when one
    // is not active.
    bool applyAlarmAcknowledge(const std::string &client, QVector<quint64> ids, bool all, QVector<VelAlarm> *done,
                               ApiJson::Error *err);
    void deleteTerminal(const ApiHttp::Request &req, ApiHttp::Response &res);
    void getMap(const ApiHttp::Request &req, ApiHttp::Response &res);
    void getMapImage(const ApiHttp::Request &req, ApiHttp::Response &res);
    void getSystem(const ApiHttp::Request &req, ApiHttp::Response &res);
    void getAlarms(const ApiHttp::Request &req, ApiHttp::Response &res);
    void postAlarmAcknowledge(const ApiHttp::Request &req, ApiHttp::Response &res);
    void postAlarmsAcknowledge(const ApiHttp::Request &req, ApiHttp::Response &res);
    void getEvents(const ApiHttp::Request &req, ApiHttp::Response &res);
    void getMetrics(const ApiHttp::Request &req, ApiHttp::Response &res);

    // A station as the GUI thread copied it; the JSON is made from it on an HTTP thread.
    using StationCopy = ApiStationCopy;
    // GUI thread: the copies of all stations, or of the one with `serial` (none when no station has it).
    QVector<StationCopy> copyStations(const QString &serial = QString());
    // GUI thread: a new station list answer unless the one kept may still be served.
    void refreshStationList();
    static QJsonObject stationJson(const StationCopy &s, const QDateTime &now);
    QString stationName(const QString &serial, unsigned devId);
    // GUI thread: the serial and name of the station of each device ID registered now (recordings name their
    // device by ID only).
    struct RecordingOwner
    {
        QString serial;
        QString name;
    };
    QHash<int, RecordingOwner> recordingOwners();
    // GUI thread: a recording event's data for a file the recorder names: its id, device ID, serial and name.
    QJsonObject recordingEvent(const QString &path);
    // GUI thread: the alarm model's change as an event (raised again, acknowledged or cleared).
    void publishAlarmChange(const VelAlarm &alarm);
    // GUI thread: acknowledges `ids` (active, not yet acknowledged ones) for the client, with one audit
    // entry per alarm and one write note for the request: the alarms acknowledged now.
    QVector<VelAlarm> acknowledgeAlarms(const std::string &clientAddress, const QVector<quint64> &ids);

    VelHalApi *m_hal;
    std::unique_ptr<QNameTable> m_names;
    ApiWebPage m_webPage;
    ApiEventRing m_ring;
    ApiConfig m_config;
    std::unique_ptr<ApiHttp::Server> m_server;
    std::unique_ptr<ApiHttp::Server> m_local;
    int m_localListener = -1;
    QSocketNotifier *m_localNotifier = nullptr;
    QString m_localPath;
    QByteArray m_instance;
    int m_port = 0;
    // GUI thread: the active alarms already told as acknowledged, so that a change is named for what it was.
    QSet<quint64> m_alarmsAcknowledged;
    QDateTime m_startedAt;
    QElapsedTimer m_uptime;

    std::mutex m_tokenMutex;
    QByteArray m_readWriteToken;
    QByteArray m_readOnlyToken;

    // Requests per token and client address in the last second, in slots of a tenth of a second (see admit()).
    struct Window
    {
        qint64 slot = 0;
        quint32 counts[11] = {};
    };
    std::mutex m_rateMutex;
    std::unordered_map<std::string, Window> m_windows;
    QElapsedTimer m_rateClock;

    // The station list's last answer (see ApiStationSnapshot); fresh by m_uptime.
    ApiStationSnapshot m_stationList;

    ApiMetrics m_metrics;
    std::function<void(ApiMetricsSnapshot *)> m_metricsSource;
    std::atomic<int> m_eventClients { 0 };
    std::atomic<quint64> m_eventClientsDropped { 0 };
    std::atomic<bool> m_stopping { false };
};
