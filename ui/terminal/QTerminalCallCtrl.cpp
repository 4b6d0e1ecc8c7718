#include "QTerminalCallCtrl.h"

#include "common/TextFit.h"
#include "ui_QTerminalCallCtrl.h"

#include "QTermianlEditDlg.h"
#include "QTerminalCallItem.h"
#include "TerminalCallState.h"
#include "VelHalApi.h"
#include "registry/QTerminalDB.h"
#include "registry/QTerminalManager.h"

#include "history/QSiteHistory.h"
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlRecord>
#include <QTimer>
#include <QVariant>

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
    buildToolbar();

    store->OpenDb();
    for (const QSqlRecord &rec : store->findAllRecord()) {
        const int id = rec.value(QStringLiteral("ID")).toInt();
        // The library registered the terminals stored at its start; one stored since is registered here. A row
        // an older version stored outside 1-255 stays listed, flagged, and is never registered: its broadcast
        // would switch the terminal whose ID is its low 8 bits.
        if (isTerminalIdInRange(id))
            m_api->addTerminalToManager(unsigned(id));
        appendTile(id, rec.value(QStringLiteral("Name")).toString());
    }
    layoutTiles();

    // A status changed elsewhere (the control API, another tile's window) shows on its tile at once.
    connect(m_api, &VelHalApi::terminalCallStatusChanged, this, &QTerminalCallCtrl::on_terminalCallStatusChanged);
    // Stored or renamed elsewhere (a restored site file, the control API): the tile shows it at once.
    connect(m_api, &VelHalApi::terminalStored, this, &QTerminalCallCtrl::on_terminalStored);
    connect(m_api, &VelHalApi::terminalCallStatusReported, this, &QTerminalCallCtrl::on_terminalCallStatusReported);
}

QTerminalCallCtrl::~QTerminalCallCtrl()
{
    delete store;
    delete ui;
}

void QTerminalCallCtrl::buildToolbar()
{
    auto *bar = new QHBoxLayout;
    bar->setSpacing(6);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("editFilter"));
    m_filter->setPlaceholderText(tr("按名称或编号筛选"));
    m_filter->setToolTip(tr("只显示名称或编号中含有这段文字的终端；Esc 清除"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setMaxLength(64);
    m_filter->setMaximumWidth(320);
    m_filter->setMinimumWidth(qMin(320, qMax(180, TextFit::lineEditWidth(m_filter, m_filter->placeholderText()))));
    connect(m_filter, &QLineEdit::textChanged, this, &QTerminalCallCtrl::setFilter);
    m_filter->installEventFilter(this);
    bar->addWidget(m_filter);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("labCount"));
    bar->addWidget(m_count);

    bar->addStretch(1);
    ui->verticalLayout_2->insertLayout(0, bar);

    // Selection, switching several together and the compact mode sit in the column under the add button,
    // so that the panel stays as narrow as its tiles allow.
    int row = ui->verticalLayout->indexOf(ui->btnAddTerminal) + 1;
    QList<QPushButton *> column;
    auto button = [this, &row, &column](const QString &objectName, const QString &text, const QString &tip) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(objectName);
        b->setToolTip(tip);
        column.append(b);
        b->setMinimumHeight(26);
        ui->verticalLayout->insertWidget(row++, b);
        return b;
    };
    auto gap = [this, &row] { ui->verticalLayout->insertSpacing(row++, 10); };
    gap();
    QPushButton *all = button(QStringLiteral("btnSelectAll"), tr("全选"), tr("选中筛选后显示的所有终端"));
    connect(all, &QPushButton::clicked, this, [this] {
        for (QTerminalCallItem *t : shownTiles())
            t->setSelected(true);
    });
    QPushButton *none = button(QStringLiteral("btnSelectNone"), tr("取消选择"), tr("取消所有终端的选中"));
    connect(none, &QPushButton::clicked, this, [this] {
        for (QTerminalCallItem *t : qAsConst(m_tileList))
            t->setSelected(false);
    });
    gap();
    struct Batch
    {
        const char *name;
        QString text;
        QString tip;
        bool send;
        bool on;
    };
    const Batch batches[] = {
        { "btnSelSendOn", tr("发送开"), tr("打开所有选中终端的发送（可以讲话）"), true, true },
        { "btnSelSendOff", tr("发送关"), tr("关闭所有选中终端的发送（不能讲话）"), true, false },
        { "btnSelRecvOn", tr("接收开"), tr("打开所有选中终端的接收（可以收听）"), false, true },
        { "btnSelRecvOff", tr("接收关"), tr("关闭所有选中终端的接收（听不到）"), false, false },
    };
    for (const Batch &b : batches) {
        QPushButton *btn = button(QLatin1String(b.name), b.text, b.tip);
        const bool send = b.send;
        const bool on = b.on;
        connect(btn, &QPushButton::clicked, this, [this, send, on] { switchSelected(send, on); });
        m_batchButtons.append(btn);
    }
    gap();
    QPushButton *compact = button(QStringLiteral("btnCompact"), tr("紧凑显示"), tr("缩小终端方块，一屏显示更多终端"));
    compact->setCheckable(true);
    connect(compact, &QPushButton::toggled, this, &QTerminalCallCtrl::setCompact);
    // One width for the column: the add button's, or what the longest text needs (English is longer).
    int width = ui->btnAddTerminal->maximumWidth();
    for (QPushButton *b : qAsConst(column))
        width = qMax(width, b->fontMetrics().horizontalAdvance(b->text()) + 18);
    for (QPushButton *b : qAsConst(column))
        b->setFixedWidth(width);
    updateSelectionCount();
}

