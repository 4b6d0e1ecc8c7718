#pragma once

#include "VelHalDef.h"

#include <QModelIndex>
#include <QStringList>
#include <QWidget>

namespace Ui {
class QBsListDlg;
}
class QNameTable;
class QDevCfgLink;
class QDevCfgDlgBase;

// The device-management page: one row per configuration report, refresh to rediscover, double click to
// configure the device of the row.
class QBsListDlg : public QWidget
{
    Q_OBJECT
public:
    // link: where configurations come from and go to; the facade (g_halApi) when none is given.
    explicit QBsListDlg(QWidget *parent = nullptr, QDevCfgLink *link = nullptr);
    ~QBsListDlg() override;

public slots:
    void on_reportBsConfig(char *pSerial, PBS_CONFIG pCfg);

private slots:
    void on_tableBsList_doubleClicked(QModelIndex index);
    void on_btnRefresh_clicked();

private:
    // The dialog of the device type, or none for the types without one.
    QDevCfgDlgBase *createDialog(int devType, const QString &serial);

    Ui::QBsListDlg *ui;
    QStringList deviceTypeNames;
    QNameTable *nameTable = nullptr;
    QDevCfgLink *link;
};
