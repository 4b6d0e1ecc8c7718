#include "QCtCfgDlg.h"
#include "DevCfgLists.h"
#include "ui_QCtCfgDlg.h"

using namespace DevCfg;

QCtCfgDlg::QCtCfgDlg(QString serial, QWidget *parent, QDevCfgLink *link)
    : QDevCfgDlgBase(serial, link, parent)
    , ui(new Ui::QCtCfgDlg)
{
    ui->setupUi(this);
    loadConfig();

    fillList(ui->combDhcp, switchList());
    fillList(ui->combSceneLevel, sceneLevelDigitsList());
    fillList(ui->combBackgroundLevel, backgroundLevelList());
    fillList(ui->combRunningMode, runningModeList());
    fillList(ui->combGroupMode, switchList());
    fillList(ui->combNetTally, switchList());

    showHeader(ui->editSerial, ui->editVersion, ui->editDevID);
    showIntField(ui->editZoneMagic, config.ZoneMagic, 0, 100);
    ui->combDhcp->setCurrentIndex(config.DhcpEnable);
    ui->combSceneLevel->setCurrentIndex(config.ScenarioType);
    ui->combBackgroundLevel->setCurrentIndex(config.SilenceThreshold);
    ui->combRunningMode->setCurrentIndex(config.RunningMode);
    showIntField(ui->editBufferDepth, config.JBDepth, 1, 1000);
    ui->combGroupMode->setCurrentIndex(config.GroupModeInitial);
    ui->combNetTally->setCurrentIndex(config.NwTallyEnable);

    showAddresses(AddressFields::of(ui));
    appliedFlag = false;
}

QCtCfgDlg::~QCtCfgDlg()
{
    delete ui;
}

void QCtCfgDlg::on_btnClose_clicked()
{
    close();
}

void QCtCfgDlg::on_btnSet_clicked()
{
    if (!checkAddresses(AddressFields::of(ui)))
        return;
    config.ZoneMagic = fieldInt(ui->editZoneMagic);
    config.DhcpEnable = ui->combDhcp->currentIndex();
    config.ScenarioType = ui->combSceneLevel->currentIndex();
    config.SilenceThreshold = ui->combBackgroundLevel->currentIndex();
    config.RunningMode = ui->combRunningMode->currentIndex();
    config.JBDepth = fieldInt(ui->editBufferDepth);
    config.GroupModeInitial = ui->combGroupMode->currentIndex();
    config.NwTallyEnable = ui->combNetTally->currentIndex();
    takeAddresses(AddressFields::of(ui));
    sendConfig(true);
}
