/*
 * Lists the recordings of a time range from the index and plays, deletes or exports the selected
 * ones. A search reads the index, filters the rows in memory and rebuilds the table; between
 * searches the facade's signals add a row when a recording file opens and update its length when
 * it closes. No row stores its file path: it is formed again from the cells, so their contents are
 * data as well as display. Sorting is off while cells are written, because a sorted table moves
 * rows as they change. One export runs at a time, held in m_export.
 */
#include "QWRecordManagerDlg.h"
#include "common/TextFit.h"
#include "ui_QWRecordManagerDlg.h"

#include "common/ListTable.h"
#include "common/QPathNoticeDlg.h"

#include "QPlayerDlg.h"
#include "QRecordExportDlg.h"
#include "VelHalApi.h"
#include "catalogue/QNameTable.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"

#include "history/QSiteHistory.h"
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlRecord>
#include <QTimer>
#include <QUrl>
#include <QVariant>

Q_LOGGING_CATEGORY(lcRecordUi, "velms.ui.voice")

namespace {
const char kConnectionName[] = "reccordListUiConnect";
// The index value behind a cell whose text is for people, and the key a column sorts by.
constexpr int RawRole = Qt::UserRole;
constexpr int SortRole = Qt::UserRole + 1;

// Compares by the number in SortRole when both cells have one, and by text otherwise. As text, 10
// would come before 9. The time cells carry no key; their year-first text of fixed width already
// sorts in time order.
class SortItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem &other) const override
    {
        const QVariant a = data(SortRole);
        const QVariant b = other.data(SortRole);
        if (a.isValid() && b.isValid())
            return a.toLongLong() < b.toLongLong();
        return QTableWidgetItem::operator<(other);
    }
};

// Makes a SortItem for plain text too, so that numberItem only has to add the key.
QTableWidgetItem *centredItem(const QString &text)
{
    auto *item = new SortItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QTableWidgetItem *numberItem(const QString &text, qint64 sortKey)
{
    QTableWidgetItem *item = centredItem(text);
    item->setData(SortRole, sortKey);
    return item;
}

// An empty field is no filter; anything else must be a plain number (the validator allows nothing else).
qint64 numberOrAny(const QLineEdit *edit)
{
    // Empty text fails the conversion and gives -1, which means any. 0 is a value to filter by,
    // not the absence of a filter.
    bool ok = false;
    const qint64 v = edit->text().trimmed().toLongLong(&ok);
    return ok && v >= 0 ? v : -1;
}
} // namespace

QWRecordManagerDlg::QWRecordManagerDlg(VelHalApi *api, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QWRecordManagerDlg)
    , m_api(api)
    , index(new QRecordDb(kConnectionName))
    , m_nameTable(new QNameTable)
    , m_clock(Clock::system())
{
    ui->setupUi(this);
    index->OpenDb();
    // Lets exportFinished carry an Outcome through a queued connection.
    qRegisterMetaType<RecordingExport::Outcome>();

    ui->dateTimePrev->setCalendarPopup(true);
    ui->dateTimeNext->setCalendarPopup(true);
    // Going through setRange marks the range as the page's own, so the first search moves it on to
    // the current time.
    setRange(RecordFilter::defaultRange(now()));

    QTableWidget *table = ui->tableWidget;
    styleListTable(table,
                   { tr("设备名称"), tr("设备ID"), tr("语音类型"), tr("区域密码"), tr("组号"), tr("时间"), tr("时长"),
                     tr("大小") });
    // The start time is the longest text; it must show whole.
    table->horizontalHeader()->setSectionResizeMode(ColTime, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSortIndicatorShown(true);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { playRow(row); });
    // Creates the combo boxes, number fields and labels that the slots connected below read, so it
    // has to run before them.
    buildFilters();
    // Talks recorded while the page is open come in as their files open; their length once closed.
    connect(m_api, &VelHalApi::recordingFileOpened, this, &QWRecordManagerDlg::onRecordingOpened);
    connect(m_api, &VelHalApi::recordingFileClosed, this, &QWRecordManagerDlg::onRecordingClosed);
}

void QWRecordManagerDlg::setAudioOutputs(OutputFactory outputs)
{
    // An empty factory is allowed: playRow then leaves the choice of output to the player.
    m_outputs = std::move(outputs);
}

void QWRecordManagerDlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Opening the page shows what its range holds now, without a click on 查询; a window brought back from
    // the task bar keeps what it showed.
    if (!event->spontaneous())
        on_btnSearch_clicked();
}

