#pragma once

#include "Clock.h"
#include "VelHalApiGlobal.h"

#include "QVoiceRecordStream.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <QVector>
#include <memory>
#include <vector>

class QRecordDb;
class RecordingBounds;
class RecordingTick;
class RecordingWriter;

// The recording streams of one station: routes each voice frame to the stream of its talk path.
// Owns the station's index connection "Record<n>" (n from 0 to 999, unique among live connections). The
// connection is opened when the list opens its first recording file, not before: most registered stations
// never record (a LAN host can register thousands), and each connection holds file handles and memory.
class VELHALAPI_EXPORT QVoiceRecordList : public QObject
{
    Q_OBJECT
public:
    // clock: not owned, never null; drives the tick arithmetic and the streams' file times.
    // bounds: not owned, shared by the lists of all stations; null = bounds of the list's own, with defaults.
    explicit QVoiceRecordList(const Clock *clock = Clock::system(), RecordingBounds *bounds = nullptr);
    ~QVoiceRecordList() override;

    // One voice frame of this list's station (Type 0 relayed, 1 proxied). Silent frames are dropped; so is a
    // frame of a new path beyond the bounds, and every frame while free space is below the floor (counted).
    void writeVoiceData(int DevID, int Type, int ZoneMagic, int GroupID, const short *pData, int DataLen);
    // The same at a reading of the list's clock the caller already took.
    void writeVoiceDataAt(qint64 curMills, int DevID, int Type, int ZoneMagic, int GroupID, const short *pData,
                          int DataLen);
    // The writer thread of all recordings, for the streams created from now on (not owned; null: each stream
    // writes on its own thread).
    void setWriter(RecordingWriter *writer) { m_writer = writer; }
    // The one tick of all lists (not owned; null: the list's own timer). A running tick moves over.
    void setTick(RecordingTick *tick);
    // Handed to every stream, present and future: it hears each file this station opens and closes.
    void setFileObserver(QVoiceRecordStream::FileObserver observer);
    // Closes the file of every stream; the streams stay.
    void closeAllStream();
    // True as soon as one sample's absolute value exceeds 30.
    bool isVoiceData(const short *pData, int DataLen) const;
    // The 200 ms tick; also frees the streams idle past their close.
    void on_checkTimerTimeout();

    // "Record<n>"; empty before the list opened its first file, and when all 1000 names were taken then
    // (the file is recorded without its row, and the next file the list opens tries again).
    QString connectionName() const;
    // Whether some stream has a recording file open.
    bool hasOpenFile() const;
    const QList<QVoiceRecordStream *> &streams() const { return m_streams; }
    // The tick runs only while some stream has a file open: the shared tick when one was set, else the
    // list's own timer.
    bool isTickActive() const { return m_onSharedTick || m_tickTimer.isActive(); }
    // The list's own tick timer, to watch its timeouts (a spy sees each tick as it happens).
    const QTimer &tickTimer() const { return m_tickTimer; }

    static constexpr int TickMs = 200;

    // Cache hints for a batch of frames, asked about before any is handled so that the misses of many
    // stations overlap: first the list's own fields (from its address alone), then its talk paths' keys.
    void prefetchFields() const;
    void prefetchKeys() const;
    // The stream of a talk path, or null; changes nothing.
    QVoiceRecordStream *streamOf(int DevID, int Type, int ZoneMagic, int GroupID) const;

private:
    QString drawConnectionName() const;
    void removeIdleStreams();
    void dropFrame(int DevID, const char *why);
    // The index connection, drawn and opened on first use; null while all names are taken.
    QRecordDb *index();
    qint64 now() const;
    void startTick();
    void stopTick();

    // The streams' talk paths side by side, each with its stream, in the streams' order: a frame finds its
    // stream by reading one or two cache lines instead of every stream object.
    struct PathKey
    {
        int DevID;
        int Type;
        int ZoneMagic;
        int GroupID;
        QVoiceRecordStream *stream;
        bool operator==(const PathKey &o) const
        {
            return DevID == o.DevID && Type == o.Type && ZoneMagic == o.ZoneMagic && GroupID == o.GroupID;
        }
    };
    QList<QVoiceRecordStream *> m_streams;
    std::vector<PathKey> m_keys;
    const Clock *m_clock;
    QTimer m_tickTimer;
    RecordingTick *m_tick = nullptr;
    bool m_onSharedTick = false;
    RecordingWriter *m_writer = nullptr;
    std::unique_ptr<QRecordDb> m_index;
    bool m_warnedNoName = false;
    std::unique_ptr<RecordingBounds> m_ownBounds;
    RecordingBounds *m_bounds;
    // One warning per station per minute about dropped frames, with the count since the last one.
    qint64 m_lastDropWarningMs = 0;
    bool m_dropWarned = false;
    quint64 m_droppedSinceWarning = 0;
    QVoiceRecordStream::FileObserver m_fileObserver;
};
