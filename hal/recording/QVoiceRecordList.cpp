#include "QVoiceRecordList.h"

#include "CachePrefetch.h"
#include "Clock.h"
#include "QRecordDb.h"
#include "QVoiceRecordStream.h"
#include "RecordingBounds.h"
#include "RecordingLog.h"
#include "RecordingTick.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QTime>
#include <QtEndian>

namespace {
constexpr int kNameCount = MaxStations;
// Random draws before the remaining names are walked in order, which bounds the search.
constexpr int kRandomDraws = 64;
constexpr int kVoiceThreshold = 30;
constexpr qint64 kDropWarningIntervalMs = 60000;
}

QVoiceRecordList::QVoiceRecordList(const Clock *clock, RecordingBounds *bounds)
    : m_clock(clock)
{
    if (!bounds) {
        m_ownBounds = std::make_unique<RecordingBounds>();
        m_bounds = m_ownBounds.get();
    } else {
        m_bounds = bounds;
    }
    // The tick matters only while a file is open: it is started by the first open file and stops itself
    // when none is left, so idle stations cost nothing.
    m_tickTimer.setInterval(TickMs);
    connect(&m_tickTimer, &QTimer::timeout, this, &QVoiceRecordList::on_checkTimerTimeout);
}

QVoiceRecordList::~QVoiceRecordList()
{
    m_tickTimer.disconnect();
    stopTick();
    if (m_index)
        m_index->CloseDb();
    for (QVoiceRecordStream *s : qAsConst(m_streams))
        m_bounds->pathRemoved();
    qDeleteAll(m_streams);
    m_streams.clear();
    m_keys.clear();
    m_index.reset();
}

QString QVoiceRecordList::connectionName() const
{
    return m_index ? m_index->connectionName() : QString();
}

bool QVoiceRecordList::hasOpenFile() const
{
    for (const QVoiceRecordStream *s : m_streams) {
        if (s->isRecording())
            return true;
    }
    return false;
}

QRecordDb *QVoiceRecordList::index()
{
    if (m_index)
        return m_index.get();
    const QString name = drawConnectionName();
    if (name.isEmpty()) {
        if (!m_warnedNoName)
            qCWarning(lcRecording) << "all" << kNameCount
                                   << "index connection names are taken; this station records without index";
        m_warnedNoName = true;
        return nullptr;
    }
    m_index = std::make_unique<QRecordDb>(name.toUtf8().constData());
    m_index->OpenDb();
    return m_index.get();
}

QString QVoiceRecordList::drawConnectionName() const
{
    const QTime t = m_clock->localNow().time();
    QRandomGenerator rng(quint32(t.msec() + 1000 * t.second()));
    auto nameOf = [](quint32 n) { return QStringLiteral("Record%1").arg(n); };
    for (int i = 0; i < kRandomDraws; ++i) {
        const QString name = nameOf(rng.generate() % kNameCount);
        if (!QSqlDatabase::contains(name))
            return name;
    }
    const quint32 from = rng.generate() % kNameCount;
    for (quint32 i = 0; i < kNameCount; ++i) {
        const QString name = nameOf((from + i) % kNameCount);
        if (!QSqlDatabase::contains(name))
            return name;
    }
    return QString();
}

qint64 QVoiceRecordList::now() const
{
    return m_clock->elapsedMs();
}

bool QVoiceRecordList::isVoiceData(const short *pData, int DataLen) const
{
    if (!pData)
        return false;
    // The samples come straight from a receive buffer and need not be aligned for a short.
    const char *bytes = reinterpret_cast<const char *>(pData);
    const int n = DataLen / 2;
    for (int i = 0; i < n; ++i) {
        const int s = qFromUnaligned<qint16>(bytes + 2 * i);
        if (s > kVoiceThreshold || s < -kVoiceThreshold)
            return true;
    }
    return false;
}

void QVoiceRecordList::writeVoiceData(int DevID, int Type, int ZoneMagic, int GroupID, const short *pData, int DataLen)
{
    writeVoiceDataAt(now(), DevID, Type, ZoneMagic, GroupID, pData, DataLen);
}

