#pragma once

#include "QBsPanoramaInfo.h"
#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QPanoramaDeviceDb;

// The in-memory copy of table Panorama and its only writer, so that table and memory stay in step.
// Look-ups compare serials exactly and answer from the first entry in row order.
class VELHALAPI_EXPORT QPanoramaInfo : public QObject
{
    Q_OBJECT
public:
    // Opens the database and reads the table.
    QPanoramaInfo();
    ~QPanoramaInfo() override;

    void syncBsPanoInfoFromDB();

    // Whether an image name from the table stays inside the panorama image folder (the table is a file anyone
    // may edit): relative, no ".." step, no drive or NUL; sub-folders of the image folder are allowed. Empty is
    // allowed (no image). A refused name gives an empty path when read, and AddBs refuses to store it.
    static bool isConfinedImageName(const QString &name);

    QStringList getAllBsSrial() const;
    // Grows with every change of the placements (added, removed, use status, re-read): who keeps values
    // derived from them knows when to derive them again.
    quint64 revision() const { return m_revision; }
    QString getBsMapBackgroundPath() const;
    // -1 when the serial is not on the map.
    int getBsRx(QString serial) const;
    int getBsRy(QString serial) const;
    int getBsWidth(QString serial) const;
    int getBsHeight(QString serial) const;
    // Full paths; empty when the serial is not on the map.
    QString getBsOnlineImagePath(QString serial) const;
    QString getBsOfflineImagePath(QString serial) const;
    QString getBsMaintenanceImagePath(QString serial) const;
    QString getBsName(QString serial) const;
    // 0 when the serial is not on the map.
    PANO_DEV_DB_USE_STATUS_TYPE getUseStatus(QString serial) const;

    // Images are file names inside the panorama image directory, stored as given. 0 on success, -1 when the
    // table rejected the write (memory then stays as it was).
    int AddBs(QString serial, int x, int y, int width, int height, QString onlineImage, QString offlineImage,
              QString maintenanceImage, PANO_DEV_DB_USE_STATUS_TYPE useStatus, QString name);
    // Removes every row of the serial but only the first entry in memory, without re-reading the table.
    int DeleteBs(QString serial);
    int ChangeUseStatus(QString serial, PANO_DEV_DB_USE_STATUS_TYPE useStatus);

private:
    const QBsPanoramaInfo *find(const QString &serial) const;
    void rebuildIndex();

    QList<QBsPanoramaInfo *> m_stations;
    // The first entry of each serial: every page and the device list look placements up by serial, each of
    // hundreds of stations once a second or more.
    QHash<QString, const QBsPanoramaInfo *> m_bySerial;
    QString m_mapBackgroundPath;
    QPanoramaDeviceDb *m_db;
    quint64 m_revision = 0;
};
