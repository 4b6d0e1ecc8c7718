/*
 * Ties the form of a device that follows a video switcher to the configuration record, with lists
 * that react to each other. Choosing a brand refills the models and presets the two tally lists;
 * choosing a model presets them again. These reactions also run while the constructor fills and
 * shows the lists.
 */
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
    // The first brand added becomes the current one and so runs the brand reaction; the catalogue
    // and the tally lists have to be ready by then.
    SwitcherLists::fillBrands(ui->combSwitcherBrand, catalogue);
    // Takes the stored brand, not the row the brand list shows at this point, so loadConfig must
    // have run.
    SwitcherLists::fillModels(ui->combSwitcherModel, catalogue, config.SwitcherBand);

    // Brand and model presets first, then the stored values, so the dialog shows what the device holds.
    setFields(QList<DevCfg::Field> {
        { ui->editZoneMagic, &BS_CONFIG::ZoneMagic, FieldKind::Integer, 0, 100 },
        { ui->combDhcp, &BS_CONFIG::DhcpEnable, FieldKind::Choice },
        { ui->editBufferDepth, &BS_CONFIG::JBDepth, FieldKind::Integer, 1, 1000 },
        { ui->combGroupMode, &BS_CONFIG::GroupModeInitial, FieldKind::Choice },
    } + DevCfg::networkFields(this) + QList<DevCfg::Field> {
        // Checked like the others: an address the device cannot use is refused, not sent as 255.255.255.255.
        { ui->editBmdIp, &BS_CONFIG::AtemIp, FieldKind::Address },
        { ui->editBmdPort, &BS_CONFIG::AtemPort, FieldKind::Number, 0, 65535 },
        { ui->combSwitcherBrand, &BS_CONFIG::SwitcherBand, FieldKind::Choice },
        { ui->combSwitcherModel, &BS_CONFIG::SwitcherModel, FieldKind::Choice },
        { ui->combTallyType, &BS_CONFIG::TallyType, FieldKind::Choice },
        { ui->combTallyGpioType, &BS_CONFIG::TallyGpioType, FieldKind::Choice },
        { ui->combNwTallyEnable, &BS_CONFIG::NwTallyEnable, FieldKind::Choice },
    });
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
    applyFields(true);
}

// Runs for the operator's choice and for the stored brand alike. With brand 2 and model 3 stored,
// showing the brand selects model 0, showing the model selects 3 with its presets, and the stored
// tally values follow. Tally rows placed earlier in the field table would be overwritten by the
// presets.
void QIfCfgDlg::on_combSwitcherBrand_currentIndexChanged(int index)
{
    // setupUi connects the slots by name before the catalogue is created.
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
