#pragma once

#include "VelHalApiGlobal.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class QFile;

// The system's log: one text file per run in the log directory beside the executable.
class VELHALAPI_EXPORT QLog : public QObject
{
    Q_OBJECT
public:
    // The local wall clock that names the file and stamps each entry.
    using Clock = std::function<QDateTime()>;

    // Creates the log directory and opens "log-<start time>.txt" in it. The default clock is the local time.
    explicit QLog(Clock clock = Clock());
    ~QLog() override;

    // Writes one entry and flushes it: 0 after writing, 0 for a level that writes nothing, -1 without a file.
    int log(int level, QString message);

    // The file this run writes to.
    QString fileName() const;

    // Entry text of one call; empty for a level that writes nothing.
    static QString entryText(int level, const QDateTime &time, const QString &message);

private:
    Clock m_clock;
    QFile *m_file = nullptr;
};
