#include "QWRecordCtrlDlg.h"
#include "ui_QWRecordCtrlDlg.h"

#include "common/HalApiGlobal.h"
#include "RecordTimeText.h"
#include "VelHalApi.h"
#include "history/QSiteHistory.h"

#include <QLabel>
#include <QVBoxLayout>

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
    // Above the switch, where the operator looks when recordings stop; it stays until space returns.
    m_storageAlarm = new QLabel(this);
    m_storageAlarm->setObjectName(QStringLiteral("labStorageAlarm"));
    m_storageAlarm->setAlignment(Qt::AlignCenter);
    m_storageAlarm->setWordWrap(true);
    m_storageAlarm->setStyleSheet(QStringLiteral("QLabel#labStorageAlarm { color: white; background: #c0392b; "
                                                 "font-size: 16px; padding: 8px; }"));
    m_storageAlarm->setText(tr("磁盘剩余空间低于下限，新的录音文件不再打开，录音已暂停；空间恢复后自动继续录音。"));
    m_storageAlarm->hide();
    ui->verticalLayout->insertWidget(0, m_storageAlarm);
    if (g_halApi) {
        connect(g_halApi, &VelHalApi::storageFloorChanged, this, &QWRecordCtrlDlg::on_storageFloorChanged);
        on_storageFloorChanged(g_halApi->isBelowStorageFloor());
    }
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

void QWRecordCtrlDlg::on_storageFloorChanged(bool belowFloor)
{
    m_storageAlarm->setVisible(belowFloor);
}

void QWRecordCtrlDlg::on_recordTimerout()
{
    if (startTime.isNull())
        return;
    ui->labRecordTime->setText(RecordTimeText::elapsedText(startTime.secsTo(m_clock->localNow())));
}
