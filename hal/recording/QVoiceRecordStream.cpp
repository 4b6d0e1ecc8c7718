#include "QVoiceRecordStream.h"

#include "CachePrefetch.h"
#include "Clock.h"
#include "QRecordDb.h"
#include "QRecordPath.h"
#include "RecordingLog.h"
#include "RecordingWriter.h"
#include "SafeFile.h"
#include "VelHalDef.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr int kFrameBytes = VoiceFrameBytes;
constexpr int kFrameMs = VoiceFrameMs;
// One file holds at most 60000 frames: 20 minutes, 38 400 000 bytes.
constexpr int kMaxFrames = 60000;
constexpr qint64 kIdleCloseMs = 10000;
// Lag tolerated before a pause is filled with silence: network jitter alone never adds silence.
constexpr qint64 kMaxLagFrames = 25;
// A file that would not open is tried again by later voice at most this often.
constexpr qint64 kOpenRetryMs = 1000;
// A file moved away while open is noticed within this time.
constexpr qint64 kPathCheckMs = 1000;
// A row that could not be written is tried again at most this often.
constexpr qint64 kRowRetryMs = 1000;

const char kSilence[kFrameBytes] = {};

// A gathering is read again only by its write, up to a second later and long after it left the cache: stores
// that bypass the cache spare reading every line in before it is overwritten.
void copyPastCache(char *to, const char *from, std::size_t len)
{
#if defined(__SSE2__)
    if ((reinterpret_cast<quintptr>(to) & 15) == 0) {
        std::size_t i = 0;
        for (; i + 16 <= len; i += 16)
            _mm_stream_si128(reinterpret_cast<__m128i *>(to + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i)));
        std::memcpy(to + i, from + i, len - i);
        return;
    }
#endif
    std::memcpy(to, from, len);
}

// Orders the stores above before the write reads them.
void storesDone()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}
}

QVoiceRecordStream::QVoiceRecordStream(int DevID, int Type, int ZoneMagic, int GroupID, QRecordDb *index,
                                       const Clock *clock)
    : m_DevID(DevID)
    , m_ZoneMagic(ZoneMagic)
    , m_Type(Type)
    , m_GroupID(GroupID)
    , m_index(index)
    , m_clock(clock)
{
}

QVoiceRecordStream::~QVoiceRecordStream()
{
    closeFile();
}

void QVoiceRecordStream::setGatherFrames(int frames)
{
    m_gatherFrames = qBound(1, frames, MaxGatherFrames);
}

bool QVoiceRecordStream::isRecording() const
{
    return m_file != nullptr;
}

QString QVoiceRecordStream::currentFilePath() const
{
    return m_file ? m_path : QString();
}

int QVoiceRecordStream::writeData(qint64 curMills, int DevID, int Type, int ZoneMagic, int GroupID, const char *pData,
                                  unsigned DataLen)
{
    if (!m_file) {
        // Until the retry interval has passed the voice of a path whose file would not open is dropped.
        if (m_openFailed && curMills - m_openFailedMills < kOpenRetryMs)
            return ResultOk;
        if (!startFile(curMills, DevID, Type, ZoneMagic, GroupID))
            return ResultOk;
    } else {
        fillPause(curMills);
        if (m_frameCount > kMaxFrames - 1) {
            closeFile();
            if (!startFile(curMills, DevID, Type, ZoneMagic, GroupID))
                return ResultOk;
        }
    }
    writeBytes(pData, DataLen, curMills);
    m_lastMills = curMills;
    ++m_frameCount;
    return ResultOk;
}

void QVoiceRecordStream::prefetchFields() const
{
    CachePrefetch::range<CachePrefetch::Use::Write>(
        this, std::size_t(reinterpret_cast<const char *>(&m_bytesTaken + 1) - reinterpret_cast<const char *>(this)));
}

void QVoiceRecordStream::prefetchGathering() const
{
    // The frame itself is stored past the cache (see copyPastCache); only its end's slot is read and written.
    if (m_pendingEnds && m_pendingFrames < m_pendingRoom)
        CachePrefetch::forWrite(&m_pendingEnds[m_pendingFrames]);
}

