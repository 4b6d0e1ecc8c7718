#include "QLiveListen.h"

#include "QPcmPlayer.h"

#include <QIODevice>
#include <QLoggingCategory>
#include <QtEndian>

#include <cstdlib>

Q_DECLARE_LOGGING_CATEGORY(lcPlayer)

QVoiceTap::~QVoiceTap() = default;

QLiveListen::QLiveListen(const Clock *clock, OutputFactory outputs)
    : m_clock(clock)
    , m_outputs(std::move(outputs))
{
    if (!m_outputs)
        m_outputs = [] { return QPcmOutput::createDefault(); };
    m_drainTimer.setInterval(DrainMs);
    m_drainTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_drainTimer, &QTimer::timeout, this, &QLiveListen::onDrainTimer);
}

QLiveListen::~QLiveListen()
{
    stop();
}

qint64 QLiveListen::now() const
{
    return m_clock->elapsedMs();
}

void QLiveListen::voiceFrame(const char *serial, int DevID, int Type, int ZoneMagic, int GroupID, const char *pcm,
                             int len)
{
    const PathKey key { DevID, Type, ZoneMagic, GroupID };
    const qint64 t = now();
    int level = 0;
    // The frame sits in the link's receive buffer at any byte offset: samples are read, not cast.
    for (int i = 0; i + 1 < len; i += 2)
        level = qMax(level, std::abs(int(qFromLittleEndian<qint16>(pcm + i))));
    level = qMin(level, 32767);

    // A handful of paths at most are active at once: a linear search beats hashing here.
    Path *path = nullptr;
    for (Path &p : m_paths) {
        if (p.key == key) {
            path = &p;
            break;
        }
    }
    if (path && t - path->lastMs > EndedAfterMs) {
        // The same path talking again after a pause is a new talk.
        path->startMs = t;
    }
    if (!path) {
        m_paths.append(Path { key, QByteArray(serial), t, t, 0 });
        path = &m_paths.last();
    }
    path->lastMs = t;
    path->level = level;

    if (!m_listening || !(key == m_key))
        return;
    m_lastListenedMs = t;
    m_queue.emplace_back(pcm, len);
    while (int(m_queue.size()) > MaxQueuedFrames)
        m_queue.pop_front();
    if (!m_primed && int(m_queue.size()) >= PrimeFrames)
        m_primed = true;
    // Written at once when the output has room: the frame's arrival is the earliest moment it can play.
    drain();
}

void QLiveListen::drain()
{
    if (!m_primed || !m_output)
        return;
    QIODevice *device = m_output->device();
    if (!device)
        return;
    while (!m_queue.empty() && m_output->bytesFree() >= m_queue.front().size()) {
        device->write(m_queue.front());
        m_queue.pop_front();
    }
}

void QLiveListen::onDrainTimer()
{
    if (!m_listening)
        return;
    if (m_output->failed()) {
        qCWarning(lcPlayer) << "live listening: the audio output failed";
        stop();
        emit outputFailed();
        return;
    }
    if (now() - m_lastListenedMs > EndedAfterMs) {
        stop();
        emit listenEnded();
        return;
    }
    // A short talk ends before the buffer filled: what is there still plays.
    if (!m_primed && !m_queue.empty() && now() - m_lastListenedMs > 2 * DrainMs * PrimeFrames)
        m_primed = true;
    drain();
}

QList<QLiveListen::Path> QLiveListen::activePaths()
{
    const qint64 t = now();
    for (int i = m_paths.size() - 1; i >= 0; --i) {
        if (t - m_paths.at(i).lastMs > EndedAfterMs)
            m_paths.removeAt(i);
    }
    return m_paths;
}

bool QLiveListen::listen(const PathKey &key)
{
    return startListening(key) == Start::Listening;
}

QLiveListen::Start QLiveListen::startListening(const PathKey &key)
{
    stop();
    bool active = false;
    for (const Path &p : activePaths())
        active = active || p.key == key;
    if (!active)
        return Start::PathEnded;
    m_output.reset(m_outputs());
    if (!m_output || !m_output->device()) {
        qCWarning(lcPlayer) << "live listening: the audio output did not start";
        m_output.reset();
        return Start::NoOutput;
    }
    m_key = key;
    m_listening = true;
    m_primed = false;
    m_lastListenedMs = now();
    m_drainTimer.start();
    return Start::Listening;
}

void QLiveListen::stop()
{
    m_drainTimer.stop();
    m_listening = false;
    m_primed = false;
    m_queue.clear();
    m_output.reset();
}
