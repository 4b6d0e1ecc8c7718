#pragma once

#include "QDevCfgDlgBase.h"

namespace Ui {
class QCtCfgDlg;
}

// Shows and edits the configuration of one wired host.
class QCtCfgDlg : public QDevCfgDlgBase
{
    Q_OBJECT
public:
    // link: where the configuration comes from and goes to (not owned, never null).
    QCtCfgDlg(QString serial, QWidget *parent, QDevCfgLink *link);
    ~QCtCfgDlg() override;

private slots:
    void on_btnClose_clicked();
    void on_btnSet_clicked();

private:
    Ui::QCtCfgDlg *ui;
};
