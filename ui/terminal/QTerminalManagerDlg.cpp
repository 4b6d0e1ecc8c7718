#include "QTerminalManagerDlg.h"
#include "ui_QTerminalManagerDlg.h"

#include "QTerminalCallCtrl.h"

#include <QTabBar>

QTerminalManagerDlg::QTerminalManagerDlg(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QTerminalManagerDlg)
{
    ui->setupUi(this);
    callCtrlPage = new QTerminalCallCtrl;
    ui->tabTerminalManager->addTab(callCtrlPage, QString());
    ui->tabTerminalManager->tabBar()->hide();
    ui->tabTerminalManager->setCurrentIndex(0);
}

QTerminalManagerDlg::~QTerminalManagerDlg()
{
    delete ui;
}

void QTerminalManagerDlg::on_tbtnCallCtrl_clicked(bool)
{
    // The page's only sub-page: its button cannot be unchecked.
    ui->tbtnCallCtrl->setChecked(true);
}