QWRecordManagerDlg::~QWRecordManagerDlg()
{
    // Null unless an export is still running, and deleting null does nothing.
    delete m_export;
    index->CloseDb();
    delete index;
    delete m_nameTable;
    delete ui;
}

QDateTime QWRecordManagerDlg::now() const
{
    return m_clock->localNow();
}

void QWRecordManagerDlg::setClock(const Clock *clock)
{
    // The range set in the constructor came from the previous clock, so it is computed again and
    // the preset goes back to the first entry. Setting the index from code does not emit
    // activated, so no search starts here.
    m_clock = clock;
    m_autoPreset = -1;
    m_preset->setCurrentIndex(0);
    setRange(RecordFilter::defaultRange(now()));
}

void QWRecordManagerDlg::buildFilters()
{
    auto *filters = new QHBoxLayout;
    filters->setSpacing(6);
    m_preset = new QComboBox(this);
    m_preset->setObjectName(QStringLiteral("comboPreset"));
    // This entry has no data, which is how applyPreset recognises a custom range. It must stay at
    // index 0, where setClock and the search put the combo box back to.
    m_preset->addItem(tr("自定义"));
    m_preset->addItem(tr("最近1小时"), int(RecordFilter::LastHour));
    m_preset->addItem(tr("今天"), int(RecordFilter::Today));
    m_preset->addItem(tr("昨天"), int(RecordFilter::Yesterday));
    m_preset->addItem(tr("最近7天"), int(RecordFilter::LastSevenDays));
    // activated comes only from the operator, also when the same entry is picked again.
    // currentIndexChanged would also fire when the code resets the combo box.
    connect(m_preset, QOverload<int>::of(&QComboBox::activated), this, &QWRecordManagerDlg::applyPreset);

    m_device = new QComboBox(this);
    m_device->setObjectName(QStringLiteral("comboDevice"));
    m_device->setMinimumWidth(120);
    fillDevices();
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("comboType"));
    // -1 stands for any type; currentFilter hands the item data on as it is.
    m_type->addItem(tr("全部类型"), -1);
    m_type->addItem(RecordFilter::typeText(0), 0);
    m_type->addItem(RecordFilter::typeText(1), 1);
    auto numberEdit = [this](const char *name, const QString &placeholder) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(placeholder);
        // The upper bound is the largest int, the type the index values are cast to before they
        // are matched.
        edit->setValidator(new QIntValidator(0, 2147483647, edit));
        // At least its placeholder whole (English "Zone password" is wider than the Chinese).
        edit->setMinimumWidth(TextFit::lineEditWidth(edit, placeholder));
        edit->setMaximumWidth(qMax(90, edit->minimumWidth()));
        edit->setMinimumHeight(30);
        return edit;
    };
    m_zone = numberEdit("editZone", tr("区域密码"));
    m_group = numberEdit("editGroup", tr("组号"));
    for (QWidget *w :
         { static_cast<QWidget *>(m_preset), static_cast<QWidget *>(m_device), static_cast<QWidget *>(m_type) })
        w->setMinimumHeight(30);
    // Two rows: the filters, then the preset beside the time range it fills in, then the search. In one row they
    // are wider than 1920x1080 at twice the scale leaves for the page.
    filters->addStretch();
    filters->addWidget(new QLabel(tr("设备"), this));
    filters->addWidget(m_device);
    filters->addWidget(m_type);
    filters->addWidget(m_zone);
    filters->addWidget(m_group);
    filters->addStretch();
    auto *range = new QHBoxLayout;
    range->setSpacing(6);
    range->addStretch();
    range->addWidget(m_preset);
    // A widget sits in one layout at a time: adding it here takes it out of the place the form
    // gave it.
    range->addWidget(ui->dateTimePrev);
    range->addWidget(ui->label);
    range->addWidget(ui->dateTimeNext);
    range->addWidget(ui->btnSearch);
    range->addStretch();

    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("labTotals"));
    auto *exportButton = new QPushButton(tr("导出"), this);
    exportButton->setObjectName(QStringLiteral("btnExport"));
    exportButton->setMinimumSize(75, 30);
    exportButton->setMaximumSize(75, 30);
    // The form's style sheet selects by object name, so the name in it is replaced by that of the
    // new button. If the two differ, the button gets no image.
    exportButton->setStyleSheet(
        ui->btnSearch->styleSheet().replace(QLatin1String("btnSearch"), QLatin1String("btnExport")));
    connect(exportButton, &QPushButton::clicked, this, &QWRecordManagerDlg::on_actExport_triggered);
    m_exportStatus = new QLabel(this);
    m_exportStatus->setObjectName(QStringLiteral("labExportStatus"));
    auto *rebuildButton = new QPushButton(tr("重建索引"), this);
    rebuildButton->setObjectName(QStringLiteral("btnRebuildIndex"));
    rebuildButton->setToolTip(tr("为没有索引记录的录音文件按文件名补建索引"));
    // The image is drawn for 75 pixels; stretched (border-image) rather than tiled, so that a longer
    // translation ("Rebuild index") gets the width it needs.
    rebuildButton->setStyleSheet(ui->btnSearch->styleSheet()
                                     .replace(QLatin1String("btnSearch"), QLatin1String("btnRebuildIndex"))
                                     .replace(QLatin1String("background-image"), QLatin1String("border-image")));
    // A text 96 px wide gives a button of 112 px; one of 40 px would need only 56 and gets the 75
    // px minimum.
    rebuildButton->setFixedSize(qMax(75, rebuildButton->fontMetrics().horizontalAdvance(rebuildButton->text()) + 16),
                                30);
    connect(rebuildButton, &QPushButton::clicked, this, &QWRecordManagerDlg::rebuildIndex);
    m_indexStatus = new QLabel(this);
    m_indexStatus->setObjectName(QStringLiteral("labIndexStatus"));
    auto *totalsRow = new QHBoxLayout;
    totalsRow->addWidget(m_totals);
    totalsRow->addStretch();
    totalsRow->addWidget(m_indexStatus);
    totalsRow->addWidget(rebuildButton);
    totalsRow->addWidget(m_exportStatus);
    totalsRow->addWidget(exportButton);

    // Table, totals under it, then the filters and the time range in the row the range had.
    ui->verticalLayout->insertLayout(1, totalsRow);
    // removeItem does not delete the spacer, so that is done here. The two pointers in ui are
    // dangling from then on and must not be used again.
    for (QSpacerItem *spacer : { ui->horizontalSpacer, ui->horizontalSpacer_2 }) {
        ui->gridLayout->removeItem(spacer);
        delete spacer;
    }
    ui->gridLayout->addLayout(filters, 0, 0);
    ui->gridLayout->addLayout(range, 1, 0);
    updateTotals();
}

