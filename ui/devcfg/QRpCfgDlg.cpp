#include "QRpCfgDlg.h"
#include "DevCfgLists.h"
#include "ui_QRpCfgDlg.h"

using namespace DevCfg;

QRpCfgDlg::QRpCfgDlg(QString serial, QWidget *parent, QDevCfgLink *link)
    : QDevCfgDlgBase(serial, link, parent)
    , ui(new Ui::QRpCfgDlg)
{
    ui->setupUi(this);
    loadConfig();

    fillList(ui->combDhcp, switchList());
    fillList(ui->combWirelessRepeate, switchList());
    fillList(ui->combRunningMode, runningModeRepeaterList());
    fillList(ui->combGroupMode, switchList());
    fillList(ui->combNetSync, switchList());

    showHeader(ui->editSerial, ui->editVersion, ui->editDevID);
    showIntField(ui->editChannel, config.Channel, 1, 100);
    showIntField(ui->editCallMagic, config.CallMagic, 1, 999999999);
    showIntField(ui->editZoneMagic, config.ZoneMagic, 0, 100);
    ui->combDhcp->setCurrentIndex(config.DhcpEnable);
    ui->combWirelessRepeate->setCurrentIndex(config.WirelessRepeat);
    ui->combRunningMode->setCurrentIndex(config.RunningMode);
    showIntField(ui->editBufferDepth, config.JBDepth, 1, 1000);
    ui->combGroupMode->setCurrentIndex(config.GroupModeInitial);
    ui->combNetSync->setCurrentIndex(config.NetworkSync);

    showAddresses(AddressFields::of(ui));
    appliedFlag = false;
}

QRpCfgDlg::~QRpCfgDlg()
{
    delete ui;
}

void QRpCfgDlg::on_btnClose_clicked()
{
    close();
}

void QRpCfgDlg::on_btnSet_clicked()
{
    if (!checkAddresses(AddressFields::of(ui)))
        return;
    config.Channel = fieldInt(ui->editChannel);
    config.CallMagic = fieldInt(ui->editCallMagic);
    config.ZoneMagic = fieldInt(ui->editZoneMagic);
    config.DhcpEnable = ui->combDhcp->currentIndex();
    config.WirelessRepeat = ui->combWirelessRepeate->currentIndex();
    config.RunningMode = ui->combRunningMode->currentIndex();
    config.JBDepth = fieldInt(ui->editBufferDepth);
    config.GroupModeInitial = ui->combGroupMode->currentIndex();
    config.NetworkSync = ui->combNetSync->currentIndex();
    takeAddresses(AddressFields::of(ui));
    sendConfig(true);
}
