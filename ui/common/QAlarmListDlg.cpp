/*
 * Shows the active alarms, newest first, above the recently cleared ones, and lets the operator
 * acknowledge them or ask for a station's map view or configuration. The table is a picture of the
 * alarm model: a change there, a one-second tick or a new clock runs fill, which rewrites the
 * cells. Rows lead back to alarms through the id stored in their cells, so each action looks the
 * alarm up afresh. Acknowledging goes through one method that updates the model and writes the
 * history entry; station requests leave as signals for others to carry out.
 */
#include "QAlarmListDlg.h"

#include "AlarmTexts.h"
#include "history/QSiteHistory.h"
#include "settings/SettingsStore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Item data role holding the alarm's id, since a row number means another alarm once the list
// changes.
constexpr int IdRole = Qt::UserRole + 1;
constexpr int TickMs = 1000;
} // namespace

QAlarmListDlg::QAlarmListDlg(QAlarmModel *alarms, QSiteHistory *history, QAlarmBar::NameLookup names, QWidget *parent)
    : QDialog(parent)
    , m_alarms(alarms)
    , m_history(history)
    , m_names(std::move(names))
    , m_table(new QTableWidget(this))
    , m_btnAcknowledge(new QPushButton(tr("确认所选"), this))
    , m_btnAcknowledgeAll(new QPushButton(tr("全部确认"), this))
    , m_btnConfigure(new QPushButton(tr("打开配置"), this))
{
    setObjectName(QStringLiteral("QAlarmListDlg"));
    setWindowTitle(tr("告警列表"));
    resize(900, 420);
    m_table->setObjectName(QStringLiteral("tableAlarms"));
    m_table->setColumnCount(ColumnCount);
    // The order here must match the texts array in fill and the column constants.
    m_table->setHorizontalHeaderLabels(
        { tr("名称"), tr("序列号"), tr("类型"), tr("开始时间"), tr("持续时间"), tr("状态") });
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // Serials and times are read whole; the name takes what is left.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the call for all sections, which would otherwise set this column back to its
    // contents' width.
    m_table->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    m_table->setToolTip(tr("双击基站告警：在联网管理的地图上显示该基站"));
    m_btnAcknowledge->setObjectName(QStringLiteral("btnAcknowledge"));
    m_btnAcknowledge->setToolTip(tr("确认所选的告警；告警在条件消除前保留在列表中"));
    m_btnAcknowledgeAll->setObjectName(QStringLiteral("btnAcknowledgeAll"));
    m_btnAcknowledgeAll->setToolTip(tr("确认所有未确认的告警"));
    m_btnConfigure->setObjectName(QStringLiteral("btnConfigure"));
    m_btnConfigure->setToolTip(tr("打开所选基站的配置"));
    auto *close = new QPushButton(tr("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setToolTip(tr("关闭告警列表"));
    auto *hint = new QLabel(this);
    hint->setObjectName(QStringLiteral("labClearedHint"));
    hint->setText(tr("已清除的告警以灰色保留 %1 分钟；确认告警记入“操作记录”。")
                      .arg(SettingsStore::shared().intValue(QLatin1String(ClearedKeepKey), DefaultClearedKeepMinutes, 0,
                                                            MaxClearedKeepMinutes)));
    hint->setWordWrap(true);

    // Enter in the table acknowledges nothing by accident.
    for (QPushButton *b : { m_btnConfigure, m_btnAcknowledge, m_btnAcknowledgeAll, close })
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(hint, 1);
    buttons->addWidget(m_btnConfigure);
    buttons->addWidget(m_btnAcknowledge);
    buttons->addWidget(m_btnAcknowledgeAll);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);

    // The ids are collected before the first acknowledgement, because a change in the model
    // refills the table and the remaining row numbers could then point at other alarms.
    connect(m_btnAcknowledge, &QPushButton::clicked, this, [this] {
        QList<quint64> ids;
        for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
            ids << alarmIdAt(index.row());
        for (quint64 id : qAsConst(ids))
            acknowledge(id);
    });
    connect(m_btnAcknowledgeAll, &QPushButton::clicked, this, &QAlarmListDlg::acknowledgeAll);
    connect(m_btnConfigure, &QPushButton::clicked, this, [this] {
        const QString serial = selectedStation();
        if (!serial.isEmpty())
            emit configureRequested(serial);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &QAlarmListDlg::updateButtons);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // The alarm may have left the model since the row was drawn, so an invalid result is
        // ignored, as is an alarm that is not a station's.
        const VelAlarm alarm = m_alarms->alarm(alarmIdAt(row));
        if (alarm.isValid() && AlarmTexts::isStationAlarm(alarm))
            emit stationRequested(alarm.subject);
    });
    connect(m_alarms, &QAlarmModel::alarmsChanged, this, &QAlarmListDlg::fill);
    // The durations run, and cleared alarms leave once their greyed time is over.
    m_tick.setInterval(TickMs);
    connect(&m_tick, &QTimer::timeout, this, &QAlarmListDlg::fill);
    m_tick.start();
    fill();
}

// Only the pointer is kept, so the clock must outlive its use here. Refills at once so that
// durations and the cleared rows follow the new time without waiting for the tick.
void QAlarmListDlg::setClock(const Clock *clock)
{
    m_clock = clock;
    fill();
}

// Reads the id from the name cell; 0 when the row has no such cell.
quint64 QAlarmListDlg::alarmIdAt(int row) const
{
    const QTableWidgetItem *item = m_table->item(row, ColName);
    return item ? item->data(IdRole).toULongLong() : 0;
}

