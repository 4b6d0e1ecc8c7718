#include "RecordingWriter.h"

#include "QRecordDb.h"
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
// A writer's index connection that did not open is tried again at most this often.
constexpr qint64 IndexRetryMs = 1000;

QString nextIndexName()
{
    // Unique among the writers of the process (tests make several).
    static std::atomic<int> count { 0 };
    return QStringLiteral("RecordWriter%1").arg(count.fetch_add(1));
}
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
    , m_minQueuedBytes(maxQueuedBytes)
    , m_maxQueuedBytes(maxQueuedBytes)
    , m_maxSpare(MaxSpareBuffers)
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
    const qint64 bound = m_maxQueuedBytes;
    const std::size_t jobs = m_jobs.size();
    const bool writing = m_busy;
    lock.unlock();
    m_droppedSinceNote += quint64(frames);
    if (m_bounds)
        m_bounds->countDropped(quint64(frames));
    const qint64 t = m_clock->elapsedMs();
    if (!m_dropNoted || t - m_lastDropNoteMs >= DropNoteIntervalMs) {
        // What the queue holds tells a burst (many paths handing over at once) from a disk that stalls.
        qCWarning(lcRecording).nospace() << "recording writes at their bound of " << bound
                                         << " bytes: " << m_droppedSinceNote << " voice frames dropped, " << waiting
                                         << " bytes waiting in " << jobs << " writes"
                                         << (writing ? " behind one in progress" : ", none in progress");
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

void RecordingWriter::open(std::shared_ptr<RecordingFile> file, QStringList dirs, const Row *row,
                           std::function<void(const Opened &)> done)
{
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wasEmpty = m_jobs.empty();
        Job job;
        job.file = std::move(file);
        job.open = true;
        job.dirs = std::move(dirs);
        if (row) {
            job.withRow = true;
            job.row = *row;
        }
        job.opened = std::move(done);
        m_jobs.push_back(std::move(job));
    }
    // Like a write, an open waits for the pick-up: the frames it holds back wait in their gatherings anyway.
    if (wasEmpty)
        m_wake.notify_one();
}

void RecordingWriter::runOpen(Job &job)
{
    Opened outcome;
    for (const QString &dir : qAsConst(job.dirs))
        SafeFile::makeDir(dir);
    RecordingFile &f = *job.file;
    // Append: a path reopened within the same second gets the same name, and must not wipe the first file.
    // Unbuffered: the stream gathers frames itself and each of its writes reaches the file at once.
    outcome.opened = SafeFile::openAppend(f.file, f.path, QIODevice::Unbuffered, &outcome.why);
    f.m_openFailed = !outcome.opened;
    if (outcome.opened) {
        outcome.id = SafeFile::fileId(f.file);
        if (job.withRow) {
            // The steady clock, not the library's: the one given may be a test's, read on its own thread only.
            const qint64 t = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
            if (!m_index) {
                m_index = std::make_unique<QRecordDb>(nextIndexName().toUtf8().constData());
                m_indexTried = false;
            }
            if (!m_index->isOpen() && (!m_indexTried || t - m_indexTriedMs >= IndexRetryMs)) {
                m_indexTried = true;
                m_indexTriedMs = t;
                m_index->OpenDb();
            }
            outcome.rowTried = true;
            outcome.indexOpen = m_index->insertItem(job.row.DevID, job.row.Type, job.row.ZoneMagic, job.row.GroupID,
                                                    job.row.time.constData())
                == 0;
            outcome.rowWritten = outcome.indexOpen && !m_index->lastStatementFailed();
            if (!outcome.rowWritten)
                outcome.rowWhy = m_index->lastErrorText();
        }
    }
    QMetaObject::invokeMethod(
        this,
        [done = std::move(job.opened), outcome] {
            if (done)
                done(outcome);
        },
        Qt::QueuedConnection);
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

qint64 RecordingWriter::maxQueuedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maxQueuedBytes;
}

void RecordingWriter::setMaxPaths(int paths)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxQueuedBytes = qMax(m_minQueuedBytes, qint64(qMax(0, paths)) * QueuedBytesPerPath);
    m_maxSpare = qMax(MaxSpareBuffers, std::size_t(qMax(0, paths)));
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
            // The connection belongs to this thread: it goes before the thread does.
            lock.unlock();
            m_index.reset();
            lock.lock();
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
            if (job.open) {
                runOpen(job);
            } else if (job.close) {
                job.file->file.close();
                // The file object goes back with the announcement: it belongs to the owner's thread.
                // A file that never opened was never announced: nor is its close.
                if (job.file->m_openFailed)
                    job.done = nullptr;
                QMetaObject::invokeMethod(
                    this,
                    [file = std::move(job.file), done = std::move(job.done)] {
                        if (done)
                            done();
                    },
                    Qt::QueuedConnection);
            } else if (!job.file->m_openFailed) {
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
            if (spare && capacity > 0 && capacity == m_spareBytes && m_spare.size() < m_maxSpare)
                m_spare.push_back(std::move(spare));
            m_busy = false;
            m_queuedBytes -= length;
        }
        m_idle.notify_all();
    }
}
