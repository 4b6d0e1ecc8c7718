#include "QWRecordCtrlDlg.h"
#include "ui_QWRecordCtrlDlg.h"

#include "shell/HalApiGlobal.h"
#include "RecordTimeText.h"
#include "VelHalApi.h"
#include "history/QSiteHistory.h"

namespace {
constexpr int kRecordTimerMs = 500;
const char kRecordOffStyle[]
    = "QPushButton#btnVoiceRecordCtrl {background-image: url(:/images/images/btnRecordClose.png);border: none; }";
const char kRecordOnStyle[]
    = "QPushButton#btnVoiceRecordCtrl {background-image: url(:/images/images/btnRecordOpen.png);border: none; }";
} // namespace

QWRecordCtrlDlg::QWRecordCtrlDlg(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QWRecordCtrlDlg)
{
    ui->setupUi(this);
    showRecording(false);
    recordTimer.setInterval(kRecordTimerMs);
    connect(&recordTimer, &QTimer::timeout, this, &QWRecordCtrlDlg::on_recordTimerout);
}

QWRecordCtrlDlg::~QWRecordCtrlDlg()
{
    delete ui;
}

void QWRecordCtrlDlg::setClock(const Clock *clock)
{
    m_clock = clock;
}

void QWRecordCtrlDlg::showRecording(bool on)
{
    ui->btnVoiceRecordCtrl->setStyleSheet(QLatin1String(on ? kRecordOnStyle : kRecordOffStyle));
}

void QWRecordCtrlDlg::on_btnVoiceRecordCtrl_clicked()
{
    if (!g_halApi)
        return;
    const QSiteHistory::SourceScope source(g_halApi->history(), tr("录音开关"));
    // The library holds the truth; the image only follows what it answered before the click.
    if (g_halApi->getReocrdStatus() != 0) {
        showRecording(false);
        g_halApi->closeRecord();
        recordTimer.stop();
    } else {
        showRecording(true);
        g_halApi->openRecord();
        startTime = m_clock->localNow();
        recordTimer.start();
    }
}

void QWRecordCtrlDlg::on_recordTimerout()
{
    if (startTime.isNull())
        return;
    ui->labRecordTime->setText(RecordTimeText::elapsedText(startTime.secsTo(m_clock->localNow())));
}