void QWRecordManagerDlg::rebuildIndex()
{
    // A negative result means that the index could not be written; 0 or more is the number of
    // entries added.
    const int added = m_api->rebuildRecordIndex();
    if (added < 0)
        m_indexStatus->setText(tr("索引无法写入：%1").arg(m_api->recordIndexProblem()));
    else
        m_indexStatus->setText(tr("已补建 %1 条索引").arg(added));
    // Shows the added entries that fall within the range and filters.
    on_btnSearch_clicked();
}

void QWRecordManagerDlg::fillDevices()
{
    m_device->clear();
    // -1 stands for all devices and reaches the filter unchanged.
    m_device->addItem(tr("全部设备"), qint64(-1));
    QList<unsigned int> seen;
    // Named stations come first and are noted in seen, so that the loop below adds only ids that
    // have no entry yet.
    for (const auto &entry : m_nameTable->devIdNames()) {
        seen << entry.first;
        m_device->addItem(QStringLiteral("%1 (%2)").arg(entry.second).arg(entry.first), qint64(entry.first));
    }
    // Stations heard but not named: their DevID is all the operator can pick them by.
    for (unsigned int id : m_api->stationDevIDs()) {
        if (!seen.contains(id)) {
            // Noted here as well, so an id reported twice still gets one entry.
            seen << id;
            m_device->addItem(QString::number(id), qint64(id));
        }
    }
}

// Fills both edits and remembers the result as a range set by the page. The search and
// onRecordingOpened later compare the edits with m_autoRange to tell whether the operator has
// changed them.
void QWRecordManagerDlg::setRange(const QPair<QDateTime, QDateTime> &range)
{
    ui->dateTimePrev->setDateTime(range.first);
    ui->dateTimeNext->setDateTime(range.second);
    // The edits hold whole seconds: compare with what they show.
    m_autoRange = { ui->dateTimePrev->dateTime(), ui->dateTimeNext->dateTime() };
}

