#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// The last events of the live stream, shared between the GUI thread (which appends) and the HTTP threads
// (which stream them). Bounded: the oldest event goes when a new one would exceed the capacity, and a
// reader that fell further behind than its allowance is told to go.
class ApiEventRing
{
public:
    struct Event
    {
        quint64 id;
        std::string name;
        std::string data;
    };

    enum class Read {
        Events, // `out` holds the events after the cursor (possibly none after a timeout)
        Gap, // the cursor is older than the ring: `out` holds what is left, `oldest` the first id in it
        TooSlow, // more than `allowance` events wait: drop the reader
        Closed, // shutting down
    };

    explicit ApiEventRing(std::size_t capacity = 1024);

    // Appends an event and wakes the readers; returns its id (ids start at 1 and grow by one).
    quint64 append(const std::string &name, const std::string &data);
    // Events with an id above `after`, at most `max`, waiting up to timeoutMs for the first one.
    Read readAfter(quint64 after, std::size_t allowance, int timeoutMs, std::vector<Event> *out, quint64 *oldest);
    quint64 lastId() const;
    // Wakes every reader with Closed, now and for good.
    void close();
    // Lets readers in again after close(); the events stay.
    void reopen();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Event> m_events;
    std::size_t m_capacity;
    quint64 m_lastId = 0;
    bool m_closed = false;
};
