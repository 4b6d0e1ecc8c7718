/*
 * Wraps a libmosquitto client whose network traffic runs on the library's own thread. connectTo()
 * only starts that thread; the subscription is made in onConnect(), so a true result does not mean
 * that the broker has answered. onMessage() appends copies under m_mutex, and the test thread
 * reads snapshots of the list, so callers poll isConnected() or the message getters until what
 * they expect is there.
 */
#include "BusClient.h"

#include <mosquitto.h>

BusClient::BusClient(const QString &clientId, bool persistent)
{
    mosquitto_lib_init();
    // The library's flag is "clean session", hence the negation. `this` comes back as `obj` in
    // both callbacks.
    m_mosq = mosquitto_new(clientId.toUtf8().constData(), !persistent, this);
    mosquitto_connect_callback_set(m_mosq, &BusClient::onConnect);
    mosquitto_message_callback_set(m_mosq, &BusClient::onMessage);
    mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
}

BusClient::~BusClient()
{
    // The network thread has to be gone before the handle is destroyed, because its callbacks
    // still use this object.
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, true);
    mosquitto_destroy(m_mosq);
}

bool BusClient::connectTo(int port, const QString &filter)
{
    // Set before the loop starts: onConnect() reads it on the library's thread without the lock.
    m_filter = filter.toUtf8();
    if (mosquitto_connect_async(m_mosq, "127.0.0.1", port, 5) != MOSQ_ERR_SUCCESS)
        return false;
    return mosquitto_loop_start(m_mosq) == MOSQ_ERR_SUCCESS;
}

void BusClient::onConnect(mosquitto *mosq, void *obj, int rc)
{
    auto *self = static_cast<BusClient *>(obj);
    if (rc != 0)
        return;
    // Done on each accepted connection, so a clean session gets its subscription back after a
    // broker restart. The flag set below therefore means "subscription requested", not
    // "acknowledged".
    mosquitto_subscribe(mosq, nullptr, self->m_filter.constData(), 1);
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_connected = true;
}

void BusClient::onMessage(mosquitto *, void *obj, const mosquitto_message *m)
{
    auto *self = static_cast<BusClient *>(obj);
    Message copy;
    // The library frees the message once the callback returns, so topic and payload are copied.
    copy.topic = QByteArray(m->topic);
    copy.payload = QByteArray(static_cast<const char *>(m->payload), m->payloadlen);
    copy.qos = m->qos;
    copy.retained = m->retain;
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_messages.append(copy);
}

bool BusClient::isConnected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connected;
}

bool BusClient::publish(const QString &topic, const QByteArray &payload, bool retain)
{
    return mosquitto_publish(m_mosq, nullptr, topic.toUtf8().constData(), payload.size(), payload.constData(), 1,
                             retain)
        == MOSQ_ERR_SUCCESS;
}

QList<BusClient::Message> BusClient::messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

QList<BusClient::Message> BusClient::on(const QString &topic) const
{
    const QByteArray t = topic.toUtf8();
    QList<Message> out;
    for (const Message &m : messages()) {
        if (m.topic == t)
            out.append(m);
    }
    return out;
}

QByteArray BusClient::last(const QString &topic, bool *found) const
{
    const QList<Message> all = on(topic);
    // Tells an empty payload, such as the one that clears a retained topic, from no message at
    // all.
    if (found)
        *found = !all.isEmpty();
    return all.isEmpty() ? QByteArray() : all.last().payload;
}

void BusClient::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
}
