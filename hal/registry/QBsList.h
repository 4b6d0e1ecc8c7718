#pragma once

#include "Clock.h"
#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QVector>

class QBsInfo;

// The registry of the devices that have reported themselves, in registration order. Its size is bounded: a
// report from a new serial at the bound replaces the station silent the longest among those that are offline
// and have no recording file open, or is ignored when there is none.
class VELHALAPI_EXPORT QBsList : public QObject
{
    Q_OBJECT
public:
    // Voice frame source types, as the recording streams key them.
    static constexpr int VoiceRelayed = 0;
    static constexpr int VoiceProxied = 1;

    // The bound on registered stations. Any LAN host can send reports with ever new serials; without a bound
    // each one would cost memory for as long as the program runs. 1000: one recording index name per
    // station ("Record0" to "Record999"), so that every registered station that records gets its rows.
    static constexpr int MaxStations = 1000;
    // Notes about a full registry (a warning while reports are ignored) come at most this often.
    static constexpr qint64 FullWarningIntervalMs = 10000;

    // clock: not owned, never null; shared by the stations and their recording lists.
    // maxStations: the bound (at least 1).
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

signals:
    int downloadBsConfig(char *pSerial, PBS_CONFIG pCfg);
    int reportBsConfigToUi(char *pSerial, PBS_CONFIG pCfg);
    // A station's recording file, by its full path.
    void recordingFileOpened(const QString &path);
    void recordingFileClosed(const QString &path);

public slots:
    int on_downloadBsConfig(char *pSerial, PBS_CONFIG pCfg);
    int on_reportBsConfigToUi(char *pSerial, PBS_CONFIG pCfg);
    void on_BsDiscovery(char *pSerialNo, PBS_CONFIG pCfg);
    void on_RelayVoice(uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen);
    void on_ProxyVoice(uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen);

private:
    void routeVoice(int type, uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen);
    // Frees room for one station at the bound; false when no station may go.
    bool dropOneStation();
    void noteFull(bool ignored);
    qint64 now() const;

    QList<QBsInfo *> m_stations;
    int m_recordSwitch = 0;
    const Clock *m_clock;
    int m_maxStations;
    // What happened at the bound since the last message about it.
    int m_droppedSinceNote = 0;
    int m_ignoredSinceNote = 0;
    qint64 m_lastNoteMs = 0;
    bool m_noted = false;
};
