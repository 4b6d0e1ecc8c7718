#include "QBsList.h"

#include "Clock.h"
#include "QBsInfo.h"
#include "RegistryLog.h"
#include "audio/QVoiceTap.h"
#include "recording/QVoiceRecordList.h"
#include "recording/QVoiceRecordStream.h"

#include <QHash>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QtEndian>

#include <cstring>

Q_LOGGING_CATEGORY(lcRegistry, "velms.registry")

QBsList::QBsList(const Clock *clock, int maxStations)
    : m_clock(clock)
    , m_maxStations(qMax(1, maxStations))
    , m_recordingTick(QVoiceRecordList::TickMs)
{
}

qint64 QBsList::now() const
{
    return m_clock->elapsedMs();
}

QBsList::~QBsList()
{
    qDeleteAll(m_stations);
}

void QBsList::setRecordingWriter(RecordingWriter *writer)
{
    m_recordingWriter = writer;
    for (QBsInfo *bs : qAsConst(m_stations))
        bs->recordList()->setWriter(writer);
}

void QBsList::setMaxStations(int maxStations)
{
    m_maxStations = qMax(1, maxStations);
}

void QBsList::setKnownSerials(KnownSerials known)
{
    m_knownSerials = std::move(known);
    forgetNothingToDrop();
}

bool QBsList::isKnown(const QBsInfo *bs) const
{
    return bs->isKnown() || (m_knownSerials && m_knownSerials(bs->getSerial()));
}

int QBsList::unknownCount() const
{
    return m_unknownStations;
}

void QBsList::forgetNothingToDrop()
{
    m_nothingToDropUntilMs = -1;
}

bool QBsList::RateLimitedNote::due(qint64 nowMs, qint64 intervalMs)
{
    ++pending;
    if (noted && nowMs - lastMs < intervalMs)
        return false;
    noted = true;
    lastMs = nowMs;
    return true;
}

QBsInfo *QBsList::findBySerial(const char *serial) const
{
    if (!serial)
        return nullptr;
    return m_bySerial.value(serialKey(serial), nullptr);
}

QByteArray QBsList::serialKey(const char *serial)
{
    // Stations keep at most 27 serial characters; keying by that many lets an over-long serial find its
    // station instead of registering a new one with every report.
    return QByteArray(serial, int(qstrnlen(serial, SERIAL_BUFFER_SIZE - 1)));
}

QBsInfo *QBsList::findByDevID(uint devID) const
{
    const auto it = m_byDevId.constFind(devID);
    return it == m_byDevId.cend() ? nullptr : it->bs;
}

void QBsList::addDevIds(QBsInfo *bs)
{
    // Both identifiers follow from the serial, which never changes. Registration order decides when one
    // station's DevID is another's DevIDSum.
    const Registered entry { m_registrations++, bs };
    const uint ids[] = { uint(bs->getDevID()), uint(bs->getDevIDSum()) };
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && ids[1] == ids[0])
            break;
        if (m_byDevId.contains(ids[i]))
            m_shadowedDevIds.insert(ids[i], entry);
        else
            m_byDevId.insert(ids[i], entry);
    }
}

void QBsList::removeDevIds(const QBsInfo *bs)
{
    const uint ids[] = { uint(bs->getDevID()), uint(bs->getDevIDSum()) };
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && ids[1] == ids[0])
            break;
        const uint id = ids[i];
        // The station waits under the key, or holds it: then the earliest of those waiting takes it.
        auto earliest = m_shadowedDevIds.end();
        for (auto it = m_shadowedDevIds.find(id); it != m_shadowedDevIds.end() && it.key() == id;) {
            if (it->bs == bs) {
                it = m_shadowedDevIds.erase(it);
                continue;
            }
            if (earliest == m_shadowedDevIds.end() || it->order < earliest->order)
                earliest = it;
            ++it;
        }
        const auto held = m_byDevId.find(id);
        if (held == m_byDevId.end() || held->bs != bs)
            continue;
        if (earliest == m_shadowedDevIds.end()) {
            m_byDevId.erase(held);
        } else {
            *held = *earliest;
            m_shadowedDevIds.erase(earliest);
        }
    }
}

