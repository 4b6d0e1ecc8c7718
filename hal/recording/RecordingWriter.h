#pragma once

#include "Clock.h"
#include "QRecordDb.h"
#include "SafeFile.h"
#include "VelHalApiGlobal.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RecordingBounds;
struct RecordingDigest;
namespace RecordingSeal {
struct Key;
}

// An open recording file as its writes see it.
struct VELHALAPI_EXPORT RecordingFile
{
    RecordingFile();
    ~RecordingFile();
    QFile file;
    // Where it was opened (the file object, opened through its descriptor, has no name of its own).
    QString path;

    // Appends `frames` frames (frameEnds: where each ends in data). A write cut short (disk full, an I/O
    // error) is undone back to the last whole frame that went in, so that later frames keep their sample
    // boundaries; false then, with the system's words in lastError().
    bool appendFrames(const char *data, int length, const int *frameEnds, int frames);
    // Why the last write failed; read on the writing thread only.
    QString lastError() const { return m_lastError; }

    // A write failed in a way this descriptor never recovers from (an I/O error, a volume gone read-only;
    // not a full disk, which takes writes again once space returns): the recorder's tick, on the owner's
    // thread, gives the file up and opens a new one once the volume takes writes again. The reason is
    // written once, before the flag.
    bool mustReopen() const { return m_dead.load(std::memory_order_acquire); }
    QString deadReason() const { return mustReopen() ? m_deadReason : QString(); }

private:
    friend class RecordingWriter;
    std::atomic<bool> m_dead { false };
    // Writer thread only: the running SHA-256 of what the file holds (files the writer opened), the bytes it
    // covers, and the arrival times of the first and last frame kept (ms since the epoch, UTC; -1 for none).
    std::unique_ptr<RecordingDigest> m_digest;
    qint64 m_hashedBytes = 0;
    qint64 m_firstFrameMs = -1;
    qint64 m_lastFrameMs = -1;
    // Whether the file's opening carried an index row: only then does its close enter the integrity record.
    bool m_indexed = false;
    // Set by the writer thread when the file did not open: the writes handed over for it are left out.
    bool m_openFailed = false;
    QString m_deadReason;
    QString m_lastError;
};

// Writes the recorders' gathered frames on a thread of its own, in the order they were handed over. A write
// can wait seconds when the disk stalls (the kernel writing back gigabytes, a saturated or failing volume);
// on the GUI thread, which carries the link, that stopped the screen and the receiving of voice, and the
// kernel dropped what no longer fitted its buffer. What waits here is bounded: beyond the bound a gathering
// is dropped and counted instead of the GUI thread waiting.
class VELHALAPI_EXPORT RecordingWriter : public QObject
{
    Q_OBJECT
public:
    // Four seconds of 512 talk paths.
    static constexpr qint64 DefaultMaxQueuedBytes = 64 * 1024 * 1024;
    // What one talk path may have waiting: four seconds of voice. Paths that started together hand over their
    // gatherings together, a second of voice each within a few milliseconds, with the disk idle.
    static constexpr qint64 QueuedBytesPerPath = 4 * 32000;

    // The index row of a file being opened (table VoiceRecord).
    struct Row
    {
        int DevID = 0;
        int Type = 0;
        int ZoneMagic = 0;
        int GroupID = 0;
        QByteArray time;
    };
    // What opening a file on the writer thread found, told on this object's thread.
    struct Opened
    {
        bool opened = false;
        // The system's reason when it did not open.
        QString why;
        SafeFile::FileId id;
        // Whether a row was asked for, whether the index connection was open, and whether the row went in
        // (the driver's reason when not).
        bool rowTried = false;
        bool indexOpen = false;
        bool rowWritten = false;
        QString rowWhy;
    };
    // How long handed-over frames wait at most before the thread looks at them: one wake-up for many writes.
    static constexpr int PickUpMs = 20;

    // bounds (not owned, may be null) counts the frames of dropped gatherings; clock (never null) spaces the
    // notes about them.
    explicit RecordingWriter(RecordingBounds *bounds = nullptr, qint64 maxQueuedBytes = DefaultMaxQueuedBytes,
                             const Clock *clock = Clock::system(), QObject *parent = nullptr);
    // Writes and closes everything handed over, then ends the thread. Completions not yet reported are not.
    ~RecordingWriter() override;

