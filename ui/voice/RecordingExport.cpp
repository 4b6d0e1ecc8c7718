/*
 * Encodes raw recordings into audio files, working on ".part" files that get their final names
 * only after the encoder has closed cleanly. Both exports take the same path: a Writer opens the
 * temporary file, openWriter explains a failed opening, appendRaw copies the samples and close()
 * flushes the encoder. One Run spans the whole call, so progress and the cancel request cover all
 * items together. The first result other than Ok ends the work, and the export function that
 * started it removes the temporary files.
 */
#include "RecordingExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace RecordingExport {

namespace {
// One second of audio per read and write: large enough for the encoder's speed, small enough to cancel at once.
constexpr int ChunkSamples = SampleRate;
// Appended to the full final path, so the temporary file lies in the target's directory and the
// final rename stays on one volume.
const char TempSuffix[] = ".part";

int sndFormat(Format format)
{
    switch (format) {
    case Wav:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case Flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case OggOpus:
        return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    }
    return 0;
}

// libsndfile reports a full disk only as a short write; ENOSPC or a volume without room tells the two apart.
Result writeFailure(const QString &path)
{
    // Writer clears errno before its library calls, so the value belongs to the failed write or
    // close only if this runs directly after it.
    if (errno == ENOSPC)
        return DiskFull;
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    // Less room than one chunk (16000 samples of 2 bytes, 32000 bytes) counts as full.
    if (volume.isValid() && volume.bytesAvailable() < qint64(ChunkSamples) * BytesPerSample)
        return DiskFull;
    return EncoderFailed;
}

// Owns one libsndfile handle. The constructor may fail silently, so isOpen() has to be checked
// before write(). The destructor closes too but drops the result, so a caller that needs to know
// whether the file is complete must call close() itself.
class Writer
{
public:
    Writer(const QString &path, Format format)
        : m_path(path)
    {
        SF_INFO info {};
        info.samplerate = SampleRate;
        info.channels = 1;
        info.format = sndFormat(format);
        m_file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    }
    ~Writer() { close(); }
    bool isOpen() const { return m_file != nullptr; }
    // With a null handle, libsndfile returns the message of the last failed open, which is the
    // case openWriter needs.
    QString error() const { return QString::fromLocal8Bit(sf_strerror(m_file)); }
    bool write(const short *samples, sf_count_t count)
    {
        errno = 0;
        // Counts frames, which equal samples here because the file has one channel.
        return sf_writef_short(m_file, samples, count) == count;
    }
    // False when the last blocks could not be written (the encoder flushes on close).
    bool close()
    {
        if (!m_file)
            return true;
        errno = 0;
        sf_write_sync(m_file);
        const int rc = sf_close(m_file);
        // Cleared so that a second close(), or the destructor after it, does nothing and reports
        // success.
        m_file = nullptr;
        return rc == 0;
    }

private:
    QString m_path;
    SNDFILE *m_file = nullptr;
};

qint64 totalSamples(const QList<Item> &items)
{
    // Each size is halved on its own, so an odd trailing byte isn't counted, matching what
    // appendRaw writes.
    qint64 total = 0;
    for (const Item &item : items)
        total += QFileInfo(item.source).size() / BytesPerSample;
    return total;
}

// State shared by the appendRaw calls of one export. It refers to the caller's progress function
// and cancel flag, so it must not outlive the call. A null cancel pointer means the export can't
// be cancelled.
struct Run
{
    const std::atomic<bool> *cancel;
    const Progress &progress;
    qint64 done = 0;
    qint64 total = 0;
    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// Appends one raw file to the writer; Ok or the reason it stopped.
Result appendRaw(const QString &source, Writer &out, const QString &target, Run &run, QString *detail)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *detail = source;
        return SourceUnreadable;
    }
    std::vector<short> buffer(ChunkSamples);
    for (;;) {
        // Checked before each chunk, so a cancel takes effect after at most one second of audio
        // has been encoded.
        if (run.cancelled())
            return Cancelled;
        const qint64 got = in.read(reinterpret_cast<char *>(buffer.data()), qint64(buffer.size()) * BytesPerSample);
        if (got < 0) {
            *detail = source;
            return SourceUnreadable;
        }
        // A trailing odd byte is half a sample: the recorder never writes one, so it is dropped.
        const sf_count_t samples = got / BytesPerSample;
        if (samples == 0)
            return Ok;
        if (!out.write(buffer.data(), samples)) {
            *detail = target;
            return writeFailure(target);
        }
        run.done += samples;
        // Progress may be an empty std::function, and calling that would throw.
        if (run.progress)
            run.progress(run.done, run.total);
    }
}

// Opens nothing itself: it turns a failure of Writer's constructor into a result. The directory is
// checked before the free space, and a cause it can't tell apart is reported as NotWritable.
Result openWriter(Writer &out, const QString &path, QString *detail)
{
    if (out.isOpen())
        return Ok;
    *detail = path + QStringLiteral(": ") + out.error();
    const QFileInfo dir(QFileInfo(path).absolutePath());
    if (!dir.isDir() || !dir.isWritable())
        return NotWritable;
    const QStorageInfo volume(dir.absoluteFilePath());
    if (volume.isValid() && volume.bytesAvailable() == 0)
        return DiskFull;
    return NotWritable;
}

