/*
 * Puts three pages into a tab widget whose tab bar is hidden and lets three tool buttons choose
 * between them. Each click slot passes a page number to showPage, which sets all three buttons and
 * the current tab together. The page numbers are tab indexes, so they must follow the order of the
 * addTab calls.
 */
#include "QVoiceManagerDlg.h"
#include "ui_QVoiceManagerDlg.h"

#include "QWLiveListenDlg.h"
#include "QWRecordCtrlDlg.h"
#include "QWRecordManagerDlg.h"
#include "VelHalApi.h"

#include <QTabBar>
#include <QToolButton>

namespace {
constexpr int kRecordCtrlPage = 0;
constexpr int kRecordManagerPage = 1;
constexpr int kLiveListenPage = 2;
} // namespace

// The listening page gets no listener and makes its own. Its lambda keeps api, which must outlive
// the page, because the page's destructor may still call it to take the tap out.
QVoiceManagerDlg::QVoiceManagerDlg(VelHalApi *api, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QVoiceManagerDlg)
    , m_recordCtrlPage(new QWRecordCtrlDlg(api))
    , m_recordManagerPage(new QWRecordManagerDlg(api))
    , m_liveListenPage(new QWLiveListenDlg(nullptr, nullptr, [api](QVoiceTap *tap) { api->setVoiceTap(tap); }))
{
    ui->setupUi(this);
    // The view buttons as wide as their texts in either language (English is wider than the 75 px of the form).
    for (QToolButton *b : findChildren<QToolButton *>()) {
        // A text 90 px wide with characters averaging 7 px wants 90 + 2 * 7 = 104 px, so a button
        // fixed at 75 grows to 104.
        const int wanted = b->fontMetrics().horizontalAdvance(b->text()) + 2 * b->fontMetrics().averageCharWidth();
        if (b->maximumWidth() < wanted || b->minimumWidth() < wanted) {
            b->setMaximumWidth(qMax(b->maximumWidth(), wanted));
            b->setMinimumWidth(qMax(b->minimumWidth(), wanted));
        }
    }
    ui->tabWidget->addTab(m_recordCtrlPage, QString());
    ui->tabWidget->addTab(m_recordManagerPage, QString());
    ui->tabWidget->addTab(m_liveListenPage, QString());
    ui->btnRecordCtrl->setChecked(true);
    ui->tabWidget->setCurrentIndex(kRecordCtrlPage);
    ui->tabWidget->tabBar()->hide();
}

QVoiceManagerDlg::~QVoiceManagerDlg()
{
    delete ui;
}

void QVoiceManagerDlg::showPage(int index)
{
    ui->btnRecordCtrl->setChecked(index == kRecordCtrlPage);
    ui->btnRecordManager->setChecked(index == kRecordManagerPage);
    ui->btnLiveListen->setChecked(index == kLiveListenPage);
    ui->tabWidget->setCurrentIndex(index);
}

void QVoiceManagerDlg::on_btnRecordCtrl_clicked(bool)
{
    showPage(kRecordCtrlPage);
}

void QVoiceManagerDlg::on_btnRecordManager_clicked(bool)
{
    showPage(kRecordManagerPage);
}

void QVoiceManagerDlg::on_btnLiveListen_clicked(bool)
{
    showPage(kLiveListenPage);
}
