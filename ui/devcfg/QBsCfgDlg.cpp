/*
 * Builds the form for one device's configuration and ties its widgets to the fields of BS_CONFIG.
 * The constructor loads the configuration, fills the choice lists and then hands the base class a
 * table of widget, field, kind and range. A change of brand refills the models, and a change of
 * brand or model selects the matching tally presets from the catalogue. The Set button passes the
 * form to the base class through applyFields().
 */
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
    // Also connects the on_... slots by name, so they can run from here on; until the catalogue
    // exists they return at once.
    ui->setupUi(this);
    loadConfig();
    catalogue = new QSwitcherInfo;

    // The lists go in before the fields are bound, because an empty combo box has no entry that
    // could be selected.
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
    // The models depend on the brand, so the list is built for the stored brand before the stored
    // model is to be shown in it.
    SwitcherLists::fillModels(ui->combSwitcherModel, catalogue, config.SwitcherBand);

    // Brand and model run their reactions (catalogue presets); the stored tally values are shown after
    // them so that the dialog opens with what the device holds.
    setFields(QList<DevCfg::Field> {
        { ui->editChannel, &BS_CONFIG::Channel, FieldKind::Integer, 0, 100 },
        { ui->editCallMagic, &BS_CONFIG::CallMagic, FieldKind::Integer, 1, 999999999 },
        { ui->editZoneMagic, &BS_CONFIG::ZoneMagic, FieldKind::Integer, 0, 100 },
        { ui->combDhcp, &BS_CONFIG::DhcpEnable, FieldKind::Choice },
        { ui->combSceneLevel, &BS_CONFIG::ScenarioType, FieldKind::Choice },
        { ui->combBackgroundLevel, &BS_CONFIG::SilenceThreshold, FieldKind::Choice },
        { ui->combWirelessRepeate, &BS_CONFIG::WirelessRepeat, FieldKind::Choice },
        { ui->combRunningMode, &BS_CONFIG::RunningMode, FieldKind::Choice },
        { ui->editBufferDepth, &BS_CONFIG::JBDepth, FieldKind::Integer, 1, 1000 },
        { ui->combGroupMode, &BS_CONFIG::GroupModeInitial, FieldKind::Choice },
        { ui->combNetSync, &BS_CONFIG::NetworkSync, FieldKind::Choice },
        { ui->combNetTally, &BS_CONFIG::NwTallyEnable, FieldKind::Choice },
        { ui->combSwticherBrand, &BS_CONFIG::SwitcherBand, FieldKind::Choice },
        { ui->combSwitcherModel, &BS_CONFIG::SwitcherModel, FieldKind::Choice },
        { ui->combTallyType, &BS_CONFIG::TallyType, FieldKind::Choice },
        { ui->comb25InterfaceType, &BS_CONFIG::TallyGpioType, FieldKind::Choice },
    } + DevCfg::networkFields(this) + QList<DevCfg::Field> {
        { ui->editBmdIP, &BS_CONFIG::AtemIp, FieldKind::Address },
        { ui->editBmdPort, &BS_CONFIG::AtemPort, FieldKind::Number, 0, 65535 },
        { ui->combBmdTallyExt, &BS_CONFIG::BmdTallyExt, FieldKind::Choice },
    });
    // Cleared last, so that a freshly filled form does not count as applied.
    appliedFlag = false;
}

QBsCfgDlg::~QBsCfgDlg()
{
    delete catalogue;
    // Frees only the structure of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void QBsCfgDlg::on_btnClose_clicked()
{
    close();
}

void QBsCfgDlg::on_btnSet_clicked()
{
    applyFields(false);
}

void QBsCfgDlg::on_combSwticherBrand_currentIndexChanged(int index)
{
    if (!catalogue)
        return;
    SwitcherLists::fillModels(ui->combSwitcherModel, catalogue, index);
    // If the refilled list already stands on entry 0, this emits no signal and the model slot does
    // not run; the presets are therefore selected explicitly below.
    ui->combSwitcherModel->setCurrentIndex(0);
    SwitcherLists::selectPresets(catalogue, index, 0, ui->combTallyType, ui->comb25InterfaceType);
}

void QBsCfgDlg::on_combSwitcherModel_currentIndexChanged(int index)
{
    if (!catalogue)
        return;
    // The model number counts within its brand, so the catalogue needs both positions.
    SwitcherLists::selectPresets(catalogue, ui->combSwticherBrand->currentIndex(), index, ui->combTallyType,
                                 ui->comb25InterfaceType);
}