bool QVoiceRecordStream::startFile(qint64 curMills, int DevID, int Type, int ZoneMagic, int GroupID)
{
    m_frameCount = 0;
    m_startMills = m_lastMills = curMills;
    if (openFile(DevID, Type, ZoneMagic, GroupID) == 0)
        return true;
    m_openFailed = true;
    m_openFailedMills = curMills;
    return false;
}

void QVoiceRecordStream::fillPause(qint64 curMills)
{
    // Silence only stands for a pause inside a talk, so it is written when the voice after the pause has
    // arrived, never after the last frame: a lone frame costs one frame on disk, and a talk plays back as long
    // as it lasted. The lag is measured from the file's start, so jitter never accumulates into silence.
    const qint64 behind = (curMills - m_startMills) / kFrameMs - m_frameCount;
    if (behind <= kMaxLagFrames)
        return;
    const qint64 pause = (curMills - m_lastMills) / kFrameMs;
    const qint64 fill = qMin(qMin(behind, pause), qint64(kMaxFrames - m_frameCount));
    for (qint64 i = 0; i < fill; ++i) {
        if (!writeBytes(kSilence, kFrameBytes, curMills))
            break;
        ++m_frameCount;
    }
}

int QVoiceRecordStream::checkTimeout(qint64 curMills)
{
    if (!m_file)
        return ResultFailed;
    // Removed or moved away while open: writing on would fill a file nobody can reach. Its row goes with it,
    // and the next voice frame opens a new file.
    // Until the writer confirms the opening there is neither a file to look at nor a row to try again.
    if (!m_opening && hasVanished(curMills)) {
        qCWarning(lcRecording) << "recording file vanished while open:" << m_path;
        closeFile();
        if (QRecordDb *index = ownIndex())
            index->removeItem(m_DevID, m_Type, m_ZoneMagic, m_GroupID, m_openTime.toUtf8().constData());
        return ResultOk;
    }
    if (!m_opening && m_file->mustReopen()) {
        giveUpFailedFile(curMills);
        return ResultOk;
    }
    if (!m_opening && m_rowPending && curMills - m_rowTriedMills >= kRowRetryMs) {
        m_rowTriedMills = curMills;
        insertRow();
    }
    if (curMills - m_lastMills > kIdleCloseMs)
        closeFile();
    else if (m_pendingFrames > 0 && curMills - m_pendingSinceMills >= gatherMs())
        flush();
    return ResultOk;
}

void QVoiceRecordStream::giveUpFailedFile(qint64 curMills)
{
    // A volume turned read-only (or another lasting I/O error) fails every later write of this descriptor,
    // even once the volume is writable again or another one is mounted in its place: only a new file helps.
    const QString path = m_path;
    const QString why = m_file->deadReason();
    qCWarning(lcRecording) << "cannot write" << path << why;
    closeFile();
    m_openFailed = true;
    m_openFailedMills = curMills;
    if (m_faultObserver)
        m_faultObserver(path, why);
}

bool QVoiceRecordStream::hasVanished(qint64 curMills)
{
    // One look at the path a second tells a removal, a move and a file put in its place alike; looking at
    // every tick cost more than the tick's other work at hundreds of talk paths.
    if (curMills - m_pathCheckedMills < kPathCheckMs)
        return false;
    m_pathCheckedMills = curMills;
    return !SafeFile::namesFile(m_path, m_fileId);
}

bool QVoiceRecordStream::isIdle(qint64 curMills) const
{
    return !m_file && curMills - m_lastMills > kIdleCloseMs;
}

