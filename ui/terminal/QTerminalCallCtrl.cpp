#include "QTerminalCallCtrl.h"
#include "ui_QTerminalCallCtrl.h"

#include "QTermianlEditDlg.h"
#include "QTerminalCallItem.h"
#include "registry/QTerminalDB.h"
#include "TerminalCallState.h"
#include "VelHalApi.h"

#include <QEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QSqlRecord>
#include <QVariant>
#include "history/QSiteHistory.h"

namespace {
constexpr int kBroadcastMs = 1000;
} // namespace

QTerminalCallCtrl::QTerminalCallCtrl(VelHalApi *api, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QTerminalCallCtrl)
    , m_api(api)
    , store(new QTerminalDB(QStringLiteral("TerminalCallCtrl")))
{
    ui->setupUi(this);
    m_tileGrid = new QGridLayout(ui->scrollAreaWidget);
    // Packed to the top left; no filler column, whose spacing would not be counted in the column count.
    m_tileGrid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The viewport narrows when the vertical scroll bar comes: the columns follow its width, not the panel's.
    ui->scrollArea->viewport()->installEventFilter(this);

    store->OpenDb();
    for (const QSqlRecord &rec : store->findAllRecord()) {
        const int id = rec.value(QStringLiteral("ID")).toInt();
        m_api->addTerminalToManager(unsigned(id));
        appendTile(id, rec.value(QStringLiteral("Name")).toString());
    }
    layoutTiles();

    // A status changed elsewhere (the control API, another tile's window) shows on its tile at once.
    connect(m_api, &VelHalApi::terminalCallStatusChanged, this, &QTerminalCallCtrl::on_terminalCallStatusChanged);
    // Stored or renamed elsewhere (a restored site file, the control API): the tile shows it at once.
    connect(m_api, &VelHalApi::terminalStored, this, &QTerminalCallCtrl::on_terminalStored);

    timer.setInterval(kBroadcastMs);
    connect(&timer, &QTimer::timeout, this, &QTerminalCallCtrl::on_terminalTimerout);
    timer.start();
}

QTerminalCallCtrl::~QTerminalCallCtrl()
{
    timer.stop();
    delete store;
    delete ui;
}

void QTerminalCallCtrl::addTile(int ID, const QString &name)
{
    appendTile(ID, name);
    layoutTiles();
}

void QTerminalCallCtrl::appendTile(int ID, const QString &name)
{
    auto *tile = new QTerminalCallItem(m_api, ID, name, ui->scrollAreaWidget);
    connect(tile, &QTerminalCallItem::terminalDelete, this, &QTerminalCallCtrl::on_terminalDelete);
    m_tileList.append(tile);
}

void QTerminalCallCtrl::layoutTiles()
{
    for (QTerminalCallItem *tile : qAsConst(m_tileList))
        m_tileGrid->removeWidget(tile);
    const QMargins m = m_tileGrid->contentsMargins();
    const QVector<QPoint> cells = TerminalCallState::gridCells(m_tileList.size(), ui->scrollArea->viewport()->width(),
                                                               m_tileGrid->horizontalSpacing(), m.left() + m.right());
    for (int j = 0; j < cells.size(); ++j)
        m_tileGrid->addWidget(m_tileList.at(j), cells.at(j).y(), cells.at(j).x());
}

bool QTerminalCallCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == ui->scrollArea->viewport()) {
        const int width = ui->scrollArea->viewport()->width();
        if (width != m_laidOutWidth) {
            m_laidOutWidth = width;
            layoutTiles();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QTerminalCallCtrl::on_btnAddTerminal_clicked()
{
    QTermianlEditDlg dlg(this);
    QSet<int> taken;
    for (QTerminalCallItem *tile : qAsConst(m_tileList))
        taken.insert(tile->getID());
    dlg.setTakenIds(taken);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const int id = dlg.getID();
    const QString name = dlg.getName();
    if (store->insert(id, name) < 0) {
        QMessageBox::warning(this, tr("警告"),
                             tr("终端 %1 无法保存到数据库（数据库未打开或只读）。请检查数据目录的写权限后重试。").arg(id));
        return;
    }
    // The tile first: registering announces the terminal, and an announced terminal without a tile gets one.
    addTile(id, name);
    m_api->addTerminalToManager(unsigned(id));
    m_api->history()->record(QSiteHistory::KindTerminalAdd, QString::number(id),
                             { { QStringLiteral("name"), QString(), name } }, tr("终端控制"));
}

void QTerminalCallCtrl::on_terminalDelete(int devID)
{
    const QString name = store->findNameByID(devID);
    // A terminal still stored would come back at the next start: it keeps its tile and its registration.
    if (store->remove(devID) < 0) {
        QMessageBox::warning(this, tr("警告"),
                             tr("终端 %1 无法从数据库删除（数据库未打开）。终端仍保留；请检查数据目录后重试。").arg(devID));
        return;
    }
    m_api->history()->record(QSiteHistory::KindTerminalRemove, QString::number(devID),
                             { { QStringLiteral("name"), name, QString() } }, tr("终端控制"));
    for (int j = m_tileList.size() - 1; j >= 0; --j) {
        QTerminalCallItem *tile = m_tileList.at(j);
        if (tile->getID() != devID)
            continue;
        m_tileList.removeAt(j);
        m_tileGrid->removeWidget(tile);
        tile->hide();
        // The tile is still inside its delete button's click when it asks for this.
        tile->deleteLater();
    }
    m_api->removeTerminalFromManager(unsigned(devID));
    layoutTiles();
}

void QTerminalCallCtrl::on_terminalCallStatusChanged(int terminalId, int status)
{
    QTerminalCallItem *found = nullptr;
    for (QTerminalCallItem *tile : qAsConst(m_tileList)) {
        if (tile->getID() == terminalId)
            found = tile;
    }
    // Terminals added or deleted elsewhere (the control API) are in the store or gone from it by now; a terminal
    // only unregistered from the call control keeps its tile.
    bool stored = false;
    QString name;
    if (!found || status == TERMINAL_CALL_UNREGISTERED) {
        for (const QSqlRecord &rec : store->findAllRecord()) {
            if (rec.value(QStringLiteral("ID")).toInt() == terminalId) {
                stored = true;
                name = rec.value(QStringLiteral("Name")).toString();
            }
        }
    }
    if (!found) {
        if (stored && status != TERMINAL_CALL_UNREGISTERED)
            addTile(terminalId, name);
        return;
    }
    if (status == TERMINAL_CALL_UNREGISTERED && !stored) {
        m_tileList.removeOne(found);
        m_tileGrid->removeWidget(found);
        found->hide();
        found->deleteLater();
        layoutTiles();
        return;
    }
    found->applyStatus(status);
}

void QTerminalCallCtrl::on_terminalStored(int terminalId, const QString &name)
{
    for (QTerminalCallItem *tile : qAsConst(m_tileList)) {
        if (tile->getID() == terminalId) {
            tile->setName(name);
            return;
        }
    }
    addTile(terminalId, name);
}

void QTerminalCallCtrl::on_terminalTimerout()
{
    m_api->sendAllTerminalCallCtrlStatus();
}
