#include "RecordingWriter.h"

#include "RecordingBounds.h"
#include "RecordingLog.h"

#include <QMetaObject>

#include <cerrno>
#include <chrono>
#include <cstring>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

namespace {
constexpr qint64 DropNoteIntervalMs = 60000;
constexpr std::size_t MaxSpareBuffers = 1024;
}

bool RecordingFile::appendFrames(const char *data, int length, const int *frameEnds, int frames)
{
    if (length <= 0)
        return true;
    errno = 0;
    const qint64 written = file.write(data, length);
    if (written == length)
        return true;
    const int err = errno;
    m_lastError = err != 0 ? QString::fromLocal8Bit(std::strerror(err)) : file.errorString();
    if (err != ENOSPC && err != EDQUOT && !m_dead.load(std::memory_order_relaxed)) {
        m_deadReason = m_lastError;
        m_dead.store(true, std::memory_order_release);
    }
    // Where this write began follows from the file itself: a file reopened under the same name within the
    // same second appends to it while the earlier object's writes may still be on their way.
    const qint64 end = file.size();
    const qint64 start = end - qMax<qint64>(0, written);
    qint64 kept = 0;
    for (int i = 0; i < frames && frameEnds[i] <= written; ++i)
        kept = frameEnds[i];
    if (end != start + kept)
        file.resize(start + kept);
    file.unsetError();
    return false;
}

RecordingWriter::RecordingWriter(RecordingBounds *bounds, qint64 maxQueuedBytes, const Clock *clock, QObject *parent)
    : QObject(parent)
    , m_bounds(bounds)
    , m_maxQueuedBytes(maxQueuedBytes)
    , m_clock(clock)
{
    m_thread = std::thread([this] { run(); });
#ifdef Q_OS_LINUX
    pthread_setname_np(m_thread.native_handle(), "velms-recwrite");
#endif
}

RecordingWriter::~RecordingWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool RecordingWriter::append(std::shared_ptr<RecordingFile> file, std::unique_ptr<char[]> data, int length,
                             std::unique_ptr<int[]> frameEnds, int frames, int capacity)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_queuedBytes + length <= m_maxQueuedBytes) {
        const bool wasEmpty = m_jobs.empty();
        Job job;
        job.file = std::move(file);
        job.data = std::move(data);
        job.length = length;
        job.frameEnds = std::move(frameEnds);
        job.frames = frames;
        job.capacity = capacity;
        m_jobs.push_back(std::move(job));
        m_queuedBytes += length;
        lock.unlock();
        // Only the first write after a pick-up wakes the thread.
        if (wasEmpty)
            m_wake.notify_one();
        return true;
    }
    m_framesDropped += quint64(frames);
    const qint64 waiting = m_queuedBytes;
    lock.unlock();
    m_droppedSinceNote += quint64(frames);
    if (m_bounds)
        m_bounds->countDropped(quint64(frames));
    const qint64 t = m_clock->elapsedMs();
    if (!m_dropNoted || t - m_lastDropNoteMs >= DropNoteIntervalMs) {
        qCWarning(lcRecording) << "the disk does not keep up:" << m_droppedSinceNote << "voice frames dropped with"
                               << waiting << "bytes waiting to be written";
        m_dropNoted = true;
        m_lastDropNoteMs = t;
        m_droppedSinceNote = 0;
    }
    return false;
}

std::unique_ptr<char[]> RecordingWriter::takeBuffer(int bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (bytes != m_spareBytes) {
            m_spare.clear();
            m_spareBytes = bytes;
        } else if (!m_spare.empty()) {
            std::unique_ptr<char[]> buffer = std::move(m_spare.back());
            m_spare.pop_back();
            return buffer;
        }
    }
    return std::unique_ptr<char[]>(new char[std::size_t(qMax(1, bytes))]);
}

void RecordingWriter::close(std::shared_ptr<RecordingFile> file, std::function<void()> done)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Job job;
        job.file = std::move(file);
        job.close = true;
        job.done = std::move(done);
        m_jobs.push_back(std::move(job));
        m_urgent = true;
    }
    // A close is what observers wait for: it is not left for the next pick-up.
    m_wake.notify_one();
}

void RecordingWriter::waitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_urgent = true;
    m_wake.notify_one();
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

bool RecordingWriter::waitIdleFor(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_urgent = true;
    m_wake.notify_one();
    return m_idle.wait_for(lock, std::chrono::milliseconds(qMax(0, timeoutMs)),
                           [this] { return m_jobs.empty() && !m_busy; });
}

qint64 RecordingWriter::queuedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queuedBytes;
}

quint64 RecordingWriter::framesDropped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_framesDropped;
}

void RecordingWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
        if (m_jobs.empty()) {
            m_idle.notify_all();
            return;
        }
        // The writes handed over within a pick-up period share one wake-up: hundreds a second cost a few.
        // A close, a waiter and the shutdown do not wait for it.
        m_wake.wait_for(lock, std::chrono::milliseconds(PickUpMs), [this] { return m_urgent || m_stopping; });
        m_urgent = false;
        while (!m_jobs.empty()) {
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            const int length = job.length;
            const int capacity = job.capacity;
            m_busy = true;
            lock.unlock();
            if (job.close) {
                job.file->file.close();
                // The file object goes back with the announcement: it belongs to the owner's thread.
                QMetaObject::invokeMethod(
                    this,
                    [file = std::move(job.file), done = std::move(job.done)] {
                        if (done)
                            done();
                    },
                    Qt::QueuedConnection);
            } else {
                const bool ok = job.file->appendFrames(job.data.get(), job.length, job.frameEnds.get(), job.frames);
                // Only the changes are told: a read-only volume fails every write of every file.
                if (job.length > 0) {
                    if (!ok && !m_faulted) {
                        m_faulted = true;
                        emit writeFaultChanged(job.file->path, job.file->lastError());
                    } else if (ok && (m_faulted || m_recoveryWanted.load(std::memory_order_relaxed))) {
                        m_faulted = false;
                        m_recoveryWanted.store(false, std::memory_order_relaxed);
                        emit writeFaultChanged(job.file->path, QString());
                    }
                }
            }
            std::unique_ptr<char[]> spare = std::move(job.data);
            job = Job();
            lock.lock();
            // As many as one pass over every talk path needs; the rest is freed.
            if (spare && capacity > 0 && capacity == m_spareBytes && m_spare.size() < MaxSpareBuffers)
                m_spare.push_back(std::move(spare));
            m_busy = false;
            m_queuedBytes -= length;
        }
        m_idle.notify_all();
    }
}
