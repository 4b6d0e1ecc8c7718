#include "QWRecordCtrlDlg.h"
#include "ui_QWRecordCtrlDlg.h"

#include "RecordTimeText.h"
#include "VelHalApi.h"
#include "history/QSiteHistory.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int kRecordTimerMs = 500;
const char kRecordOffStyle[]
    = "QPushButton#btnVoiceRecordCtrl {background-image: url(:/images/images/btnRecordClose.png);border: none; }";
const char kRecordOnStyle[]
    = "QPushButton#btnVoiceRecordCtrl {background-image: url(:/images/images/btnRecordOpen.png);border: none; }";
} // namespace

QWRecordCtrlDlg::QWRecordCtrlDlg(VelHalApi *api, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QWRecordCtrlDlg)
    , m_api(api)
{
    ui->setupUi(this);
    // The image alone does not say which state is which: the state in words beside it.
    m_stateLabel = new QLabel(this);
    m_stateLabel->setObjectName(QStringLiteral("labRecordState"));
    ui->horizontalLayout_2->insertWidget(0, m_stateLabel);
    ui->labRecordTime->setText(RecordTimeText::elapsedClockText(0));
    ui->btnVoiceRecordCtrl->setToolTip(tr("开始或停止录音"));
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
    // Recording goes on without the index; the warning stays until rows go in again, since until then the
    // recording manager cannot find what is being recorded.
    m_indexAlarm = new QLabel(this);
    m_indexAlarm->setObjectName(QStringLiteral("labIndexAlarm"));
    m_indexAlarm->setAlignment(Qt::AlignCenter);
    m_indexAlarm->setWordWrap(true);
    m_indexAlarm->setStyleSheet(QStringLiteral("QLabel#labIndexAlarm { color: black; background: #f5b041; "
                                               "font-size: 16px; padding: 8px; }"));
    m_indexAlarm->setText(tr("录音索引无法写入：录音仍写入文件，但录音管理中暂时查不到；索引恢复后按文件名自动补建，"
                             "也可在录音管理中点击“重建索引”。"));
    m_indexAlarm->hide();
    ui->verticalLayout->insertWidget(1, m_indexAlarm);
    // Switched on and nothing reaches the disk: said at the top, in place of a timer that would claim
    // otherwise; it stays until files are written again.
    m_writeAlarm = new QLabel(this);
    m_writeAlarm->setObjectName(QStringLiteral("labWriteAlarm"));
    m_writeAlarm->setAlignment(Qt::AlignCenter);
    m_writeAlarm->setWordWrap(true);
    m_writeAlarm->setStyleSheet(QStringLiteral("QLabel#labWriteAlarm { color: white; background: #c0392b; "
                                               "font-size: 16px; padding: 8px; }"));
    m_writeAlarm->hide();
    ui->verticalLayout->insertWidget(0, m_writeAlarm);
    connect(m_api, &VelHalApi::recordingFaultChanged, this, &QWRecordCtrlDlg::on_recordingFaultChanged);
    connect(m_api, &VelHalApi::storageFloorChanged, this, &QWRecordCtrlDlg::on_storageFloorChanged);
    on_storageFloorChanged(m_api->isBelowStorageFloor());
    connect(m_api, &VelHalApi::recordIndexChanged, this, &QWRecordCtrlDlg::on_recordIndexChanged);
    on_recordIndexChanged(m_api->isRecordIndexUsable());
    recordTimer.setInterval(kRecordTimerMs);
    connect(&recordTimer, &QTimer::timeout, this, &QWRecordCtrlDlg::on_recordTimerout);
    // The switch also moves without this page (the API, the floor page, a control surface, the state restored
    // at start): the page shows what the library does, not what was last clicked here.
    connect(m_api, &VelHalApi::recordingSwitched, this, &QWRecordCtrlDlg::on_recordingSwitched);
    showRecording(false);
    if (m_api->getReocrdStatus() != 0)
        on_recordingSwitched(true);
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
    const bool failing = on && !m_api->recordingFault().isEmpty();
    ui->btnVoiceRecordCtrl->setStyleSheet(QLatin1String(on ? kRecordOnStyle : kRecordOffStyle));
    m_stateLabel->setText(!on ? tr("未录音") : failing ? tr("已请求录音，但没有写入") : tr("录音中"));
    m_stateLabel->setStyleSheet(on ? QStringLiteral("color: rgb(192, 32, 32); font-weight: bold;") : QString());
    if (failing)
        m_writeAlarm->setText(tr("已请求录音，但没有任何录音写入磁盘：%1（%2）。每秒重试一次，可写后自动继续录音。")
                                  .arg(QDir::toNativeSeparators(m_api->recordingFaultPath()), m_api->recordingFault()));
    m_writeAlarm->setVisible(failing);
    // The elapsed time counts recording that happens: it stands still while nothing is written.
    if (!on || failing)
        recordTimer.stop();
    else if (on && !recordTimer.isActive() && !startTime.isNull())
        recordTimer.start();
}

void QWRecordCtrlDlg::on_recordingFaultChanged(bool)
{
    showRecording(m_api->getReocrdStatus() != 0);
}

void QWRecordCtrlDlg::setConfirm(Confirm::Ask ask)
{
    m_confirm = std::move(ask);
}

void QWRecordCtrlDlg::on_btnVoiceRecordCtrl_clicked()
{
    // The library holds the truth: the click flips what it answered, and its recordingSwitched moves the display.
    if (m_api->getReocrdStatus() == 0) {
        const QSiteHistory::SourceScope source(m_api->history(), tr("录音开关"));
        m_api->openRecord();
        return;
    }
    if (m_asking)
        return;
    m_asking = true;
    QPointer<QWRecordCtrlDlg> self(this);
    m_confirm(this, tr("停止录音"), tr("确定要停止录音吗？停止后所有基站的通话都不再录音，直到再次开始录音。"),
              [self](bool yes) {
                  if (!self)
                      return;
                  self->m_asking = false;
                  // Switched off elsewhere while the question was open: nothing left to do.
                  if (!yes || self->m_api->getReocrdStatus() == 0)
                      return;
                  const QSiteHistory::SourceScope source(self->m_api->history(), tr("录音开关"));
                  self->m_api->closeRecord();
              });
}

void QWRecordCtrlDlg::on_recordingSwitched(bool on)
{
    // A repeated "on" keeps the time already running; "off" ends it.
    if (!on)
        startTime = QDateTime();
    else if (startTime.isNull())
        startTime = m_clock->localNow();
    showRecording(on);
}

void QWRecordCtrlDlg::on_storageFloorChanged(bool belowFloor)
{
    m_storageAlarm->setVisible(belowFloor);
}

void QWRecordCtrlDlg::on_recordIndexChanged(bool usable)
{
    m_indexAlarm->setToolTip(usable ? QString() : m_api->recordIndexProblem());
    m_indexAlarm->setVisible(!usable);
}

void QWRecordCtrlDlg::on_recordTimerout()
{
    if (startTime.isNull())
        return;
    ui->labRecordTime->setText(RecordTimeText::elapsedClockText(startTime.secsTo(m_clock->localNow())));
}
