#pragma once

#include "VelHalApiGlobal.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

class QRecordDb;
class QRecordClock;
class QSystemRecordClock;
class QVoiceRecordStream;

// The recording streams of one station: routes each voice frame to the stream of its talk path.
// Owns the station's index connection "Record<n>" (n from 0 to 999, unique among live connections).
class VELHALAPI_EXPORT QVoiceRecordList : public QObject
{
public:
    // clock: not owned, drives the streams (tests); null = the system's monotonic and local clocks.
    explicit QVoiceRecordList(QRecordClock *clock = nullptr);
    ~QVoiceRecordList() override;

    // One voice frame of this list's station (Type 0 relayed, 1 proxied). Silent frames are dropped.
    void writeVoiceData(int DevID, int Type, int ZoneMagic, int GroupID, const short *pData, int DataLen);
    // Closes the file of every stream; the streams stay.
    void closeAllStream();
    // True as soon as one sample's absolute value exceeds 30.
    bool isVoiceData(const short *pData, int DataLen) const;
    // The 200 ms tick.
    void on_checkTimerTimeout();

    // "Record<n>"; empty when all 1000 names were taken (the list then records without an index).
    QString connectionName() const;
    const QList<QVoiceRecordStream *> &streams() const { return m_streams; }
    // The tick timer runs only while some stream has a file open.
    bool isTickActive() const { return m_tickTimer.isActive(); }

    static constexpr int TickMs = 200;

private:
    QString drawConnectionName() const;
    qint64 now() const;

    QList<QVoiceRecordStream *> m_streams;
    std::unique_ptr<QSystemRecordClock> m_ownClock;
    QRecordClock *m_clock;
    QTimer m_tickTimer;
    std::unique_ptr<QRecordDb> m_index;
};