int QBsList::getBsStatus(const char *serial)
{
    QBsInfo *bs = findBySerial(serial);
    return bs ? bs->getStatus() : 0;
}

QVector<int> QBsList::getBsStatusList(const QVector<QByteArray> &serials)
{
    // Keyed like findBySerial compares: the first SERIAL_BUFFER_SIZE - 1 characters, up to a NUL.
    constexpr int Compared = SERIAL_BUFFER_SIZE - 1;
    QVector<int> out;
    out.reserve(serials.size());
    for (const QByteArray &serial : serials) {
        const int nul = serial.indexOf('\0');
        const QBsInfo *bs = m_bySerial.value(serial.left(qMin(Compared, nul < 0 ? serial.size() : nul)), nullptr);
        out << (bs ? const_cast<QBsInfo *>(bs)->getStatus() : 0);
    }
    return out;
}

int QBsList::getBsStatus(int devID)
{
    QBsInfo *bs = findByDevID(uint(devID));
    return bs ? bs->getStatus() : 0;
}

PBS_CONFIG QBsList::getBsConfig(const char *serial)
{
    QBsInfo *bs = findBySerial(serial);
    return bs ? bs->getConfig() : nullptr;
}

int QBsList::setBsConfig(const char *serial, PBS_CONFIG cfg)
{
    QBsInfo *bs = findBySerial(serial);
    if (!bs || !cfg)
        return ResultFailed;
    // Configured from this PC makes it known: it leaves the bound's count.
    if (!bs->isKnown())
        --m_unknownStations;
    return bs->setConfig(cfg);
}

void QBsList::disableAllBsStatus()
{
    for (QBsInfo *bs : qAsConst(m_stations))
        bs->clearReported();
}

void QBsList::openRecord()
{
    for (QBsInfo *bs : qAsConst(m_stations))
        bs->startRecording();
    m_recordSwitch = 1;
}

void QBsList::closeRecord()
{
    for (QBsInfo *bs : qAsConst(m_stations))
        bs->stopRecording();
    m_recordSwitch = 0;
}

int QBsList::on_downloadBsConfig(char *pSerial, PBS_CONFIG pCfg)
{
    emit downloadBsConfig(pSerial, pCfg);
    return ResultOk;
}

int QBsList::on_reportBsConfigToUi(char *pSerial, PBS_CONFIG pCfg)
{
    emit reportBsConfigToUi(pSerial, pCfg);
    return ResultOk;
}

void QBsList::on_BsDiscovery(char *pSerialNo, PBS_CONFIG pCfg)
{
    if (!pSerialNo || !pCfg)
        return;
    if (QBsInfo *bs = findBySerial(pSerialNo)) {
        const quint32 before = bs->getConfig()->IPAddress;
        const quint32 after = pCfg->IPAddress;
        if (before != 0 && after != 0 && before != after) {
            // A device may move (DHCP, a new port); the move is accepted, but another host answering for
            // a known serial looks just like it, so the operator gets to see it.
            ++m_addressChanges;
            if (m_addressNote.due(now(), SpoofNoteIntervalMs)) {
                const QString text = QStringLiteral("station %1 now reports address %2 (was %3); %4 address changes "
                                                    "since the last note")
                                         .arg(QString::fromLatin1(bs->getSerial()),
                                              QHostAddress(qFromBigEndian<quint32>(after)).toString(),
                                              QHostAddress(qFromBigEndian<quint32>(before)).toString())
                                         .arg(m_addressNote.pending);
                m_addressNote.pending = 0;
                qCWarning(lcRegistry).noquote() << text;
                emit notice(text);
            }
        }
        bs->updateConfig(pCfg);
        return;
    }
    // Known stations are outside the bound: a flood of strangers can never keep them out.
    const bool known = m_knownSerials && m_knownSerials(pSerialNo);
    if (!known && unknownCount() >= m_maxStations && !dropOneStation()) {
        noteFull(true);
        return;
    }
    auto *bs = new QBsInfo(pSerialNo, pCfg->DevType, m_clock, &m_recordingBounds);
    bs->setKnown(known);
    bs->recordList()->setWriter(m_recordingWriter);
    bs->recordList()->setTick(&m_recordingTick);
    connect(bs, &QBsInfo::downloadBsConfig, this, &QBsList::on_downloadBsConfig, Qt::DirectConnection);
    connect(bs, &QBsInfo::reportBsConfigToUi, this, &QBsList::on_reportBsConfigToUi, Qt::DirectConnection);
    bs->recordList()->setFileObserver([this](const QString &path, bool opened) {
        if (opened) {
            emit recordingFileOpened(path);
        } else {
            // A station without an open file may be the one to go now.
            forgetNothingToDrop();
            emit recordingFileClosed(path);
        }
    });
    // Registered and following the recording switch before its first report goes out, so that a receiver
    // of that report already finds the station (its configuration, its status).
    m_stations.append(bs);
    if (!known)
        ++m_unknownStations;
    m_bySerial.insert(serialKey(bs->getSerial()), bs);
    addDevIds(bs);
    if (m_recordSwitch)
        bs->startRecording();
    else
        bs->stopRecording();
    bs->updateConfig(pCfg);
}