int QVoiceRecordStream::openFile(int DevID, int Type, int ZoneMagic, int GroupID)
{
    // One instant names the file and dates its row.
    const QDateTime opened = m_clock->localNow();
    m_wallBaseMs = opened.toMSecsSinceEpoch();
    const QString time = QRecordPath::indexTime(opened);
    const QString path = QRecordPath::filePath(DevID, Type, ZoneMagic, GroupID, time);
    if (path.isEmpty())
        return ResultFailed;

    auto file = std::make_shared<RecordingFile>();
    file->path = path;
    if (m_writer) {
        // The writer opens the file and writes its row; the frames gathered meanwhile follow it there.
        RecordingWriter::Row row;
        row.DevID = m_DevID;
        row.Type = m_Type;
        row.ZoneMagic = m_ZoneMagic;
        row.GroupID = m_GroupID;
        row.time = time.toUtf8();
        const bool withRow = m_indexSource || m_index;
        QPointer<QVoiceRecordStream> self(this);
        FileObserver observer = m_fileObserver;
        m_writer->open(file, { QRecordPath::voiceDir(), QRecordPath::stationDir(DevID) }, withRow ? &row : nullptr,
                       [self, file, observer](const RecordingWriter::Opened &outcome) {
                           // Told even after the stream went: its close, queued behind, is told too.
                           if (outcome.opened && observer)
                               observer(file->path, true);
                           if (self)
                               self->fileOpened(file, outcome);
                       });
        m_opening = true;
    } else {
        SafeFile::makeDir(QRecordPath::voiceDir());
        SafeFile::makeDir(QRecordPath::stationDir(DevID));
        // Append: a path reopened within the same second gets the same name, and must not wipe the first file.
        // Unbuffered: the stream gathers frames itself and each of its writes reaches the file at once.
        QString why;
        if (!SafeFile::openAppend(file->file, path, QIODevice::Unbuffered, &why)) {
            // Said once per outage of the path: the retries come once a second for as long as it lasts.
            if (!m_openFailed)
                qCWarning(lcRecording) << "cannot open" << path << why;
            if (m_faultObserver)
                m_faultObserver(path, why);
            return ResultFailed;
        }
        m_fileId = SafeFile::fileId(file->file);
    }
    m_file = std::move(file);
    m_path = path;
    m_pendingRoom = m_gatherFrames;
    if (m_writer)
        m_pending = m_writer->takeBuffer(m_pendingRoom * kFrameBytes);
    else
        m_pending.reset(new char[std::size_t(m_pendingRoom) * kFrameBytes]);
    m_pendingEnds.reset(new int[std::size_t(m_pendingRoom)]);
    m_pendingBytes = 0;
    m_pendingFrames = 0;
    m_openTime = time;
    m_rowTriedMills = m_startMills;
    m_pathCheckedMills = m_startMills;
    if (m_opening)
        return ResultOk;
    if (m_indexSource)
        m_index = m_indexSource();
    m_openFailed = false;
    insertRow();
    if (m_fileObserver)
        m_fileObserver(path, true);
    return ResultOk;
}

void QVoiceRecordStream::fileOpened(const std::shared_ptr<RecordingFile> &file, const RecordingWriter::Opened &outcome)
{
    const bool current = file == m_file;
    if (current)
        m_opening = false;
    if (!outcome.opened) {
        if (!m_openFailed)
            qCWarning(lcRecording) << "cannot open" << file->path << outcome.why;
        if (m_faultObserver)
            m_faultObserver(file->path, outcome.why);
        if (current) {
            m_openFailed = true;
            m_openFailedMills = m_clock->elapsedMs();
            dropUnopenedFile();
        }
        return;
    }
    if (current) {
        m_openFailed = false;
        m_fileId = outcome.id;
        // A row refused by a statement is tried again as the synchronous open does; an index that did not
        // open is not.
        m_rowPending = outcome.rowTried && outcome.indexOpen && !outcome.rowWritten;
    }
    if (outcome.rowTried && m_rowObserver)
        m_rowObserver(outcome.rowWritten, outcome.rowWhy);
}

void QVoiceRecordStream::dropUnopenedFile()
{
    // The writes already handed over for it are left out by the writer; what is gathered here goes too.
    m_file.reset();
    m_pending.reset();
    m_pendingEnds.reset();
    m_pendingBytes = 0;
    m_pendingFrames = 0;
    m_rowPending = false;
}

