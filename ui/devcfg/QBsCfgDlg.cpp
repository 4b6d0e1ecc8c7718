#include "QBsCfgDlg.h"
#include "DevCfgLists.h"
#include "ui_QBsCfgDlg.h"

#include "catalogue/QSwitcherInfo.h"
#include "SwitcherLists.h"

using namespace DevCfg;

QBsCfgDlg::QBsCfgDlg(QString serial, QWidget *parent, QDevCfgLink *link)
    : QDevCfgDlgBase(serial, link, parent)
    , ui(new Ui::QBsCfgDlg)
{
    ui->setupUi(this);
    loadConfig();
    catalogue = new QSwitcherInfo;

    fillList(ui->combDhcp, switchList());
    fillList(ui->combSceneLevel, sceneLevelList());
    fillList(ui->combBackgroundLevel, backgroundLevelList());
    fillList(ui->combWirelessRepeate, switchList());
    fillList(ui->combRunningMode, runningModeList());
    fillList(ui->combGroupMode, switchList());
    fillList(ui->combNetSync, switchList());
    fillList(ui->combNetTally, switchList());
    fillList(ui->combTallyType, tallyTypeList());
    fillList(ui->comb25InterfaceType, pin25TypeList());
    fillList(ui->combBmdTallyExt, bmdTallyBlockList());
    SwitcherLists::fillBrands(ui->combSwticherBrand, catalogue);
    SwitcherLists::fillModels(ui->combSwitcherModel, catalogue, config.SwitcherBand);

    showHeader(ui->editSerial, ui->editVersion, ui->editDevID);
    showIntField(ui->editChannel, config.Channel, 0, 100);
    showIntField(ui->editCallMagic, config.CallMagic, 1, 999999999);
    showIntField(ui->editZoneMagic, config.ZoneMagic, 0, 100);

    ui->combDhcp->setCurrentIndex(config.DhcpEnable);
    ui->combSceneLevel->setCurrentIndex(config.ScenarioType);
    ui->combBackgroundLevel->setCurrentIndex(config.SilenceThreshold);
    ui->combWirelessRepeate->setCurrentIndex(config.WirelessRepeat);
    ui->combRunningMode->setCurrentIndex(config.RunningMode);
    showIntField(ui->editBufferDepth, config.JBDepth, 1, 1000);
    ui->combGroupMode->setCurrentIndex(config.GroupModeInitial);
    ui->combNetSync->setCurrentIndex(config.NetworkSync);
    ui->combNetTally->setCurrentIndex(config.NwTallyEnable);
    // Brand and model run their reactions (catalogue presets); the stored tally values are selected after
    // them so that the dialog opens with what the device holds.
    ui->combSwticherBrand->setCurrentIndex(config.SwitcherBand);
    ui->combSwitcherModel->setCurrentIndex(config.SwitcherModel);
    ui->combTallyType->setCurrentIndex(config.TallyType);
    ui->comb25InterfaceType->setCurrentIndex(config.TallyGpioType);

    showAddresses(AddressFields::of(ui));
    ui->editBmdIP->setText(addressText(config.AtemIp));
    ui->editBmdPort->setText(QString::number(config.AtemPort));
    ui->combBmdTallyExt->setCurrentIndex(config.BmdTallyExt);
    appliedFlag = false;
}

QBsCfgDlg::~QBsCfgDlg()
{
    delete catalogue;
    delete ui;
}

void QBsCfgDlg::on_btnClose_clicked()
{
    close();
}

void QBsCfgDlg::on_btnSet_clicked()
{
    if (!checkAddresses(AddressFields::of(ui), { ui->editBmdIP }))
        return;
    config.Channel = fieldInt(ui->editChannel);
    config.CallMagic = fieldInt(ui->editCallMagic);
    config.ZoneMagic = fieldInt(ui->editZoneMagic);
    config.DhcpEnable = ui->combDhcp->currentIndex();
    config.ScenarioType = ui->combSceneLevel->currentIndex();
    config.SilenceThreshold = ui->combBackgroundLevel->currentIndex();
    config.WirelessRepeat = ui->combWirelessRepeate->currentIndex();
    config.RunningMode = ui->combRunningMode->currentIndex();
    config.JBDepth = fieldInt(ui->editBufferDepth);
    config.GroupModeInitial = ui->combGroupMode->currentIndex();
    config.NetworkSync = ui->combNetSync->currentIndex();
    config.NwTallyEnable = ui->combNetTally->currentIndex();
    config.SwitcherBand = ui->combSwticherBrand->currentIndex();
    config.SwitcherModel = ui->combSwitcherModel->currentIndex();
    config.TallyType = ui->combTallyType->currentIndex();
    config.TallyGpioType = ui->comb25InterfaceType->currentIndex();
    takeAddresses(AddressFields::of(ui));
    config.AtemIp = checkedAddressOf(ui->editBmdIP);
    config.AtemPort = fieldInt(ui->editBmdPort);
    config.BmdTallyExt = ui->combBmdTallyExt->currentIndex();
    sendConfig(false);
}

void QBsCfgDlg::on_combSwticherBrand_currentIndexChanged(int index)
{
    if (!catalogue)
        return;
    SwitcherLists::fillModels(ui->combSwitcherModel, catalogue, index);
    ui->combSwitcherModel->setCurrentIndex(0);
    SwitcherLists::selectPresets(catalogue, index, 0, ui->combTallyType, ui->comb25InterfaceType);
}

void QBsCfgDlg::on_combSwitcherModel_currentIndexChanged(int index)
{
    if (!catalogue)
        return;
    SwitcherLists::selectPresets(catalogue, ui->combSwticherBrand->currentIndex(), index, ui->combTallyType,
                                 ui->comb25InterfaceType);
}
