#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "FrameShadow.h"
#include "QRecordIndicator.h"
#include "alarms/QAlarmModel.h"
#include "apictl/QApiSettingsSection.h"
#include "common/QAlarmBar.h"
#include "common/QAlarmListDlg.h"
#include "common/QAlarmSettingsSection.h"
#include "common/WindowFit.h"
#include "devcfg/QBsListDlg.h"
#include "devcfg/QDevCfgLink.h"
#include "netmonitor/QNetManagerDlg.h"
#include "netmonitor/QNetMonitorDlg.h"
#include "settings/QGeneralSettingsSection.h"
#include "settings/QLanguageSettingsSection.h"
#include "settings/QSystemSettingsDlg.h"
#include "terminal/QTerminalManagerDlg.h"
#include "voice/QBoundsSettingsSection.h"
#include "voice/QRetentionSettingsSection.h"
#include "voice/QVoiceManagerDlg.h"

#include "QApiService.h"
#include "QAppDir.h"
#include "QWindowPlacement.h"
#include "VelHalApi.h"
#include "history/QHistorySettingsSection.h"
#include "history/QSiteExportDlg.h"
#include "history/QSiteHistoryDlg.h"
#include "history/QSiteImportDlg.h"
#include "settings/SettingsStore.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>

namespace {
// Room around the content in which the drop shadow is drawn while the window is not maximised.
constexpr int ShadowMargin = 5;
constexpr qreal ShadowBlurRadius = 8;
// How long a window manager is given to maximise or restore the window before the window does it itself.
constexpr int MaximiseAnswerMs = 300;
} // namespace

MainWindow::MainWindow(VelHalApi *api, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_api(api)
    , m_devCfgLink(std::make_unique<FacadeDevCfgLink>(api))
    , m_shadow(std::make_unique<FrameShadow>(ShadowMargin, ShadowBlurRadius))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    ui->widgetTitle->setMainWindow(this);
    ui->widgetTitle->setTitleText(tr(" VelMs管理软件 v%1").arg(QStringLiteral(VELMS_VERSION)));
    connect(ui->widgetTitle, &QWTitle::settingsRequested, this, &MainWindow::openSystemSettings);
    connect(ui->widgetTitle, &QWTitle::historyRequested, this, [this]() {
        QSiteHistoryDlg dlg(m_api->history(), this);
        dlg.setDeviceNames(knownDeviceNames(m_api));
        dlg.exec();
    });
    connect(ui->widgetTitle, &QWTitle::exportRequested, this, [this]() {
        QSiteExportDlg dlg(m_api, this);
        dlg.exec();
    });
    connect(ui->widgetTitle, &QWTitle::importRequested, this, [this]() {
        QSiteImportDlg dlg(m_api, QSiteRestore::DefaultConfirmTimeoutMs, this);
        dlg.exec();
    });

    ui->tabMain->tabBar()->hide();
    // The hidden tab bar is the tab widget's focus proxy: left in the chain, Tab stops at the last navigation
    // button and never enters the page.
    ui->tabMain->tabBar()->setFocusPolicy(Qt::NoFocus);
    ui->tabMain->setFocusPolicy(Qt::NoFocus);

    m_recordIndicator = new QRecordIndicator(m_api, ui->widgetTitle);
    ui->widgetTitle->addStatusWidget(m_recordIndicator);
    m_alarmBar = new QAlarmBar(
        m_api->alarms(), [api](const QString &serial) { return api->deviceName(serial); }, ui->centralwidget);
    // Under the title bar, above the navigation and every page.
    ui->verticalLayout->insertWidget(1, m_alarmBar);
    connect(m_alarmBar, &QAlarmBar::alarmListRequested, this, &MainWindow::openAlarmList);
    // Every window fits its screen, and no dialog hides the alarms or the recording state.
    WindowFit::markKeepClear(ui->widgetTitle);
    WindowFit::markKeepClear(m_alarmBar);
    WindowFit::fitEveryWindow(this);

    bsListPage = new QBsListDlg(this, m_devCfgLink.get());
    ui->tabMain->addTab(bsListPage, QString());
    netManagerPage = new QNetManagerDlg(m_api, this);
    ui->tabMain->addTab(netManagerPage, QString());
    // The map's station details act on the device list; the pages know nothing of each other. Queued: the details
    // window that asked closes first, and a configuration dialog does not run inside its click.
    connect(
        netManagerPage->monitor(), &QNetMonitorDlg::showStationInDeviceListRequested, this,
        [this](const QString &serial) {
            showPage(0);
            bsListPage->showDevice(serial);
        },
        Qt::QueuedConnection);
    connect(
        netManagerPage->monitor(), &QNetMonitorDlg::configureStationRequested, this,
        [this](const QString &serial) {
            showPage(0);
            bsListPage->configureDevice(serial);
        },
        Qt::QueuedConnection);
    // No sound for the bell is an alarm of its own: the bar says so once, the list names the reason.
    connect(netManagerPage->monitor(), &QNetMonitorDlg::soundOutputUnavailable, this, [this](const QString &reason) {
        m_api->alarms()->raise(VelAlarmKind::Generic, QStringLiteral("sound-output"),
                               tr("没有声音输出：告警声音无法播放"), reason);
    });
    voiceManagerPage = new QVoiceManagerDlg(m_api, this);
    ui->tabMain->addTab(voiceManagerPage, QString());
    terminalManagerPage = new QTerminalManagerDlg(m_api, this);
    ui->tabMain->addTab(terminalManagerPage, QString());
    addPageShortcuts();

    // Where the operator left it, inside the screens attached now.
    (new QWindowPlacement(this, &SettingsStore::shared()))->restore();

    // Off unless switched on in 系统设置; the server's threads never touch the pages or the library.
    m_apiService = new QApiService(m_api, this);
    m_apiService->applySettings(SettingsStore::shared());
}