void QWRecordManagerDlg::applyPreset(int comboIndex)
{
    const QVariant preset = m_preset->itemData(comboIndex);
    // The custom entry keeps the times shown but clears m_autoRange. Its invalid dates fail the
    // test in the search, so the range no longer follows the clock.
    if (!preset.isValid()) {
        m_autoPreset = -1;
        m_autoRange = {};
        return;
    }
    // Stored before the search below, which sees an untouched range and computes it again from
    // this preset.
    m_autoPreset = preset.toInt();
    setRange(RecordFilter::presetRange(RecordFilter::Preset(m_autoPreset), now()));
    on_btnSearch_clicked();
}

RecordFilter::Filter QWRecordManagerDlg::currentFilter() const
{
    RecordFilter::Filter f;
    f.devID = m_device->currentData().toLongLong();
    f.type = m_type->currentData().toInt();
    f.zoneMagic = numberOrAny(m_zone);
    f.groupID = numberOrAny(m_group);
    return f;
}

void QWRecordManagerDlg::on_btnSearch_clicked()
{
    // A range the page set and the operator left alone follows the clock.
    if (m_autoRange.first.isValid() && ui->dateTimePrev->dateTime() == m_autoRange.first
        && ui->dateTimeNext->dateTime() == m_autoRange.second) {
        const QDateTime t = now();
        setRange(m_autoPreset >= 0 ? RecordFilter::presetRange(RecordFilter::Preset(m_autoPreset), t)
                                   : RecordFilter::defaultRange(t));
    } else if (m_preset->currentIndex() != 0) {
        // The operator has edited the times, so the preset no longer describes them and the combo
        // box returns to the custom entry.
        m_preset->setCurrentIndex(0);
        m_autoPreset = -1;
    }
    // Both byte arrays are kept in variables because FindRecord gets bare pointers into them,
    // which must stay valid during the call.
    const QByteArray start = QRecordPath::indexTime(ui->dateTimePrev->dateTime()).toUtf8();
    const QByteArray end = QRecordPath::indexTime(ui->dateTimeNext->dateTime()).toUtf8();
    const QList<QSqlRecord> rows = index->FindRecord(start.constData(), end.constData());
    // The index is asked for the time range only; device, type, zone and group are compared row by
    // row below.
    const RecordFilter::Filter filter = currentFilter();

    QTableWidget *table = ui->tableWidget;
    // With sorting on, setting a cell in the sort column can move the row at once, and the cells
    // that follow would land in another recording's row.
    table->setSortingEnabled(false);
    table->setRowCount(0);

    for (const QSqlRecord &rec : rows) {
        const QString time = rec.value(QStringLiteral("Time")).toString();
        const unsigned int groupID = rec.value(QStringLiteral("GroupID")).toUInt();
        const unsigned int zoneMagic = rec.value(QStringLiteral("ZoneMagic")).toUInt();
        const unsigned int type = rec.value(QStringLiteral("Type")).toUInt();
        const unsigned int devID = rec.value(QStringLiteral("DevID")).toUInt();
        if (!RecordFilter::matches(filter, int(devID), int(type), int(zoneMagic), int(groupID)))
            continue;
        // The size comes from the file, not from the index. A missing file counts as 0 bytes, and
        // its row is still listed, so that its entry can be deleted.
        appendRow(int(devID), int(type), int(zoneMagic), int(groupID), time,
                  QFileInfo(QRecordPath::filePathFromRow(rec)).size());
    }
    // Switching sorting on again also sorts the new rows by the column the header indicates.
    table->setSortingEnabled(true);
    updateTotals();
}

// Adds one row at the end. The caller must have switched sorting off, or the row number taken here
// may stop being right halfway through, and must call updateTotals when it has finished adding.
void QWRecordManagerDlg::appendRow(int devID, int type, int zoneMagic, int groupID, const QString &time, qint64 bytes)
{
    QTableWidget *table = ui->tableWidget;
    const qint64 ms = RecordFilter::durationMs(bytes);
    const int r = table->rowCount();
    table->insertRow(r);
    table->setItem(r, ColName, centredItem(m_nameTable->getNameByDevID(unsigned(devID))));
    table->setItem(r, ColDevID, numberItem(QString::number(devID), devID));
    QTableWidgetItem *typeItem = numberItem(RecordFilter::typeText(type), type);
    // The cell shows a word, while the file path and the index entry need the number; rawCell
    // returns this value instead of the text.
    typeItem->setData(RawRole, QString::number(type));
    table->setItem(r, ColType, typeItem);
    table->setItem(r, ColZoneMagic, numberItem(QString::number(zoneMagic), zoneMagic));
    table->setItem(r, ColGroupID, numberItem(QString::number(groupID), groupID));
    // The time goes in exactly as the index has it. rowOfPath, recordingPath and deleteRecording
    // use this text to identify the recording, so it must not be reformatted for display.
    table->setItem(r, ColTime, centredItem(time));
    table->setItem(r, ColDuration, numberItem(RecordFilter::durationText(ms), ms));
    table->setItem(r, ColSize, numberItem(RecordFilter::sizeText(bytes), bytes));
}

