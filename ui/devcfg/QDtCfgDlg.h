#pragma once

#include "QDevCfgDlgBase.h"

namespace Ui {
class QDtCfgDlg;
}

// Shows and edits the configuration of one wired extension.
class QDtCfgDlg : public QDevCfgDlgBase
{
    Q_OBJECT
public:
    // link: where the configuration comes from and goes to (not owned, never null).
    QDtCfgDlg(QString serial, QWidget *parent, QDevCfgLink *link);
    ~QDtCfgDlg() override;

private slots:
    void on_btnClose_clicked();
    void on_btnSet_clicked();

private:
    Ui::QDtCfgDlg *ui;
};
