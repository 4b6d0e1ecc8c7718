#include "QBsInfo.h"

#include "CachePrefetch.h"
#include "Clock.h"
#include "recording/QVoiceRecordList.h"

#include <cstring>

QBsInfo::QBsInfo(const char *serial, int devType, const Clock *clock, RecordingBounds *bounds)
    : m_clock(clock)
    , m_DevType(devType)
{
    // Zero-filled first: the identifiers read all 24 characters, and the bytes past a short serial must be NUL.
    std::memset(m_serial, 0, sizeof m_serial);
    if (serial)
        std::strncpy(m_serial, serial, sizeof m_serial - 1);
    m_DevID = int(calcDevID(m_serial, SERIAL_BUFFER_SIZE, DEV_ID_BITS));
    m_DevIDSum = int(calcDevIDSum(m_serial, SERIAL_BUFFER_SIZE, DEV_ID_BITS));
    std::memset(&m_config, 0, sizeof m_config);
    m_recordList = std::make_unique<QVoiceRecordList>(clock, bounds);
    m_lastSeen = now();
}

QBsInfo::~QBsInfo() = default;

qint64 QBsInfo::now() const
{
    return m_clock->elapsedMs();
}

QDateTime QBsInfo::lastSeenTime() const
{
    return m_clock->localNow().addMSecs(-silentMs());
}

void QBsInfo::markSeen(qint64 nowMs)
{
    m_status = 1;
    m_lastSeen = nowMs;
}

void QBsInfo::on_heartbeatTimerout()
{
    if (now() - m_lastSeen > HeartbeatTimeoutMs)
        m_status = 0;
}

void QBsInfo::prefetchForVoice() const
{
    CachePrefetch::forWrite(&m_status);
    CachePrefetch::forRead(&m_recording);
}

bool QBsInfo::hasOpenFile() const
{
    return m_recordList->hasOpenFile();
}

int QBsInfo::getStatus()
{
    on_heartbeatTimerout();
    return m_status;
}

int QBsInfo::setConfig(PBS_CONFIG cfg)
{
    std::memcpy(&m_config, cfg, sizeof m_config);
    // Configured from this PC: the operator knows it.
    m_known = true;
    emit downloadBsConfig(m_serial, &m_config);
    // The device's next report carries the new values; the program must see it.
    m_reported = false;
    return ResultOk;
}

int QBsInfo::updateConfig(PBS_CONFIG cfg)
{
    markSeen(now());
    std::memcpy(&m_config, cfg, sizeof m_config);
    if (!m_reported) {
        m_reported = true;
        // The decoder's record is handed on, not the cache: the receiver sees exactly what was reported.
        emit reportBsConfigToUi(m_serial, cfg);
    }
    return ResultOk;
}

void QBsInfo::startRecording()
{
    m_recording = 1;
}

void QBsInfo::stopRecording()
{
    m_recording = 0;
    m_recordList->closeAllStream();
}

void QBsInfo::onVoice(int DevID, int type, int ZoneMagic, int GroupID, void *pData, uint DataLen)
{
    onVoiceAt(now(), DevID, type, ZoneMagic, GroupID, pData, DataLen);
}

void QBsInfo::onVoiceAt(qint64 nowMs, int DevID, int type, int ZoneMagic, int GroupID, void *pData, uint DataLen)
{
    // The station and its recording list share one clock: one reading serves both.
    markSeen(nowMs);
    if (m_recording == 1)
        m_recordList->writeVoiceDataAt(nowMs, DevID, type, ZoneMagic, GroupID, static_cast<const short *>(pData),
                                       int(DataLen));
}
