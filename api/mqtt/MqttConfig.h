#pragma once

#include <QString>

class SettingsStore;

// Where the engine publishes its state and events on the facility's message bus; read from the settings section
// "mqtt/". Off unless switched on.
struct MqttConfig
{
    bool enabled = false;
    QString host = QStringLiteral("127.0.0.1");
    int port = DefaultPort;
    // The topic prefix's site segment: velms/<siteId>/...; the host name unless set.
    QString siteId;
    int keepAliveSec = 30;
    QString user;
    QString password;
    bool tls = false;
    // The broker's certificate authority (empty: the system's), and a client certificate with its key (optional).
    QString caFile;
    QString certFile;
    QString keyFile;
    // A broker other than on loopback without TLS is refused unless this is set.
    bool allowPlain = false;
    // Whether the cmd/ topics are listened to at all.
    bool commands = false;
    // QoS 1 events kept while the broker is away; beyond, the oldest go and are counted.
    int queueLimit = 10000;
    // The wait between reconnection attempts doubles from a second up to this.
    int reconnectMaxSec = 30;

    static constexpr int DefaultPort = 1883;
    static constexpr int MaxSiteIdLength = 64;

    bool isLoopbackBroker() const;
    // Credentials and events in clear across a network: not started unless explicitly allowed.
    bool plainRefused() const { return !tls && !isLoopbackBroker() && !allowPlain; }
    // Empty when the configuration may be used; otherwise why not and what to change.
    QString refusal() const;
    QString topicPrefix() const { return QStringLiteral("velms/") + siteId + QLatin1Char('/'); }
    // The client id at the broker, and the source the site history names for commands from the bus.
    QString clientId() const { return QStringLiteral("velms-") + siteId; }

    // A site id usable as one topic level: 1 to MaxSiteIdLength of letters, digits, '.', '_' and '-'.
    static bool isValidSiteId(const QString &id);
    // The host name made into a valid site id ("velms" when nothing of it is left).
    static QString defaultSiteId();
    // Reads "mqtt/..." with defaults and ranges (bad values fall back and are reported by the store).
    static MqttConfig load(SettingsStore &store);
};
