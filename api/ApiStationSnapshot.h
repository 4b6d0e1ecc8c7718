#pragma once

#include "VelHalApi.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// A station as the GUI thread copied it for the API.
struct ApiStationCopy
{
    VelStationState state;
    QString name;
    bool maintenance = false;
};

// The station list's answer, kept between requests: polling clients read the last one made instead of each
// request walking the registry and writing 200 KB of JSON on the GUI thread. The facade's events (a station
// registered, online, offline, reported) mark it stale at once; what has no event (a rename, a station
// dropped, the last-seen time) is at most maxAgeMs old. A refresh writes again only the stations whose
// values changed, and only the last-seen time of those heard again.
class ApiStationSnapshot
{
public:
    // One answer: the body, and its ETag made on first use by a request thread, not by the GUI thread.
    class Answer
    {
    public:
        Answer(QByteArray body, qint64 madeAtMs);
        const QByteArray &body() const { return m_body; }
        qint64 madeAtMs() const { return m_madeAtMs; }
        // A strong validator: 128 bits of the body's SHA-256, quoted.
        const std::string &etag() const;

    private:
        QByteArray m_body;
        qint64 m_madeAtMs;
        mutable std::once_flag m_tagOnce;
        mutable std::string m_tag;
    };

    static constexpr qint64 DefaultMaxAgeMs = 1000;
    explicit ApiStationSnapshot(qint64 maxAgeMs = DefaultMaxAgeMs);

    // Any thread: the last answer made (null before the first), and whether it may be served at nowMs.
    std::shared_ptr<const Answer> answer() const;
    bool isFresh(qint64 nowMs) const;
    // Any thread: an event changed what the list says.
    void markStale() { m_stale.store(true); }

    // GUI thread: a new answer from the stations as they are now (`now` in a fixed offset; nowMs on the
    // clock isFresh is asked with).
    void refresh(const QVector<ApiStationCopy> &stations, const QDateTime &now, qint64 nowMs);

    // The whole list written anew, as refresh() must give it.
    static QByteArray render(const QVector<ApiStationCopy> &stations, const QDateTime &now);

private:
    // One station's JSON in three parts: up to "lastSeen", the time, and from "maintenance" to the end.
    struct Written
    {
        BS_CONFIG config;
        QString name;
        bool online = false;
        bool maintenance = false;
        QByteArray head;
        QByteArray tail;
        qint64 lastSeenSecs = 0;
        int lastSeenOffset = 0;
        QByteArray lastSeen;
    };
    static void writeHead(Written &w, const ApiStationCopy &s);
    static void writeTail(Written &w, const ApiStationCopy &s);
    static QDateTime lastSeenOf(const ApiStationCopy &s, const QDateTime &now);

    const qint64 m_maxAgeMs;
    std::atomic<bool> m_stale { true };
    mutable std::mutex m_mutex;
    std::shared_ptr<const Answer> m_answer;
    // GUI thread only.
    QHash<QString, Written> m_written;
};
