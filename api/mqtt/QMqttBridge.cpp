#include "QMqttBridge.h"

#include "ApiJson.h"
#include "QApiServer.h"
#include "VelHalApi.h"
#include "alarms/QAlarmModel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaObject>

#include <mosquitto.h>

#include <mutex>

Q_LOGGING_CATEGORY(lcMqtt, "velms.api.mqtt")

namespace {
constexpr int Qos = 1;
// The largest command topic taken (velms/<site>/cmd/terminals/<id> is far shorter).
constexpr int MaxCommandTopic = 256;
// Commands waiting for the GUI thread at most, and taken in one second at most (the API's default rate).
constexpr int MaxPendingCommands = 256;
constexpr int CommandsPerSecond = 50;

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray errorReply(const ApiJson::Error &e)
{
    return ApiJson::errorBody(e);
}

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}
} // namespace

QMqttBridge::QMqttBridge(VelHalApi *hal, QApiServer *api, QObject *parent)
    : QObject(parent)
    , m_hal(hal)
    , m_api(api)
{
    connect(api, &QApiServer::eventPublished, this, &QMqttBridge::publishEvent);
    connect(hal, &VelHalApi::stationOnline, this, &QMqttBridge::publishStation);
    connect(hal, &VelHalApi::stationOffline, this, &QMqttBridge::publishStation);
    connect(hal, &VelHalApi::stationConfigReported, this, &QMqttBridge::publishStation);
    connect(hal, &VelHalApi::terminalCallStatusChanged, this, [this](int id, int) { publishTerminal(id); });
    connect(hal, &VelHalApi::terminalStored, this, [this](int id, const QString &) { publishTerminal(id); });
    m_stationRefresh.setInterval(StationRefreshMs);
    connect(&m_stationRefresh, &QTimer::timeout, this, &QMqttBridge::refreshStations);
    QAlarmModel *alarms = hal->alarms();
    connect(alarms, &QAlarmModel::alarmRaised, this, &QMqttBridge::publishAlarm);
    connect(alarms, &QAlarmModel::alarmChanged, this, &QMqttBridge::publishAlarm);
}

QMqttBridge::~QMqttBridge()
{
    stop();
}

