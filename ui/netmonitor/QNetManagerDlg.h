#pragma once

#include <QWidget>

class VelHalApi;
class QNetMonitorDlg;

namespace Ui {
class QNetManagerDlg;
}

// The network-control page of the main window: a thin container around the panorama monitor.
class QNetManagerDlg : public QWidget
{
    Q_OBJECT
public:
    explicit QNetManagerDlg(VelHalApi *api, QWidget *parent = nullptr);
    ~QNetManagerDlg() override;

    QNetMonitorDlg *monitor() const { return m_monitor; }

private slots:
    void on_btnNetMonitor_clicked(bool checked);

private:
    Ui::QNetManagerDlg *ui;
    VelHalApi *m_api;
    QNetMonitorDlg *m_monitor;
};