QList<QTerminalCallItem *> QTerminalCallCtrl::shownTiles() const
{
    QList<QTerminalCallItem *> shown;
    const QString filter = m_filter ? m_filter->text() : QString();
    for (QTerminalCallItem *t : m_tileList) {
        if (TerminalCallState::matchesFilter(t->getID(), t->getName(), filter))
            shown.append(t);
    }
    return shown;
}

QList<QTerminalCallItem *> QTerminalCallCtrl::selectedTiles() const
{
    QList<QTerminalCallItem *> selected;
    for (QTerminalCallItem *t : shownTiles()) {
        if (t->isSelected())
            selected.append(t);
    }
    return selected;
}

void QTerminalCallCtrl::updateSelectionCount()
{
    const int shown = shownTiles().size();
    const int selected = selectedTiles().size();
    if (m_tileList.isEmpty())
        m_count->setText(QString());
    else if (shown == 0)
        m_count->setText(tr("没有匹配的终端"));
    else
        m_count->setText(tr("显示 %1 / %2，已选 %3").arg(shown).arg(m_tileList.size()).arg(selected));
    for (QPushButton *b : qAsConst(m_batchButtons))
        b->setEnabled(selected > 0);
}

void QTerminalCallCtrl::switchSelected(bool send, bool on)
{
    const QSiteHistory::SourceScope source(m_api->history(), tr("终端控制"));
    for (QTerminalCallItem *t : selectedTiles()) {
        if (!t->isAddressable())
            continue;
        const int status = m_api->getTerminalStatusByID(unsigned(t->getID()));
        const int next
            = send ? TerminalCallState::statusWithSend(status, on) : TerminalCallState::statusWithRecv(status, on);
        if (next != status)
            m_api->setTerminalStatusByID(unsigned(t->getID()), TERMINAL_CALL_STATUS(next));
        t->applyStatus(m_api->getTerminalStatusByID(unsigned(t->getID())));
    }
}

void QTerminalCallCtrl::setCompact(bool compact)
{
    m_compact = compact;
    for (QTerminalCallItem *t : qAsConst(m_tileList))
        t->setCompact(compact);
    m_tileGrid->setSpacing(compact ? 4 : 6);
    layoutTiles();
}

void QTerminalCallCtrl::setFilter(const QString &)
{
    layoutTiles();
}

void QTerminalCallCtrl::addTile(int ID, const QString &name)
{
    appendTile(ID, name);
    layoutTiles();
}

void QTerminalCallCtrl::appendTile(int ID, const QString &name)
{
    auto *tile = new QTerminalCallItem(m_api, ID, name, ui->scrollAreaWidget);
    tile->setCompact(m_compact);
    connect(tile, &QTerminalCallItem::terminalDelete, this, &QTerminalCallCtrl::on_terminalDelete);
    connect(tile, &QTerminalCallItem::selectionChanged, this, &QTerminalCallCtrl::updateSelectionCount);
    m_tileList.append(tile);
}

void QTerminalCallCtrl::layoutTiles()
{
    for (QTerminalCallItem *tile : qAsConst(m_tileList))
        m_tileGrid->removeWidget(tile);
    const QList<QTerminalCallItem *> shown = shownTiles();
    for (QTerminalCallItem *tile : qAsConst(m_tileList))
        tile->setVisible(shown.contains(tile));
    const QMargins m = m_tileGrid->contentsMargins();
    const QVector<QPoint> cells = TerminalCallState::gridCells(
        shown.size(), ui->scrollArea->viewport()->width(), m_tileGrid->horizontalSpacing(), m.left() + m.right(),
        m_compact ? TerminalCallState::kCompactTileWidth : TerminalCallState::kTileWidth);
    for (int j = 0; j < cells.size(); ++j)
        m_tileGrid->addWidget(shown.at(j), cells.at(j).y(), cells.at(j).x());
    updateSelectionCount();
}

bool QTerminalCallCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filter && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_filter->text().isEmpty()) {
        m_filter->clear();
        return true;
    }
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
        QMessageBox::warning(
            this, tr("警告"),
            tr("终端 %1 无法保存到数据库（数据库未打开或只读）。请检查数据目录的写权限后重试。").arg(id));
        return;
    }
    // The tile first: registering announces the terminal, and an announced terminal without a tile gets one.
    addTile(id, name);
    m_api->addTerminalToManager(unsigned(id));
    QTerminalCallItem *added = m_tileList.last();
    added->applyStatus(m_api->getTerminalStatusByID(unsigned(id)));
    // The new tile is where the operator looks next: shown whatever the filter, and scrolled to.
    if (!TerminalCallState::matchesFilter(id, name, m_filter->text()))
        m_filter->clear();
    QPointer<QTerminalCallItem> guard(added);
    QTimer::singleShot(0, this, [this, guard] {
        if (!guard)
            return;
        // The grid and the scroll area's widget take their new size first, or the tile is sought where the
        // filtered layout had it.
        m_tileGrid->activate();
        QCoreApplication::sendPostedEvents(ui->scrollAreaWidget, QEvent::LayoutRequest);
        ui->scrollArea->ensureWidgetVisible(guard, 0, 8);
    });
    m_api->history()->record(QSiteHistory::KindTerminalAdd, QString::number(id),
                             { { QStringLiteral("name"), QString(), name } }, tr("终端控制"));
}

void QTerminalCallCtrl::on_terminalDelete(int devID)
{
    const QString name = store->findNameByID(devID);
    // A terminal still stored would come back at the next start: it keeps its tile and its registration.
    if (store->remove(devID) < 0) {
        QMessageBox::warning(
            this, tr("警告"),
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

void QTerminalCallCtrl::on_terminalCallStatusReported(int terminalId, int status)
{
    for (QTerminalCallItem *tile : qAsConst(m_tileList)) {
        if (tile->getID() == terminalId)
            tile->showReported(status);
    }
}

