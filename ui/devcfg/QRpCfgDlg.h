#pragma once

#include "QDevCfgDlgBase.h"

namespace Ui {
class QRpCfgDlg;
}

// Shows and edits the configuration of one wireless repeater.
class QRpCfgDlg : public QDevCfgDlgBase
{
    Q_OBJECT
public:
    // link: where the configuration comes from and goes to (not owned, never null).
    QRpCfgDlg(QString serial, QWidget *parent, QDevCfgLink *link);
    ~QRpCfgDlg() override;

private slots:
    void on_btnClose_clicked();
    void on_btnSet_clicked();

private:
    Ui::QRpCfgDlg *ui;
};
