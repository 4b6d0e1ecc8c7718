#pragma once

#include "Clock.h"
#include "QVoiceTap.h"
#include "VelHalApiGlobal.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

class QPcmOutput;

// The talk paths heard right now and live listening to one of them. As a voice tap it notes each frame's
// path (start, last frame, level); the path being listened to also goes through a short jitter buffer into
// an audio output. Lives on the GUI thread with the link.
class VELHALAPI_EXPORT QLiveListen : public QObject, public QVoiceTap
{
    Q_OBJECT
public:
    struct PathKey
    {
        int DevID = 0;
        int Type = 0;
        int ZoneMagic = 0;
        int GroupID = 0;
        bool operator==(const PathKey &o) const
        {
            return DevID == o.DevID && Type == o.Type && ZoneMagic == o.ZoneMagic && GroupID == o.GroupID;
        }
    };
    struct Path
    {
        PathKey key;
        QByteArray serial;
        qint64 startMs = 0;
        qint64 lastMs = 0;
        // Largest absolute sample of the last frame, 0 ... 32767.
        int level = 0;
    };
    using OutputFactory = std::function<QPcmOutput *()>;
    // How an attempt to listen came out: the operator is told which of the two failures it was.
    enum class Start { Listening, PathEnded, NoOutput };

    // clock: not owned, never null. outputs: makes the output for each listening
    // (owned by the listener until it stops); empty = the system's default audio output.
    explicit QLiveListen(const Clock *clock = Clock::system(), OutputFactory outputs = OutputFactory());
    ~QLiveListen() override;

    void voiceFrame(const char *serial, int DevID, int Type, int ZoneMagic, int GroupID, const char *pcm,
                    int len) override;

    // The paths that sent a frame within EndedAfterMs, oldest start first; ended ones are forgotten here.
    QList<Path> activePaths();
    // Starts playing the path live; false when it is not active or the output did not start.
    bool listen(const PathKey &key);
    // The same, saying which of the two it was when it did not start.
    Start startListening(const PathKey &key);
    // Stops playing (no signal).
    void stop();
    bool isListening() const { return m_listening; }
    PathKey listenedPath() const { return m_key; }

    // A path is over once it sent nothing for this long (a talk sends a frame every 20 ms).
    static constexpr qint64 EndedAfterMs = 600;
    // Frames held before the first write: absorbs arrival jitter of up to this many frame periods.
    static constexpr int PrimeFrames = 2;
    // Frames held at most; older ones are dropped so a stalled output never lets the delay grow.
    static constexpr int MaxQueuedFrames = 4;
    static constexpr int DrainMs = 10;

signals:
    // The listened path sent nothing for EndedAfterMs; playback has stopped.
    void listenEnded();
    // The audio output stopped taking sound while listening (the device went away); playback has stopped.
    void outputFailed();

private:
    void drain();
    void onDrainTimer();
    qint64 now() const;

    const Clock *m_clock;
    OutputFactory m_outputs;
    QList<Path> m_paths;
    bool m_listening = false;
    PathKey m_key;
    std::unique_ptr<QPcmOutput> m_output;
    std::deque<QByteArray> m_queue;
    bool m_primed = false;
    qint64 m_lastListenedMs = 0;
    QTimer m_drainTimer;
};