MainWindow::~MainWindow()
{
    // Before the link it talks through goes with the members.
    delete bsListPage;
    delete ui;
}

QHash<QString, QString> MainWindow::knownDeviceNames(VelHalApi *api)
{
    QHash<QString, QString> names;
    for (const VelKnownDevice &k : api->knownDevices()) {
        if (!k.name.isEmpty())
            names.insert(k.serial.toUpper(), k.name);
    }
    return names;
}

QSystemSettingsDlg *MainWindow::openSystemSettings()
{
    auto *dlg = new QSystemSettingsDlg(SettingsStore::shared(), this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    const int granted = m_api->receiveBufferGranted();
    const int wanted = m_api->receiveBufferWanted();
    // One line per section; each feature's section class lives in its own folder.
    dlg->addSection(new QGeneralSettingsSection(QAppDir::path(), granted, wanted));
    dlg->addSection(new QLanguageSettingsSection);
    dlg->addSection(new QRetentionSettingsSection(m_api));
    dlg->addSection(new QBoundsSettingsSection);
    dlg->addSection(new QHistorySettingsSection);
    dlg->addSection(new QAlarmSettingsSection);
    dlg->addSection(new QApiSettingsSection(m_apiService->alarms()));
    connect(dlg, &QDialog::accepted, this, [this] { m_apiService->applySettings(SettingsStore::shared()); });
    dlg->setWindowModality(Qt::ApplicationModal);
    dlg->open();
    return dlg;
}

QAlarmListDlg *MainWindow::openAlarmList()
{
    if (!m_alarmList) {
        VelHalApi *api = m_api;
        m_alarmList = new QAlarmListDlg(
            m_api->alarms(), m_api->history(), [api](const QString &serial) { return api->deviceName(serial); }, this);
        m_alarmList->setAttribute(Qt::WA_DeleteOnClose);
        // Queued: the double click ends before the map page and the station's details come up.
        connect(
            m_alarmList, &QAlarmListDlg::stationRequested, this,
            [this](const QString &serial) {
                showPage(1);
                netManagerPage->monitor()->showStation(serial);
            },
            Qt::QueuedConnection);
        connect(
            m_alarmList, &QAlarmListDlg::configureRequested, this,
            [this](const QString &serial) {
                showPage(0);
                bsListPage->configureDevice(serial);
            },
            Qt::QueuedConnection);
    }
    m_alarmList->show();
    m_alarmList->raise();
    m_alarmList->activateWindow();
    return m_alarmList;
}

QString MainWindow::closeQuestion() const
{
    QStringList stops;
    if (m_api->getReocrdStatus() != 0)
        stops << tr("录音将停止，关闭期间的通话不会被录音");
    if (const int active = m_api->alarms()->activeCount(); active > 0)
        stops << tr("当前有 %1 条告警，关闭后不再监视告警和基站状态").arg(active);
    if (stops.isEmpty())
        return QString();
    return tr("确定要退出 VelMs 吗？\n\n%1").arg(QStringLiteral("• ") + stops.join(QStringLiteral("\n• ")));
}

void MainWindow::requestClose()
{
    const QString question = closeQuestion();
    if (question.isEmpty()) {
        m_closeConfirmed = true;
        close();
        return;
    }
    if (m_closeAsking)
        return;
    m_closeAsking = true;
    QPointer<MainWindow> self(this);
    m_closeConfirm(this, tr("退出"), question, [self](bool yes) {
        if (!self)
            return;
        self->m_closeAsking = false;
        if (!yes)
            return;
        self->m_closeConfirmed = true;
        self->close();
    });
}

void MainWindow::setCloseConfirm(Confirm::Ask ask)
{
    m_closeConfirm = std::move(ask);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window manager's close (its button, Alt+F4) asks as the title bar's button does.
    if (event->spontaneous() && !m_closeConfirmed) {
        event->ignore();
        requestClose();
        return;
    }
    m_closeConfirmed = false;
    QMainWindow::closeEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    QMainWindow::keyPressEvent(event);
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (isShownMaximised() || isFullScreen())
        return;
    // Only the margin: a repaint inside the content (the blinking map) clips this to nothing.
    QPainter painter(this);
    m_shadow->paint(painter, rect(), event->region());
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    fitShadowMargin();
    QMainWindow::resizeEvent(event);
}

void MainWindow::fitShadowMargin()
{
    const int margin = isShownMaximised() ? 0 : ShadowMargin;
    ui->verticalLayout_2->setContentsMargins(margin, margin, margin, margin);
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // A window manager may resize the window before it says it maximised it.
        fitShadowMargin();
        // A window manager answers at once; only when none did is the area filled here.
        QTimer::singleShot(MaximiseAnswerMs, this, &MainWindow::fitMaximised);
    }
}

