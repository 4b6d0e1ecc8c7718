#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// In-memory copy of one row of table Panorama, fields in column order.
struct PANO_DEV_DB_RECORD
{
    QString serial;
    qint32 x = 0;
    qint32 y = 0;
    qint32 width = 0;
    qint32 height = 0;
    QString online_image;
    QString offline_image;
    QString maintenance_image;
    qint32 use_status = 0;
    QString name;
};

// The library's private gateway to table Panorama, on its own connection "panorama_device_db".
// Results: 0 or a count on success, -1 when a statement did not execute (database not open, table missing).
class QPanoramaDeviceDb : public QObject
{
    Q_OBJECT
public:
    // Opens the connection; a failed open is not reported here, every statement then fails.
    QPanoramaDeviceDb();
    ~QPanoramaDeviceDb() override;

    int insertBs(const QString &serial, qint32 x, qint32 y, qint32 width, qint32 height, const QString &online_image,
                 const QString &offline_image, const QString &maintenance_image, qint32 use_status,
                 const QString &name);
    int removeBs(const QString &serial);
    int updateUseStatus(const QString &serial, qint32 use_status);
    int getBsCount();
    // Copies at most n rows, in the order the database returns them; the number copied.
    int findAllBs(PANO_DEV_DB_RECORD *records, int n);

    static PANO_DEV_DB_RECORD *newBsRecords(int n);
    static void freeBsRecords(PANO_DEV_DB_RECORD *records, int n);

private:
    QSqlDatabase m_db;
};
