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

    setFields(QList<DevCfg::Field> {
        { ui->editZoneMagic, &BS_CONFIG::ZoneMagic, FieldKind::Integer, 0, 100 },
        { ui->combDhcp, &BS_CONFIG::DhcpEnable, FieldKind::Choice },
        { ui->combSceneLevel, &BS_CONFIG::ScenarioType, FieldKind::Choice },
        { ui->combBackgroundLevel, &BS_CONFIG::SilenceThreshold, FieldKind::Choice },
        { ui->combRunningMode, &BS_CONFIG::RunningMode, FieldKind::Choice },
        { ui->editBufferDepth, &BS_CONFIG::JBDepth, FieldKind::Integer, 1, 1000 },
        { ui->combGroupMode, &BS_CONFIG::GroupModeInitial, FieldKind::Choice },
        { ui->combNetTally, &BS_CONFIG::NwTallyEnable, FieldKind::Choice },
    } + DevCfg::networkFields(this));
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
    applyFields(true);
}