void QVoiceRecordList::writeVoiceDataAt(qint64 curMills, int DevID, int Type, int ZoneMagic, int GroupID,
                                        const short *pData, int DataLen)
{
    if (!pData || DataLen / 2 <= 0)
        return;
    if (!isVoiceData(pData, DataLen))
        return;
    QVoiceRecordStream *stream = streamOf(DevID, Type, ZoneMagic, GroupID);
    if (m_bounds->belowFloor()) {
        // The floor keeps the database, the log and the system alive: even a talk in progress stops here.
        if (stream && stream->isRecording())
            stream->closeFile();
        dropFrame(DevID, "free space is below the floor");
        return;
    }
    if (!stream) {
        if (!m_bounds->mayAddPath(m_streams.size())) {
            removeIdleStreams();
            if (!m_bounds->mayAddPath(m_streams.size())) {
                dropFrame(DevID, "too many talk paths");
                return;
            }
        }
        stream = new QVoiceRecordStream(DevID, Type, ZoneMagic, GroupID, m_index.get(), m_clock);
        stream->setGatherFrames(m_bounds->gatherFrames());
        stream->setWriter(m_writer);
        stream->setIndexSource([this]() { return index(); });
        stream->setFileObserver(m_fileObserver);
        stream->setRowObserver([this](bool written, const QString &why) { m_bounds->noteIndexWrite(written, why); });
        stream->setFaultObserver(
            [this](const QString &path, const QString &why) { m_bounds->noteFileFault(path, why); });
        m_streams.append(stream);
        m_keys.push_back(PathKey { DevID, Type, ZoneMagic, GroupID, stream });
        m_bounds->pathAdded();
    }
    const qint64 taken = stream->bytesTaken();
    stream->writeData(curMills, DevID, Type, ZoneMagic, GroupID, reinterpret_cast<const char *>(pData),
                      unsigned(DataLen));
    m_bounds->noteWritten(stream->bytesTaken() - taken);
    if (stream->isRecording() && !isTickActive())
        startTick();
}

void QVoiceRecordList::setTick(RecordingTick *tick)
{
    const bool running = isTickActive();
    if (running)
        stopTick();
    m_tick = tick;
    if (running)
        startTick();
}

void QVoiceRecordList::startTick()
{
    if (m_tick) {
        m_tick->join(this);
        m_onSharedTick = true;
    } else {
        m_tickTimer.start();
    }
}

void QVoiceRecordList::stopTick()
{
    if (m_onSharedTick) {
        m_tick->leave(this);
        m_onSharedTick = false;
    }
    m_tickTimer.stop();
}

QVoiceRecordStream *QVoiceRecordList::streamOf(int DevID, int Type, int ZoneMagic, int GroupID) const
{
    const PathKey key { DevID, Type, ZoneMagic, GroupID, nullptr };
    for (const PathKey &k : m_keys) {
        if (k == key)
            return k.stream;
    }
    return nullptr;
}

void QVoiceRecordList::prefetchFields() const
{
    CachePrefetch::forRead(&m_keys);
    CachePrefetch::forRead(&m_tickTimer);
}

void QVoiceRecordList::prefetchKeys() const
{
    CachePrefetch::range<CachePrefetch::Use::Read>(m_keys.data(), m_keys.size() * sizeof(PathKey));
}

void QVoiceRecordList::setFileObserver(QVoiceRecordStream::FileObserver observer)
{
    m_fileObserver = std::move(observer);
    for (QVoiceRecordStream *s : qAsConst(m_streams))
        s->setFileObserver(m_fileObserver);
}

void QVoiceRecordList::closeAllStream()
{
    for (QVoiceRecordStream *s : qAsConst(m_streams))
        s->closeFile();
    stopTick();
}

void QVoiceRecordList::on_checkTimerTimeout()
{
    bool anyOpen = false;
    for (QVoiceRecordStream *s : qAsConst(m_streams)) {
        s->checkTimeout(now());
        anyOpen = anyOpen || s->isRecording();
    }
    removeIdleStreams();
    if (!anyOpen)
        stopTick();
}

void QVoiceRecordList::removeIdleStreams()
{
    const qint64 t = now();
    for (int i = m_streams.size() - 1; i >= 0; --i) {
        QVoiceRecordStream *s = m_streams.at(i);
        if (s->isIdle(t)) {
            m_streams.removeAt(i);
            m_keys.erase(m_keys.begin() + i);
            delete s;
            m_bounds->pathRemoved();
        }
    }
}

void QVoiceRecordList::dropFrame(int DevID, const char *why)
{
    m_bounds->countDropped();
    ++m_droppedSinceWarning;
    const qint64 t = now();
    if (m_dropWarned && t - m_lastDropWarningMs < kDropWarningIntervalMs)
        return;
    qCWarning(lcRecording).nospace() << "voice of DevID " << DevID << " dropped (" << why
                                     << "): " << m_droppedSinceWarning
                                     << " frames of this station since the last warning";
    m_dropWarned = true;
    m_lastDropWarningMs = t;
    m_droppedSinceWarning = 0;
}