// Finds the row of a recording file by the five values in its name. Returns -1 when the name
// cannot be parsed or no row shows it.
int QWRecordManagerDlg::rowOfPath(const QString &path) const
{
    int devID = 0, type = 0, zoneMagic = 0, groupID = 0;
    QString time;
    if (!QRecordPath::parseFileName(QFileInfo(path).fileName(), &devID, &type, &zoneMagic, &groupID, &time))
        return -1;
    // A week of talks is thousands of rows: the cells are compared, no path is formed per row.
    const QString values[]
        = { QString::number(devID), QString::number(type), QString::number(zoneMagic), QString::number(groupID) };
    const int columns[] = { ColDevID, ColType, ColZoneMagic, ColGroupID };
    for (int r = 0; r < ui->tableWidget->rowCount(); ++r) {
        // The time is compared first, so a row with another start time is dropped after a single
        // comparison.
        if (rawCell(r, ColTime) != time)
            continue;
        bool same = true;
        for (int i = 0; i < 4 && same; ++i)
            same = rawCell(r, columns[i]) == values[i];
        if (same)
            return r;
    }
    return -1;
}

void QWRecordManagerDlg::onRecordingOpened(const QString &path)
{
    int devID = 0, type = 0, zoneMagic = 0, groupID = 0;
    QString time;
    // A recording already listed is not added again: a search may have picked it up from the index
    // before this signal arrives.
    if (!QRecordPath::parseFileName(QFileInfo(path).fileName(), &devID, &type, &zoneMagic, &groupID, &time)
        || !RecordFilter::matches(currentFilter(), devID, type, zoneMagic, groupID) || rowOfPath(path) >= 0)
        return;
    // A range the page set follows the clock (as a search would recompute it); one the operator set is kept.
    QPair<QDateTime, QDateTime> range { ui->dateTimePrev->dateTime(), ui->dateTimeNext->dateTime() };
    if (m_autoRange.first.isValid() && range == m_autoRange) {
        // Only the local copy of the range moves on; the edits keep their values until the next
        // search. Without this, a range computed at the last search could end before a talk that
        // has just begun.
        const QDateTime t = now();
        range = m_autoPreset >= 0 ? RecordFilter::presetRange(RecordFilter::Preset(m_autoPreset), t)
                                  : RecordFilter::defaultRange(t);
    }
    // The index search excludes both bounds; so does this.
    const QString from = QRecordPath::indexTime(range.first);
    const QString to = QRecordPath::indexTime(range.second);
    // Comparing the texts compares the times, since the form has fixed widths and starts with the
    // year: "2024-01-09 10:00:00" comes before "2024-01-10 09:00:00".
    if (time <= from || time >= to)
        return;
    QTableWidget *table = ui->tableWidget;
    const bool sorting = table->isSortingEnabled();
    table->setSortingEnabled(false);
    appendRow(devID, type, zoneMagic, groupID, time, QFileInfo(path).size());
    // Restores the earlier state instead of forcing sorting on; if it was on, the new row moves to
    // its sorted place now.
    table->setSortingEnabled(sorting);
    updateTotals();
}

void QWRecordManagerDlg::onRecordingClosed(const QString &path)
{
    const int r = rowOfPath(path);
    // A recording outside the range or filters has no row and needs no update.
    if (r < 0)
        return;
    // The size read when the file opened no longer holds; the closed file gives the final length.
    const qint64 bytes = QFileInfo(path).size();
    const qint64 ms = RecordFilter::durationMs(bytes);
    QTableWidget *table = ui->tableWidget;
    const bool sorting = table->isSortingEnabled();
    // If the table is sorted by duration or size, the first change could move the row, and r would
    // then point at another recording.
    table->setSortingEnabled(false);
    table->item(r, ColDuration)->setText(RecordFilter::durationText(ms));
    // Text and key have to change together: sorting, the totals and the delete question read the
    // key, not the text.
    table->item(r, ColDuration)->setData(SortRole, ms);
    table->item(r, ColSize)->setText(RecordFilter::sizeText(bytes));
    table->item(r, ColSize)->setData(SortRole, bytes);
    table->setSortingEnabled(sorting);
    updateTotals();
}

