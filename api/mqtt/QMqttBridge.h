#pragma once

#include "MqttConfig.h"
#include "MqttEventQueue.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>

struct mosquitto;
struct mosquitto_message;
class QApiServer;
class VelHalApi;
struct VelAlarm;

// The engine on the facility's message bus (libmosquitto): its status with a last will, the stations, terminals
// and alarms as retained topics and the API's events at QoS 1 under velms/<site>/, and, when switched on, the
// commands of the cmd/ topics, checked and audited as the API's writes.
// Lives on the GUI thread. libmosquitto's network loop runs on its own thread (reconnecting with a backoff);
// its callbacks only hop here with queued calls, and nothing here waits for the network: a publish is handed
// to the library's queue. While the broker is away, events wait in a bounded queue of our own.
class QMqttBridge : public QObject
{
    Q_OBJECT
public:
    // hal and api: not owned, must outlive the bridge. The events are the API's (the same ids).
    QMqttBridge(VelHalApi *hal, QApiServer *api, QObject *parent = nullptr);
    ~QMqttBridge() override;

    // Connects (in the background) with the configuration; a running session is stopped first. False with a
    // reason when it is refused or the library refuses its options (certificate files, host).
    bool start(const MqttConfig &config, QString *error);
    // Publishes status "offline" and disconnects.
    void stop();
    bool isRunning() const { return m_mosq != nullptr; }
    bool isConnected() const { return m_connected; }
    const MqttConfig &config() const { return m_config; }
    int queuedEvents() const { return m_queue.size(); }
    quint64 droppedEvents() const { return m_queue.dropped(); }

    // How often the stations are compared with what was published, for the changes no signal tells (a name in the
    // name table, a placement under maintenance).
    static constexpr int StationRefreshMs = 10000;
    // Subject of the alarm raised while events are dropped.
    static constexpr const char *DropAlarmSubject = "MQTT";

signals:
    void connectedChanged(bool connected);
    // A command from the bus was answered (its reply topic and payload).
    void commandAnswered(const QString &topic, const QByteArray &payload);

private:
    static void onConnectCallback(mosquitto *mosq, void *obj, int rc);
    static void onDisconnectCallback(mosquitto *mosq, void *obj, int rc);
    static void onMessageCallback(mosquitto *mosq, void *obj, const mosquitto_message *message);

    void connected(int rc);
    void disconnected(int rc);
    void publishState();
    void publishStation(const QString &serial);
    void publishStationJson(const QJsonObject &station);
    void refreshStations();
    void publishTerminal(int id);
    void publishAlarm(const VelAlarm &alarm);
    void publishEvent(const QByteArray &id, const QString &name, const QByteArray &data);
    // QoS 1; false when the library refused it (not connected and nothing queued).
    bool send(const QString &subtopic, const QByteArray &payload, bool retain);
    void command(const QByteArray &topic, const QByteArray &payload);
    void noteDrop();

    VelHalApi *m_hal;
    QApiServer *m_api;
    MqttConfig m_config;
    mosquitto *m_mosq = nullptr;
    // Bumped at each start and stop: a callback's hop from an earlier session finds it changed and is dropped.
    std::atomic<quint64> m_session { 0 };
    // Messages the loop thread has handed to the GUI thread and that are not taken yet.
    std::atomic<int> m_pendingCommands { 0 };
    QElapsedTimer m_commandWindow;
    int m_commandsInWindow = 0;
    bool m_connected = false;
    MqttEventQueue m_queue { 10000 };
    // The alarms published as retained topics: those gone while the broker was away are cleared on reconnect.
    QSet<quint64> m_retainedAlarms;
    // Each station as last published, without its lastSeen (which changes with every heartbeat).
    QHash<QString, QJsonObject> m_publishedStations;
    QTimer m_stationRefresh;
};
