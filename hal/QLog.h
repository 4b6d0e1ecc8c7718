#pragma once

#include "Clock.h"
#include "VelHalApiGlobal.h"

#include <QDateTime>
#include <QObject>
#include <QString>


class QFile;

// The system's log: one text file per run in the log directory beside the executable.
class VELHALAPI_EXPORT QLog : public QObject
{
    Q_OBJECT
public:
    // Creates the log directory and opens "log-<start time>.txt" in it. The clock's local time (not owned,
    // never null) names the file and stamps each entry.
    explicit QLog(const Clock *clock = Clock::system());
    ~QLog() override;

    // Writes one entry and flushes it: 0 after writing, 0 for a level that writes nothing, -1 without a file.
    int log(int level, QString message);

    // The file this run writes to.
    QString fileName() const;

    // Entry text of one call; empty for a level that writes nothing.
    static QString entryText(int level, const QDateTime &time, const QString &message);

    // Why the log file could not be opened or written last (the system's words); empty while it works.
    QString fileProblem() const { return m_problem; }

signals:
    // The log file stopped taking entries (why: the system's words) or, with an empty why, took one again.
    void fileFaultChanged(const QString &path, const QString &why);

private:
    const Clock *m_clock;
    QFile *m_file = nullptr;
    // Opened through its descriptor, the file object has no name of its own.
    QString m_path;
    QString m_problem;
};