void MainWindow::fitMaximised()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || isMinimized() || isFullScreen() || !isMaximized())
        return;
    const QRect area = screen->availableGeometry();
    if (geometry() != area) {
        if (!m_normalBeforeFit.isValid())
            m_normalBeforeFit = normalGeometry().isValid() ? normalGeometry() : geometry();
        setGeometry(area);
    }
}

bool MainWindow::isShownMaximised() const
{
    // Without a window manager the platform may forget the state once the window filled the area itself.
    return isMaximized() || m_normalBeforeFit.isValid();
}

void MainWindow::showMaximisedOrNormal(bool maximised)
{
    if (maximised) {
        showMaximized();
        return;
    }
    const QRect normal = m_normalBeforeFit;
    m_normalBeforeFit = QRect();
    showNormal();
    // Back where it was before the window filled the area itself.
    if (normal.isValid())
        setGeometry(normal);
    fitShadowMargin();
}

void MainWindow::on_btnBsManager_clicked(bool checked)
{
    Q_UNUSED(checked)
    showPage(0);
}

void MainWindow::on_btnNetCtrl_clicked(bool checked)
{
    Q_UNUSED(checked)
    showPage(1);
}

void MainWindow::on_btnVoiceManager_clicked(bool checked)
{
    Q_UNUSED(checked)
    showPage(2);
}

void MainWindow::on_tbtnTerminalManager_clicked(bool checked)
{
    Q_UNUSED(checked)
    showPage(3);
}

void MainWindow::addPageShortcuts()
{
    const QList<QToolButton *> buttons
        = { ui->btnBsManager, ui->btnNetCtrl, ui->btnVoiceManager, ui->tbtnTerminalManager };
    for (int i = 0; i < buttons.size(); ++i) {
        const QKeySequence keys(int(Qt::CTRL) + Qt::Key_1 + i);
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, i] { showPage(i); });
        buttons.at(i)->setToolTip(
            QStringLiteral("%1 (%2)").arg(buttons.at(i)->text().trimmed(), keys.toString(QKeySequence::NativeText)));
    }
}

void MainWindow::showPage(int index)
{
    ui->btnBsManager->setChecked(index == 0);
    ui->btnNetCtrl->setChecked(index == 1);
    ui->btnVoiceManager->setChecked(index == 2);
    ui->tbtnTerminalManager->setChecked(index == 3);
    ui->tabMain->setCurrentIndex(index);
    // Before the page's own code runs (showDevice, configureDevice): its rows are current once shown.
    bsListPage->setPageShown(index == 0);
}
