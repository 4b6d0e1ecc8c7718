#include "QDtCfgDlg.h"
#include "ui_QDtCfgDlg.h"

#include "MyIntValidator.h"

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

    ui->editSerial->setText(serial);
    ui->editVersion->setText(QString::number(static_cast<uint32_t>(config.Version)));
    ui->editDevID->setText(devIdText(config));
    ui->editLocalID->setText(QString::number(config.LocalId));
    ui->editLocalID->setValidator(new MyIntValidator(1, 99, this));
    ui->editGroupID->setText(QString::number(config.GroupId));
    ui->editGroupID->setValidator(new MyIntValidator(1, 32, this));
    ui->editZoneMagic->setText(QString::number(config.ZoneMagic));
    ui->editZoneMagic->setValidator(new MyIntValidator(0, 100, this));
    ui->combDhcp->setCurrentIndex(config.DhcpEnable);
    ui->combSceneLevel->setCurrentIndex(config.ScenarioType);
    ui->combBackgroundLevel->setCurrentIndex(config.SilenceThreshold);
    ui->combRunningMode->setCurrentIndex(config.RunningMode);
    ui->editBufferDepth->setText(QString::number(config.JBDepth));
    ui->editBufferDepth->setValidator(new MyIntValidator(1, 1000, this));
    ui->combGroupMode->setCurrentIndex(config.GroupModeInitial);

    ui->editIP->setText(addressText(config.IPAddress));
    ui->editNetmask->setText(addressText(config.Netmask));
    ui->editGateway->setText(addressText(config.Gateway));
    ui->editManagerIP->setText(addressText(config.ManagerIp));
    ui->editProxy0->setText(addressText(config.Proxy));
    ui->editProxy1->setText(addressText(config.Proxy2));
    ui->editProxy2->setText(addressText(config.Proxy3));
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
    if (!checkAddressFields({ ui->editIP, ui->editNetmask, ui->editGateway, ui->editManagerIP, ui->editProxy0,
                              ui->editProxy1, ui->editProxy2 })) {
        warnBadAddress();
        return;
    }
    config.LocalId = fieldInt(ui->editLocalID);
    config.GroupId = fieldInt(ui->editGroupID);
    config.ZoneMagic = fieldInt(ui->editZoneMagic);
    config.DhcpEnable = ui->combDhcp->currentIndex();
    config.ScenarioType = ui->combSceneLevel->currentIndex();
    config.SilenceThreshold = ui->combBackgroundLevel->currentIndex();
    config.RunningMode = ui->combRunningMode->currentIndex();
    config.JBDepth = fieldInt(ui->editBufferDepth);
    config.GroupModeInitial = ui->combGroupMode->currentIndex();
    config.IPAddress = checkedAddressOf(ui->editIP);
    config.Netmask = checkedAddressOf(ui->editNetmask);
    config.Gateway = checkedAddressOf(ui->editGateway);
    config.ManagerIp = checkedAddressOf(ui->editManagerIP);
    config.Proxy = checkedAddressOf(ui->editProxy0);
    config.Proxy2 = checkedAddressOf(ui->editProxy1);
    config.Proxy3 = checkedAddressOf(ui->editProxy2);
    sendConfig(false);
}
