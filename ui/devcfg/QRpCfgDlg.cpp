#include "QRpCfgDlg.h"
#include "ui_QRpCfgDlg.h"

#include "MyIntValidator.h"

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

    ui->editSerial->setText(serial);
    ui->editVersion->setText(QString::number(static_cast<uint32_t>(config.Version)));
    ui->editDevID->setText(devIdText(config));
    ui->editChannel->setText(QString::number(config.Channel));
    ui->editChannel->setValidator(new MyIntValidator(1, 100, this));
    ui->editCallMagic->setText(QString::number(config.CallMagic));
    ui->editCallMagic->setValidator(new MyIntValidator(1, 999999999, this));
    ui->editZoneMagic->setText(QString::number(config.ZoneMagic));
    ui->editZoneMagic->setValidator(new MyIntValidator(0, 100, this));
    ui->combDhcp->setCurrentIndex(config.DhcpEnable);
    ui->combWirelessRepeate->setCurrentIndex(config.WirelessRepeat);
    ui->combRunningMode->setCurrentIndex(config.RunningMode);
    ui->editBufferDepth->setText(QString::number(config.JBDepth));
    ui->editBufferDepth->setValidator(new MyIntValidator(1, 1000, this));
    ui->combGroupMode->setCurrentIndex(config.GroupModeInitial);
    ui->combNetSync->setCurrentIndex(config.NetworkSync);

    ui->editIP->setText(addressText(config.IPAddress));
    ui->editNetmask->setText(addressText(config.Netmask));
    ui->editGateway->setText(addressText(config.Gateway));
    ui->editManagerIP->setText(addressText(config.ManagerIp));
    ui->editProxy0->setText(addressText(config.Proxy));
    ui->editProxy1->setText(addressText(config.Proxy2));
    ui->editProxy2->setText(addressText(config.Proxy3));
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
    if (!checkAddressFields({ ui->editIP, ui->editNetmask, ui->editGateway, ui->editManagerIP, ui->editProxy0,
                              ui->editProxy1, ui->editProxy2 })) {
        warnBadAddress();
        return;
    }
    config.Channel = fieldInt(ui->editChannel);
    config.CallMagic = fieldInt(ui->editCallMagic);
    config.ZoneMagic = fieldInt(ui->editZoneMagic);
    config.DhcpEnable = ui->combDhcp->currentIndex();
    config.WirelessRepeat = ui->combWirelessRepeate->currentIndex();
    config.RunningMode = ui->combRunningMode->currentIndex();
    config.JBDepth = fieldInt(ui->editBufferDepth);
    config.GroupModeInitial = ui->combGroupMode->currentIndex();
    config.NetworkSync = ui->combNetSync->currentIndex();
    config.IPAddress = checkedAddressOf(ui->editIP);
    config.Netmask = checkedAddressOf(ui->editNetmask);
    config.Gateway = checkedAddressOf(ui->editGateway);
    config.ManagerIp = checkedAddressOf(ui->editManagerIP);
    config.Proxy = checkedAddressOf(ui->editProxy0);
    config.Proxy2 = checkedAddressOf(ui->editProxy1);
    config.Proxy3 = checkedAddressOf(ui->editProxy2);
    sendConfig(true);
}