// Acknowledges one alarm and records it in the history. Returns false, with nothing recorded, when
// the alarm is gone, is not in the Active state or is refused by the model, so repeating the call
// adds no second entry.
bool QAlarmListDlg::acknowledge(quint64 id)
{
    const VelAlarm alarm = m_alarms->alarm(id);
    if (!alarm.isValid() || alarm.state() != VelAlarm::Active || !m_alarms->acknowledge(id))
        return false;
    // A named local, so that it is still alive when record is called below.
    const QSiteHistory::SourceScope source(m_history, tr("告警列表"));
    // The old state can be written as Active outright, because the check above let nothing else
    // through.
    m_history->record(QString::fromLatin1(QSiteHistory::KindAlarmAcknowledge), alarm.subject,
                      { { QStringLiteral("alarmState"),
                          AlarmTexts::kindText(alarm.kind) + QLatin1Char(' ') + AlarmTexts::stateText(VelAlarm::Active),
                          AlarmTexts::stateText(VelAlarm::Acknowledged) } });
    return true;
}

// Goes through acknowledge for each alarm, so each gets its own history entry; those already
// acknowledged are passed over and not counted in the result.
int QAlarmListDlg::acknowledgeAll()
{
    int done = 0;
    for (const VelAlarm &a : m_alarms->active()) {
        if (acknowledge(a.id))
            ++done;
    }
    return done;
}

// Runs every second as well as on model changes, so it reuses the table's cells instead of
// building the table anew.
void QAlarmListDlg::fill()
{
    QList<quint64> selected;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        selected << alarmIdAt(index.row());
    const QDateTime now = m_clock->localNow();
    // Read on each fill, so a changed setting takes effect while the dialog is open.
    const int keepMinutes = SettingsStore::shared().intValue(QLatin1String(ClearedKeepKey), DefaultClearedKeepMinutes,
                                                             0, MaxClearedKeepMinutes);
    QVector<VelAlarm> rows = m_alarms->active();
    // Newest first: what just happened is at the top.
    std::reverse(rows.begin(), rows.end());
    const QVector<VelAlarm> cleared = m_alarms->cleared();
    for (auto it = cleared.crbegin(); it != cleared.crend(); ++it) {
        // With 10 minutes kept, an alarm cleared 599 s ago still shows and one cleared 600 s ago
        // does not; with 0, an alarm cleared this very second is already left out.
        if (it->clearedAt.secsTo(now) < qint64(keepMinutes) * 60)
            rows << *it;
    }

    // With sorting on, setting a cell's text could move its row in the middle of the loop and
    // scatter one alarm's texts over several rows.
    m_table->setSortingEnabled(false);
    m_table->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const VelAlarm &a = rows.at(r);
        const bool station = AlarmTexts::isStationAlarm(a);
        // A cleared alarm's duration stands still: one that began at 10:00:00 and cleared at
        // 10:05:00 keeps showing 00:05:00.
        const QDateTime end = a.cleared ? a.clearedAt : now;
        const QString texts[ColumnCount] = {
            station ? m_names(a.subject) : a.text,
            station ? a.subject : QString(),
            AlarmTexts::kindText(a.kind),
            AlarmTexts::sinceText(a),
            AlarmTexts::durationText(AlarmTexts::durationStart(a).secsTo(end)),
            AlarmTexts::stateText(a.state()),
        };
        for (int c = 0; c < ColumnCount; ++c) {
            QTableWidgetItem *item = m_table->item(r, c);
            // Cells exist only after the first fill of a row; later fills overwrite them.
            if (!item) {
                item = new QTableWidgetItem;
                m_table->setItem(r, c, item);
            }
            item->setText(texts[c]);
            item->setData(IdRole, a.id);
            item->setToolTip(a.reason.isEmpty() ? a.text : a.text + QLatin1Char('\n') + a.reason);
            QColor colour = a.state() == VelAlarm::Cleared ? QColor(150, 150, 150)
                : a.state() == VelAlarm::Active            ? QColor(192, 32, 32)
                                                           : QColor(0, 0, 0);
            item->setForeground(colour);
        }
    }
    for (int r = 0; r < rows.size(); ++r) {
        if (selected.contains(rows.at(r).id))
            m_table->selectionModel()->select(m_table->model()->index(r, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Needed even when the selection stays the same: an alarm acknowledged or cleared elsewhere
    // changes what the buttons may do without a selection signal.
    updateButtons();
}

void QAlarmListDlg::updateButtons()
{
    // One active alarm among the selected rows is enough, since acknowledge skips the others.
    bool selectedActive = false;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        selectedActive = selectedActive || m_alarms->alarm(alarmIdAt(index.row())).state() == VelAlarm::Active;
    m_btnAcknowledge->setEnabled(selectedActive);
    m_btnConfigure->setEnabled(!selectedStation().isEmpty());
    m_btnAcknowledgeAll->setEnabled(m_alarms->unacknowledgedCount() > 0);
}

// The serial of the selected station alarm, or empty unless exactly one row is selected and it is
// a station's. The empty result both disables the configure button and stops its click handler.
QString QAlarmListDlg::selectedStation() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return QString();
    const VelAlarm alarm = m_alarms->alarm(alarmIdAt(rows.first().row()));
    return alarm.isValid() && AlarmTexts::isStationAlarm(alarm) ? alarm.subject : QString();
}
