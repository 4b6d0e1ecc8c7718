#include "QDtCfgDlg.h"
#include "DevCfgLists.h"
#include "ui_QDtCfgDlg.h"

using namespace DevCfg;

QDtCfgDlg::QDtCfgDlg(QString serial, QWidget *parent, QDevCfgLink *link)
    : QDevCfgDlgBase(serial, link, parent)
    , ui(new Ui::QDtCfgDlg)
{
    ui->setupUi(this);
    loadConfig();

    fillList(ui->combDhcp, switchList());
    fillList(ui->combSceneLevel, sceneLevelDigitsList());
    fillList(ui->combBackgroundLevel, backgroundLevelList());
    fillList(ui->combRunningMode, runningModeExtensionList());
    fillList(ui->combGroupMode, switchList());

    showHeader(ui->editSerial, ui->editVersion, ui->editDevID);
    showIntField(ui->editLocalID, config.LocalId, 1, 99);
    showIntField(ui->editGroupID, config.GroupId, 1, 32);
    showIntField(ui->editZoneMagic, config.ZoneMagic, 0, 100);
    ui->combDhcp->setCurrentIndex(config.DhcpEnable);
    ui->combSceneLevel->setCurrentIndex(config.ScenarioType);
    ui->combBackgroundLevel->setCurrentIndex(config.SilenceThreshold);
    ui->combRunningMode->setCurrentIndex(config.RunningMode);
    showIntField(ui->editBufferDepth, config.JBDepth, 1, 1000);
    ui->combGroupMode->setCurrentIndex(config.GroupModeInitial);

    showAddresses(AddressFields::of(ui));
    appliedFlag = false;
}

QDtCfgDlg::~QDtCfgDlg()
{
    delete ui;
}

void QDtCfgDlg::on_btnClose_clicked()
{
    close();
}

void QDtCfgDlg::on_btnSet_clicked()
{
    if (!checkAddresses(AddressFields::of(ui)))
        return;
    config.LocalId = fieldInt(ui->editLocalID);
    config.GroupId = fieldInt(ui->editGroupID);
    config.ZoneMagic = fieldInt(ui->editZoneMagic);
    config.DhcpEnable = ui->combDhcp->currentIndex();
    config.ScenarioType = ui->combSceneLevel->currentIndex();
    config.SilenceThreshold = ui->combBackgroundLevel->currentIndex();
    config.RunningMode = ui->combRunningMode->currentIndex();
    config.JBDepth = fieldInt(ui->editBufferDepth);
    config.GroupModeInitial = ui->combGroupMode->currentIndex();
    takeAddresses(AddressFields::of(ui));
    sendConfig(false);
}
