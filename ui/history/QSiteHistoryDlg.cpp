/*
 * Queries the site history and shows the entries found as a table with one row per changed field.
 * The filter widgets hold the whole query: filter() reads them, search() keeps the result in
 * m_shown and rebuilds the table from it, and exportCsv() writes from that same list. A changed
 * range or filter therefore counts only from the next search(), whereas setDeviceNames() runs one
 * itself. HistoryTexts turns the recorded keys, kinds and values into the words shown.
 */
#include "QSiteHistoryDlg.h"

#include "HistoryTexts.h"
#include "common/TextFit.h"
#include "common/UiDateTime.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The table shows at most this many entries; a narrower range or a filter finds the rest.
constexpr int MaxShown = 5000;
} // namespace

// history must not be null: its clock is read here to set the first range.
QSiteHistoryDlg::QSiteHistoryDlg(QSiteHistory *history, QWidget *parent)
    : QHistoryFrameDlg(QStringLiteral("QSiteHistoryDlg"), tr("操作记录"), parent)
    , m_history(history)
{
    resize(1100, 680);
    auto *filters = new QHBoxLayout;
    m_from = new QDateTimeEdit(this);
    m_to = new QDateTimeEdit(this);
    for (QDateTimeEdit *e : { m_from, m_to }) {
        e->setLocale(UiDateTime::locale());
        e->setDisplayFormat(UiDateTime::editFormat());
        e->setCalendarPopup(true);
    }
    // The last week up to an hour ahead, by the trail's own clock, so that its newest entries are in view.
    const QDateTime now = history->clock()->localNow();
    m_from->setDateTime(now.addDays(-7));
    m_to->setDateTime(now.addSecs(3600));
    m_kind = new QComboBox(this);
    // The item's text is what the operator reads, its data is the kind's recorded name. Empty data
    // stands for all kinds, which filter() tests for.
    m_kind->addItem(tr("全部"), QString());
    for (const QString &k : QSiteHistory::kinds())
        m_kind->addItem(HistoryTexts::kindName(k), k);
    m_object = new QLineEdit(this);
    m_object->setPlaceholderText(tr("序列号或终端ID"));
    m_object->setMaxLength(64);
    m_operator = new QLineEdit(this);
    m_operator->setPlaceholderText(tr("全部"));
    m_operator->setMaxLength(64);
    // The row is full: without these the fields would shrink below their hints.
    for (QLineEdit *e : { m_object, m_operator })
        e->setMinimumWidth(TextFit::lineEditWidth(e, e->placeholderText()));
    filters->addWidget(new QLabel(tr("从："), this));
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(tr("到："), this));
    filters->addWidget(m_to);
    filters->addWidget(new QLabel(tr("类型："), this));
    filters->addWidget(m_kind);
    filters->addStretch(1);
    // Two rows: in English at twice the scale one row is wider than the screen.
    auto *who = new QHBoxLayout;
    who->addWidget(new QLabel(tr("设备："), this));
    who->addWidget(m_object, 1);
    who->addWidget(new QLabel(tr("操作员："), this));
    who->addWidget(m_operator);
    QPushButton *searchButton = styledButton(tr("查询"), QStringLiteral("btnSearch"), this);
    // As the default button it also runs when Enter is pressed in a text field.
    searchButton->setDefault(true);
    who->addWidget(searchButton);
    body()->addLayout(filters);
    body()->addLayout(who);

    // The eight columns are filled by position in search(), so the labels here and the cells there
    // must keep the same order.
    m_table = new QTableWidget(0, 8, this);
    m_table->setHorizontalHeaderLabels(
        { tr("时间"), tr("操作员"), tr("来源"), tr("类型"), tr("对象"), tr("字段"), tr("修改前"), tr("修改后") });
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    body()->addWidget(m_table, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *exportButton = styledButton(tr("导出CSV"), QStringLiteral("btnExportCsv"), this);
    buttons->addWidget(exportButton);
    buttons->addStretch();
    body()->addLayout(buttons);

    connect(searchButton, &QPushButton::clicked, this, &QSiteHistoryDlg::search);
    connect(exportButton, &QPushButton::clicked, this, &QSiteHistoryDlg::onExportClicked);
    // The first query needs the filter fields and the table to exist, so it comes last. No names
    // are known yet, so devices appear by serial alone until setDeviceNames() is called.
    search();
}

void QSiteHistoryDlg::setRange(const QDateTime &from, const QDateTime &to)
{
    // Only the two fields move; the caller has to run search() to see the new range.
    m_from->setDateTime(from);
    m_to->setDateTime(to);
}

void QSiteHistoryDlg::setDeviceNames(const QHash<QString, QString> &names)
{
    m_names = names;
    // The names are written into the cells as text, so the rows have to be built again to show
    // them.
    search();
}