bool QBsList::dropOneStation()
{
    // Only a station that is offline by the heartbeat rule and records nothing may go: a device that is
    // heard keeps its place however many others report, and no recording is cut short. Among those, the one
    // silent the longest; on a tie the one registered first.
    const qint64 t = now();
    // A flood of strangers at a full registry brings hundreds of reports a second: after a walk found none
    // that may go, none can until the most silent candidate passes the timeout, a recording file closes or a
    // station leaves; what the operator knows may change unseen, so the walk is made again at least once a
    // second.
    if (m_nothingToDropUntilMs >= 0 && t < m_nothingToDropUntilMs)
        return false;
    int victim = -1;
    qint64 longest = QBsInfo::HeartbeatTimeoutMs;
    qint64 mostSilentCandidate = -1;
    for (int i = 0; i < m_stations.size(); ++i) {
        const QBsInfo *bs = m_stations.at(i);
        const qint64 silent = bs->silentMs();
        if (silent > longest) {
            if (!bs->hasOpenFile() && !isKnown(bs)) {
                longest = silent;
                victim = i;
            }
        } else if (victim < 0 && silent > mostSilentCandidate && !bs->hasOpenFile() && !isKnown(bs)) {
            mostSilentCandidate = silent;
        }
    }
    if (victim < 0) {
        const qint64 wait
            = mostSilentCandidate < 0 ? NothingToDropRecheckMs : QBsInfo::HeartbeatTimeoutMs - mostSilentCandidate + 1;
        m_nothingToDropUntilMs = t + qBound<qint64>(1, wait, NothingToDropRecheckMs);
        return false;
    }
    // Nothing in the library keeps a station's pointer or its cached record beyond a call: signals hand them
    // on only during the emission, and the program copies what getBsConfig returns at once.
    QBsInfo *bs = m_stations.takeAt(victim);
    --m_unknownStations;
    m_bySerial.remove(serialKey(bs->getSerial()));
    removeDevIds(bs);
    delete bs;
    forgetNothingToDrop();
    noteFull(false);
    return true;
}

void QBsList::noteFull(bool ignored)
{
    if (ignored) {
        ++m_ignoredSinceNote;
        ++m_reportsIgnored;
    } else
        ++m_droppedSinceNote;
    // A flood brings thousands of new serials a second: one line now and then says what is going on.
    const qint64 t = now();
    if (m_noted && t - m_lastNoteMs < FullWarningIntervalMs)
        return;
    if (m_ignoredSinceNote > 0) {
        const QString text = QStringLiteral("registry full (%1 stations, none offline without an open recording "
                                            "file): %2 reports of new serials ignored, %3 offline stations dropped")
                                 .arg(m_maxStations)
                                 .arg(m_ignoredSinceNote)
                                 .arg(m_droppedSinceNote);
        qCWarning(lcRegistry).noquote() << text;
        emit notice(text);
    } else {
        qCInfo(lcRegistry).nospace() << "registry full (" << m_maxStations << " stations): " << m_droppedSinceNote
                                     << " offline stations dropped for new serials";
    }
    m_noted = true;
    m_lastNoteMs = t;
    m_ignoredSinceNote = 0;
    m_droppedSinceNote = 0;
}

