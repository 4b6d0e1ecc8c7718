#include "QLog.h"

#include "QAppDir.h"
#include "SafeFile.h"
#include "VelHalDef.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

Q_LOGGING_CATEGORY(lcLog, "velms.hal")

namespace {
// Both the file name and the entries use this form; it holds no ":" so it is valid in file names.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh-mm-ss");

// The logs that exist; the message handler writes to the newest.
std::mutex g_currentMutex;
std::vector<QLog *> g_logs;
// The handler in place before the first log, given back when the last one goes.
std::atomic<QtMessageHandler> g_previousHandler { nullptr };
// A warning raised while an entry is written (the file's own failure) is not written again.
thread_local bool t_inHandler = false;

QString oneLine(const QString &message)
{
    QString text = message;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}
} // namespace

QLog::QLog(const Clock *clock)
    : m_clock(clock)
{
    const QString dir = QAppDir::filePath(QStringLiteral("\\log"));
    SafeFile::makeDir(dir);
    const QString name = QStringLiteral("\\log-%1.txt").arg(m_clock->localNow().toString(kTimeFormat));
    m_path = dir + QAppDir::toNative(name);
    m_file = new QFile;
    // Appending keeps an earlier run's entries when two runs start within the same second: the earlier
    // run's last entries are often the record of a crash. A link or FIFO at the name is refused.
    QString why;
    if (!SafeFile::openAppend(*m_file, m_path, QIODevice::Text, &why)) {
        qCWarning(lcLog) << "cannot open log file" << m_path << why;
        m_problem = why.isEmpty() ? m_file->errorString() : why;
    } else {
        m_writer = std::thread([this] { run(); });
    }
    std::lock_guard<std::mutex> lock(g_currentMutex);
    if (g_logs.empty())
        g_previousHandler = qInstallMessageHandler(&QLog::handleMessage);
    g_logs.push_back(this);
}

QLog::~QLog()
{
    {
        std::lock_guard<std::mutex> lock(g_currentMutex);
        g_logs.erase(std::remove(g_logs.begin(), g_logs.end(), this), g_logs.end());
        if (g_logs.empty()) {
            // A handler installed after this one (a test's) stays in place.
            const QtMessageHandler replaced = qInstallMessageHandler(g_previousHandler.load());
            if (replaced != &QLog::handleMessage)
                qInstallMessageHandler(replaced);
        }
    }
    if (m_writer.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        // What was handed over is written first.
        m_writer.join();
    }
    m_file->close();
    delete m_file;
    m_file = nullptr;
}

void QLog::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty() || m_queueDropped > 0; });
        if (m_queue.empty() && m_queueDropped == 0 && m_stopping)
            break;
        std::deque<QByteArray> lines;
        lines.swap(m_queue);
        const quint64 dropped = m_queueDropped;
        m_queueDropped = 0;
        m_busy = true;
        lock.unlock();
        bool written = true;
        for (const QByteArray &line : lines)
            written = m_file->write(line) == line.size() && written;
        if (dropped > 0)
            m_file->write(
                warningText(QtWarningMsg, m_clock->localNow(), "velms.hal",
                            QStringLiteral("%1 entries were not written: the log file did not keep up").arg(dropped))
                    .toUtf8());
        // At once, so that an entry is on disk moments after the call, even if the program dies next.
        written = m_file->flush() && written;
        // Only the changes are told: a log on a failed volume fails every entry.
        if (written == m_faulted) {
            m_faulted = !written;
            const QString why = written ? QString() : m_file->errorString();
            m_file->unsetError();
            {
                std::lock_guard<std::mutex> problem(m_mutex);
                m_problem = why;
            }
            emit fileFaultChanged(m_path, why);
        }
        lock.lock();
        m_busy = false;
        m_idle.notify_all();
    }
}

bool QLog::waitWritten(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_queue.empty() && m_queueDropped == 0 && !m_busy; });
}

QString QLog::fileProblem() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_problem;
}

QString QLog::fileName() const
{
    return m_file ? m_path : QString();
}

QString QLog::entryText(int level, const QDateTime &time, const QString &message)
{
    // The two prefixes differ on purpose: the debug prefix runs straight into the timestamp.
    switch (level) {
    case LOG_LEVEL_DEBUG:
        return QStringLiteral("LOG DEBUG:") + time.toString(kTimeFormat) + QLatin1Char(' ') + oneLine(message)
            + QLatin1Char('\n');
    case LOG_LEVEL_INFO:
        return QStringLiteral("LOG INFO: ") + time.toString(kTimeFormat) + QLatin1Char(' ') + oneLine(message)
            + QLatin1Char('\n');
    default:
        return QString();
    }
}

QString QLog::warningText(QtMsgType type, const QDateTime &time, const char *category, const QString &message)
{
    // Same width as the other prefixes, so that the timestamps line up.
    const QString prefix = type == QtWarningMsg ? QStringLiteral("LOG WARN: ") : QStringLiteral("LOG ERROR:");
    const QString where = category && *category ? QString::fromLatin1(category) + QLatin1String(": ") : QString();
    return prefix + time.toString(kTimeFormat) + QLatin1Char(' ') + where + oneLine(message) + QLatin1Char('\n');
}

bool QLog::write(const QString &entry)
{
    if (!m_writer.joinable())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.size() >= MaxQueuedEntries) {
            ++m_queueDropped;
            return false;
        }
        m_queue.push_back(entry.toUtf8());
    }
    m_wake.notify_one();
    return true;
}

int QLog::log(int level, QString message)
{
    if (!m_file)
        return ResultFailed;
    const QString entry = entryText(level, m_clock->localNow(), message);
    if (!entry.isEmpty())
        write(entry);
    return ResultOk;
}

void QLog::logWarning(QtMsgType type, const char *category, const QString &message)
{
    const QDateTime now = m_clock->localNow();
    const qint64 second = now.toSecsSinceEpoch();
    quint64 suppressed = 0;
    {
        std::lock_guard<std::mutex> lock(m_rateMutex);
        if (second != m_warningSecond) {
            m_warningSecond = second;
            m_warningsThisSecond = 0;
            suppressed = m_warningsSuppressed;
            m_warningsSuppressed = 0;
        }
        if (++m_warningsThisSecond > MaxWarningsPerSecond) {
            ++m_warningsSuppressed;
            return;
        }
    }
    if (suppressed > 0)
        write(warningText(QtWarningMsg, now, "velms.hal",
                          QStringLiteral("%1 more warnings in the second before were not written").arg(suppressed)));
    write(warningText(type, now, category, message));
}

void QLog::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A message raised while an entry is written (by the file itself) only goes on to the handler before.
    if (!t_inHandler) {
        t_inHandler = true;
        std::lock_guard<std::mutex> lock(g_currentMutex);
        if (!g_logs.empty() && type != QtDebugMsg && type != QtInfoMsg)
            g_logs.back()->logWarning(type, context.category, message);
        t_inHandler = false;
    }
    // Qt hands out its own default handler (stderr or the journal) when none was installed before.
    if (const QtMessageHandler previous = g_previousHandler.load())
        previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
