#pragma once

#include "Clock.h"
#include "VelHalApiGlobal.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class QFile;

// The system's log: one text file per run in the log directory beside the executable, one line per entry.
// Besides what the program logs through log(), every warning and error of any logging category (a file that
// cannot be opened, a disk that does not keep up) is an entry too: while a log exists it is the process's
// message handler (the newest log when several exist), and the handler before it (stderr, the journal) still gets every
// message.
class VELHALAPI_EXPORT QLog : public QObject
{
    Q_OBJECT
public:
    // Creates the log directory and opens "log-<start time>.txt" in it. The clock's local time (not owned,
    // never null, read from any thread) names the file and stamps each entry.
    explicit QLog(const Clock *clock = Clock::system());
    ~QLog() override;

    // Hands one entry to the log's thread, which writes and flushes it at once (a stalled volume never stops the
    // caller, the GUI thread): 0 after handing it over, 0 for a level that writes nothing, -1 without a file.
    int log(int level, QString message);
    // Waits until every entry handed over is written; false after timeoutMs.
    bool waitWritten(int timeoutMs);

    // The file this run writes to.
    QString fileName() const;

    // Entry text of one call, one line with its line end; empty for a level that writes nothing. A message's
    // own line ends are no part of it: at its end they go, inside it they become blanks, so that one entry
    // never looks like two.
    static QString entryText(int level, const QDateTime &time, const QString &message);
    // The entry of a warning (or worse) of a logging category.
    static QString warningText(QtMsgType type, const QDateTime &time, const char *category, const QString &message);

    // Entries that wait for the thread at most; beyond it they are counted, and the count written.
    static constexpr int MaxQueuedEntries = 4096;
    // Warnings written per second at most; a flood beyond it is counted and the count written once it ends,
    // so that a fault repeating per frame cannot fill the volume with the log.
    static constexpr int MaxWarningsPerSecond = 50;

    // Why the log file could not be opened or written last (the system's words); empty while it works.
    QString fileProblem() const;

signals:
    // The log file stopped taking entries (why: the system's words) or, with an empty why, took one again.
    // Sent from the log's thread: connect with the default (queued) connection.
    void fileFaultChanged(const QString &path, const QString &why);

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);
    // Queues the text of one entry for the thread; false without an open file or with the queue full. Any thread.
    bool write(const QString &entry);
    void run();
    void logWarning(QtMsgType type, const char *category, const QString &message);

    const Clock *m_clock;
    QFile *m_file = nullptr;
    // Opened through its descriptor, the file object has no name of its own.
    QString m_path;
    // Why the file failed last, written by the log's thread at each change (under m_mutex).
    QString m_problem;
    // The log's thread only: whether the last write failed.
    bool m_faulted = false;
    // Entries come from any thread (the recording writer's warnings among them); only m_writer writes the file.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<QByteArray> m_queue;
    quint64 m_queueDropped = 0;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_writer;
    std::mutex m_rateMutex;
    qint64 m_warningSecond = -1;
    int m_warningsThisSecond = 0;
    quint64 m_warningsSuppressed = 0;
};
