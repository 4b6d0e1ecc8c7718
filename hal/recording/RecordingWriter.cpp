#include "RecordingWriter.h"

#include "QAppDir.h"
#include "QRecordDb.h"
#include "RecordingBounds.h"
#include "RecordingDigest.h"
#include "RecordingLog.h"
#include "RecordingManifest.h"
#include "RecordingSeal.h"

#include <QDir>
#include <QFileInfo>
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
// Integrity records kept while the index refuses them: a day of closes of a busy site.
constexpr int MaxUnrecorded = 100000;

QString nextIndexName()
{
    // Unique among the writers of the process (tests make several).
    static std::atomic<int> count { 0 };
    return QStringLiteral("RecordWriter%1").arg(count.fetch_add(1));
}
}

RecordingFile::RecordingFile() = default;
RecordingFile::~RecordingFile() = default;

bool RecordingFile::appendFrames(const char *data, int length, const int *frameEnds, int frames)
{
    if (length <= 0)
        return true;
    errno = 0;
    const qint64 written = file.write(data, length);
    if (written == length) {
        if (m_digest) {
            m_digest->add(data, length);
            m_hashedBytes += length;
        }
        return true;
    }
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
    // The hash covers what stays in the file: the whole frames that went in.
    if (m_digest && kept > 0) {
        m_digest->add(data, kept);
        m_hashedBytes += kept;
    }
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
                             std::unique_ptr<int[]> frameEnds, int frames, int capacity, qint64 firstFrameMs,
                             qint64 lastFrameMs)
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
        job.firstFrameMs = firstFrameMs;
        job.lastFrameMs = lastFrameMs;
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
        f.m_indexed = job.withRow;
        f.m_digest = std::make_unique<RecordingDigest>();
        f.m_hashedBytes = 0;
        // A path reopened within its second appends to the file it named: the hash covers the whole file, so
        // what is there already goes in first (read once, by name: the descriptor is for appending).
        if (f.file.size() > 0) {
            QFile earlier(f.path);
            if (earlier.open(QIODevice::ReadOnly)) {
                const qint64 size = f.file.size();
                QByteArray chunk;
                while (f.m_hashedBytes < size
                       && !(chunk = earlier.read(qMin<qint64>(size - f.m_hashedBytes, 1 << 16))).isEmpty()) {
                    f.m_digest->add(chunk.constData(), chunk.size());
                    f.m_hashedBytes += chunk.size();
                }
            }
        }
        if (job.withRow) {
            QRecordDb *db = index();
            outcome.rowTried = true;
            outcome.indexOpen = db->insertItem(job.row.DevID, job.row.Type, job.row.ZoneMagic, job.row.GroupID,
                                               job.row.time.constData())
                == 0;
            outcome.rowWritten = outcome.indexOpen && !db->lastStatementFailed();
            if (!outcome.rowWritten)
                outcome.rowWhy = db->lastErrorText();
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

QRecordDb *RecordingWriter::index()
{
    // The steady clock, not the library's: the one given may be a test's, read on its own thread only.
    const qint64 t
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
    if (!m_index) {
        m_index = std::make_unique<QRecordDb>(nextIndexName().toUtf8().constData());
        m_indexTried = false;
        m_hashTableReady = false;
    }
    if (!m_index->isOpen() && (!m_indexTried || t - m_indexTriedMs >= IndexRetryMs)) {
        m_indexTried = true;
        m_indexTriedMs = t;
        m_index->OpenDb();
    }
    return m_index.get();
}

void RecordingWriter::runClose(Job &job)
{
    RecordingFile &f = *job.file;
    f.file.close();
    if (f.m_openFailed || !f.m_digest || !f.m_indexed)
        return;
    const QString hash = f.m_digest->finish();
    f.m_digest.reset();
    if (hash.isEmpty()) {
        qCWarning(lcRecording) << "no hash of" << f.path << "(the hash did not start)";
        return;
    }
    QRecordDb::HashRow row;
    // Absolute on both sides: relativeFilePath leaves a relative name as it is.
    row.path
        = QDir(QFileInfo(QAppDir::path()).absoluteFilePath()).relativeFilePath(QFileInfo(f.path).absoluteFilePath());
    row.size = f.m_hashedBytes;
    row.sha256 = hash;
    row.firstFrameMs = qMax<qint64>(0, f.m_firstFrameMs);
    row.lastFrameMs = qMax<qint64>(0, f.m_lastFrameMs);
    recordHash(row);
}

void RecordingWriter::recordHash(const QRecordDb::HashRow &row)
{
    if (!row.path.isEmpty()) {
        if (m_unrecorded.size() >= MaxUnrecorded) {
            qCWarning(lcRecording) << "integrity record of" << m_unrecorded.constFirst().path
                                   << "given up: the index refused records for too long";
            m_unrecorded.removeFirst();
        }
        m_unrecorded.append(row);
    }
    QRecordDb *db = index();
    if (!m_hashTableReady)
        m_hashTableReady = db->ensureHashTable() == 0;
    // In the order of the closes, so that the manifests list them so.
    while (!m_unrecorded.isEmpty()) {
        if (db->putHash(m_unrecorded.constFirst()) != 0) {
            qCWarning(lcRecording) << "the integrity record of" << m_unrecorded.constFirst().path
                                   << "did not go in, tried again later:" << db->lastErrorText();
            return;
        }
        m_unrecorded.removeFirst();
    }
}

void RecordingWriter::writeManifest(std::function<void(const QString &, const QString &)> done)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Job job;
        job.manifest = true;
        job.manifestDone = std::move(done);
        m_jobs.push_back(std::move(job));
        m_urgent = true;
    }
    m_wake.notify_one();
}

