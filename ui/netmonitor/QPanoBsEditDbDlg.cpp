/*
 * Shows the placed stations in a table and hands add, edit and delete on to the facade or to a
 * QPanoDeviceCfgDlg. The table is no store of its own: refreshTable empties it and reads the
 * placements again after each form and each delete attempt. Every cell carries its row's serial
 * under Qt::UserRole, which is how the edit and delete slots find their station. The buttons and
 * the context menu trigger the same two actions, so each operation has one code path.
 */
#include "QPanoBsEditDbDlg.h"
#include "ui_QPanoBsEditDbDlg.h"

#include "common/ListTable.h"

#include "NetMonitorLogic.h"
#include "common/FramelessPanel.h"
#include "QPanoDeviceCfgDlg.h"
#include "VelHalApi.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include "history/QSiteHistory.h"

QPanoBsEditDbDlg::QPanoBsEditDbDlg(VelHalApi *api, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QPanoBsEditDbDlg)
    , m_api(api)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    placeFramelessPanelOnShow(this);
    initTable();
    refreshTable();
}

QPanoBsEditDbDlg::~QPanoBsEditDbDlg()
{
    delete ui;
}

void QPanoBsEditDbDlg::initTable()
{
    QTableWidget *table = ui->m_tablePanoBs;
    styleListTable(table, { tr("序列号"), tr("维护状态"), tr("名字") });
}

void QPanoBsEditDbDlg::refreshTable()
{
    QTableWidget *table = ui->m_tablePanoBs;
    table->setRowCount(0);
    const QStringList serials = m_api->getPanoAllBsSrial();
    for (const QString &serial : serials)
        addBsRow(serial, m_api->getPanoUseStatus(serial), m_api->getPanoBsName(serial));
    // Serials are compared as text, not as numbers: 10 comes before 9.
    table->sortItems(0, Qt::AscendingOrder);
}

void QPanoBsEditDbDlg::addBsRow(const QString &serial, int useStatus, const QString &name)
{
    QTableWidget *table = ui->m_tablePanoBs;
    const int row = table->rowCount();
    table->insertRow(row);
    const QStringList texts { serial, panoUseStatusText(useStatus), name };
    for (int c = 0; c < texts.size(); ++c) {
        auto *item = new QTableWidgetItem(texts.at(c));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        item->setData(Qt::UserRole, serial);
        table->setItem(row, c, item);
    }
}

void QPanoBsEditDbDlg::on_m_tablePanoBs_customContextMenuRequested(QPoint pos)
{
    Q_UNUSED(pos)
    QMenu *menu = new QMenu(this);
    menu->addAction(ui->actAdd);
    menu->addAction(ui->actDelete);
    menu->exec(QCursor::pos());
    // exec() blocks until the menu closes, so it can be freed here. The menu does not own actions
    // added this way; they stay usable.
    delete menu;
}

void QPanoBsEditDbDlg::on_m_tablePanoBs_doubleClicked(QModelIndex index)
{
    Q_UNUSED(index)
    QTableWidgetItem *item = ui->m_tablePanoBs->currentItem();
    if (!item)
        return;
    const QString serial = item->data(Qt::UserRole).toString();
    {
        // The inner block destroys the form before the list is read again. The result of exec() is
        // not asked: the form closes the same way with and without a save.
        QPanoDeviceCfgDlg form(m_api, serial, nullptr);
        form.exec();
    }
    refreshTable();
}

void QPanoBsEditDbDlg::on_m_btnClose_clicked()
{
    close();
}

void QPanoBsEditDbDlg::on_actAdd_triggered()
{
    {
        QPanoDeviceCfgDlg form(m_api, QString(), nullptr);
        form.exec();
    }
    refreshTable();
}

void QPanoBsEditDbDlg::on_actDelete_triggered()
{
    QTableWidgetItem *item = ui->m_tablePanoBs->currentItem();
    if (!item) {
        QMessageBox::information(this, tr("删除"), tr("请先在列表中选择要删除的基站。"), QMessageBox::Ok);
        return;
    }
    const QString serial = item->data(Qt::UserRole).toString();
    const QString name = m_api->getPanoBsName(serial);
    // The two-argument arg() fills both places in one pass, so a name that itself contains %2
    // appears unchanged.
    const QString question = name.isEmpty()
        ? tr("确定要从全景图中删除序列号为 %1 的基站吗？").arg(serial)
        : tr("确定要从全景图中删除基站“%1”（序列号 %2）吗？").arg(name, serial);
    if (QMessageBox::question(this, tr("删除"), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const QSiteHistory::SourceScope source(m_api->history(), tr("联网管理"));
    // Any result but 0 is a failure. The reload below runs either way, so the table shows what is
    // stored.
    if (m_api->DeletePanoBs(serial) != 0)
        QMessageBox::warning(this, tr("警告"), tr("删除基站 %1 失败：全景图数据库无法写入。").arg(serial),
                             QMessageBox::Ok);
    refreshTable();
}

void QPanoBsEditDbDlg::on_m_btnAdd_clicked()
{
    ui->actAdd->trigger();
}

void QPanoBsEditDbDlg::on_m_btnDelete_clicked()
{
    ui->actDelete->trigger();
}

void QPanoBsEditDbDlg::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    paintFramelessPanel(this, isMaximized());
}