bool QMqttBridge::start(const MqttConfig &config, QString *error)
{
    stop();
    const QString refused = config.refusal();
    if (!refused.isEmpty()) {
        *error = refused;
        return false;
    }
    initLibrary();
    m_config = config;
    m_queue.setLimit(config.queueLimit);
    ++m_session;
    // A persistent session: QoS 1 messages in flight when the link drops are sent again after it returns.
    mosquitto *mosq = mosquitto_new(config.clientId().toUtf8().constData(), false, this);
    if (!mosq) {
        *error = tr("无法建立消息总线客户端");
        return false;
    }
    auto fail = [&](const QString &why) {
        mosquitto_destroy(mosq);
        *error = why;
        return false;
    };
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(mosq, &QMqttBridge::onConnectCallback);
    mosquitto_disconnect_callback_set(mosq, &QMqttBridge::onDisconnectCallback);
    mosquitto_message_callback_set(mosq, &QMqttBridge::onMessageCallback);
    mosquitto_reconnect_delay_set(mosq, 1, unsigned(config.reconnectMaxSec), true);
    const QByteArray willTopic = (config.topicPrefix() + QStringLiteral("status")).toUtf8();
    if (mosquitto_will_set(mosq, willTopic.constData(), 7, "offline", Qos, true) != MOSQ_ERR_SUCCESS)
        return fail(tr("消息总线的遗嘱消息无效"));
    if (!config.user.isEmpty()
        && mosquitto_username_pw_set(mosq, config.user.toUtf8().constData(),
                                     config.password.isEmpty() ? nullptr : config.password.toUtf8().constData())
            != MOSQ_ERR_SUCCESS)
        return fail(tr("消息总线的用户名或密码无效"));
    if (config.tls) {
        const QByteArray ca = QFile::encodeName(config.caFile);
        const QByteArray cert = QFile::encodeName(config.certFile);
        const QByteArray key = QFile::encodeName(config.keyFile.isEmpty() ? config.certFile : config.keyFile);
        const int rc = mosquitto_tls_set(
            mosq, ca.isEmpty() ? nullptr : ca.constData(), ca.isEmpty() ? "/etc/ssl/certs" : nullptr,
            cert.isEmpty() ? nullptr : cert.constData(), cert.isEmpty() ? nullptr : key.constData(), nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            return fail(tr("无法使用消息总线的证书文件：%1").arg(QString::fromUtf8(mosquitto_strerror(rc))));
    }
    // The loop first: then the connection itself is made, and retried with the backoff, by its thread. Started
    // the other way round, a broker that is down at the start would never be tried again.
    if (mosquitto_loop_start(mosq) != MOSQ_ERR_SUCCESS)
        return fail(tr("无法启动消息总线的网络线程"));
    const int rc = mosquitto_connect_async(mosq, config.host.toUtf8().constData(), config.port, config.keepAliveSec);
    if (rc != MOSQ_ERR_SUCCESS) {
        mosquitto_loop_stop(mosq, true);
        return fail(tr("无法连接消息代理 %1:%2：%3")
                        .arg(config.host)
                        .arg(config.port)
                        .arg(QString::fromUtf8(mosquitto_strerror(rc))));
    }
    m_mosq = mosq;
    qCInfo(lcMqtt).nospace() << "connecting to " << config.host << ':' << config.port << " as " << config.clientId()
                             << (config.tls ? " (TLS)" : "") << (config.commands ? ", commands on" : "");
    if (!config.tls && !config.isLoopbackBroker())
        qCWarning(lcMqtt).noquote() << "plain MQTT to" << config.host
                                    << "allowed by mqtt/allowPlain: credentials and events cross the network in clear";
    return true;
}

void QMqttBridge::stop()
{
    if (!m_mosq)
        return;
    ++m_session;
    mosquitto *mosq = m_mosq;
    m_mosq = nullptr;
    const bool wasConnected = m_connected;
    if (wasConnected) {
        // A clean stop sends no will: the status says it itself, queued before the disconnect.
        const QByteArray topic = (m_config.topicPrefix() + QStringLiteral("status")).toUtf8();
        mosquitto_publish(mosq, nullptr, topic.constData(), 7, "offline", Qos, true);
    }
    mosquitto_disconnect(mosq);
    // Connected, the loop ends once the disconnect is written; otherwise it may sleep in its backoff.
    mosquitto_loop_stop(mosq, !wasConnected);
    mosquitto_destroy(mosq);
    m_stationRefresh.stop();
    if (m_connected) {
        m_connected = false;
        emit connectedChanged(false);
    }
}

void QMqttBridge::onConnectCallback(mosquitto *, void *obj, int rc)
{
    auto *self = static_cast<QMqttBridge *>(obj);
    const quint64 session = self->m_session.load();
    QMetaObject::invokeMethod(
        self,
        [self, session, rc] {
            if (session == self->m_session.load())
                self->connected(rc);
        },
        Qt::QueuedConnection);
}

void QMqttBridge::onDisconnectCallback(mosquitto *, void *obj, int rc)
{
    auto *self = static_cast<QMqttBridge *>(obj);
    const quint64 session = self->m_session.load();
    QMetaObject::invokeMethod(
        self,
        [self, session, rc] {
            if (session == self->m_session.load())
                self->disconnected(rc);
        },
        Qt::QueuedConnection);
}

void QMqttBridge::onMessageCallback(mosquitto *, void *obj, const mosquitto_message *message)
{
    auto *self = static_cast<QMqttBridge *>(obj);
    // A retained command would be applied again at every connection: commands are taken only as they are sent.
    if (message->retain)
        return;
    // A flood from the broker cannot pile up hops for the GUI thread without end: beyond the bound, dropped here.
    if (self->m_pendingCommands.fetch_add(1) >= MaxPendingCommands) {
        self->m_pendingCommands.fetch_sub(1);
        return;
    }
    const quint64 session = self->m_session.load();
    // Copies only: the message is the library's and goes when this returns. Bounded where it enters.
    const QByteArray topic = QByteArray(message->topic).left(MaxCommandTopic + 1);
    const int length = message->payloadlen;
    const QByteArray payload = length > ApiJson::MaxBodyBytes
        ? QByteArray(ApiJson::MaxBodyBytes + 1, ' ')
        : QByteArray(static_cast<const char *>(message->payload), length);
    QMetaObject::invokeMethod(
        self,
        [self, session, topic, payload] {
            if (session == self->m_session.load())
                self->command(topic, payload);
        },
        Qt::QueuedConnection);
}

void QMqttBridge::connected(int rc)
{
    // A hop made while stop() was ending the loop.
    if (!m_mosq)
        return;
    if (rc != 0) {
        qCWarning(lcMqtt).noquote() << "broker refused the connection:" << mosquitto_connack_string(rc);
        return;
    }
    m_connected = true;
    qCInfo(lcMqtt) << "connected; republishing the retained state and" << m_queue.size() << "queued events";
    // QoS 0: the broker keeps no command for the engine's session while it is away, so none is applied late
    // after a reconnect (the sender had no reply and knows). A session kept from a run with commands on loses it.
    const QByteArray sub = (m_config.topicPrefix() + QStringLiteral("cmd/#")).toUtf8();
    if (m_config.commands)
        mosquitto_subscribe(m_mosq, nullptr, sub.constData(), 0);
    else
        mosquitto_unsubscribe(m_mosq, nullptr, sub.constData());
    publishState();
    m_stationRefresh.start();
    while (!m_queue.isEmpty()) {
        const MqttEventQueue::Event e = m_queue.takeFirst();
        mosquitto_publish(m_mosq, nullptr, e.topic.constData(), e.payload.size(), e.payload.constData(), Qos, false);
    }
    if (m_hal->alarms()->isActive(VelAlarmKind::Generic, QLatin1String(DropAlarmSubject)))
        m_hal->alarms()->clear(VelAlarmKind::Generic, QLatin1String(DropAlarmSubject));
    emit connectedChanged(true);
}

void QMqttBridge::disconnected(int rc)
{
    if (!m_connected)
        return;
    m_connected = false;
    m_stationRefresh.stop();
    qCWarning(lcMqtt).noquote() << "disconnected from the broker:" << mosquitto_strerror(rc)
                                << "; events are queued until it returns";
    emit connectedChanged(false);
}

void QMqttBridge::publishState()
{
    send(QStringLiteral("status"), "online", true);
    m_publishedStations.clear();
    const QJsonArray stations = m_api->stationsJson();
    for (const QJsonValue &s : stations)
        publishStationJson(s.toObject());
    const QJsonArray terminals = m_api->terminalsJson();
    for (const QJsonValue &t : terminals)
        send(QStringLiteral("terminals/%1").arg(t.toObject().value(QStringLiteral("id")).toInt()),
             compact(t.toObject()), true);
    QSet<quint64> active;
    for (const VelAlarm &a : m_hal->alarms()->active()) {
        active.insert(a.id);
        publishAlarm(a);
    }
    // Cleared while the broker was away: the retained topic goes too.
    for (quint64 id : qAsConst(m_retainedAlarms)) {
        if (!active.contains(id))
            send(QStringLiteral("alarms/%1").arg(id), QByteArray(), true);
    }
    m_retainedAlarms = active;
}

void QMqttBridge::publishStation(const QString &serial)
{
    if (!m_connected)
        return;
    const QJsonObject s = m_api->stationJsonOf(serial);
    if (!s.isEmpty())
        publishStationJson(s);
}

void QMqttBridge::publishStationJson(const QJsonObject &station)
{
    const QString serial = station.value(QStringLiteral("serial")).toString();
    QJsonObject kept = station;
    kept.remove(QStringLiteral("lastSeen"));
    m_publishedStations.insert(serial, kept);
    send(QStringLiteral("stations/") + serial, compact(station), true);
}

void QMqttBridge::refreshStations()
{
    if (!m_connected)
        return;
    const QJsonArray stations = m_api->stationsJson();
    for (const QJsonValue &v : stations) {
        const QJsonObject s = v.toObject();
        QJsonObject kept = s;
        kept.remove(QStringLiteral("lastSeen"));
        if (m_publishedStations.value(s.value(QStringLiteral("serial")).toString()) != kept)
            publishStationJson(s);
    }
}

void QMqttBridge::publishTerminal(int id)
{
    if (!m_connected)
        return;
    const QJsonObject t = m_api->terminalJsonOf(id);
    // A terminal deleted from the store: its retained topic goes.
    send(QStringLiteral("terminals/%1").arg(id), t.isEmpty() ? QByteArray() : compact(t), true);
}

void QMqttBridge::publishAlarm(const VelAlarm &alarm)
{
    if (!m_connected)
        return;
    const QString topic = QStringLiteral("alarms/%1").arg(alarm.id);
    if (alarm.cleared) {
        // An empty retained message removes the topic at the broker.
        send(topic, QByteArray(), true);
        m_retainedAlarms.remove(alarm.id);
        return;
    }
    send(topic, compact(ApiJson::alarmToJson(alarm)), true);
    m_retainedAlarms.insert(alarm.id);
}

void QMqttBridge::publishEvent(const QByteArray &id, const QString &name, const QByteArray &data)
{
    if (!m_mosq)
        return;
    // One topic for all events: MQTT keeps the order within a topic, so a subscriber sees them as the stream does.
    QByteArray payload;
    payload.reserve(data.size() + name.size() + id.size() + 32);
    payload += "{\"id\":\"" + id + "\",\"event\":";
    ApiJson::appendJsonString(payload, name);
    payload += ",\"data\":" + data + '}';
    if (m_connected) {
        send(QStringLiteral("events"), payload, false);
        return;
    }
    if (m_queue.push({ (m_config.topicPrefix() + QStringLiteral("events")).toUtf8(), payload }))
        noteDrop();
}

void QMqttBridge::noteDrop()
{
    // Raised once while the broker is away (cleared when it returns): raising it again for each drop would make
    // an event of its own, queued and dropping another.
    QAlarmModel *alarms = m_hal->alarms();
    if (alarms->isActive(VelAlarmKind::Generic, QLatin1String(DropAlarmSubject)))
        return;
    qCWarning(lcMqtt) << "event queue full at" << m_queue.limit() << "events: the oldest are dropped";
    alarms->raise(VelAlarmKind::Generic, QLatin1String(DropAlarmSubject),
                  tr("消息代理不可达，事件队列已满（%1 条）：最早的事件被丢弃").arg(m_queue.limit()));
}

bool QMqttBridge::send(const QString &subtopic, const QByteArray &payload, bool retain)
{
    if (!m_mosq)
        return false;
    const QByteArray topic = (m_config.topicPrefix() + subtopic).toUtf8();
    const int rc = mosquitto_publish(m_mosq, nullptr, topic.constData(), payload.size(),
                                     payload.isEmpty() ? nullptr : payload.constData(), Qos, retain);
    // Not connected: the library keeps a QoS 1 message and sends it after the reconnect.
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN) {
        qCWarning(lcMqtt).noquote() << "publish to" << topic << "refused:" << mosquitto_strerror(rc);
        return false;
    }
    return true;
}

