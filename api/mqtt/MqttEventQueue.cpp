/*
 * Trims from the front after each append or limit change, so the size stays within m_limit, which
 * is at least 1.
 */
#include "MqttEventQueue.h"

#include <utility>

MqttEventQueue::MqttEventQueue(int limit)
    : m_limit(limit < 1 ? 1 : limit)
{
}

void MqttEventQueue::setLimit(int limit)
{
    m_limit = limit < 1 ? 1 : limit;
    trim();
}

bool MqttEventQueue::push(Event event)
{
    m_events.push_back(std::move(event));
    const quint64 before = m_dropped;
    trim();
    return m_dropped != before;
}

MqttEventQueue::Event MqttEventQueue::takeFirst()
{
    // The queue must not be empty: check isEmpty() first.
    Event e = std::move(m_events.front());
    m_events.pop_front();
    return e;
}

void MqttEventQueue::trim()
{
    while (m_events.size() > std::size_t(m_limit)) {
        m_events.pop_front();
        ++m_dropped;
    }
}
