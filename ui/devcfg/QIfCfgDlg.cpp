#include "QIfCfgDlg.h"
#include "DevCfgLists.h"
#include "ui_QIfCfgDlg.h"

#include "catalogue/QSwitcherInfo.h"
#include "SwitcherLists.h"

using namespace DevCfg;

QIfCfgDlg::QIfCfgDlg(QString serial, QWidget *parent, QDevCfgLink *link)
    : QDevCfgDlgBase(serial, link, parent)
    , ui(new Ui::QIfCfgDlg)
{
    ui->setupUi(this);
    loadConfig();
    catalogue = new QSwitcherInfo;

    fillList(ui->combDhcp, switchList());
    fillList(ui->combGroupMode, switchList());
    fillList(ui->combTallyType, tallyTypeList());
    fillList(ui->combTallyGpioType, pin25TypeList());
    fillList(ui->combNwTallyEnable, switchList());
    SwitcherLists::fillBrands(ui->combSwitcherBrand, catalogue);
    SwitcherLists::fillModels(ui->combSwitcherModel, catalogue, config.SwitcherBand);

    showHeader(ui->editSerial, ui->editVersion, ui->editDevID);
    showIntField(ui->editZoneMagic, config.ZoneMagic, 0, 100);
    ui->combDhcp->setCurrentIndex(config.DhcpEnable);
    showIntField(ui->editBufferDepth, config.JBDepth, 1, 1000);
    ui->combGroupMode->setCurrentIndex(config.GroupModeInitial);

    showAddresses(AddressFields::of(ui));
    ui->editBmdPort->setText(QString::number(config.AtemPort));
    ui->editBmdIp->setText(addressText(config.AtemIp));

    // Brand and model presets first, then the stored values, so the dialog shows what the device holds.
    ui->combSwitcherBrand->setCurrentIndex(config.SwitcherBand);
    ui->combSwitcherModel->setCurrentIndex(config.SwitcherModel);
    ui->combTallyType->setCurrentIndex(config.TallyType);
    ui->combTallyGpioType->setCurrentIndex(config.TallyGpioType);
    ui->combNwTallyEnable->setCurrentIndex(config.NwTallyEnable);
    appliedFlag = false;
}

QIfCfgDlg::~QIfCfgDlg()
{
    delete catalogue;
    delete ui;
}

void QIfCfgDlg::on_btnClose_clicked()
{
    close();
}

void QIfCfgDlg::on_btnSet_clicked()
{
    if (!checkAddresses(AddressFields::of(ui)))
        return;
    config.ZoneMagic = fieldInt(ui->editZoneMagic);
    config.DhcpEnable = ui->combDhcp->currentIndex();
    config.JBDepth = fieldInt(ui->editBufferDepth);
    config.GroupModeInitial = ui->combGroupMode->currentIndex();
    takeAddresses(AddressFields::of(ui));
    // Not part of the address check: parsed as the standard dotted-address parser does.
    config.AtemIp = inetAddressOf(ui->editBmdIp);
    config.AtemPort = fieldInt(ui->editBmdPort);
    config.SwitcherBand = ui->combSwitcherBrand->currentIndex();
    config.SwitcherModel = ui->combSwitcherModel->currentIndex();
    config.TallyType = ui->combTallyType->currentIndex();
    config.TallyGpioType = ui->combTallyGpioType->currentIndex();
    config.NwTallyEnable = ui->combNwTallyEnable->currentIndex();
    sendConfig(true);
}

void QIfCfgDlg::on_combSwitcherBrand_currentIndexChanged(int index)
{
    if (!catalogue)
        return;
    SwitcherLists::fillModels(ui->combSwitcherModel, catalogue, index);
    ui->combSwitcherModel->setCurrentIndex(0);
    SwitcherLists::selectPresets(catalogue, index, 0, ui->combTallyType, ui->combTallyGpioType);
}

void QIfCfgDlg::on_combSwitcherModel_currentIndexChanged(int index)
{
    if (!catalogue)
        return;
    SwitcherLists::selectPresets(catalogue, ui->combSwitcherBrand->currentIndex(), index, ui->combTallyType,
                                 ui->combTallyGpioType);
}
