#include "WaveformPeaks.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace WaveformPeaks {

QVector<Peak> compute(const QString &path, int buckets, const std::atomic<bool> *cancel)
{
    QVector<Peak> peaks;
    QFile file(path);
    if (buckets <= 0 || !file.open(QIODevice::ReadOnly))
        return peaks;
    // The size is read once: a file still growing is outlined as far as it was when asked.
    const qint64 samples = file.size() / 2;
    if (samples == 0)
        return peaks;
    const int count = int(std::min<qint64>(buckets, samples));
    peaks.resize(count);

    // Read in large chunks and walk samples once; each sample belongs to bucket i * count / samples.
    constexpr qint64 ChunkSamples = 1 << 16;
    std::vector<short> chunk(ChunkSamples);
    qint64 index = 0;
    int bucket = 0;
    auto endOf = [&](int b) { return (qint64(b) + 1) * samples / count; };
    qint64 bucketEnd = endOf(0);
    bool fresh = true;
    while (index < samples) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return QVector<Peak>();
        const qint64 want = std::min<qint64>(ChunkSamples, samples - index);
        const qint64 got = file.read(reinterpret_cast<char *>(chunk.data()), want * 2) / 2;
        if (got <= 0)
            break;
        // Whole runs of one bucket at a time: a tight min/max loop the compiler vectorises.
        qint64 i = 0;
        while (i < got) {
            while (index >= bucketEnd && bucket < count - 1) {
                ++bucket;
                bucketEnd = endOf(bucket);
                fresh = true;
            }
            const qint64 run = std::min<qint64>(got - i, bucketEnd - index);
            short low = chunk[size_t(i)], high = low;
            for (qint64 k = i; k < i + run; ++k) {
                low = std::min(low, chunk[size_t(k)]);
                high = std::max(high, chunk[size_t(k)]);
            }
            Peak &p = peaks[bucket];
            if (fresh) {
                p.low = low;
                p.high = high;
                fresh = false;
            } else {
                p.low = std::min(p.low, low);
                p.high = std::max(p.high, high);
            }
            i += run;
            index += run;
        }
    }
    return peaks;
}

} // namespace WaveformPeaks