void QMqttBridge::command(const QByteArray &topic, const QByteArray &payload)
{
    const QByteArray prefix = (m_config.topicPrefix() + QStringLiteral("cmd/")).toUtf8();
    // Subscribed only when commands are on; anything else arriving is not acted upon.
    if (!m_config.commands || !m_mosq || !topic.startsWith(prefix) || topic.size() > MaxCommandTopic)
        return;
    const QString path = QString::fromUtf8(topic.mid(prefix.size()));
    const QString client = QStringLiteral("MQTT ") + m_config.clientId();
    const QString replyTopic = QStringLiteral("reply/") + path;
    auto answer = [&](const QByteArray &body) {
        send(replyTopic, body, false);
        emit commandAnswered(m_config.topicPrefix() + replyTopic, body);
    };
    ApiJson::Error err;
    if (!m_commandWindow.isValid() || m_commandWindow.elapsed() >= 1000) {
        m_commandWindow.start();
        m_commandsInWindow = 0;
    }
    if (++m_commandsInWindow > CommandsPerSecond)
        return answer(
            errorReply(ApiJson::error(429, QStringLiteral("too_many_requests"),
                                      QStringLiteral("at most %1 commands per second").arg(CommandsPerSecond))));
    QJsonObject body;
    // An empty payload stands for {} (as an empty body does for the API).
    if (!payload.isEmpty() && !ApiJson::parseObject(payload.toStdString(), &body, &err))
        return answer(errorReply(err));

    static const QLatin1String terminalsPrefix("terminals/");
    if (path.startsWith(terminalsPrefix)) {
        int id = 0;
        if (!ApiJson::parseIdSegment(path.mid(terminalsPrefix.size()).toStdString(), 1, 65535, &id))
            return answer(errorReply(ApiJson::error(404, QStringLiteral("not_found"),
                                                    QStringLiteral("no such terminal"), QStringLiteral("id"))));
        QJsonObject after;
        if (!m_api->writeTerminal(client, id, body, &after, &err))
            return answer(errorReply(err));
        return answer(compact(after));
    }
    if (path == QLatin1String("recording")) {
        bool on = false;
        if (!ApiJson::parseRecordingSwitch(body, &on, &err))
            return answer(errorReply(err));
        return answer(compact(m_api->writeRecording(client, on)));
    }
    if (path == QLatin1String("alarms/ack")) {
        QVector<quint64> ids;
        bool all = false;
        QJsonArray done;
        if (!ApiJson::parseAlarmAcknowledge(body, &ids, &all, &err)
            || !m_api->writeAlarmAcknowledge(client, ids, all, &done, &err))
            return answer(errorReply(err));
        return answer(compact({ { QStringLiteral("acknowledged"), done } }));
    }
    qCInfo(lcMqtt).noquote() << "command topic not known:" << path.left(64);
    answer(errorReply(ApiJson::error(404, QStringLiteral("not_found"),
                                     QStringLiteral("cmd/terminals/<id>, cmd/recording or cmd/alarms/ack is expected"),
                                     QStringLiteral("topic"))));
}
