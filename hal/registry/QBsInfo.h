#pragma once

#include "Clock.h"
#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QObject>

#include <memory>

class QVoiceRecordList;
class RecordingBounds;

// One registered device (a station): its last configuration, when it was last heard, and its recording list.
class VELHALAPI_EXPORT QBsInfo : public QObject
{
    Q_OBJECT
public:
    // A station is offline once more than this much time has passed since it was last heard.
    static constexpr qint64 HeartbeatTimeoutMs = 10000;

    // clock: not owned, never null; the station's silences and its recordings are timed by it.
    // bounds: not owned, the recorder's bounds shared by all stations; null = the list's own.
    QBsInfo(const char *serial, int devType, const Clock *clock = Clock::system(), RecordingBounds *bounds = nullptr);
    ~QBsInfo() override;

    const char *getSerial() const { return m_serial; }
    int getDevID() const { return m_DevID; }
    int getDevIDSum() const { return m_DevIDSum; }
    int getDevType() const { return m_DevType; }
    // 1 online, 0 offline, as of now.
    int getStatus();
    PBS_CONFIG getConfig() { return &m_config; }
    int getRecording() const { return m_recording; }
    // Milliseconds since the station was last heard (comparable between stations).
    qint64 silentMs() const { return now() - m_lastSeen; }
    // When the station was last heard, on the station's clock (its local time less the silence since).
    QDateTime lastSeenTime() const;
    // Whether one of its recording files is open.
    bool hasOpenFile() const;
    QVoiceRecordList *recordList() const { return m_recordList.get(); }
    // A station the operator knows (on the map, in the name table, configured from this PC) is never
    // evicted to make room for a new serial.
    bool isKnown() const { return m_known; }
    void setKnown(bool known) { m_known = known; }

    // The program's record: cached, sent to the device, and the next report re-armed. Returns 0.
    int setConfig(PBS_CONFIG cfg);
    // The device's report: cached, marks the station seen, handed on once per arming. Returns 0.
    int updateConfig(PBS_CONFIG cfg);
    void clearReported() { m_reported = false; }
    void startRecording();
    void stopRecording();
    // One voice frame of this station (type 0 relayed, 1 proxied): marks it seen and records it when recording.
    void onVoice(int DevID, int type, int ZoneMagic, int GroupID, void *pData, uint DataLen);
    // The same at a reading of the station's clock the caller already took (a batch of frames reads it once).
    void onVoiceAt(qint64 nowMs, int DevID, int type, int ZoneMagic, int GroupID, void *pData, uint DataLen);
    // Cache hint for a batch of voice frames: the fields a frame reads, from the object's address alone.
    void prefetchForVoice() const;
    // The recording list while the station records, else null.
    QVoiceRecordList *recordingList() const { return m_recording == 1 ? m_recordList.get() : nullptr; }

signals:
    int downloadBsConfig(char *pSerial, PBS_CONFIG pCfg);
    int reportBsConfigToUi(char *pSerial, PBS_CONFIG pCfg);

public slots:
    // Brings the status up to date with the clock. Nothing drives it periodically: the status is derived
    // whenever it is asked for, so an idle program spends no time on stations.
    void on_heartbeatTimerout();

private:
    qint64 now() const;
    void markSeen(qint64 nowMs);

    // What every voice frame reads and writes comes first, within 40 bytes (one or two cache lines); the
    // configuration after it is most of the object.
    int m_DevID;
    int m_status = 1;
    qint64 m_lastSeen = 0;
    const Clock *m_clock;
    std::unique_ptr<QVoiceRecordList> m_recordList;
    int m_recording = 0;
    int m_DevIDSum;
    int m_DevType;
    bool m_reported = false;
    bool m_known = false;
    char m_serial[SERIAL_BUFFER_SIZE];
    BS_CONFIG m_config;
};
