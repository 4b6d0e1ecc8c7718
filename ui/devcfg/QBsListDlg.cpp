/*
 * Shows the devices in a table and opens the configuration dialog that suits a device's type.
 * Reports come from the link into QBsListModel, and QBsListProxy sorts and filters the rows for
 * the view, so view positions must be mapped before they are used on the model. A dialog works
 * through a NotingLink, whose copy of the sent configuration lets the model wait for the device's
 * echo. A timer of the page's own refreshes the notes on ignored input.
 */
#include "QBsListDlg.h"
#include "common/TextFit.h"
#include "ui_QBsListDlg.h"

#include "DevCfgLists.h"
#include "QBsCfgDlg.h"
#include "QCtCfgDlg.h"
#include "QDevCfgDlgBase.h"
#include "QDevCfgLink.h"
#include "QDtCfgDlg.h"
#include "QIfCfgDlg.h"
#include "QRpCfgDlg.h"
#include "catalogue/QNameTable.h"
#include "common/QCodeConvert.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Hands everything on to the page's link and keeps the configuration a dialog sent, so that the row can
// wait for the device to report it back.
class NotingLink : public QDevCfgLink
{
public:
    explicit NotingLink(QDevCfgLink *inner)
        : m_inner(inner)
    {
    }
    PBS_CONFIG getBsConfig(char *serial) override { return m_inner->getBsConfig(serial); }
    int setBsConfig(char *serial, PBS_CONFIG cfg) override
    {
        // The copy is taken after the inner call, so it holds the configuration as that call left
        // it. cfg must not be null, and a second send from the same dialog replaces the first.
        result = m_inner->setBsConfig(serial, cfg);
        sentCfg = *cfg;
        sent = true;
        return result;
    }
    int getBsStatus(char *serial) override { return m_inner->getBsStatus(serial); }
    qint64 silentMs(char *serial) override { return m_inner->silentMs(serial); }
    void disableAllBsStatus() override { m_inner->disableAllBsStatus(); }
    IgnoredCounts ignoredCounts() override { return m_inner->ignoredCounts(); }
    int sendAutoDiscovery() override { return m_inner->sendAutoDiscovery(); }
    QVector<VelKnownDevice> knownDevices() override { return m_inner->knownDevices(); }
    void connectReports(QObject *receiver, ReportHandler onReport) override
    {
        m_inner->connectReports(receiver, std::move(onReport));
    }

    bool sent = false;
    int result = 0;
    // Has meaning only while sent is true.
    BS_CONFIG sentCfg;

private:
    // Not owned; has to outlive this wrapper.
    QDevCfgLink *m_inner;
};

constexpr int SerialDigits = 24;

} // namespace

