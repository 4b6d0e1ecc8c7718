#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Start-up timings of fresh processes: the child is handed the monotonic time of its spawn as its last argument
// and prints "painted <ms>" at its first paint (FirstPaint.h).
namespace StartTiming {

qint64 monotonicNs();
// The median of the figures (0 for none).
double median(QVector<double> figures);
// Starts program with arguments and the spawn time, waits for its end (30 s at most) and returns the ms it
// printed; -1 with the reason in *error when it printed none.
double spawnToPaintMs(const QString &program, const QStringList &arguments, QString *error);

} // namespace StartTiming
