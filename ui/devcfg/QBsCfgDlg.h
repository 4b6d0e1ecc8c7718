#pragma once

#include "QDevCfgDlgBase.h"

namespace Ui {
class QBsCfgDlg;
}
class QSwitcherInfo;

// Shows and edits the configuration of one wireless host (base station).
class QBsCfgDlg : public QDevCfgDlgBase
{
    Q_OBJECT
public:
    // link: where the configuration comes from and goes to (not owned, never null).
    QBsCfgDlg(QString serial, QWidget *parent, QDevCfgLink *link);
    ~QBsCfgDlg() override;

private slots:
    void on_btnClose_clicked();
    void on_btnSet_clicked();
    void on_combSwticherBrand_currentIndexChanged(int index);
    void on_combSwitcherModel_currentIndexChanged(int index);

private:
    Ui::QBsCfgDlg *ui;
    QSwitcherInfo *catalogue = nullptr;
};