void QSiteHistoryDlg::setFilters(const QString &kind, const QString &object, const QString &operatorName)
{
    // A kind that is not in the list selects the first item, which is all kinds. As with
    // setRange(), the table stays as it is until search() runs.
    const int i = m_kind->findData(kind);
    m_kind->setCurrentIndex(i < 0 ? 0 : i);
    m_object->setText(object);
    m_operator->setText(operatorName);
}

QSiteHistory::Filter QSiteHistoryDlg::filter() const
{
    QSiteHistory::Filter f;
    // Both ends are milliseconds since the epoch, the same scale as an entry's timeMs, so the
    // comparison does not depend on the time zone of the fields.
    f.fromMs = m_from->dateTime().toMSecsSinceEpoch();
    f.toMs = m_to->dateTime().toMSecsSinceEpoch();
    const QString kind = m_kind->currentData().toString();
    // For all kinds the list is left as the filter was created, instead of holding one empty name.
    if (!kind.isEmpty())
        f.kinds = QStringList { kind };
    f.object = m_object->text().trimmed();
    f.operatorName = m_operator->text().trimmed();
    // The limit counts entries, not rows: 5000 entries with two changed fields each fill 10000
    // rows.
    f.limit = MaxShown;
    return f;
}

void QSiteHistoryDlg::search()
{
    m_shown = m_history ? m_history->entries(filter()) : QList<HistoryEntry>();
    // Dropping the rows also deletes their items, which the table owns.
    m_table->setRowCount(0);
    // Tells what a restored key is by trying it as a setting first; a key without a setting label
    // goes to deviceText(), which gives it back alone when no name is known for it.
    const auto restoredText = [this](const QString &object) {
        const QString setting = HistoryTexts::settingName(object);
        return setting.isEmpty() ? HistoryTexts::deviceText(object, m_names) : setting;
    };
    for (const HistoryEntry &e : qAsConst(m_shown)) {
        QList<FieldChange> rows = e.changes;
        // An entry without changed fields gets one blank change, so that it still appears as a row
        // with its time, operator and object.
        if (rows.isEmpty())
            rows.append(FieldChange());
        for (const FieldChange &c : rows) {
            const int r = m_table->rowCount();
            m_table->insertRow(r);
            // The first five cells belong to the entry and are repeated on each of its rows; the
            // last three belong to the single change. In a restore entry the value after the
            // change is a result code such as "confirmed", hence the separate text for it.
            const QStringList cells {
                UiDateTime::dateTimeText(QDateTime::fromMSecsSinceEpoch(e.timeMs)),
                e.operatorName,
                HistoryTexts::sourceName(e.source),
                HistoryTexts::kindName(e.kind),
                HistoryTexts::objectText(e.kind, e.object, m_names),
                // A restore's rows are keyed by what was restored: a device, a terminal, a setting.
                c.key.isEmpty()                                          ? QString()
                    : e.kind == QLatin1String(QSiteHistory::KindRestore) ? restoredText(c.key)
                                                                         : HistoryTexts::fieldName(c.key),
                HistoryTexts::valueText(c.key, c.before),
                e.kind == QLatin1String(QSiteHistory::KindRestore) ? HistoryTexts::restoreResultText(c.after)
                                                                   : HistoryTexts::valueText(c.key, c.after),
            };
            for (int col = 0; col < cells.size(); ++col)
                m_table->setItem(r, col, new QTableWidgetItem(cells.at(col)));
        }
    }
    // Columns first take the width of their contents, then the last one takes what is left of the
    // table.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(m_table->columnCount() - 1, QHeaderView::Stretch);
}

bool QSiteHistoryDlg::exportCsv(const QString &path, QString *error)
{
    QStringList header;
    for (int c = 0; c < m_table->columnCount(); ++c)
        header << m_table->horizontalHeaderItem(c)->text();
    // The entries come from m_shown and not from the cells, so filter fields edited since the last
    // search do not affect the export. The header is read from the table, and the two functions
    // give toCsv() the same field and kind names as the dialog uses.
    const QByteArray csv = QSiteHistory::toCsv(
        m_shown, header, [](const QString &k) { return HistoryTexts::fieldName(k); },
        [](const QString &k) { return HistoryTexts::kindName(k); });
    QSaveFile f(path);
    // A write that falls short counts as a failure, and commit() is then not reached, so an older
    // file at that path stays whole.
    if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size() || !f.commit()) {
        if (error)
            *error = tr("无法写入 %1：%2").arg(path, f.errorString());
        return false;
    }
    return true;
}

void QSiteHistoryDlg::onExportClicked()
{
    const QString path
        = QFileDialog::getSaveFileName(this, tr("导出CSV"), QStringLiteral("操作记录.csv"), tr("CSV 文件 (*.csv)"));
    // Cancelled by the operator: nothing is written and nothing is reported.
    if (path.isEmpty())
        return;
    QString error;
    if (!exportCsv(path, &error))
        QMessageBox::warning(this, tr("警告"), error);
}
