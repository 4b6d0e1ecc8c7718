#pragma once

#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QApiServer;
class VelHalApi;

// Clients of the control API during a voice load: half of them poll the station list, the other half hold the
// event stream open, each on a thread of its own with a real HTTP client over loopback.
class ApiLoad
{
public:
    ApiLoad(VelHalApi &hal, int clients, int pollMs);
    ~ApiLoad();
    // Starts the server and the clients; false when the server did not start.
    bool start();
    void stop();
    // One line of figures: polls done and failed, their p50 and p99, events streamed.
    QByteArray summary() const;
    int failures() const { return m_failures.load(); }

private:
    void poll();
    void stream();

    VelHalApi &m_hal;
    std::unique_ptr<QApiServer> m_server;
    QByteArray m_token;
    int m_clients;
    int m_pollMs;
    std::atomic<bool> m_stop { false };
    std::vector<std::thread> m_threads;
    mutable std::mutex m_mutex;
    std::vector<double> m_pollMsTaken;
    std::atomic<int> m_failures { 0 };
    std::atomic<long long> m_eventBytes { 0 };
};
