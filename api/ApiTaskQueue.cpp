#include "ApiTaskQueue.h"

namespace {
thread_local bool t_refusing = false;
}

ApiTaskQueue::ApiTaskQueue(int workers, int queued)
    : m_queued(queued)
{
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { work(false); });
    // Refused connections are answered by a few threads of their own: they wait at most a read timeout each.
    for (int i = 0; i < 4; ++i)
        m_threads.emplace_back([this] { work(true); });
}

ApiTaskQueue::~ApiTaskQueue()
{
    shutdown();
}

bool ApiTaskQueue::refusing()
{
    return t_refusing;
}

void ApiTaskQueue::enqueue(std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (int(m_jobs.size()) < m_queued)
            m_jobs.push_back(std::move(fn));
        else
            m_refused.push_back(std::move(fn));
    }
    m_ready.notify_all();
}

void ApiTaskQueue::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_shutdown && m_threads.empty())
            return;
        m_shutdown = true;
    }
    m_ready.notify_all();
    for (std::thread &t : m_threads) {
        if (t.joinable())
            t.join();
    }
    m_threads.clear();
}

void ApiTaskQueue::work(bool refuser)
{
    t_refusing = refuser;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            auto &jobs = refuser ? m_refused : m_jobs;
            m_ready.wait(lock, [&] { return m_shutdown || !jobs.empty(); });
            // Queued connections are still served when shutting down, so that every socket gets closed.
            if (jobs.empty())
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        job();
    }
}
