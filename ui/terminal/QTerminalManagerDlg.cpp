#include "QTerminalManagerDlg.h"
#include "ui_QTerminalManagerDlg.h"

#include "QTerminalCallCtrl.h"

#include <QTabBar>

QTerminalManagerDlg::QTerminalManagerDlg(VelHalApi *api, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QTerminalManagerDlg)
    , m_api(api)
{
    ui->setupUi(this);
    m_callCtrlPage = new QTerminalCallCtrl(m_api);
    ui->tabTerminalManager->addTab(m_callCtrlPage, QString());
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
