#pragma once

#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QObject>
#include <QString>

// One base station placed on the panorama map; fixed at construction (a changed station is a new entry).
class VELHALAPI_EXPORT QBsPanoramaInfo : public QObject
{
    Q_OBJECT
public:
    // The three image paths are full paths.
    QBsPanoramaInfo(QString serial, int x, int y, int width, int height, QString onlineImagePath,
                    QString offlineImagePath, QString maintenanceImagePath, PANO_DEV_DB_USE_STATUS_TYPE useStatus,
                    QString name);

    QString getSerial() const { return m_serial; }
    int getRx() const { return m_x; }
    int getRy() const { return m_y; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    QString getOnlineImagePath() const { return m_onlineImagePath; }
    QString getOfflineImagePath() const { return m_offlineImagePath; }
    QString getMaintenanceImagePath() const { return m_maintenanceImagePath; }
    QString getName() const { return m_name; }
    PANO_DEV_DB_USE_STATUS_TYPE getUseStatus() const { return m_useStatus; }

private:
    QString m_serial;
    int m_x;
    int m_y;
    int m_width;
    int m_height;
    QString m_onlineImagePath;
    QString m_offlineImagePath;
    QString m_maintenanceImagePath;
    PANO_DEV_DB_USE_STATUS_TYPE m_useStatus;
    QString m_name;
};
