/*
 * Builds the station list's JSON and keeps the last one for many readers. refresh() reuses the
 * text of unchanged stations, joins the pieces and publishes the body as an immutable shared
 * Answer; request threads fetch it with answer() after asking isFresh(). The mutex guards only the
 * pointer to it, and the stale flag is atomic. render() builds the same body without the cache
 * through the same two writers, so a change to the format belongs in writeHead() and writeTail().
 */
#include "ApiStationSnapshot.h"

#include "ApiJson.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QtEndian>

#include <cstring>

namespace {
QByteArray ipText(quint32 networkOrder)
{
    return QHostAddress(qFromBigEndian(networkOrder)).toString().toLatin1();
}

const char ListHead[] = "{\"stations\":[";
const char ListTail[] = "]}";
}

ApiStationSnapshot::Answer::Answer(QByteArray body, qint64 madeAtMs)
    : m_body(std::move(body))
    , m_madeAtMs(madeAtMs)
{
}

// Threads asking at the same time wait for one hash. The body never changes after construction, so
// the tag holds for the answer's whole life.
const std::string &ApiStationSnapshot::Answer::etag() const
{
    std::call_once(m_tagOnce, [this] {
        const QByteArray hex = QCryptographicHash::hash(m_body, QCryptographicHash::Sha256).toHex().left(32);
        m_tag = '"' + hex.toStdString() + '"';
    });
    return m_tag;
}

ApiStationSnapshot::ApiStationSnapshot(qint64 maxAgeMs)
    : m_maxAgeMs(maxAgeMs)
{
}

// The copied pointer keeps this answer alive for its reader even when refresh() replaces it
// meanwhile.
std::shared_ptr<const ApiStationSnapshot::Answer> ApiStationSnapshot::answer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answer;
}

bool ApiStationSnapshot::isFresh(qint64 nowMs) const
{
    if (m_stale.load())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // An age equal to the limit is too old: with 1000 ms, 999 is fresh and 1000 is not.
    return m_answer && nowMs - m_answer->madeAtMs() < m_maxAgeMs;
}

QDateTime ApiStationSnapshot::lastSeenOf(const ApiStationCopy &s, const QDateTime &now)
{
    // Negative silence counts as 0, so the time is never after now.
    return now.addMSecs(-qMax<qint64>(0, s.state.silentMs));
}

// Ends inside the opened quote of "lastSeen"; writeTail() starts with the closing one, so the time
// must go between them unquoted.
void ApiStationSnapshot::writeHead(Written &w, const ApiStationCopy &s)
{
    const BS_CONFIG &cfg = s.state.config;
    QByteArray &out = w.head;
    out.clear();
    out += "{\"serial\":";
    ApiJson::appendJsonString(out, s.state.serial);
    out += ",\"devId\":" + QByteArray::number(cfg.DevID) + ",\"devIdSum\":" + QByteArray::number(cfg.DevIDSum)
        + ",\"type\":" + QByteArray::number(cfg.DevType) + ",\"name\":";
    ApiJson::appendJsonString(out, s.name);
    out += ",\"address\":\"" + ipText(cfg.IPAddress) + "\",\"online\":" + (s.state.online ? "true" : "false")
        + ",\"lastSeen\":\"";
}

void ApiStationSnapshot::writeTail(Written &w, const ApiStationCopy &s)
{
    QByteArray &out = w.tail;
    out.clear();
    out += QByteArray("\",\"maintenance\":") + (s.maintenance ? "true" : "false") + ",\"config\":";
    ApiJson::appendConfigJson(out, s.state.config);
    out += '}';
}

QByteArray ApiStationSnapshot::render(const QVector<ApiStationCopy> &stations, const QDateTime &now)
{
    QByteArray body;
    body.reserve(64 + stations.size() * 800);
    body += ListHead;
    Written w;
    for (int i = 0; i < stations.size(); ++i) {
        if (i)
            body += ',';
        writeHead(w, stations.at(i));
        writeTail(w, stations.at(i));
        body += w.head + ApiJson::isoTime(lastSeenOf(stations.at(i), now)).toLatin1() + w.tail;
    }
    body += ListTail;
    return body;
}

void ApiStationSnapshot::refresh(const QVector<ApiStationCopy> &stations, const QDateTime &now, qint64 nowMs)
{
    // Cleared first: an event during the walk marks the new answer stale again.
    m_stale.store(false);
    QHash<QString, Written> written;
    written.reserve(stations.size());
    int size = int(sizeof ListHead + sizeof ListTail) + stations.size();
    for (const ApiStationCopy &s : stations) {
        // An unknown serial gives an empty entry.
        Written w = m_written.take(s.state.serial);
        const BS_CONFIG &cfg = s.state.config;
        // The empty head is tested first, because a new entry's config holds nothing to compare
        // yet. The configuration feeds both head and tail, so a change rewrites both.
        const bool configChanged = w.head.isEmpty() || std::memcmp(&w.config, &cfg, sizeof cfg) != 0;
        if (configChanged || w.name != s.name || w.online != s.state.online)
            writeHead(w, s);
        if (configChanged || w.maintenance != s.maintenance)
            writeTail(w, s);
        if (configChanged)
            std::memcpy(&w.config, &cfg, sizeof cfg);
        // Stored only after the comparisons above, which need the old values.
        w.name = s.name;
        w.online = s.state.online;
        w.maintenance = s.maintenance;
        // The text has whole seconds: only a station heard again since is written anew.
        const QDateTime seen = lastSeenOf(s, now);
        const qint64 secs = seen.toSecsSinceEpoch();
        if (w.lastSeen.isEmpty() || secs != w.lastSeenSecs || now.offsetFromUtc() != w.lastSeenOffset) {
            w.lastSeen = ApiJson::isoTime(seen).toLatin1();
            w.lastSeenSecs = secs;
            w.lastSeenOffset = now.offsetFromUtc();
        }
        size += w.head.size() + w.lastSeen.size() + w.tail.size();
        written.insert(s.state.serial, std::move(w));
    }
    QByteArray body;
    body.reserve(size);
    body += ListHead;
    for (int i = 0; i < stations.size(); ++i) {
        if (i)
            body += ',';
        // Follows the order of the given list, not the table's.
        const Written &w = written.find(stations.at(i).state.serial).value();
        body += w.head;
        body += w.lastSeen;
        body += w.tail;
    }
    body += ListTail;
    // Stations gone since the last refresh are left behind in the old table.
    m_written = std::move(written);
    // Made before locking, so readers wait only for the pointer's exchange.
    auto answer = std::make_shared<const Answer>(std::move(body), nowMs);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = std::move(answer);
}
