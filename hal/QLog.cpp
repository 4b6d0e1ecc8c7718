#include "QLog.h"

#include "QAppDir.h"
#include "SafeFile.h"
#include "VelHalDef.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLog, "velms.hal")

namespace {
// Both the file name and the entries use this form; it holds no ":" so it is valid in file names.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh-mm-ss");
}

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
    }
}

QLog::~QLog()
{
    if (m_file) {
        m_file->close();
        delete m_file;
        m_file = nullptr;
    }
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
        return QStringLiteral("LOG DEBUG:") + time.toString(kTimeFormat) + QLatin1Char(' ') + message;
    case LOG_LEVEL_INFO:
        return QStringLiteral("LOG INFO: ") + time.toString(kTimeFormat) + QLatin1Char(' ') + message;
    default:
        return QString();
    }
}

int QLog::log(int level, QString message)
{
    if (!m_file)
        return ResultFailed;
    const QString entry = entryText(level, m_clock->localNow(), message);
    if (entry.isEmpty())
        return ResultOk;
    // Flushed at once so that every entry is on disk when the call returns, even if the program dies next.
    const QByteArray bytes = entry.toUtf8();
    const bool written = m_file->isOpen() && m_file->write(bytes) == bytes.size() && m_file->flush();
    // Only the changes are told: a log on a failed volume fails every entry.
    if (!written && m_problem.isEmpty()) {
        m_problem = m_file->isOpen() ? m_file->errorString() : QStringLiteral("not open");
        m_file->unsetError();
        emit fileFaultChanged(m_path, m_problem);
    } else if (written && !m_problem.isEmpty()) {
        m_problem.clear();
        emit fileFaultChanged(m_path, QString());
    }
    return ResultOk;
}
