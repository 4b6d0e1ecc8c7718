/*
 * Ties one form's widgets to fields of the configuration record and leaves showing, checking and
 * sending to the base class. The constructor's order matters: the widgets must exist first, then
 * the record is loaded and the lists are filled, and only then can setFields show the stored
 * values.
 */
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

    // An emptied number counts as 0. ZoneMagic accepts that, while LocalId, GroupId and JBDepth
    // start at 1, so leaving them empty is refused.
    setFields(QList<DevCfg::Field> {
        { ui->editLocalID, &BS_CONFIG::LocalId, FieldKind::Integer, 1, 99 },
        { ui->editGroupID, &BS_CONFIG::GroupId, FieldKind::Integer, 1, 32 },
        { ui->editZoneMagic, &BS_CONFIG::ZoneMagic, FieldKind::Integer, 0, 100 },
        { ui->combDhcp, &BS_CONFIG::DhcpEnable, FieldKind::Choice },
        { ui->combSceneLevel, &BS_CONFIG::ScenarioType, FieldKind::Choice },
        { ui->combBackgroundLevel, &BS_CONFIG::SilenceThreshold, FieldKind::Choice },
        { ui->combRunningMode, &BS_CONFIG::RunningMode, FieldKind::Choice },
        { ui->editBufferDepth, &BS_CONFIG::JBDepth, FieldKind::Integer, 1, 1000 },
        { ui->combGroupMode, &BS_CONFIG::GroupModeInitial, FieldKind::Choice },
    } + DevCfg::networkFields(this));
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
    applyFields(false);
}
