#pragma once

#include "Clock.h"
#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The last configuration each device reported, kept across restarts in table DeviceConfig of VelMs.db
// (created when the database lacks it), and which devices were configured from this PC. A device that has
// not reported since start is still known by it: the device list shows it, the site export carries it.
// A report is written only when it differs from the one stored, so heartbeats cost a comparison, not a write.
class VELHALAPI_EXPORT QDeviceConfigStore : public QObject
{
    Q_OBJECT
public:
    // Any LAN host can report under ever new serials: past this many stored devices, only those configured
    // from this PC are added.
    static constexpr int MaxDevices = 4000;

    explicit QDeviceConfigStore(const QString &connectionName = QStringLiteral("device_config"),
                                const Clock *clock = Clock::system(), QObject *parent = nullptr);
    ~QDeviceConfigStore() override;

    // Opens VelMs.db in the application directory, creates the table when missing and reads every row:
    // 0, or -1 (then nothing is stored and nothing was read).
    int open();
    bool isOpen() const;

    // A report from a device: stored when it differs from the stored one.
    void noteReport(const QString &serial, const BS_CONFIG &cfg);
    // A configuration set from this PC to the device: it is known from now on.
    void noteSet(const QString &serial, const BS_CONFIG &cfg);

    // Serials in the order first stored (rows read at open first).
    QStringList serials() const { return m_order; }
    // The stored configuration; null when none.
    const BS_CONFIG *config(const QString &serial) const;
    bool isConfiguredHere(const QString &serial) const;
    // When the stored configuration was reported (ms since the epoch, UTC); 0 when none.
    qint64 reportedAtMs(const QString &serial) const;

    // When a station was last heard (ms since the epoch, UTC), kept across restarts in table StationHeard so
    // that a station silent since start still says since when. Noted in memory (a change of less than
    // HeardResolutionMs is none); flushHeard writes what changed in one transaction.
    static constexpr qint64 HeardResolutionMs = 1000;
    void noteHeard(const QString &serial, qint64 heardMs);
    // 0 when never heard from this PC.
    qint64 lastHeardMs(const QString &serial) const;
    // Writes the times noted since the last flush: false when they could not be written (they stay noted).
    bool flushHeard();

private:
    struct Stored
    {
        BS_CONFIG cfg {};
        bool configuredHere = false;
        qint64 reportedAtMs = 0;
    };
    bool write(const QString &serial, const Stored &s);
    void readHeard();
    Stored *entryFor(const QString &serial, bool configuredHere);

    QString m_connectionName;
    QSqlDatabase m_db;
    const Clock *m_clock;
    QHash<QString, Stored> m_devices;
    QHash<QString, qint64> m_heard;
    QSet<QString> m_heardDirty;
    QStringList m_order;
    bool m_fullLogged = false;
    bool m_failureLogged = false;
};
