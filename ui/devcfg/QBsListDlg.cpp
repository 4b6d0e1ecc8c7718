#include "QBsListDlg.h"
#include "ui_QBsListDlg.h"

#include "shell/HalApiGlobal.h"
#include "QBsCfgDlg.h"
#include "QCodeConvert.h"
#include "QCtCfgDlg.h"
#include "QDevCfgCommon.h"
#include "QDevCfgLink.h"
#include "QDtCfgDlg.h"
#include "QIfCfgDlg.h"
#include "catalogue/QNameTable.h"
#include "QRpCfgDlg.h"
#include "VelHalApi.h"

#include <QHeaderView>

#include <cstring>

namespace {

// Orders rows by the type name's characters; the default item order is locale-aware collation.
class TypeNameItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem &other) const override
    {
        return QString::compare(text(), other.text(), Qt::CaseSensitive) < 0;
    }
};

QTableWidgetItem *rowItem(QTableWidgetItem *item, const QString &serial)
{
    item->setData(Qt::UserRole, serial);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

QBsListDlg::QBsListDlg(QWidget *parent, QDevCfgLink *link)
    : QWidget(parent)
    , ui(new Ui::QBsListDlg)
    , link(link ? link : QDevCfgLink::facade())
{
    ui->setupUi(this);
    QHeaderView *header = ui->tableBsList->horizontalHeader();
    header->setFixedHeight(40);
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(100);
    ui->tableBsList->verticalHeader()->setVisible(false);
    ui->tableBsList->verticalHeader()->setMinimumSectionSize(40);
    ui->tableBsList->verticalHeader()->setDefaultSectionSize(40);

    nameTable = new QNameTable;
    deviceTypeNames = DevCfg::deviceTypeNames();
    if (g_halApi)
        connect(g_halApi, &VelHalApi::reportBsConfigToUi, this, &QBsListDlg::on_reportBsConfig, Qt::DirectConnection);
}

QBsListDlg::~QBsListDlg()
{
    delete nameTable;
    delete ui;
}

void QBsListDlg::on_reportBsConfig(char *pSerial, PBS_CONFIG pCfg)
{
    if (!pSerial || !pCfg)
        return;
    const QString serial = QString::fromUtf8(pSerial);
    const QString name = nameTable->getNameBySerial(serial);
    const QString address = DevCfg::addressText(pCfg->IPAddress);
    // The list has seven names; a type outside it must not index past its end.
    const QString typeName = (pCfg->DevType >= 0 && pCfg->DevType < deviceTypeNames.size())
        ? deviceTypeNames.at(pCfg->DevType)
        : QStringLiteral("未知设备");

    QTableWidget *table = ui->tableBsList;
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, rowItem(new TypeNameItem(typeName), serial));
    table->setItem(row, 1, rowItem(new QTableWidgetItem(QString::number(pCfg->ZoneMagic)), serial));
    table->setItem(row, 2, rowItem(new QTableWidgetItem(address), serial));
    table->setItem(row, 3, rowItem(new QTableWidgetItem(name), serial));
    // A stable sort: rows of one type keep their order of arrival.
    table->sortItems(0, Qt::AscendingOrder);
}

void QBsListDlg::on_btnRefresh_clicked()
{
    ui->tableBsList->setRowCount(0);
    link->disableAllBsStatus();
    link->sendAutoDiscovery();
}

void QBsListDlg::on_tableBsList_doubleClicked(QModelIndex index)
{
    Q_UNUSED(index)
    const QTableWidgetItem *current = ui->tableBsList->currentItem();
    if (!current)
        return;
    const QString serial = current->data(Qt::UserRole).toString();

    char local[128];
    std::memset(local, 0, sizeof local);
    QCodeConvert().utf8ToLocal(serial, local, sizeof local);
    const PBS_CONFIG cfg = link->getBsConfig(local);
    if (!cfg)
        return;

    QDevCfgDlgBase *dlg = createDialog(cfg->DevType, serial);
    if (!dlg)
        return;
    dlg->exec();
    if (dlg->isApplied())
        ui->tableBsList->removeRow(ui->tableBsList->currentRow());
    delete dlg;
}

QDevCfgDlgBase *QBsListDlg::createDialog(int devType, const QString &serial)
{
    switch (devType) {
    case DEV_TYPE_BS:
        return new QBsCfgDlg(serial, nullptr, link);
    case DEV_TYPE_RP:
        return new QRpCfgDlg(serial, nullptr, link);
    case DEV_TYPE_CT:
        return new QCtCfgDlg(serial, nullptr, link);
    case DEV_TYPE_DT:
        return new QDtCfgDlg(serial, nullptr, link);
    case DEV_TYPE_IF:
        return new QIfCfgDlg(serial, nullptr, link);
    default:
        // Matrix hosts, control panels and unknown types have no configuration dialog.
        return nullptr;
    }
}
