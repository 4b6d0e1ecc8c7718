/*
 * Puts the panorama monitor into a tab widget whose tab bar is hidden, so the page button selects
 * it; the monitor is created without a parent and belongs to the tab widget once added.
 */
#include "QNetManagerDlg.h"
#include "ui_QNetManagerDlg.h"

#include "QNetMonitorDlg.h"

#include <QTabBar>

QNetManagerDlg::QNetManagerDlg(VelHalApi *api, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QNetManagerDlg)
    , m_api(api)
{
    ui->setupUi(this);
    ui->tabWidget->tabBar()->hide();
    m_monitor = new QNetMonitorDlg(m_api, nullptr);
    ui->tabWidget->addTab(m_monitor, QString());
    ui->btnNetMonitor->setChecked(true);
}

QNetManagerDlg::~QNetManagerDlg()
{
    delete ui;
}

void QNetManagerDlg::on_btnNetMonitor_clicked(bool checked)
{
    Q_UNUSED(checked)
    // The one page button cannot be unchecked by clicking it.
    ui->btnNetMonitor->setChecked(true);
    ui->tabWidget->setCurrentIndex(0);
}
