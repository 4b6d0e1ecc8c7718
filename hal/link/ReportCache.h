#pragma once

#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QByteArray>
#include <QHash>

// Decoded configuration reports by their text. A device repeats the same report with every heartbeat (a
// thousand stations send hundreds a second), and decoding one costs several times a lookup. Bounded: when
// full it starts afresh, so a sender of ever new texts costs a decode each, as without the cache.
class VELHALAPI_EXPORT ReportCache
{
public:
    // Room for the reports of every station the registry may hold, twice over for changing ones.
    static constexpr int DefaultCapacity = 2 * MaxStations;

    explicit ReportCache(int capacity = DefaultCapacity);

    // WxConfigCodec::decodeReport, with the same results and the same untouched outputs on failure.
    bool decode(const char *text, int length, char *serial, BS_CONFIG *cfg);
    int size() const { return m_entries.size(); }
    int capacity() const { return m_capacity; }

private:
    struct Entry
    {
        bool decoded;
        char serial[SERIAL_BUFFER_SIZE];
        BS_CONFIG cfg;
    };
    QHash<QByteArray, Entry> m_entries;
    int m_capacity;
};
