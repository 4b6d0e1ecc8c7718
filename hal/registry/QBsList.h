#pragma once

#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QList>
#include <QObject>

class QBsInfo;
class QRecordClock;

// The registry of every device that has reported itself, in registration order. Stations are never removed.
class VELHALAPI_EXPORT QBsList : public QObject
{
    Q_OBJECT
public:
    // Voice frame source types, as the recording streams key them.
    static constexpr int VoiceRelayed = 0;
    static constexpr int VoiceProxied = 1;

    // clock: not owned, shared by the stations and their recording lists; null = the system clocks.
    explicit QBsList(QRecordClock *clock = nullptr);
    ~QBsList() override;

    // 1 online, 0 offline or no such station.
    int getBsStatus(const char *serial);
    // Status of the first station whose DevID or DevIDSum is devID; 0 when there is none.
    int getBsStatus(int devID);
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
    QBsInfo *at(int i) const { return m_stations.at(i); }
    QBsInfo *findBySerial(const char *serial) const;
    QBsInfo *findByDevID(uint devID) const;

signals:
    int downloadBsConfig(char *pSerial, PBS_CONFIG pCfg);
    int reportBsConfigToUi(char *pSerial, PBS_CONFIG pCfg);

public slots:
    int on_downloadBsConfig(char *pSerial, PBS_CONFIG pCfg);
    int on_reportBsConfigToUi(char *pSerial, PBS_CONFIG pCfg);
    void on_BsDiscovery(char *pSerialNo, PBS_CONFIG pCfg);
    void on_RelayVoice(uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen);
    void on_ProxyVoice(uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen);

private:
    void routeVoice(int type, uint DevID, uint ZoneMagic, uint GroupID, void *pData, uint DataLen);

    QList<QBsInfo *> m_stations;
    int m_recordSwitch = 0;
    QRecordClock *m_clock;
};
