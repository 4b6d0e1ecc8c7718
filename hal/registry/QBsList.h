#pragma once

#include "Clock.h"
#include "VelHalApiGlobal.h"
#include "VelHalDef.h"
#include "recording/RecordingBounds.h"
#include "recording/RecordingTick.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QVector>
#include <functional>

class QBsInfo;
class QVoiceTap;
class RecordingWriter;

// The registry of the devices that have reported themselves, in registration order. The stations the operator
// knows (see setKnownSerials) are always registered and never evicted. The others are bounded: a report from
// a new unknown serial at the bound replaces the unknown station silent the longest among those that are
// offline and have no recording file open, or is ignored (and counted) when there is none. Since the protocol
// has no authentication, it also counts what looks like spoofing: voice for a DevID no station has, and a
// station reporting a new address.
class VELHALAPI_EXPORT QBsList : public QObject
{
    Q_OBJECT
public:
    // Voice frame source types, as the recording streams key them.
    static constexpr int VoiceRelayed = 0;
    static constexpr int VoiceProxied = 1;

    // The bound on registered stations. Any LAN host can send reports with ever new serials; without a bound
    // each one would cost memory for as long as the program runs. One recording index name per station, so
    // that every registered station that records gets its rows.
    static constexpr int MaxStations = ::MaxStations;
    // Notes about a full registry (a warning while reports are ignored) come at most this often.
    static constexpr qint64 FullWarningIntervalMs = 10000;
    // Log lines about suspected spoofing come at most this often per kind, each with the count since the last.
    static constexpr qint64 SpoofNoteIntervalMs = 60000;
    // A walk that found no station to drop holds at most this long: what the operator knows is not signalled.
    static constexpr qint64 NothingToDropRecheckMs = 1000;

    using KnownSerials = std::function<bool(const char *serial)>;

    // clock: not owned, never null; shared by the stations and their recording lists.
    // maxStations: the bound on unknown stations (at least 1).
    explicit QBsList(const Clock *clock = Clock::system(), int maxStations = MaxStations);
    ~QBsList() override;

    // 1 online, 0 offline or no such station.
    int getBsStatus(const char *serial);
    // Status of the first station whose DevID or DevIDSum is devID; 0 when there is none.
    int getBsStatus(int devID);
    // getBsStatus(serial) for many serials in one pass over the stations (the monitor asks for all of its
    // stations five times a second); the answers in the order asked.
    QVector<int> getBsStatusList(const QVector<QByteArray> &serials);
    // The station's cached configuration (valid while the registry lives); null when there is none.
    PBS_CONFIG getBsConfig(const char *serial);
    // Caches cfg, sends it to the device and re-arms the station's report: 0, or -1 without such a station.
    int setBsConfig(const char *serial, PBS_CONFIG cfg);
    // Re-arms every station, so that each next report reaches the program again.
    void disableAllBsStatus();
    int getReocrdStatus() const { return m_recordSwitch; }
    void openRecord();
    void closeRecord();

    int count() const { return m_stations.size(); }
    int maxStations() const { return m_maxStations; }
    QBsInfo *at(int i) const { return m_stations.at(i); }
    QBsInfo *findBySerial(const char *serial) const;
    QBsInfo *findByDevID(uint devID) const;
    // Voice frames received for a registered station, and those of them handed to a recording list.
    quint64 voiceFramesReceived() const { return m_voiceFramesReceived; }
    quint64 voiceFramesRecorded() const { return m_voiceFramesRecorded; }
    // A voice frame's talk path, as the link hands a batch of them over before handling them.
    struct VoicePath
    {
        uint DevID;
        int type;
        uint ZoneMagic;
        uint GroupID;
    };
    // Cache hints for a batch of voice frames about to be routed: station, recording list, key and stream of
    // each, asked for stage by stage over the whole batch, so that the misses of hundreds of talk paths
    // overlap instead of following one another. Changes nothing.
    void prefetchVoice(const VoicePath *paths, int count) const;
    // What prefetchVoice takes stage by stage: a larger batch is worked through in parts of this size.
    static constexpr int VoiceBatch = 64;
    // Every routed voice frame also goes to the tap (not owned; null: none).
    void setVoiceTap(QVoiceTap *tap) { m_voiceTap = tap; }

    void setMaxStations(int maxStations);
    // Which serials the operator knows (placed on the map, named in the name table); asked when a serial
    // registers and when room is needed. Stations configured from this PC are known in any case.
    void setKnownSerials(KnownSerials known);
    // The recorder's bounds shared by every station's recording list.
    RecordingBounds &recordingBounds() { return m_recordingBounds; }
    const RecordingBounds &recordingBounds() const { return m_recordingBounds; }
    // The writer thread every station's recordings go through from now on (not owned; null: each stream
    // writes on its own thread). Set before voice arrives.
    void setRecordingWriter(RecordingWriter *writer);