void QWRecordManagerDlg::updateTotals()
{
    qint64 ms = 0;
    for (int r = 0; r < ui->tableWidget->rowCount(); ++r) {
        // Adds the milliseconds kept as the sort key, because the duration text cannot be summed.
        if (const QTableWidgetItem *item = ui->tableWidget->item(r, ColDuration))
            ms += item->data(SortRole).toLongLong();
    }
    m_totals->setText(
        tr("共 %1 条录音，总时长 %2").arg(ui->tableWidget->rowCount()).arg(RecordFilter::durationText(ms)));
}

void QWRecordManagerDlg::on_tableWidget_customContextMenuRequested(QPoint)
{
    QMenu menu(this);
    menu.addAction(ui->actPlay);
    menu.addAction(ui->actOpen);
    menu.addAction(ui->actExport);
    menu.addAction(ui->actDelte);
    // Opened at the cursor because the position passed to the slot is relative to the table, while
    // exec expects screen coordinates.
    menu.exec(QCursor::pos());
}

// Returns the index value of a cell: the one under RawRole where there is one, as in the type
// column, and otherwise the text shown. A cell that does not exist gives an empty string.
QString QWRecordManagerDlg::rawCell(int row, int column) const
{
    const QTableWidgetItem *item = ui->tableWidget->item(row, column);
    if (!item)
        return QString();
    const QVariant raw = item->data(RawRole);
    return raw.isValid() ? raw.toString() : item->text();
}

// Forms the file path from the five identifying cells. An empty result means a bad row number or a
// time that names no file; callers must check for it before they use the path.
QString QWRecordManagerDlg::recordingPath(int row) const
{
    if (row < 0 || row >= ui->tableWidget->rowCount())
        return QString();
    const QString path
        = QRecordPath::filePathFromTexts(rawCell(row, ColDevID), rawCell(row, ColType), rawCell(row, ColZoneMagic),
                                         rawCell(row, ColGroupID), rawCell(row, ColTime));
    if (path.isEmpty())
        qCWarning(lcRecordUi) << "row" << row << "names no recording file:" << rawCell(row, ColTime);
    return path;
}

void QWRecordManagerDlg::warnNoFile()
{
    QMessageBox::warning(this, tr("录音管理"),
                         tr("这条录音的时间不是有效的格式（录音索引被改动过），找不到对应的录音文件。"));
}

QList<int> QWRecordManagerDlg::selectedRows() const
{
    QList<int> rows;
    // Only rows selected in full are returned. The numbers hold until rows are added, removed or
    // sorted, so they should not be kept for later.
    for (const QModelIndex &i : ui->tableWidget->selectionModel()->selectedRows())
        rows.append(i.row());
    return rows;
}

void QWRecordManagerDlg::on_actPlay_triggered()
{
    const QList<int> rows = selectedRows();
    if (!rows.isEmpty())
        playRow(rows.first());
}

void QWRecordManagerDlg::playRow(int row)
{
    if (row < 0 || row >= ui->tableWidget->rowCount())
        return;
    const QString path = recordingPath(row);
    if (path.isEmpty()) {
        warnNoFile();
        return;
    }
    // Without a factory, or when it returns null, the player is created without an output of its
    // own choosing from here.
    QPcmOutput *output = m_outputs ? m_outputs() : nullptr;
    QPlayerDlg *player = output ? new QPlayerDlg(path, output) : new QPlayerDlg(path);
    // People know a talk by its station and when it began; a station without a name by its DevID.
    const QString name = ui->tableWidget->item(row, ColName)->text();
    player->setTitle((name.isEmpty() ? rawCell(row, ColDevID) : name) + QLatin1Char(' ') + rawCell(row, ColTime));
    // exec runs an event loop in which new recordings can add and move rows. The path and title
    // are therefore taken beforehand, and row is not used afterwards.
    player->exec();
    delete player;
}

