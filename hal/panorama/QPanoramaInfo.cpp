/*
 * Keeps the rows of table Panorama in memory as station objects, so that look-ups by serial never
 * touch the database. The list owns the objects in row order, while the hash only borrows pointers
 * into it and has to be rebuilt whenever the list changes. Writes go to the database first, and
 * memory follows only if they succeed: adding and changing the use status re-read the whole table,
 * deleting drops one entry. Each of these changes also raises the revision.
 */
#include "QPanoramaInfo.h"

#include "QAppDir.h"
#include "QPanoramaDeviceDb.h"
#include "VelHalDef.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPanorama)

QPanoramaInfo::QPanoramaInfo()
    : m_mapBackgroundPath(QAppDir::filePath(QStringLiteral("\\panorama\\Map.png")))
    , m_db(new QPanoramaDeviceDb)
{
    syncBsPanoInfoFromDB();
}

QPanoramaInfo::~QPanoramaInfo()
{
    qDeleteAll(m_stations);
    delete m_db;
}

bool QPanoramaInfo::isConfinedImageName(const QString &name)
{
    // The colon is refused anywhere in the name, which covers drive forms such as "C:x.png" that
    // do not start with a separator.
    if (name.contains(QChar(0)) || name.contains(QLatin1Char(':')))
        return false;
    // Sub-folders of the image folder are fine; an absolute name or a step up is not.
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    // Both separators are unified first, so "a\..\b.png" splits into "a", "..", "b.png" and is
    // refused. Whole parts are compared, so "a..b.png" passes.
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

void QPanoramaInfo::syncBsPanoInfoFromDB()
{
    // Raised before the early return below, so a re-read that leaves the map empty counts as a
    // change too.
    ++m_revision;
    const QString dir = QAppDir::filePath(QStringLiteral("\\panorama\\images\\"));
    auto imagePath = [&dir](const QString &serial, const QString &name) {
        if (isConfinedImageName(name))
            return dir + name;
        qCWarning(lcPanorama) << "image name outside the panorama image folder refused for" << serial << name;
        return QString();
    };
    // Every pointer obtained from find() dangles from here on. The hash is cleared along with the
    // list because the early return skips rebuildIndex().
    qDeleteAll(m_stations);
    m_stations.clear();
    m_bySerial.clear();

    const int count = m_db->getBsCount();
    if (count <= 0)
        return;
    PANO_DEV_DB_RECORD *records = QPanoramaDeviceDb::newBsRecords(count);
    // May be fewer than count, or -1 on failure, in which case the loop adds nothing. The array is
    // still freed with count, the size it was allocated with.
    const int filled = m_db->findAllBs(records, count);
    for (int i = 0; i < filled; ++i) {
        const PANO_DEV_DB_RECORD &r = records[i];
        m_stations.append(new QBsPanoramaInfo(r.serial, r.x, r.y, r.width, r.height,
                                              imagePath(r.serial, r.online_image), imagePath(r.serial, r.offline_image),
                                              imagePath(r.serial, r.maintenance_image),
                                              static_cast<PANO_DEV_DB_USE_STATUS_TYPE>(r.use_status), r.name));
    }
    QPanoramaDeviceDb::freeBsRecords(records, count);
    rebuildIndex();
}

void QPanoramaInfo::rebuildIndex()
{
    m_bySerial.clear();
    m_bySerial.reserve(m_stations.size());
    for (const QBsPanoramaInfo *s : qAsConst(m_stations)) {
        // QHash::insert would replace an existing entry, so without this check the last row of a
        // duplicated serial would win.
        if (!m_bySerial.contains(s->getSerial()))
            m_bySerial.insert(s->getSerial(), s);
    }
}

QStringList QPanoramaInfo::getAllBsSrial() const
{
    // Follows row order; a serial that has two rows is listed twice.
    QStringList serials;
    for (const QBsPanoramaInfo *s : m_stations)
        serials.append(s->getSerial());
    return serials;
}

QString QPanoramaInfo::getBsMapBackgroundPath() const
{
    return m_mapBackgroundPath;
}

int QPanoramaInfo::getBsRx(QString serial) const
{
    const QBsPanoramaInfo *s = find(serial);
    return s ? s->getRx() : -1;
}

int QPanoramaInfo::getBsRy(QString serial) const
{
    const QBsPanoramaInfo *s = find(serial);
    return s ? s->getRy() : -1;
}

int QPanoramaInfo::getBsWidth(QString serial) const
{
    const QBsPanoramaInfo *s = find(serial);
    return s ? s->getWidth() : -1;
}

int QPanoramaInfo::getBsHeight(QString serial) const
{
    const QBsPanoramaInfo *s = find(serial);
    return s ? s->getHeight() : -1;
}

QString QPanoramaInfo::getBsOnlineImagePath(QString serial) const
{
    const QBsPanoramaInfo *s = find(serial);
    return s ? s->getOnlineImagePath() : QString();
}

QString QPanoramaInfo::getBsOfflineImagePath(QString serial) const
{
    const QBsPanoramaInfo *s = find(serial);
    return s ? s->getOfflineImagePath() : QString();
}

QString QPanoramaInfo::getBsMaintenanceImagePath(QString serial) const
{
    const QBsPanoramaInfo *s = find(serial);
    return s ? s->getMaintenanceImagePath() : QString();
}

QString QPanoramaInfo::getBsName(QString serial) const
{
    const QBsPanoramaInfo *s = find(serial);
    return s ? s->getName() : QString();
}

PANO_DEV_DB_USE_STATUS_TYPE QPanoramaInfo::getUseStatus(QString serial) const
{
    const QBsPanoramaInfo *s = find(serial);
    return s ? s->getUseStatus() : static_cast<PANO_DEV_DB_USE_STATUS_TYPE>(0);
}

int QPanoramaInfo::AddBs(QString serial, int x, int y, int width, int height, QString onlineImage, QString offlineImage,
                         QString maintenanceImage, PANO_DEV_DB_USE_STATUS_TYPE useStatus, QString name)
{
    if (!isConfinedImageName(onlineImage) || !isConfinedImageName(offlineImage)
        || !isConfinedImageName(maintenanceImage))
        return ResultFailed;
    if (m_db->insertBs(serial, x, y, width, height, onlineImage, offlineImage, maintenanceImage, useStatus, name) < 0)
        return ResultFailed;
    syncBsPanoInfoFromDB();
    return ResultOk;
}

int QPanoramaInfo::DeleteBs(QString serial)
{
    // Only a negative result is a failure: a serial that matched no row still ends in ResultOk.
    if (m_db->removeBs(serial) < 0)
        return ResultFailed;
    for (int i = 0; i < m_stations.size(); ++i) {
        if (m_stations.at(i)->getSerial() == serial) {
            // The hash still points at the deleted object until rebuildIndex() has run, so no
            // look-up may come between.
            delete m_stations.takeAt(i);
            ++m_revision;
            rebuildIndex();
            break;
        }
    }
    return ResultOk;
}

int QPanoramaInfo::ChangeUseStatus(QString serial, PANO_DEV_DB_USE_STATUS_TYPE useStatus)
{
    if (m_db->updateUseStatus(serial, useStatus) < 0)
        return ResultFailed;
    syncBsPanoInfoFromDB();
    return ResultOk;
}

const QBsPanoramaInfo *QPanoramaInfo::find(const QString &serial) const
{
    // The pointer stays valid only until the next re-read or deletion, so callers copy what they
    // need at once.
    return m_bySerial.value(serial, nullptr);
}
