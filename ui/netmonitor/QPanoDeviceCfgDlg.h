#pragma once

#include <QDialog>
#include <QString>

class VelHalApi;
namespace Ui {
class QPanoDeviceCfgDlg;
}

// The form that places a station on the panorama map (empty serial) or edits a placed one.
class QPanoDeviceCfgDlg : public QDialog
{
    Q_OBJECT
public:
    QPanoDeviceCfgDlg(VelHalApi *api, QString serial, QWidget *parent = nullptr);
    ~QPanoDeviceCfgDlg() override;

private slots:
    void on_m_btnClose_clicked();
    void on_m_btnSet_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::QPanoDeviceCfgDlg *ui;
    VelHalApi *m_api;
    QString m_serial;
};