void QWRecordManagerDlg::on_actOpen_triggered()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // With several rows selected, the folder of the last one in the selection is opened.
    const QString path = recordingPath(rows.last());
    if (path.isEmpty()) {
        warnNoFile();
        return;
    }
    // The station's directory; where no file manager opens it, the operator gets the path to go there.
    int devID = 0;
    QRecordPath::parseNumber(ui->tableWidget->item(rows.last(), ColDevID)->text(), &devID);
    const QString dir = QRecordPath::stationDir(devID);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(dir)))
        return;
    qCInfo(lcRecordUi) << "no handler opened" << dir;
    QPathNoticeDlg notice(tr("没有可以打开文件夹的文件管理器。录音文件在下面的文件夹中，可复制路径后自行打开："), dir,
                          this);
    notice.exec();
}

// Removes the file and the index entry of one recording and returns whether both are gone. The
// table is left to the caller, so the other row numbers do not shift while several rows are
// deleted in a loop.
bool QWRecordManagerDlg::deleteRecording(int row)
{
    if (row < 0 || row >= ui->tableWidget->rowCount())
        return false;
    int devID = 0, type = 0, zoneMagic = 0, groupID = 0;
    if (!QRecordPath::parseNumber(rawCell(row, ColDevID), &devID)
        || !QRecordPath::parseNumber(rawCell(row, ColType), &type)
        || !QRecordPath::parseNumber(rawCell(row, ColZoneMagic), &zoneMagic)
        || !QRecordPath::parseNumber(rawCell(row, ColGroupID), &groupID))
        return false;
    // The file first: a file that stays keeps its index entry, so that it can still be found and deleted.
    // A row whose Time is not of the index form names no file: its index entry goes, no file is touched.
    const QString path = recordingPath(row);
    // A file that is already missing is no failure; its index entry is still removed below.
    if (!path.isEmpty() && QFileInfo::exists(path) && !QFile::remove(path)) {
        qCWarning(lcRecordUi) << "cannot delete" << path;
        return false;
    }
    const QByteArray time = rawCell(row, ColTime).toUtf8();
    // If this fails after the file has gone, the row stays listed. A second attempt finds no file
    // to remove and tries only the index entry again.
    if (index->removeItem(devID, type, zoneMagic, groupID, time.constData()) < 0 || index->lastStatementFailed())
        return false;
    // The next signed manifest lists the deletion: the verifier then knows the file as deleted, not missing.
    if (!path.isEmpty())
        index->noteRemoved(path, QStringLiteral("operator"), QDateTime::currentMSecsSinceEpoch());
    // Reached only when both removals succeeded, so the history does not record a failed deletion.
    m_api->history()->record(QSiteHistory::KindRecordingsDelete, QString::number(devID),
                             { { QStringLiteral("recording"), rawCell(row, ColTime), QString() } }, tr("录音管理"));
    return true;
}

void QWRecordManagerDlg::on_actDelte_triggered()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    qint64 ms = 0;
    for (int row : rows) {
        if (const QTableWidgetItem *item = ui->tableWidget->item(row, ColDuration))
            ms += item->data(SortRole).toLongLong();
    }
    // A recording is evidence and cannot be brought back: the operator confirms the count and the length.
    const QMessageBox::StandardButton answer
        = QMessageBox::question(this, tr("删除录音"),
                                tr("确定删除选中的 %1 条录音（总时长 %2）吗？删除后无法恢复。")
                                    .arg(rows.size())
                                    .arg(RecordFilter::durationText(ms)),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    int failed = 0;
    if (rows.size() == 1) {
        if (deleteRecording(rows.first())) {
            // A single row is taken out directly, which leaves the rest of the table as it is.
            ui->tableWidget->removeRow(rows.first());
            updateTotals();
        } else {
            failed = 1;
        }
    } else {
        for (int row : rows)
            failed += deleteRecording(row) ? 0 : 1;
        // Several rows are cleared by one new search after the loop. Removing them one at a time
        // would shift the numbers still to come: with row 2 gone, row 5 becomes row 4.
        on_btnSearch_clicked();
    }
    if (failed > 0)
        QMessageBox::warning(this, tr("删除录音"),
                             tr("%1 条录音未能删除：录音文件无法删除，或录音索引无法写入。这些录音仍在列表中；"
                                "请检查录音文件夹的写权限后重试。")
                                 .arg(failed));
}

void QWRecordManagerDlg::on_actExport_triggered()
{
    if (selectedRows().isEmpty() || m_export)
        return;
    QRecordExportDlg ask(selectedRows().size(), this);
    if (ask.exec() != QDialog::Accepted)
        return;
    // The dialog ran its own event loop, so exportSelected reads the selection and checks m_export
    // again.
    exportSelected(ask.format(), ask.merged(), ask.target());
}

