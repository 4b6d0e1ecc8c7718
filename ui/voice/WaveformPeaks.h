#pragma once

#include <QString>
#include <QVector>

#include <atomic>

// The outline of a raw recording: for each of `buckets` equal slices of the file the smallest and the
// largest sample. Plain function, run off the GUI thread for long files.
namespace WaveformPeaks {

struct Peak
{
    short low = 0;
    short high = 0;
};

// Empty when the file cannot be read, holds no whole sample, or the computation was cancelled. A file
// with fewer samples than buckets gives one bucket per sample.
QVector<Peak> compute(const QString &path, int buckets, const std::atomic<bool> *cancel = nullptr);

} // namespace WaveformPeaks
