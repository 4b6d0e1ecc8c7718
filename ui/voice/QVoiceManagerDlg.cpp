#include "QVoiceManagerDlg.h"
#include "ui_QVoiceManagerDlg.h"

#include "QWRecordCtrlDlg.h"
#include "QWRecordManagerDlg.h"

#include <QTabBar>

namespace {
constexpr int kRecordCtrlPage = 0;
constexpr int kRecordManagerPage = 1;
} // namespace

QVoiceManagerDlg::QVoiceManagerDlg(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QVoiceManagerDlg)
    , recordCtrlPage(new QWRecordCtrlDlg)
    , recordManagerPage(new QWRecordManagerDlg)
{
    ui->setupUi(this);
    ui->tabWidget->addTab(recordCtrlPage, QString());
    ui->tabWidget->addTab(recordManagerPage, QString());
    ui->btnRecordCtrl->setChecked(true);
    ui->tabWidget->setCurrentIndex(kRecordCtrlPage);
    ui->tabWidget->tabBar()->hide();
}

QVoiceManagerDlg::~QVoiceManagerDlg()
{
    delete ui;
}

void QVoiceManagerDlg::on_btnRecordCtrl_clicked(bool)
{
    ui->btnRecordCtrl->setChecked(true);
    ui->btnRecordManager->setChecked(false);
    ui->tabWidget->setCurrentIndex(kRecordCtrlPage);
}

void QVoiceManagerDlg::on_btnRecordManager_clicked(bool)
{
    ui->btnRecordCtrl->setChecked(false);
    ui->btnRecordManager->setChecked(true);
    ui->tabWidget->setCurrentIndex(kRecordManagerPage);
}
