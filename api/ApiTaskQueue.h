#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The HTTP server's connection queue: a fixed number of worker threads serve connections; at most
// `queued` more wait for a worker. A connection beyond that is still read (the library hands over no
// socket to close), but on a thread of its own marked to refuse, so it is answered 503 at once.
class ApiTaskQueue : public httplib::TaskQueue
{
public:
    ApiTaskQueue(int workers, int queued);
    ~ApiTaskQueue() override;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // True on the thread that serves a connection refused for lack of room.
    static bool refusing();

private:
    void work(bool refuser);

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    std::deque<std::function<void()>> m_refused;
    std::vector<std::thread> m_threads;
    int m_queued;
    bool m_shutdown = false;
};
