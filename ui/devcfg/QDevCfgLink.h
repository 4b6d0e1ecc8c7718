#pragma once

#include "VelHalApi.h"
#include "VelHalDef.h"

#include <QVector>

#include <functional>

class QObject;

// The library operations the device pages use. The program hands the pages a FacadeDevCfgLink; a test hands
// in its own implementation to see exactly what the pages would send.
class QDevCfgLink
{
public:
    virtual ~QDevCfgLink() = default;

    virtual PBS_CONFIG getBsConfig(char *serial) = 0;
    virtual int setBsConfig(char *serial, PBS_CONFIG cfg) = 0;
    // 1 online, 0 offline or unknown.
    virtual int getBsStatus(char *serial) = 0;
    // Milliseconds since the station was last heard; -1 when the registry holds no such station.
    virtual qint64 silentMs(char *serial) = 0;
    virtual void disableAllBsStatus() = 0;
    // What the link has turned away since start: reports ignored at the registry bound, voice frames of
    // unknown device IDs, stations whose address changed.
    struct IgnoredCounts
    {
        quint64 reportsIgnored = 0;
        quint64 voiceForUnknownDevId = 0;
        quint64 stationAddressChanges = 0;
    };
    virtual IgnoredCounts ignoredCounts() = 0;
    virtual int sendAutoDiscovery() = 0;
    // Every device the operator knows (name table, map, configured from this PC, registered since start),
    // with its live state or, when it has not reported since start, its last stored configuration.
    virtual QVector<VelKnownDevice> knownDevices() = 0;

    // Calls onReport on the GUI thread, synchronously, for every configuration a device reports, for as long
    // as receiver lives.
    using ReportHandler = std::function<void(char *serial, PBS_CONFIG cfg)>;
    virtual void connectReports(QObject *receiver, ReportHandler onReport) = 0;
};

// The link of the program: forwards to the library facade (not owned, never null).
class FacadeDevCfgLink : public QDevCfgLink
{
public:
    explicit FacadeDevCfgLink(VelHalApi *api);

    PBS_CONFIG getBsConfig(char *serial) override;
    int setBsConfig(char *serial, PBS_CONFIG cfg) override;
    int getBsStatus(char *serial) override;
    qint64 silentMs(char *serial) override;
    void disableAllBsStatus() override;
    IgnoredCounts ignoredCounts() override;
    int sendAutoDiscovery() override;
    QVector<VelKnownDevice> knownDevices() override;
    void connectReports(QObject *receiver, ReportHandler onReport) override;

private:
    VelHalApi *m_api;
};
