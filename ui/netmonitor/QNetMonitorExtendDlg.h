#pragma once

#include "common/FramelessPanel.h"

#include <QDialog>

class VelHalApi;
class QNetMonitorDlg;

namespace Ui {
class QNetMonitorExtendDlg;
}

// A frameless, movable, maximisable window holding a second monitor of its own (own scene, timers, alarm
// switch and bell) for a larger display. Destroyed, with its monitor, when closed.
class QNetMonitorExtendDlg : public QDialog
{
    Q_OBJECT
public:
    explicit QNetMonitorExtendDlg(VelHalApi *api, QWidget *parent = nullptr);
    ~QNetMonitorExtendDlg() override;

    QNetMonitorDlg *monitor() const { return m_monitor; }

private slots:
    void on_btnMax_clicked();
    void on_btnClose_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Ui::QNetMonitorExtendDlg *ui;
    VelHalApi *m_api;
    QNetMonitorDlg *m_monitor;
    FramelessDrag m_drag;
};
