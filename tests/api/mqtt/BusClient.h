#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>

struct mosquitto;
struct mosquitto_message;

// A subscriber of the test's own on libmosquitto (the facility's side of the bus): every message it receives is
// kept with its QoS and retain flag. The library's thread only appends under a lock; the test reads copies.
class BusClient
{
public:
    struct Message
    {
        QByteArray topic;
        QByteArray payload;
        int qos = 0;
        bool retained = false;
    };

    // persistent: a session the broker keeps (and queues QoS 1 messages for) while this client is away.
    BusClient(const QString &clientId, bool persistent);
    ~BusClient();

    // Connects to 127.0.0.1:port and subscribes to `filter` at QoS 1 on each connection.
    bool connectTo(int port, const QString &filter);
    bool isConnected() const;
    bool publish(const QString &topic, const QByteArray &payload, bool retain = false);
    QList<Message> messages() const;
    // The messages on `topic` (exactly) received so far.
    QList<Message> on(const QString &topic) const;
    // The last payload on `topic`; `found` false when none came.
    QByteArray last(const QString &topic, bool *found = nullptr) const;
    void clear();

private:
    static void onConnect(mosquitto *, void *obj, int rc);
    static void onMessage(mosquitto *, void *obj, const mosquitto_message *m);

    mosquitto *m_mosq = nullptr;
    QByteArray m_filter;
    mutable std::mutex m_mutex;
    QList<Message> m_messages;
    bool m_connected = false;
};
