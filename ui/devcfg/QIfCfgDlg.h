#pragma once

#include "QDevCfgDlgBase.h"

namespace Ui {
class QIfCfgDlg;
}
class QSwitcherInfo;

// Shows and edits the configuration of one voice converter.
class QIfCfgDlg : public QDevCfgDlgBase
{
    Q_OBJECT
public:
    // link: where the configuration comes from and goes to (not owned, never null).
    QIfCfgDlg(QString serial, QWidget *parent, QDevCfgLink *link);
    ~QIfCfgDlg() override;

private slots:
    void on_btnClose_clicked();
    void on_btnSet_clicked();
    void on_combSwitcherBrand_currentIndexChanged(int index);
    void on_combSwitcherModel_currentIndexChanged(int index);

private:
    Ui::QIfCfgDlg *ui;
    QSwitcherInfo *catalogue = nullptr;
};