void RecordingWriter::runManifest(Job &job)
{
    QString name;
    QString why;
    const QString dataDir = QAppDir::path();
    if (!m_key) {
        auto key = std::make_unique<RecordingSeal::Key>();
        why = RecordingSeal::loadOrCreate(dataDir, key.get());
        if (why.isEmpty())
            m_key = std::move(key);
    }
    if (m_key) {
        // Records refused at their close go in first.
        recordHash(QRecordDb::HashRow());
        QRecordDb *db = index();
        const QList<QRecordDb::HashRow> rows = db->unlistedHashes(RecordingManifest::MaxEntries);
        if (db->lastStatementFailed()) {
            why = QStringLiteral("cannot read the integrity records: %1").arg(db->lastErrorText());
        } else if (!rows.isEmpty()) {
            QList<RecordingManifest::Entry> files;
            QList<RecordingManifest::Removal> removed;
            QStringList paths;
            for (const QRecordDb::HashRow &r : rows) {
                if (r.removedMs > 0)
                    removed.append({ r.path, r.removedMs, r.removedWhy });
                else
                    files.append({ r.path, r.size, r.sha256, r.firstFrameMs, r.lastFrameMs });
                paths.append(r.path);
            }
            why = RecordingManifest::writeNext(dataDir, *m_key, files, removed, QDateTime::currentDateTimeUtc(), &name);
            // Listed twice is harmless (the later entry counts), never listed is not: a manifest that went out
            // stays even when its marks do not go in.
            if (why.isEmpty() && db->markListed(paths, name) != 0)
                why = QStringLiteral("manifest %1 written, its records not marked: %2").arg(name, db->lastErrorText());
        }
    }
    if (!why.isEmpty())
        qCWarning(lcRecording) << "manifest:" << why;
    QMetaObject::invokeMethod(
        this,
        [done = std::move(job.manifestDone), name, why] {
            if (done)
                done(name, why);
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
            } else if (job.manifest) {
                runManifest(job);
            } else if (job.close) {
                runClose(job);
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
                RecordingFile &f = *job.file;
                const qint64 before = f.m_hashedBytes;
                const bool ok = f.appendFrames(job.data.get(), job.length, job.frameEnds.get(), job.frames);
                if (f.m_hashedBytes > before && job.firstFrameMs >= 0) {
                    if (f.m_firstFrameMs < 0)
                        f.m_firstFrameMs = job.firstFrameMs;
                    f.m_lastFrameMs = qMax(f.m_lastFrameMs, ok ? job.lastFrameMs : job.firstFrameMs);
                }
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