    // Appends whole frames to `file` (frameEnds: where each of `frames` frames ends in data). False, with
    // nothing queued, when the queue holds its bound already.
    // A buffer from takeBuffer() goes back to the spares after its write when its `capacity` is given.
    // firstFrameMs / lastFrameMs: when the first and last of the frames arrived (ms since the epoch, UTC; -1
    // when not known), kept for the file's integrity record.
    bool append(std::shared_ptr<RecordingFile> file, std::unique_ptr<char[]> data, int length,
                std::unique_ptr<int[]> frameEnds, int frames, int capacity = 0, qint64 firstFrameMs = -1,
                qint64 lastFrameMs = -1);
    // A buffer of `bytes` for the next gathering: one that a write has done with, or a new one. Reused
    // buffers stay in the cache and need no fresh pages.
    std::unique_ptr<char[]> takeBuffer(int bytes);
    // Opens `file` at its path for appending (after making `dirs`, in order) and, when `row` is given, inserts
    // the row through the writer's own index connection; then runs `done` on this object's thread. The writes
    // handed over for the file meanwhile wait behind it, in order; when it does not open they are left out.
    // Opening a file and writing its row take a millisecond and more while the disk is busy: on the GUI
    // thread, a few hundred talks starting at once stopped receiving for long enough to lose voice.
    void open(std::shared_ptr<RecordingFile> file, QStringList dirs, const Row *row,
              std::function<void(const Opened &)> done);
    // Closes `file` after the writes handed over before; then runs `done` on this object's thread (not for a
    // file that never opened).
    void close(std::shared_ptr<RecordingFile> file, std::function<void()> done);
    // After the closes handed over before: lists the recordings closed since the last manifest (their rows in
    // table RecordingHash) in the next signed manifest of the data directory, making the signing key on first
    // use; then runs `done` on this object's thread with the manifest's file name (empty when nothing was
    // closed since) and the problem (empty when none). Files are read and written on the writer thread only.
    void writeManifest(std::function<void(const QString &name, const QString &why)> done);
    // Waits until everything handed over is written and closed (tests, shutdown).
    void waitIdle();
    // waitIdle() for at most timeoutMs: false when writes were still waiting then (a stalled volume).
    bool waitIdleFor(int timeoutMs);

    qint64 queuedBytes() const;
    qint64 maxQueuedBytes() const;
    // The bound follows the recorder's bound of talk paths: QueuedBytesPerPath each, never less than the
    // bound given at construction; as many spare buffers are kept as one pass over every path needs.
    void setMaxPaths(int paths);
    quint64 framesDropped() const;
    // A fault was seen outside the writes (a file that would not open): the next write that succeeds is
    // told by writeFaultChanged as a recovery even if no write had failed.
    void watchForRecovery() { m_recoveryWanted.store(true, std::memory_order_relaxed); }

signals:
    // The writes of recording files started failing (path and the system's reason: the first failed file)
    // or, with an empty reason, a write succeeded again after failures. Sent from the writer thread: connect
    // with the default (queued) connection.
    void writeFaultChanged(const QString &path, const QString &why);

private:
    struct Job
    {
        std::shared_ptr<RecordingFile> file;
        std::unique_ptr<char[]> data;
        int length = 0;
        std::unique_ptr<int[]> frameEnds;
        int frames = 0;
        int capacity = 0;
        bool close = false;
        std::function<void()> done;
        bool open = false;
        QStringList dirs;
        bool withRow = false;
        Row row;
        std::function<void(const Opened &)> opened;
        qint64 firstFrameMs = -1;
        qint64 lastFrameMs = -1;
        bool manifest = false;
        std::function<void(const QString &, const QString &)> manifestDone;
    };
    void run();
    void runOpen(Job &job);
    void runClose(Job &job);
    void runManifest(Job &job);
    // The writer's index connection, opened (or tried again after IndexRetryMs) on first use; null never.
    QRecordDb *index();

    RecordingBounds *m_bounds;
    const qint64 m_minQueuedBytes;
    qint64 m_maxQueuedBytes;
    std::size_t m_maxSpare;
    const Clock *m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    // Buffers done with, all of m_spareBytes bytes (the size last asked for).
    std::vector<std::unique_ptr<char[]>> m_spare;
    int m_spareBytes = 0;
    qint64 m_queuedBytes = 0;
    bool m_busy = false;
    bool m_urgent = false;
    bool m_stopping = false;
    quint64 m_framesDropped = 0;
    qint64 m_lastDropNoteMs = 0;
    bool m_dropNoted = false;
    quint64 m_droppedSinceNote = 0;
    // Writer thread only: whether the last write of any file failed.
    bool m_faulted = false;
    std::atomic<bool> m_recoveryWanted { false };
    // Writer thread only: the index connection of the rows of files it opens, made on first use there (a
    // connection belongs to the thread that made it); one that did not open is tried again a second later.
    std::unique_ptr<QRecordDb> m_index;
    qint64 m_indexTriedMs = 0;
    bool m_indexTried = false;
    bool m_hashTableReady = false;
    // Writer thread only: integrity records the index refused (a lock held by another program, a full disk),
    // entered at the next close or manifest; bounded, the oldest going first.
    QList<QRecordDb::HashRow> m_unrecorded;
    void recordHash(const QRecordDb::HashRow &row);
    // Writer thread only: the manifests' signing key, loaded or made on the first manifest.
    std::unique_ptr<RecordingSeal::Key> m_key;
    std::thread m_thread;
};