void QBsList::prefetchVoice(const VoicePath *paths, int count) const
{
    // Each stage needs what the one before brought near; a part is small enough to stay on the stack and
    // large enough that its first item's line has arrived when the stage after comes back to it.
    constexpr int kChunk = VoiceBatch;
    QBsInfo *stations[kChunk];
    QVoiceRecordList *lists[kChunk];
    QVoiceRecordStream *streams[kChunk];
    for (int from = 0; from < count; from += kChunk) {
        const VoicePath *p = paths + from;
        const int n = qMin(kChunk, count - from);
        for (int i = 0; i < n; ++i) {
            stations[i] = findByDevID(p[i].DevID);
            if (stations[i])
                stations[i]->prefetchForVoice();
        }
        for (int i = 0; i < n; ++i) {
            lists[i] = stations[i] ? stations[i]->recordingList() : nullptr;
            if (lists[i])
                lists[i]->prefetchFields();
        }
        for (int i = 0; i < n; ++i) {
            if (lists[i])
                lists[i]->prefetchKeys();
        }
        for (int i = 0; i < n; ++i) {
            // Streams are keyed by the station's DevID, whichever of its identifiers the frame carried.
            streams[i] = lists[i]
                ? lists[i]->streamOf(stations[i]->getDevID(), p[i].type, int(p[i].ZoneMagic), int(p[i].GroupID))
                : nullptr;
            if (streams[i])
                streams[i]->prefetchFields();
        }
        for (int i = 0; i < n; ++i) {
            if (streams[i])
                streams[i]->prefetchGathering();
        }
    }
}

void QBsList::routeVoice(qint64 atMs, int type, uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen)
{
    // Voice never registers a station: a frame of an unknown device is dropped, and counted, since a host
    // sending voice for a device nobody has is probing or spoofing.
    if (QBsInfo *bs = findByDevID(DevID)) {
        ++m_voiceFramesReceived;
        if (bs->getRecording() == 1)
            ++m_voiceFramesRecorded;
        if (m_voiceTap)
            m_voiceTap->voiceFrame(bs->getSerial(), bs->getDevID(), type, int(ZoneMagic), int(GroupID),
                                   static_cast<const char *>(pData), int(DataLen));
        bs->onVoiceAt(atMs, bs->getDevID(), type, int(ZoneMagic), int(GroupID), pData, DataLen);
        return;
    }
    ++m_voiceForUnknownDevId;
    if (m_unknownVoiceNote.due(now(), SpoofNoteIntervalMs)) {
        const QString text = QStringLiteral("voice for DevID %1, which no station has; %2 such frames since the "
                                            "last note")
                                 .arg(DevID)
                                 .arg(m_unknownVoiceNote.pending);
        m_unknownVoiceNote.pending = 0;
        qCWarning(lcRegistry).noquote() << text;
        emit notice(text);
    }
}

void QBsList::on_RelayVoice(uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen)
{
    routeVoice(now(), VoiceRelayed, DevID, ZoneMagic, GroupID, pData, DataLen);
}

void QBsList::on_ProxyVoice(uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen)
{
    routeVoice(now(), VoiceProxied, DevID, ZoneMagic, GroupID, pData, DataLen);
}

void QBsList::onVoiceReceived(qint64 ageMs, bool proxied, uint DevID, uint ZoneMagic, uint GroupID, void *pData,
                              uint DataLen)
{
    routeVoice(now() - ageMs, proxied ? VoiceProxied : VoiceRelayed, DevID, ZoneMagic, GroupID, pData, DataLen);
}
