#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

// Turns raw recordings (headerless 16 kHz 16-bit mono .snd files) into ordinary audio files through
// libsndfile. Plain functions without widgets or event loop: the manager runs them on a worker thread and
// the tests call them directly.
namespace RecordingExport {

enum Format { Wav, Flac, OggOpus };

struct Item
{
    QString source;      // the .snd file
    QString deviceName;  // for the file name; empty: the DevID is used
    int devID = 0;
    QDateTime start;     // the recording's start, for the name and the merged order
};

enum Result { Ok = 0, Cancelled = -1, NotWritable = -2, DiskFull = -3, SourceUnreadable = -4, EncoderFailed = -5 };

struct Outcome
{
    Result result = Ok;
    QStringList written; // final paths, only when result is Ok
    QString detail;      // the file or the encoder's message when not Ok
};

// Progress in samples done of samples in all; called from the exporting thread.
using Progress = std::function<void(qint64 done, qint64 total)>;

QString extension(Format format);
// "<device name or DevID> <yyyy-MM-dd hh-mm-ss>.<ext>", with characters a file system refuses replaced.
QString fileNameFor(const Item &item, Format format);

// One file per recording into targetDir (an existing name gets " (2)", " (3)" ... so nothing is overwritten).
// Every file is written under a temporary name and renamed when complete; on any failure or cancel every
// file of this call is removed, so the directory holds either all results or none.
Outcome exportSeparate(const QList<Item> &items, Format format, const QString &targetDir,
                       const std::atomic<bool> *cancel = nullptr, const Progress &progress = Progress());
// All recordings into one file, in the order of their start, one after the other: the silence between
// talks is left out. The same all-or-nothing rule as above.
Outcome exportMerged(const QList<Item> &items, Format format, const QString &targetFile,
                     const std::atomic<bool> *cancel = nullptr, const Progress &progress = Progress());

constexpr int SampleRate = 16000;
constexpr int BytesPerSample = 2;

} // namespace RecordingExport
