/*
 * Ties a form's widgets to fields of the configuration record; the base class shows, checks and
 * sends them. The record is loaded and the lists are filled before setFields, because a choice is
 * stored as its list position and an empty list has no position to select.
 */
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

    // The upper bound of CallMagic, nine digits, still fits the int that holds a field's range.
    setFields(QList<DevCfg::Field> {
        { ui->editChannel, &BS_CONFIG::Channel, FieldKind::Integer, 1, 100 },
        { ui->editCallMagic, &BS_CONFIG::CallMagic, FieldKind::Integer, 1, 999999999 },
        { ui->editZoneMagic, &BS_CONFIG::ZoneMagic, FieldKind::Integer, 0, 100 },
        { ui->combDhcp, &BS_CONFIG::DhcpEnable, FieldKind::Choice },
        { ui->combWirelessRepeate, &BS_CONFIG::WirelessRepeat, FieldKind::Choice },
        { ui->combRunningMode, &BS_CONFIG::RunningMode, FieldKind::Choice },
        { ui->editBufferDepth, &BS_CONFIG::JBDepth, FieldKind::Integer, 1, 1000 },
        { ui->combGroupMode, &BS_CONFIG::GroupModeInitial, FieldKind::Choice },
        { ui->combNetSync, &BS_CONFIG::NetworkSync, FieldKind::Choice },
    } + DevCfg::networkFields(this));
    appliedFlag = false;
}

QRpCfgDlg::~QRpCfgDlg()
{
    // Frees only the structure of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void QRpCfgDlg::on_btnClose_clicked()
{
    close();
}

void QRpCfgDlg::on_btnSet_clicked()
{
    applyFields(true);
}
