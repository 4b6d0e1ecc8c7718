#pragma once

#include <QByteArray>

#include <deque>

// The QoS 1 events kept while the broker is away, oldest first. Bounded: when full, the oldest event goes
// (the retained state, republished on reconnect, tells the present) and is counted.
class MqttEventQueue
{
public:
    struct Event
    {
        QByteArray topic;
        QByteArray payload;
    };

    explicit MqttEventQueue(int limit);

    // Drops the oldest beyond the new limit.
    void setLimit(int limit);
    int limit() const { return m_limit; }
    // Appends; true when an older event had to go for it.
    bool push(Event event);
    bool isEmpty() const { return m_events.empty(); }
    int size() const { return int(m_events.size()); }
    Event takeFirst();
    // Events dropped since the start.
    quint64 dropped() const { return m_dropped; }

private:
    void trim();

    std::deque<Event> m_events;
    int m_limit;
    quint64 m_dropped = 0;
};