QBsListDlg::QBsListDlg(QWidget *parent, QDevCfgLink *link, QBsListModel::Timing timing, std::function<qint64()> clock)
    : QWidget(parent)
    , ui(new Ui::QBsListDlg)
    , m_link(link)
{
    ui->setupUi(this);
    // The name lookup given to the model reads this pointer whenever a row is filled, so the table
    // has to exist before the first tick or report.
    m_nameTable = new QNameTable;
    m_model = new QBsListModel(
        m_link, [this](const QString &serial) { return m_nameTable->getNameBySerial(serial); }, timing,
        std::move(clock), this);
    m_proxy = new QBsListProxy(this);
    m_proxy->setSourceModel(m_model);
    // Rows are sorted and filtered again as their data changes, so a device that goes offline
    // moves up without a click.
    m_proxy->setDynamicSortFilter(true);
    ui->tableBsList->setModel(m_proxy);
    // Faults first: offline devices above the online ones, each group by type.
    ui->tableBsList->sortByColumn(QBsListModel::ColState, Qt::AscendingOrder);

    QHeaderView *header = ui->tableBsList->horizontalHeader();
    header->setFixedHeight(40);
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(90);
    // The whole serial (24 hex digits) stays readable; the other columns share the rest.
    header->setSectionResizeMode(QBsListModel::ColSerial, QHeaderView::Fixed);
    // Room for 24 characters in the table's own font plus 24 pixels; the fixed mode set above
    // keeps the stretching columns from taking it.
    header->resizeSection(QBsListModel::ColSerial,
                          ui->tableBsList->fontMetrics().horizontalAdvance(QString(SerialDigits, QLatin1Char('D')))
                              + 24);
    ui->tableBsList->verticalHeader()->setVisible(false);
    ui->tableBsList->verticalHeader()->setMinimumSectionSize(40);
    ui->tableBsList->verticalHeader()->setDefaultSectionSize(40);
    ui->tableBsList->setTextElideMode(Qt::ElideMiddle);

    connect(ui->editSearch, &QLineEdit::textChanged, m_proxy, &QBsListProxy::setSearchText);
    ui->btnRefresh->setToolTip(tr("重新搜索网络中的设备（已知的设备留在列表中）"));

    // Over the empty table, so that an empty result is not taken for an empty site.
    m_noMatch = new QLabel(tr("没有匹配的设备"), ui->tableBsList->viewport());
    m_noMatch->setObjectName(QStringLiteral("labelNoMatch"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setStyleSheet(QStringLiteral("color: #2b3037; background: transparent;"));
    // A layout on the viewport keeps the note centred while the table is resized.
    auto *overlay = new QVBoxLayout(ui->tableBsList->viewport());
    overlay->addWidget(m_noMatch);
    m_noMatch->hide();
    QFont countFont = ui->labelCount->font();
    countFont.setBold(true);
    ui->labelCount->setFont(countFont);
    for (QAbstractItemModel *m :
         { static_cast<QAbstractItemModel *>(m_model), static_cast<QAbstractItemModel *>(m_proxy) }) {
        connect(m, &QAbstractItemModel::rowsInserted, this, &QBsListDlg::updateCounts);
        connect(m, &QAbstractItemModel::rowsRemoved, this, &QBsListDlg::updateCounts);
        connect(m, &QAbstractItemModel::modelReset, this, &QBsListDlg::updateCounts);
        connect(m, &QAbstractItemModel::layoutChanged, this, &QBsListDlg::updateCounts);
    }
    // Connected on the source model only: the proxy passes the change on, and listening to both
    // would count twice for one update.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &QBsListDlg::updateCounts);
    // Connected after setSearchText, and slots run in the order of connection, so the proxy is
    // already filtered when the rows are counted.
    connect(ui->editSearch, &QLineEdit::textChanged, this, &QBsListDlg::updateCounts);
    ui->labelLinkNotes->hide();
    // Same interval as the model's tick, but a separate timer: setPageShown() does not stop it.
    m_notesTimer.setInterval(timing.tickMs);
    connect(&m_notesTimer, &QTimer::timeout, this, &QBsListDlg::refreshLinkNotes);
    m_notesTimer.start();
    // The two calls form one chain, table to search field to refresh button, so the second starts
    // where the first ends.
    setTabOrder(ui->tableBsList, ui->editSearch);
    setTabOrder(ui->editSearch, ui->btnRefresh);
    ui->tableBsList->installEventFilter(this);
    ui->editSearch->installEventFilter(this);
    // The placeholder whole in either language: a narrow window grows rather than cutting it.
    ui->editSearch->setMinimumWidth(TextFit::lineEditWidth(ui->editSearch, ui->editSearch->placeholderText()));

    // The handler captures this page, which is also handed over as the receiver.
    m_link->connectReports(this, [this](char *serial, PBS_CONFIG cfg) { on_reportBsConfig(serial, cfg); });
    // The known devices are listed at once, before the first tick.
    m_model->tick();
    // With no known devices the tick inserts nothing and emits no signal; this call still puts "0
    // / 0" on the label.
    updateCounts();
}

void QBsListDlg::setPageShown(bool shown)
{
    // Switching on a stopped model reads the known devices at once, so the counts below are taken
    // from fresh rows.
    m_model->setTicking(shown);
    if (shown)
        updateCounts();
}

void QBsListDlg::updateCounts()
{
    // Counts come from the model and not from the proxy, so a search does not alter them: with 3
    // of 5 devices online and none matching, the label still reads 3 / 5 while the note appears.
    // Text of spaces alone counts as no search, as in the proxy.
    ui->labelCount->setText(tr("在线 %1 / %2").arg(m_model->onlineCount()).arg(m_model->rowCount()));
    m_noMatch->setVisible(!ui->editSearch->text().trimmed().isEmpty() && m_proxy->rowCount() == 0);
}

// The model and the proxy are children of the page and go with it; the link belongs to the caller.
QBsListDlg::~QBsListDlg()
{
    delete m_nameTable;
    delete ui;
}

// Handles focus and keys of the table and the search field. Returning true ends the event here;
// false, or the base class's answer, lets the widget handle it as usual.
bool QBsListDlg::eventFilter(QObject *watched, QEvent *event)
{
    QTableView *table = ui->tableBsList;
    if (event->type() == QEvent::FocusIn && watched == table) {
        // The table draws no focus frame: reached by the keyboard, it shows where it is by a selected row.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A click is left out because it chooses its own row, and an existing selection is kept.
        // Without a current row the first one is taken.
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            && !table->selectionModel()->hasSelection() && m_proxy->rowCount() > 0)
            table->selectRow(table->currentIndex().isValid() ? table->currentIndex().row() : 0);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == table && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // These are proxy positions, the same kind the double-click signal delivers, so the slot
        // can be called directly.
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            on_tableBsList_doubleClicked(rows.first());
        // Enter ends here even when no row is selected.
        return true;
    }
    // Esc is taken only while there is a search to clear; with an empty field it goes on to the
    // usual handling.
    if (key == Qt::Key_Escape && (watched == table || watched == ui->editSearch) && !ui->editSearch->text().isEmpty()) {
        // Clearing emits textChanged at once, so all rows are back before the selected one is
        // scrolled to.
        ui->editSearch->clear();
        // The row the operator was on stays in view among all the others.
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            table->scrollTo(rows.first());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QBsListDlg::on_reportBsConfig(char *pSerial, PBS_CONFIG pCfg)
{
    if (!pSerial || !pCfg)
        return;
    // The model stores a copy, so the caller's block is needed only during this call.
    m_model->report(QString::fromUtf8(pSerial), *pCfg);
}

void QBsListDlg::showLinkNotes(quint64 reportsIgnored, quint64 voiceForUnknownDevId, quint64 stationAddressChanges)
{
    // One line for each counter above zero: 0, 3 and 1 give two lines, and three zeros hide the
    // label.
    QStringList notes;
    if (reportsIgnored > 0)
        notes << tr("设备数已达上限，已忽略 %1 个上报").arg(reportsIgnored);
    if (voiceForUnknownDevId > 0)
        notes << tr("未知设备的语音 %1 次").arg(voiceForUnknownDevId);
    if (stationAddressChanges > 0)
        notes << tr("设备地址变化 %1 次").arg(stationAddressChanges);
    ui->labelLinkNotes->setText(notes.join(QLatin1Char('\n')));
    ui->labelLinkNotes->setToolTip(
        notes.isEmpty() ? QString() : tr("未知设备的语音或设备地址变化可能表示网络中有冒充的设备：请检查网络中的设备"));
    ui->labelLinkNotes->setVisible(!notes.isEmpty());
}

void QBsListDlg::refreshLinkNotes()
{
    const QDevCfgLink::IgnoredCounts c = m_link->ignoredCounts();
    showLinkNotes(c.reportsIgnored, c.voiceForUnknownDevId, c.stationAddressChanges);
}

void QBsListDlg::on_btnRefresh_clicked()
{
    // Asks again; the rows stay and follow the answers (a device that does not answer shows offline).
    m_link->disableAllBsStatus();
    // Comes after the status has been cleared; the other way round, clearing could wipe out an
    // answer that had just arrived. A negative result means that nothing was sent.
    if (m_link->sendAutoDiscovery() < 0)
        QMessageBox::warning(this, tr("警告"), tr("无法发送设备搜索：网络未连接。请检查网络连接后再刷新。"));
}

void QBsListDlg::selectSerial(const QString &serial)
{
    const int row = m_model->rowOfSerial(serial);
    if (row < 0)
        return;
    // A row hidden by the search has no place in the proxy and maps to an invalid index; the
    // selection then stays as it is.
    const QModelIndex at = m_proxy->mapFromSource(m_model->index(row, 0));
    if (at.isValid())
        ui->tableBsList->selectRow(at.row());
}

bool QBsListDlg::showDevice(const QString &serial)
{
    const int row = m_model->rowOfSerial(serial);
    if (row < 0)
        return false;
    if (!m_proxy->mapFromSource(m_model->index(row, 0)).isValid())
        ui->editSearch->clear();
    // Mapped afresh, because clearing the search changes the positions in the proxy.
    const QModelIndex at = m_proxy->mapFromSource(m_model->index(row, 0));
    if (!at.isValid())
        return false;
    ui->tableBsList->selectRow(at.row());
    ui->tableBsList->scrollTo(at);
    return true;
}

bool QBsListDlg::configureDevice(const QString &serial)
{
    if (!showDevice(serial))
        return false;
    // showDevice() has made the row visible, so the mapping is valid here. The result tells only
    // that the device was found, not that its dialog was applied or that its type has one.
    on_tableBsList_doubleClicked(m_proxy->mapFromSource(m_model->index(m_model->rowOfSerial(serial), 0)));
    return true;
}

// Fetches the configuration, runs the dialog and, if something was sent, marks the row as waiting
// for the echo.
void QBsListDlg::on_tableBsList_doubleClicked(QModelIndex index)
{
    if (!index.isValid())
        return;
    const QString serial = index.data(QBsListModel::SerialRole).toString();

    // The link takes a writable char pointer, so the converted serial needs a named buffer that
    // lives through the call.
    QByteArray local = localText(serial);
    const PBS_CONFIG cfg = m_link->getBsConfig(local.data());
    if (!cfg) {
        QMessageBox::warning(
            this, tr("警告"),
            tr("设备 %1 自程序启动以来未上报，无法读取或设置它的配置。请等待设备上线后重试。").arg(serial));
        return;
    }

    // Lives on the stack and must outlast the dialog, which is deleted further down in this
    // function.
    NotingLink noting(m_link);
    // The type is read from cfg before the dialog runs; the pointer is not used again afterwards.
    QDevCfgDlgBase *dlg = createDialog(cfg->DevType, serial, &noting);
    if (!dlg)
        return;
    // Runs its own event loop: reports and ticks go on, and rows can move or vanish meanwhile.
    // From here on the device is addressed by its serial and no longer by index.
    dlg->exec();
    // Has to be read before the dialog is deleted.
    const bool applied = dlg->isApplied();
    delete dlg;
    // Both are required: a dialog closed without applying, or one that sent nothing, leaves the
    // row unmarked.
    if (!applied || !noting.sent)
        return;
    if (noting.result < 0) {
        QMessageBox::warning(this, tr("警告"), tr("设置未发送：设备 %1 已不在设备列表中。请刷新后重试。").arg(serial));
        return;
    }
    // Pending reports first, so the waiting mark sits on the row as it is now.
    m_model->flush();
    // Does nothing if the row disappeared while the dialog was open.
    m_model->noteSent(serial, noting.sentCfg);
    selectSerial(serial);
}

// The dialogs get no parent, so the caller has to delete the one it receives.
QDevCfgDlgBase *QBsListDlg::createDialog(int devType, const QString &serial, QDevCfgLink *dialogLink)
{
    switch (devType) {
    case DEV_TYPE_BS:
        return new QBsCfgDlg(serial, nullptr, dialogLink);
    case DEV_TYPE_RP:
        return new QRpCfgDlg(serial, nullptr, dialogLink);
    case DEV_TYPE_CT:
        return new QCtCfgDlg(serial, nullptr, dialogLink);
    case DEV_TYPE_DT:
        return new QDtCfgDlg(serial, nullptr, dialogLink);
    case DEV_TYPE_IF:
        return new QIfCfgDlg(serial, nullptr, dialogLink);
    default:
        // Matrix hosts, control panels and unknown types have no configuration dialog.
        return nullptr;
    }
}
