/*
 * Puts an HTTP API server under load from client threads in the same process and reports how
 * quickly it answered. Clients with an even index poll the station list, and those with an odd
 * index hold the event stream open. The threads share a stop flag, counters and a mutex-guarded
 * list of latencies, which summary() copies under the lock before sorting. stop() ends the threads
 * before it releases the server they use, and the destructor calls it.
 */
#include "ApiLoad.h"

#include "ApiTokens.h"
#include "QApiServer.h"
#include "VelHalApi.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

ApiLoad::ApiLoad(VelHalApi &hal, int clients, int pollMs)
    : m_hal(hal)
    , m_clients(clients)
    , m_pollMs(pollMs)
{
}

ApiLoad::~ApiLoad()
{
    stop();
}

bool ApiLoad::start()
{
    m_server = std::make_unique<QApiServer>(&m_hal);
    ApiConfig config;
    // Port 0 lets the system choose a free port; the clients ask the server for the real one.
    config.port = 0;
    config.requestsPerSecond = 100000;
    config.maxEventClients = 256;
    m_token = ApiTokens::generate();
    QString err;
    if (!m_server->start(config, m_token, QByteArray(), &err))
        return false;
    // Five clients give three pollers (0, 2, 4) and two streams (1, 3), the same split summary()
    // prints.
    for (int i = 0; i < m_clients; ++i)
        m_threads.emplace_back([this, i] { i % 2 ? stream() : poll(); });
    return true;
}

void ApiLoad::stop()
{
    // Set before the server stops, so that clients losing their connection leave their loops and
    // do not retry. Nothing here clears it again, so an object serves for one run.
    m_stop = true;
    // Stopping the server ends the streams; the pollers see the flag.
    if (m_server)
        m_server->stop();
    for (std::thread &t : m_threads)
        t.join();
    m_threads.clear();
    m_server.reset();
}

void ApiLoad::poll()
{
    httplib::Client client("127.0.0.1", m_server->port());
    client.set_keep_alive(true);
    client.set_read_timeout(10, 0);
    const httplib::Headers headers { { "Authorization", "Bearer " + m_token.toStdString() } };
    while (!m_stop) {
        const auto t0 = std::chrono::steady_clock::now();
        auto res = client.Get("/api/v1/stations", headers);
        const auto t1 = std::chrono::steady_clock::now();
        // A request cut short by stop() counts neither as a failure nor as a sample.
        if (m_stop)
            break;
        if (!res || res->status != 200) {
            ++m_failures;
        } else {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pollMsTaken.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        // The pause follows the reply, so the period is the latency plus m_pollMs.
        std::this_thread::sleep_for(std::chrono::milliseconds(m_pollMs));
    }
}

void ApiLoad::stream()
{
    httplib::Client client("127.0.0.1", m_server->port());
    client.set_read_timeout(30, 0);
    const httplib::Headers headers { { "Authorization", "Bearer " + m_token.toStdString() } };
    while (!m_stop) {
        // Returning false from the receiver cancels the request; a stream that ends otherwise is
        // opened again by the loop.
        client.Get("/api/v1/events", headers, [this](const char *, std::size_t n) {
            m_eventBytes += (long long)n;
            return !m_stop.load();
        });
    }
}

QByteArray ApiLoad::summary() const
{
    std::vector<double> ms;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ms = m_pollMsTaken;
    }
    std::sort(ms.begin(), ms.end());
    const double p50 = ms.empty() ? 0 : ms[ms.size() / 2];
    // With 200 samples this picks index 198, and p50 index 100.
    const double p99 = ms.empty() ? 0 : ms[std::min(ms.size() - 1, std::size_t(ms.size() * 0.99))];
    return QByteArray("API clients: ") + QByteArray::number(m_clients) + " (" + QByteArray::number((m_clients + 1) / 2)
        + " polling the station list every " + QByteArray::number(m_pollMs) + " ms, "
        + QByteArray::number(m_clients / 2) + " on the event stream); polls answered "
        + QByteArray::number(qulonglong(ms.size())) + ", failed " + QByteArray::number(m_failures.load())
        + ", latency p50 " + QByteArray::number(p50, 'f', 2) + " ms, p99 " + QByteArray::number(p99, 'f', 2)
        + " ms; event stream bytes " + QByteArray::number(m_eventBytes.load());
}
