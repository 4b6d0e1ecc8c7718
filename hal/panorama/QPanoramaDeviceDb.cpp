#include "QPanoramaDeviceDb.h"

#include "VelHalDef.h"
#include "QAppDir.h"
#include "SafeFile.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

Q_LOGGING_CATEGORY(lcPanorama, "velms.panorama")

namespace {
const char kConnectionName[] = "panorama_device_db";

// A null QString would be bound as SQL NULL, which no "serial=:serial" ever matches: such a row could be
// neither deleted nor changed. Texts are bound as text, an empty one as the empty text.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

bool run(QSqlQuery &q)
{
    if (q.exec())
        return true;
    qCDebug(lcPanorama) << "statement failed:" << q.lastQuery() << q.lastError().text();
    return false;
}
}

QPanoramaDeviceDb::QPanoramaDeviceDb()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(kConnectionName));
    const QString file = QAppDir::filePath(QStringLiteral("\\VelMs.db"));
    // SQLite follows links and opens FIFOs (and blocks on one): the map is only ever read from a regular file
    // of the data directory. Left unopened, every statement fails as with a missing table.
    if (!SafeFile::isRegularOrAbsent(file)) {
        qCWarning(lcPanorama) << "the database is not a regular file, refused:" << file;
        return;
    }
    m_db.setDatabaseName(file);
    // Another process holding the file must not freeze the screen for the driver's default 5 s per statement.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=50"));
    if (!m_db.open())
        qCDebug(lcPanorama) << "cannot open" << m_db.databaseName() << m_db.lastError().text();
}

QPanoramaDeviceDb::~QPanoramaDeviceDb()
{
    m_db.close();
    // The handle must be gone before the connection can be removed without a "still in use" warning.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QString::fromLatin1(kConnectionName));
}

int QPanoramaDeviceDb::insertBs(const QString &serial, qint32 x, qint32 y, qint32 width, qint32 height,
                                const QString &online_image, const QString &offline_image,
                                const QString &maintenance_image, qint32 use_status, const QString &name)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("insert into Panorama values (:serial, :x, :y, :width, :height, :online_image, "
                             ":offline_image, :maintenance_image, :use_status, :name)"));
    q.bindValue(QStringLiteral(":serial"), text(serial));
    q.bindValue(QStringLiteral(":x"), x);
    q.bindValue(QStringLiteral(":y"), y);
    q.bindValue(QStringLiteral(":width"), width);
    q.bindValue(QStringLiteral(":height"), height);
    q.bindValue(QStringLiteral(":online_image"), text(online_image));
    q.bindValue(QStringLiteral(":offline_image"), text(offline_image));
    q.bindValue(QStringLiteral(":maintenance_image"), text(maintenance_image));
    q.bindValue(QStringLiteral(":use_status"), use_status);
    q.bindValue(QStringLiteral(":name"), text(name));
    return run(q) ? 0 : -1;
}

int QPanoramaDeviceDb::removeBs(const QString &serial)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("delete from Panorama where serial=:serial"));
    q.bindValue(QStringLiteral(":serial"), text(serial));
    return run(q) ? 0 : -1;
}

int QPanoramaDeviceDb::updateUseStatus(const QString &serial, qint32 use_status)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("update Panorama set use_status=:use_status where serial=:serial"));
    q.bindValue(QStringLiteral(":use_status"), use_status);
    q.bindValue(QStringLiteral(":serial"), text(serial));
    return run(q) ? 0 : -1;
}

int QPanoramaDeviceDb::getBsCount()
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("select count(*) from Panorama"));
    if (!run(q))
        return -1;
    return q.next() ? q.value(0).toInt() : 0;
}

int QPanoramaDeviceDb::findAllBs(PANO_DEV_DB_RECORD *records, int n)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select * from Panorama"));
    if (!run(q))
        return -1;
    int filled = 0;
    while (records && filled < n && q.next()) {
        PANO_DEV_DB_RECORD &r = records[filled++];
        r.serial = q.value(0).toString();
        r.x = q.value(1).toInt();
        r.y = q.value(2).toInt();
        r.width = q.value(3).toInt();
        r.height = q.value(4).toInt();
        r.online_image = q.value(5).toString();
        r.offline_image = q.value(6).toString();
        r.maintenance_image = q.value(7).toString();
        r.use_status = q.value(8).toInt();
        r.name = q.value(9).toString();
    }
    return filled;
}

PANO_DEV_DB_RECORD *QPanoramaDeviceDb::newBsRecords(int n)
{
    return n > 0 ? new PANO_DEV_DB_RECORD[size_t(n)] : nullptr;
}

void QPanoramaDeviceDb::freeBsRecords(PANO_DEV_DB_RECORD *records, int n)
{
    Q_UNUSED(n)
    delete[] records;
}
