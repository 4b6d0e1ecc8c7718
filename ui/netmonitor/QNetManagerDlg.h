#pragma once

#include <QWidget>

class QNetMonitorDlg;

namespace Ui {
class QNetManagerDlg;
}

// The network-control page of the main window: a thin container around the panorama monitor.
class QNetManagerDlg : public QWidget
{
    Q_OBJECT
public:
    explicit QNetManagerDlg(QWidget *parent = nullptr);
    ~QNetManagerDlg() override;

    QNetMonitorDlg *monitor() const { return m_monitor; }

private slots:
    void on_btnNetMonitor_clicked(bool checked);

private:
    Ui::QNetManagerDlg *ui;
    QNetMonitorDlg *m_monitor;
};