// Starts an export of the selected rows and returns at once. True means that the job was started;
// how it ended comes later through exportFinished. False means that nothing was selected, no row
// names a file, or an export is already running.
bool QWRecordManagerDlg::exportSelected(RecordingExport::Format format, bool merged, const QString &target)
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty() || m_export)
        return false;
    QList<RecordingExport::Item> items;
    for (int row : rows) {
        const QString path = recordingPath(row);
        // A row that names no file is left out, and the others are still exported.
        if (path.isEmpty())
            continue;
        RecordingExport::Item item;
        item.source = path;
        item.deviceName = ui->tableWidget->item(row, ColName)->text();
        QRecordPath::parseNumber(rawCell(row, ColDevID), &item.devID);
        item.start = QDateTime::fromString(rawCell(row, ColTime), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        items << item;
    }
    if (items.isEmpty())
        return false;
    // The job works from the items collected above, so searches and sorting during the export do
    // not affect it.
    m_export = new QRecordExportJob(items, format, merged, target);

    auto *progress = new QProgressDialog(tr("正在导出录音..."), tr("取消"), 0, 1000, this);
    progress->setObjectName(QStringLiteral("exportProgress"));
    progress->setWindowTitle(tr("导出录音"));
    progress->setWindowModality(Qt::WindowModal);
    // Short exports finish before the dialog would flash up.
    progress->setMinimumDuration(500);
    progress->setValue(0);
    // Cancelling only tells the job; the dialog is cleaned up when the job reports finished.
    connect(progress, &QProgressDialog::canceled, m_export, &QRecordExportJob::cancel);
    // A child of the dialog, so the timer is deleted with it.
    QTimer *poll = new QTimer(progress);
    connect(poll, &QTimer::timeout, progress, [this, progress] {
        // The value is in thousandths: 3 of 12 gives 3 * 1000 / 12 = 250. The test avoids a
        // division by zero and a job that onExportDone has already let go.
        if (m_export && m_export->total() > 0)
            progress->setValue(int(m_export->done() * 1000 / m_export->total()));
    });
    poll->start(100);
    connect(m_export, &QRecordExportJob::finished, this, [this, progress, poll] {
        // Gone before any message: a dialog still pending its show would come up over it.
        poll->stop();
        progress->reset();
        progress->hide();
        progress->deleteLater();
        onExportDone();
    });
    // Started last, so that a job which finishes quickly still finds its signals connected.
    m_export->start();
    return true;
}

void QWRecordManagerDlg::onExportDone()
{
    // The outcome is copied before the job is given up. The job is released with deleteLater
    // because this runs inside its own finished signal, where deleting the sender directly would
    // pull it away during the call.
    const RecordingExport::Outcome outcome = m_export->outcome();
    m_export->deleteLater();
    // Cleared before any message appears, so that a new export can start from here on.
    m_export = nullptr;
    // Stays empty after success or cancelling; those two only change the status label and open no
    // message box.
    QString problem;
    switch (outcome.result) {
    case RecordingExport::Ok:
        // The folder is that of the first file written; value(0) gives an empty string instead of
        // failing if the list is empty.
        m_exportStatus->setText(tr("已导出 %1 个文件：%2")
                                    .arg(outcome.written.size())
                                    .arg(QFileInfo(outcome.written.value(0)).absolutePath()));
        break;
    case RecordingExport::Cancelled:
        m_exportStatus->setText(tr("导出已取消，没有留下导出的文件。"));
        break;
    case RecordingExport::NotWritable:
        problem = tr("无法写入导出位置：%1").arg(outcome.detail);
        break;
    case RecordingExport::DiskFull:
        problem = tr("导出位置的磁盘已满：%1").arg(outcome.detail);
        break;
    case RecordingExport::SourceUnreadable:
        problem = tr("无法读取录音文件：%1").arg(outcome.detail);
        break;
    case RecordingExport::EncoderFailed:
        problem = tr("编码失败：%1").arg(outcome.detail);
        break;
    }
    // Emitted before the warning, which blocks until the operator closes it; listeners would
    // otherwise wait for that.
    emit exportFinished(outcome);
    if (!problem.isEmpty())
        QMessageBox::warning(this, tr("导出录音"), problem + QLatin1Char('\n') + tr("没有留下导出的文件。"));
}
