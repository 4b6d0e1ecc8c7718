/*
 * Stores one placed station's details once, at construction, for its getters to return; there are
 * no setters.
 */
#include "QBsPanoramaInfo.h"

// The strings come by value and are moved into the members, sparing a second copy.
QBsPanoramaInfo::QBsPanoramaInfo(QString serial, int x, int y, int width, int height, QString onlineImagePath,
                                 QString offlineImagePath, QString maintenanceImagePath,
                                 PANO_DEV_DB_USE_STATUS_TYPE useStatus, QString name)
    : m_serial(std::move(serial))
    , m_x(x)
    , m_y(y)
    , m_width(width)
    , m_height(height)
    , m_onlineImagePath(std::move(onlineImagePath))
    , m_offlineImagePath(std::move(offlineImagePath))
    , m_maintenanceImagePath(std::move(maintenanceImagePath))
    , m_useStatus(useStatus)
    , m_name(std::move(name))
{
}
