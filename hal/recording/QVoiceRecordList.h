#pragma once

#include "Clock.h"
#include "VelHalApiGlobal.h"

#include "QVoiceRecordStream.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

class QRecordDb;

// The recording streams of one station: routes each voice frame to the stream of its talk path.
// Owns the station's index connection "Record<n>" (n from 0 to 999, unique among live connections). The
// connection is opened when the list opens its first recording file, not before: most registered stations
// never record (a LAN host can register thousands), and each connection holds file handles and memory.
class VELHALAPI_EXPORT QVoiceRecordList : public QObject
{
public:
    // clock: not owned, never null; drives the tick arithmetic and the streams' file times.
    explicit QVoiceRecordList(const Clock *clock = Clock::system());
    ~QVoiceRecordList() override;

    // One voice frame of this list's station (Type 0 relayed, 1 proxied). Silent frames are dropped.
    void writeVoiceData(int DevID, int Type, int ZoneMagic, int GroupID, const short *pData, int DataLen);
    // Handed to every stream, present and future: it hears each file this station opens and closes.
    void setFileObserver(QVoiceRecordStream::FileObserver observer);
    // Closes the file of every stream; the streams stay.
    void closeAllStream();
    // True as soon as one sample's absolute value exceeds 30.
    bool isVoiceData(const short *pData, int DataLen) const;
    // The 200 ms tick.
    void on_checkTimerTimeout();

    // "Record<n>"; empty before the list opened its first file, and when all 1000 names were taken then
    // (the file is recorded without its row, and the next file the list opens tries again).
    QString connectionName() const;
    // Whether some stream has a recording file open.
    bool hasOpenFile() const;
    const QList<QVoiceRecordStream *> &streams() const { return m_streams; }
    // The tick timer runs only while some stream has a file open.
    bool isTickActive() const { return m_tickTimer.isActive(); }

    static constexpr int TickMs = 200;

private:
    QString drawConnectionName() const;
    // The index connection, drawn and opened on first use; null while all names are taken.
    QRecordDb *index();
    qint64 now() const;

    QList<QVoiceRecordStream *> m_streams;
    const Clock *m_clock;
    QTimer m_tickTimer;
    std::unique_ptr<QRecordDb> m_index;
    bool m_warnedNoName = false;
    QVoiceRecordStream::FileObserver m_fileObserver;
};