    // Reports of new serials ignored because the registry was full.
    quint64 reportsIgnored() const { return m_reportsIgnored; }
    // Voice frames for a DevID that no registered station has.
    quint64 voiceForUnknownDevId() const { return m_voiceForUnknownDevId; }
    // Reports of a registered station that carried an address other than its previous one.
    quint64 stationAddressChanges() const { return m_addressChanges; }

signals:
    int downloadBsConfig(char *pSerial, PBS_CONFIG pCfg);
    int reportBsConfigToUi(char *pSerial, PBS_CONFIG pCfg);
    // A line for the system log (rate-limited): reports ignored, suspected spoofing.
    void notice(const QString &text);
    // A station's recording file, by its full path.
    void recordingFileOpened(const QString &path);
    void recordingFileClosed(const QString &path);

public slots:
    int on_downloadBsConfig(char *pSerial, PBS_CONFIG pCfg);
    int on_reportBsConfigToUi(char *pSerial, PBS_CONFIG pCfg);
    void on_BsDiscovery(char *pSerialNo, PBS_CONFIG pCfg);
    void on_RelayVoice(uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen);
    void on_ProxyVoice(uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen);

public:
    // A voice frame that reached the machine ageMs before now (the kernel's receive time; 0: just now). The
    // recorder judges a talker's pause by that time, so frames that waited out a stall of the program in the
    // socket's buffer are recorded back to back instead of with the stall's length of silence.
    void onVoiceReceived(qint64 ageMs, bool proxied, uint DevID, uint ZoneMagic, uint GroupID, void *pData,
                         uint DataLen);

private:
    void routeVoice(qint64 atMs, int type, uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen);
    // Frees room for one station at the bound; false when no station may go.
    bool dropOneStation();
    void noteFull(bool ignored);
    // After a change that may let a station go (a file closed, a station gone, what is known changed).
    void forgetNothingToDrop();
    bool isKnown(const QBsInfo *bs) const;
    int unknownCount() const;
    qint64 now() const;
    static QByteArray serialKey(const char *serial);
    void addDevIds(QBsInfo *bs);
    void removeDevIds(const QBsInfo *bs);

    // One kind of event logged at most once per interval, with the count since the last line.
    struct RateLimitedNote
    {
        qint64 lastMs = 0;
        bool noted = false;
        quint64 pending = 0;
        // True when a line is due now (pending then holds the count to print, reset by the caller).
        bool due(qint64 nowMs, qint64 intervalMs);
    };

    QList<QBsInfo *> m_stations;
    // The same stations by serialKey(): every report looks its station up, hundreds a second with a thousand
    // stations registered.
    QHash<QByteArray, QBsInfo *> m_bySerial;
    // The first station, in registration order, under each DevID and DevIDSum: every voice frame looks its
    // station up, 25 000 a second at 500 talk paths. The later stations under a taken key wait beside it and
    // take its place when it leaves; a flood of strangers evicts thousands of stations a second.
    struct Registered
    {
        quint64 order;
        QBsInfo *bs;
    };
    QHash<uint, Registered> m_byDevId;
    QMultiHash<uint, Registered> m_shadowedDevIds;
    quint64 m_registrations = 0;
    QVoiceTap *m_voiceTap = nullptr;
    int m_recordSwitch = 0;
    const Clock *m_clock;
    int m_maxStations;
    // What happened at the bound since the last message about it.
    int m_droppedSinceNote = 0;
    int m_ignoredSinceNote = 0;
    qint64 m_lastNoteMs = 0;
    bool m_noted = false;
    quint64 m_voiceFramesReceived = 0;
    quint64 m_voiceFramesRecorded = 0;
    KnownSerials m_knownSerials;
    RecordingBounds m_recordingBounds;
    RecordingTick m_recordingTick;
    RecordingWriter *m_recordingWriter = nullptr;
    quint64 m_reportsIgnored = 0;
    quint64 m_voiceForUnknownDevId = 0;
    quint64 m_addressChanges = 0;
    // Registered stations not known to the operator (those the bound counts).
    int m_unknownStations = 0;
    // Until then no station may go (a walk found none); -1: unknown, walk.
    qint64 m_nothingToDropUntilMs = -1;
    RateLimitedNote m_unknownVoiceNote;
    RateLimitedNote m_addressNote;
};