QRecordDb *QVoiceRecordStream::ownIndex()
{
    if (!m_index && m_writer && m_indexSource)
        m_index = m_indexSource();
    return m_index;
}

void QVoiceRecordStream::insertRow()
{
    // A connection that never opened stays without rows; a statement that failed is tried again later, since
    // a recording without its row cannot be found by anyone.
    QRecordDb *index = ownIndex();
    if (!index) {
        m_rowPending = false;
        return;
    }
    const bool open = index->insertItem(m_DevID, m_Type, m_ZoneMagic, m_GroupID, m_openTime.toUtf8().constData()) == 0;
    const bool failed = !open || index->lastStatementFailed();
    m_rowPending = open && failed;
    if (m_rowObserver)
        m_rowObserver(!failed, failed ? index->lastErrorText() : QString());
}

void QVoiceRecordStream::closeFile()
{
    if (!m_file)
        return;
    flush();
    if (m_rowPending && QFileInfo::exists(m_path))
        insertRow();
    m_rowPending = false;
    m_opening = false;
    const QString path = m_path;
    // An idle stream keeps no room: hundreds of paths may stay known for a while after their talk.
    m_pending.reset();
    m_pendingEnds.reset();
    if (m_writer) {
        // Observers hear of the close once the file holds everything.
        FileObserver observer = m_fileObserver;
        m_writer->close(std::move(m_file), [observer, path] {
            if (observer)
                observer(path, false);
        });
        return;
    }
    m_file->file.close();
    m_file.reset();
    if (m_fileObserver)
        m_fileObserver(path, false);
}

bool QVoiceRecordStream::writeBytes(const char *data, qint64 len, qint64 curMills)
{
    if (!data || len <= 0 || !m_file)
        return false;
    const qint64 room = qint64(m_pendingRoom) * kFrameBytes;
    if (len > room - m_pendingBytes || m_pendingFrames == m_pendingRoom)
        flush();
    const qint64 wallMs = m_wallBaseMs + (curMills - m_startMills);
    if (len > room) {
        // Larger than the gathering room: written on its own, as one frame.
        const int end = int(len);
        bool written;
        if (m_writer) {
            std::unique_ptr<char[]> copy(new char[std::size_t(len)]);
            std::memcpy(copy.get(), data, std::size_t(len));
            std::unique_ptr<int[]> ends(new int[1] { end });
            written = m_writer->append(m_file, std::move(copy), end, std::move(ends), 1, 0, wallMs, wallMs);
        } else {
            written = m_file->appendFrames(data, end, &end, 1);
        }
        if (written)
            m_bytesTaken += len;
        return written;
    }
    if (m_pendingFrames == 0) {
        m_pendingSinceMills = curMills;
        m_pendingFirstWallMs = wallMs;
    }
    m_pendingLastWallMs = wallMs;
    copyPastCache(m_pending.get() + m_pendingBytes, data, std::size_t(len));
    m_pendingBytes += int(len);
    m_pendingEnds[m_pendingFrames++] = m_pendingBytes;
    m_bytesTaken += len;
    if (m_pendingFrames == m_pendingRoom)
        flush();
    return true;
}

void QVoiceRecordStream::flush()
{
    if (!m_file || m_pendingBytes == 0)
        return;
    storesDone();
    // Disk full or an I/O error: a frame cut short would shift every later sample, so the file keeps the
    // whole frames that went in and the rest of the gathered frames is dropped; recording goes on with the
    // next frame once space returns.
    if (m_writer) {
        const int room = m_pendingRoom * kFrameBytes;
        m_writer->append(m_file, std::move(m_pending), m_pendingBytes, std::move(m_pendingEnds), m_pendingFrames, room,
                         m_pendingFirstWallMs, m_pendingLastWallMs);
        m_pending = m_writer->takeBuffer(room);
        m_pendingEnds.reset(new int[std::size_t(m_pendingRoom)]);
    } else {
        m_file->appendFrames(m_pending.get(), m_pendingBytes, m_pendingEnds.get(), m_pendingFrames);
    }
    m_pendingBytes = 0;
    m_pendingFrames = 0;
}
