/*
 * Keeps the outcome of each decoded report text, failures included, so that a repeated text costs
 * a lookup instead of a parse.
 */
#include "ReportCache.h"

#include "WxConfigCodec.h"

#include <cstring>

ReportCache::ReportCache(int capacity)
    : m_capacity(qMax(1, capacity))
{
}

bool ReportCache::decode(const char *text, int length, char *serial, BS_CONFIG *cfg)
{
    const int textLength = WxConfigCodec::reportTextLength(text, length);
    if (textLength < 0 || !text)
        return WxConfigCodec::decodeReport(text, length, serial, cfg);
    // Looked up in place; only a new text is copied.
    auto it = m_entries.constFind(QByteArray::fromRawData(text, textLength));
    if (it == m_entries.cend()) {
        Entry e;
        e.decoded = WxConfigCodec::decodeReport(text, length, e.serial, &e.cfg);
        // Clearing comes before the insert, so the entry `it` points to survives; with capacity 1,
        // each new text replaces the last.
        if (m_entries.size() >= m_capacity)
            m_entries.clear();
        it = m_entries.insert(QByteArray(text, textLength), e);
    }
    if (!it->decoded)
        return false;
    std::memcpy(serial, it->serial, SERIAL_BUFFER_SIZE);
    *cfg = it->cfg;
    return true;
}
