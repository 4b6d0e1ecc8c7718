#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// What the details of a station on the map show, as texts ready for the operator.
struct PanoStationDetails
{
    QString serial;
    QString name;
    QString type;
    QString state;
    QString lastReport;
    QString use;
    bool online = false;
    bool underMaintenance = false;
    // The station has reported since start, so its configuration can be opened.
    bool configurable = false;
};

// The details of one station, opened by a double click on the map, with what the operator does next: open
// its configuration, put it in or out of maintenance, find it in the device list. The dialog only asks; the
// monitor carries each request out.
class QPanoStationDetailsDlg : public QDialog
{
    Q_OBJECT
public:
    explicit QPanoStationDetailsDlg(QWidget *parent = nullptr);

    void setDetails(const PanoStationDetails &details);
    QString serial() const { return m_details.serial; }

signals:
    void configureRequested(const QString &serial);
    // underMaintenance: what the station is to be after the change.
    void maintenanceRequested(const QString &serial, bool underMaintenance);
    void showInDeviceListRequested(const QString &serial);

private:
    PanoStationDetails m_details;
    QLabel *m_name;
    QLabel *m_serial;
    QLabel *m_type;
    QLabel *m_state;
    QLabel *m_lastReport;
    QLabel *m_use;
    QPushButton *m_configure;
    QPushButton *m_maintenance;
    QPushButton *m_showInList;
};
