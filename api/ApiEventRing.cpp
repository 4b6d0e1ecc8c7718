/*
 * Numbers events, keeps the newest in a bounded queue and lets readers follow it with a cursor,
 * the last id they saw. One mutex guards the queue, the counter and the closed flag; append() and
 * close() change them under it, then notify the condition variable on which readAfter() sleeps.
 */
#include "ApiEventRing.h"

#include <chrono>

ApiEventRing::ApiEventRing(std::size_t capacity)
    : m_capacity(capacity ? capacity : 1)
{
}

quint64 ApiEventRing::append(const std::string &name, const std::string &data)
{
    quint64 id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = ++m_lastId;
        m_events.push_back(Event { id, name, data });
        if (m_events.size() > m_capacity)
            m_events.pop_front();
    }
    m_changed.notify_all();
    return id;
}

ApiEventRing::Read ApiEventRing::readAfter(quint64 after, std::size_t allowance, int timeoutMs, std::vector<Event> *out,
                                           quint64 *oldest)
{
    out->clear();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_closed || m_lastId > after; });
    if (m_closed)
        return Read::Closed;
    if (m_lastId <= after)
        return Read::Events;
    // A cursor at or past the newest id has returned above, so this unsigned subtraction cannot
    // wrap.
    if (m_lastId - after > allowance)
        return Read::TooSlow;
    const quint64 first = m_events.empty() ? m_lastId + 1 : m_events.front().id;
    for (const Event &e : m_events) {
        if (e.id > after)
            out->push_back(e);
    }
    // With ids 3 to 5 left, cursor 2 missed nothing (3 < 3 is false); cursor 1 lost event 2 and
    // gets Gap with oldest 3.
    if (after + 1 < first) {
        *oldest = first;
        return Read::Gap;
    }
    return Read::Events;
}

quint64 ApiEventRing::lastId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastId;
}

void ApiEventRing::close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

void ApiEventRing::reopen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = false;
}