// Finds a name that is free on disk, has no ".part" file and isn't yet given out in this call. Two
// items with the same device name and start second would otherwise collide, so the second becomes
// "name (2).wav". completeBaseName keeps dots inside the device name.
QString freeName(const QDir &dir, const QString &name, const QStringList &taken)
{
    const QFileInfo info(name);
    QString candidate = name;
    for (int n = 2; dir.exists(candidate) || dir.exists(candidate + QLatin1String(TempSuffix))
                    || taken.contains(candidate);
         ++n)
        candidate = QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
    return candidate;
}

void removeAll(const QStringList &paths)
{
    for (const QString &p : paths)
        QFile::remove(p);
}
} // namespace

QString extension(Format format)
{
    switch (format) {
    case Wav:
        return QStringLiteral("wav");
    case Flac:
        return QStringLiteral("flac");
    case OggOpus:
        return QStringLiteral("opus");
    }
    return QString();
}

QString fileNameFor(const Item &item, Format format)
{
    QString device = item.deviceName.trimmed();
    if (device.isEmpty())
        device = QString::number(item.devID);
    // Names come from a hand-edited table: nothing in them may leave the chosen directory or be refused.
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    // "Gate 1/2" becomes "Gate 1_2".
    for (QChar &c : device) {
        if (refused.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    if (device == QLatin1String(".") || device == QLatin1String(".."))
        device = QString::number(item.devID);
    // The time uses hyphens because the colon is one of the refused characters.
    return device + QLatin1Char(' ') + item.start.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) + QLatin1Char('.')
           + extension(format);
}

// Works in two passes: the first encodes every item to its temporary file, the second renames
// them. temps and finals run in parallel, so index i means the same recording in both.
Outcome exportSeparate(const QList<Item> &items, Format format, const QString &targetDir,
                       const std::atomic<bool> *cancel, const Progress &progress)
{
    Outcome outcome;
    const QDir dir(targetDir);
    const QFileInfo dirInfo(targetDir);
    if (!dirInfo.isDir() || !dirInfo.isWritable()) {
        outcome.result = NotWritable;
        outcome.detail = targetDir;
        return outcome;
    }
    Run run { cancel, progress };
    run.total = totalSamples(items);
    QStringList finals;
    QStringList temps;
    for (const Item &item : items) {
        const QString name = freeName(dir, fileNameFor(item, format), finals);
        const QString final = dir.filePath(name);
        const QString temp = final + QLatin1String(TempSuffix);
        // Listed before the file is opened, so the cleanup covers an attempt that fails halfway.
        temps << temp;
        Writer out(temp, format);
        Result r = openWriter(out, temp, &outcome.detail);
        if (r == Ok)
            r = appendRaw(item.source, out, temp, run, &outcome.detail);
        if (r == Ok && !out.close()) {
            outcome.detail = temp;
            r = writeFailure(temp);
        }
        if (r != Ok) {
            // Closed before the removal, since Windows refuses to delete a file that is still
            // open.
            out.close();
            removeAll(temps);
            removeAll(finals);
            outcome.result = r;
            return outcome;
        }
        finals << final;
    }
    // Renamed only once every file is complete: a cancel or fault above leaves nothing behind.
    for (int i = 0; i < finals.size(); ++i) {
        // QFile::rename doesn't overwrite, so a file that has appeared under this name in the
        // meantime ends the export and stays untouched.
        if (!QFile::rename(temps.at(i), finals.at(i))) {
            removeAll(temps);
            // Only the names before i were renamed by this call; finals.at(i) isn't its file to
            // delete.
            removeAll(finals.mid(0, i));
            outcome.result = NotWritable;
            outcome.detail = finals.at(i);
            return outcome;
        }
    }
    outcome.written = finals;
    return outcome;
}

Outcome exportMerged(const QList<Item> &items, Format format, const QString &targetFile,
                     const std::atomic<bool> *cancel, const Progress &progress)
{
    Outcome outcome;
    QList<Item> ordered = items;
    // A stable sort keeps recordings with the same start in the order the caller gave.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Item &a, const Item &b) { return a.start < b.start; });
    Run run { cancel, progress };
    run.total = totalSamples(ordered);
    const QString temp = targetFile + QLatin1String(TempSuffix);
    Writer out(temp, format);
    Result r = openWriter(out, temp, &outcome.detail);
    for (int i = 0; r == Ok && i < ordered.size(); ++i)
        r = appendRaw(ordered.at(i).source, out, temp, run, &outcome.detail);
    if (r == Ok && !out.close()) {
        outcome.detail = temp;
        r = writeFailure(temp);
    }
    if (r == Ok) {
        // The operator chose this name in the save dialog, which asked before replacing a file.
        QFile::remove(targetFile);
        // The old target is removed only after the new file is complete, so a cancel or encoding
        // error leaves it in place. The removal has to come first because QFile::rename won't
        // replace an existing file.
        if (!QFile::rename(temp, targetFile)) {
            r = NotWritable;
            outcome.detail = targetFile;
        }
    }
    if (r != Ok) {
        out.close();
        QFile::remove(temp);
        outcome.result = r;
        return outcome;
    }
    outcome.written << targetFile;
    return outcome;
}

} // namespace RecordingExport
