/*
 * Compares a site file with the present state, lists the differences and applies the ticked ones.
 * loadFile() reads JSON or a zip into m_plan and fill() shows it; apply() copies the ticks back
 * into the plan, asks again about risky lines, and startRestore() hands the plan to QSiteRestore.
 * That object's signals then fill in the result column and the closing summary. The table's items
 * refer to plan lines by index, so m_plan and the rows must always be replaced together.
 */
#include "QSiteImportDlg.h"

#include "HistoryTexts.h"
#include "VelHalApi.h"
#include "common/UiDateTime.h"
#include "history/SiteArchive.h"
#include "history/SiteFile.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Holds the index into m_plan on every item. A plan line with three changed fields takes three
// rows, so a row number cannot serve as that index.
constexpr int ItemRole = Qt::UserRole + 1;
const QColor RiskColour(208, 16, 16);

// The file says when it was exported in ISO 8601; shown like every other date, or as written when unreadable.
QString exportedAtText(const QString &iso)
{
    const QDateTime at = QDateTime::fromString(iso, Qt::ISODate);
    return at.isValid() ? UiDateTime::dateTimeText(at) : iso;
}
} // namespace

// m_restore is a child of the dialog and is destroyed with it, so a restore does not outlive the
// window. confirmTimeoutMs is passed straight on to it.
QSiteImportDlg::QSiteImportDlg(VelHalApi *api, int confirmTimeoutMs, QWidget *parent)
    : QHistoryFrameDlg(QStringLiteral("QSiteImportDlg"), tr("导入站点配置"), parent)
    , m_api(api)
    , m_restore(new QSiteRestore(api, confirmTimeoutMs, this))
{
    resize(1100, 680);
    auto *top = new QHBoxLayout;
    m_summary = new QLabel(tr("请选择站点配置文件。应用前不会发送任何配置。"), this);
    m_summary->setWordWrap(true);
    top->addWidget(m_summary, 1);
    QPushButton *open = styledButton(tr("打开文件..."), QStringLiteral("btnOpen"), this);
    // Enter opens a file; applying sends configurations, which takes a click.
    open->setDefault(true);
    top->addWidget(open);
    body()->addLayout(top);

    m_table = new QTableWidget(0, 8, this);
    m_table->setHorizontalHeaderLabels(
        { tr("应用"), tr("类型"), tr("对象"), tr("状态"), tr("字段"), tr("当前"), tr("文件"), tr("结果") });
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    body()->addWidget(m_table, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_apply = styledButton(tr("应用所选"), QStringLiteral("btnApply"), this);
    // Stays off until a loaded file yields at least one plan line.
    m_apply->setEnabled(false);
    buttons->addWidget(m_apply);
    buttons->addStretch();
    body()->addLayout(buttons);

    connect(open, &QPushButton::clicked, this, &QSiteImportDlg::onOpenClicked);
    connect(m_apply, &QPushButton::clicked, this, &QSiteImportDlg::apply);
    connect(m_restore, &QSiteRestore::itemChanged, this, &QSiteImportDlg::onItemChanged);
    connect(m_restore, &QSiteRestore::finished, this, [this]() { m_summary->setText(finishedText()); });
}

// Each step runs only while m_error is empty, so the first failure is the one reported. The plan
// is built in a local variable and reaches m_plan only after every check has passed; a failed load
// thus leaves an empty plan, an empty table and the apply button off.
bool QSiteImportDlg::loadFile(const QString &path)
{
    m_plan.clear();
    m_error.clear();
    m_apply->setEnabled(false);
    QByteArray bytes;
    QFile f(path);
    // The extension alone decides, in any letter case: "Site.ZIP" is opened as an archive, every
    // other name is read as plain JSON.
    if (path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        // The list of names is looked at first, so that a missing site.json gets a different
        // message from one that is too large or unreadable. read() is given the size limit, and an
        // empty result counts as a failure.
        if (!SiteArchive::names(path).contains(QStringLiteral("site.json")))
            m_error = tr("zip 文件中没有 site.json");
        else if ((bytes = SiteArchive::read(path, QStringLiteral("site.json"), SiteFile::MaxFileBytes)).isEmpty())
            m_error = tr("zip 文件中的 site.json 过大或无法读取");
    } else if (!f.open(QIODevice::ReadOnly)) {
        m_error = tr("无法打开 %1：%2").arg(path, f.errorString());
    } else if (f.size() > SiteFile::MaxFileBytes) {
        // Checked before reading, so that a huge file never lands in memory.
        m_error = tr("文件过大（%1 字节，最多 %2 字节）").arg(f.size()).arg(SiteFile::MaxFileBytes);
    } else {
        bytes = f.readAll();
    }
    SiteSnapshot file;
    // A parse failure is noticed by the text it leaves in m_error, which the steps below test.
    if (m_error.isEmpty())
        SiteFile::parse(bytes, &file, &m_error);
    QList<SiteImage> images;
    // Images are read only from a zip whose site.json parsed, so a bad site.json is reported
    // before any bad image.
    if (m_error.isEmpty() && path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        SiteArchive::readImages(path, &images, &m_error);
    QList<RestoreItem> plan;
    if (m_error.isEmpty()) {
        const SiteSnapshot current = m_api->siteSnapshot();
        // The plan needs to know which devices are up at this moment: the snapshot lists the
        // devices, and getBsStatus() is asked about each in turn. Serials go into the set in upper
        // case.
        QSet<QString> online;
        for (const SiteDevice &d : current.devices) {
            QByteArray serial = d.serial.toLatin1();
            serial.resize(SERIAL_BUFFER_SIZE);
            if (m_api->getBsStatus(serial.data()))
                online.insert(d.serial.toUpper());
        }
        // Image lines are appended after the others. The order made here is final: it becomes the
        // order of the rows and the indexes that itemChanged reports.
        plan = SiteRestorePlan::plan(current, online, file) + SiteRestorePlan::imagePlan(images);
        // A device known here only by its stored configuration cannot be sent to until it reports.
        m_names.clear();
        // Names known on this machine go in first; the names in the file only fill the gaps
        // further down, so a device is shown as the operator already knows it.
        for (const VelKnownDevice &k : m_api->knownDevices()) {
            if (!k.name.isEmpty())
                m_names.insert(k.serial.toUpper(), k.name);
        }
        for (RestoreItem &item : plan) {
            if (item.kind != RestoreItem::Device)
                continue;
            if (item.presence == RestoreItem::Offline) {
                QByteArray serial = item.object.toLatin1();
                serial.resize(SERIAL_BUFFER_SIZE);
                if (!m_api->getBsConfig(serial.data())) {
                    // With this presence fill() gives the line no usable tick box. apply() reads
                    // only lines that have one, so selected stays false as set here.
                    item.presence = RestoreItem::NotReported;
                    item.selected = false;
                }
            }
            if (!m_names.contains(item.object) && !item.device.name.isEmpty())
                m_names.insert(item.object, item.device.name);
        }
        // What can delete recordings or stop recording is left unticked, with what it would do here.
        SiteRestorePlan::guard(&plan, m_api);
        // A value the settings store or the name table would refuse makes the whole file unusable.
        for (const RestoreItem &item : qAsConst(plan)) {
            // Only the first refusal is kept; later lines are not checked once there is one.
            if (m_error.isEmpty())
                m_error = SiteRestorePlan::check(item);
        }
    }
    if (!m_error.isEmpty()) {
        m_summary->setText(tr("无法导入 %1：%2").arg(QFileInfo(path).fileName(), m_error));
        m_table->setRowCount(0);
        return false;
    }
    m_fileName = QFileInfo(path).fileName();
    m_plan = plan;
    fill();
    // The first six counts say what the file holds, the last how many lines the plan has. A file
    // with 12 devices, of which one differs and nothing else does, reads 12 devices and 1
    // difference. Secrets found in the file are named but not imported.
    m_summary->setText(
        tr("%1（导出于 %2）：%3 个设备、%4 个终端、%5 个地图位置、%6 项设置、%7 个名称、%8 张图片；%9 项不同。")
            .arg(m_fileName, exportedAtText(file.exportedAt))
            .arg(file.devices.size())
            .arg(file.terminals.size())
            .arg(file.placements.size())
            .arg(file.settings.size())
            .arg(file.nameTable.size())
            .arg(images.size())
            .arg(m_plan.size())
        + (file.ignoredSecrets.isEmpty()
               ? QString()
               : tr("文件中的保密项 %1 不导入，保留本机的值。").arg(file.ignoredSecrets.join(tr("、")))));
    // A file that matches the present state loads successfully but leaves nothing to apply.
    m_apply->setEnabled(!m_plan.isEmpty());
    return true;
}

// Sums up a finished run from the outcomes and the items of m_restore, which are parallel lists:
// outcome i belongs to item i. Two confirmed devices, one unchanged setting and one offline device
// give 2 applied, 1 already equal and 1 in the last group.
QString QSiteImportDlg::finishedText() const
{
    // What was applied, by kind, so that the operator sees at a glance what the restore changed.
    QMap<QString, int> applied;
    int unchanged = 0, other = 0;
    const QList<QSiteRestore::Outcome> outcomes = m_restore->outcomes();
    const QList<RestoreItem> items = m_restore->items();
    for (int i = 0; i < outcomes.size(); ++i) {
        const int o = outcomes.at(i);
        if (o == QSiteRestore::Confirmed || o == QSiteRestore::Applied)
            ++applied[HistoryTexts::restoreKindName(items.at(i).kind)];
        else if (o == QSiteRestore::Unchanged)
            ++unchanged;
        else if (o != QSiteRestore::Skipped)
            ++other;
    }
    QStringList parts;
    for (auto it = applied.cbegin(); it != applied.cend(); ++it)
        parts << tr("%1 %2 项").arg(it.key()).arg(it.value());
    QString text
        = parts.isEmpty() ? tr("恢复完成：未应用任何更改") : tr("恢复完成，已应用：%1").arg(parts.join(tr("，")));
    if (unchanged > 0)
        text += tr("；%1 项已一致，未发送").arg(unchanged);
    if (other > 0)
        text += tr("；%1 项未确认、离线或失败").arg(other);
    return text + tr("。");
}

QString QSiteImportDlg::objectText(const RestoreItem &item) const
{
    // Devices and their map places by their name beside the serial: the name here, else the one the file
    // gives; a setting by its label beside its key.
    QString name;
    // Placements fall back to the name in their own data. Devices need no such step, because
    // loadFile() has already put the file's name into m_names where none was known here. Other
    // kinds are shown by their object alone.
    switch (item.kind) {
    case RestoreItem::Device:
    case RestoreItem::PlacementAdd:
    case RestoreItem::PlacementRemove:
    case RestoreItem::PlacementChange:
        name = m_names.value(item.object.toUpper());
        if (name.isEmpty() && item.kind != RestoreItem::Device)
            name = item.placement.name;
        break;
    case RestoreItem::SettingSet:
    case RestoreItem::SettingRemove:
        name = HistoryTexts::settingName(item.object);
        break;
    default:
        break;
    }
    return name.isEmpty() ? item.object : tr("%1（%2）").arg(name, item.object);
}

void QSiteImportDlg::fill()
{
    m_table->setRowCount(0);
    for (int i = 0; i < m_plan.size(); ++i) {
        const RestoreItem &item = m_plan.at(i);
        QList<FieldChange> rows = item.changes;
        // A line without field changes still needs one row to carry its tick box and its result.
        if (rows.isEmpty())
            rows.append(FieldChange());
        for (int k = 0; k < rows.size(); ++k) {
            const int r = m_table->rowCount();
            m_table->insertRow(r);
            auto *check = new QTableWidgetItem;
            check->setData(ItemRole, i);
            // Only the first row of a plan line gets a tick box. The other rows have no flags, and
            // apply() and setSelected() pass over them by testing for the checkable flag.
            if (k == 0) {
                // A device whose presence is Unknown or NotReported cannot be ticked. A device
                // that is merely offline can, and so can every line of another kind.
                const bool applicable = item.kind != RestoreItem::Device
                    || (item.presence != RestoreItem::Unknown && item.presence != RestoreItem::NotReported);
                check->setFlags(applicable ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::NoItemFlags);
                check->setCheckState(item.selected ? Qt::Checked : Qt::Unchecked);
            } else {
                check->setFlags(Qt::NoItemFlags);
            }
            m_table->setItem(r, 0, check);
            const FieldChange &c = rows.at(k);
            // These cells start at table column 1, since column 0 holds the tick box: index 2 here
            // is the state in column 3. Kind, object and state stand only on a line's first row.
            // The last cell stays empty until onItemChanged() writes the outcome.
            const QStringList cells {
                k == 0 ? HistoryTexts::restoreKindName(item.kind) : QString(),
                k == 0 ? objectText(item) : QString(),
                k == 0 && item.kind == RestoreItem::Device ? HistoryTexts::presenceName(item.presence) : QString(),
                c.key.isEmpty() ? QString() : HistoryTexts::fieldName(c.key),
                HistoryTexts::valueText(c.key, c.before),
                HistoryTexts::valueText(c.key, c.after),
                QString(),
            };
            for (int col = 0; col < cells.size(); ++col) {
                auto *cell = new QTableWidgetItem(cells.at(col));
                cell->setData(ItemRole, i);
                // Comes before the risk colouring, which replaces this colour on a risky line.
                if (col == 2 && item.kind == RestoreItem::Device && item.presence != RestoreItem::Online)
                    cell->setForeground(QColor(180, 60, 40));
                // What a risky line would do stands in its state column; the whole line is red.
                if (!item.risk.isEmpty()) {
                    if (col == 2 && k == 0)
                        cell->setText(item.risk);
                    cell->setForeground(RiskColour);
                    // The text stands only in the first row, but the tooltip is on the state cell
                    // of each row of the line.
                    if (col == 2)
                        cell->setToolTip(item.risk);
                }
                m_table->setItem(r, col + 1, cell);
            }
            if (!item.risk.isEmpty())
                check->setForeground(RiskColour);
        }
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(ColumnResult, QHeaderView::Stretch);
}

// Sets the first tickable line with this object and stops there, so of two lines sharing an object
// only the upper one changes. False means that there is no such line or that it cannot be ticked.
// The plan itself is updated later, in apply().
bool QSiteImportDlg::setSelected(const QString &object, bool selected)
{
    for (int r = 0; r < m_table->rowCount(); ++r) {
        QTableWidgetItem *check = m_table->item(r, 0);
        const int i = check->data(ItemRole).toInt();
        if (m_plan.at(i).object == object && (check->flags() & Qt::ItemIsUserCheckable)) {
            check->setCheckState(selected ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    }
    return false;
}

void QSiteImportDlg::apply()
{
    // Also keeps a second call from changing the plan while a restore is under way.
    if (m_plan.isEmpty() || m_restore->isRunning())
        return;
    // The boxes are the operator's latest word, so they overwrite the preselection in the plan.
    // Lines without a usable box keep what loadFile() gave them.
    for (int r = 0; r < m_table->rowCount(); ++r) {
        QTableWidgetItem *check = m_table->item(r, 0);
        if (check->flags() & Qt::ItemIsUserCheckable)
            m_plan[check->data(ItemRole).toInt()].selected = check->checkState() == Qt::Checked;
    }
    // Lines that would delete recordings or stop recording take a second, explicit yes.
    QStringList risks;
    for (RestoreItem &item : m_plan) {
        // Cleared on every attempt, so that a yes given earlier does not carry over to this one.
        item.confirmed = false;
        if (item.selected && !item.risk.isEmpty())
            risks << tr("%1：%2").arg(item.object, item.risk);
    }
    if (!risks.isEmpty()) {
        auto *box = new QMessageBox(
            QMessageBox::Warning, tr("确认"),
            tr("以下设置会删除录音或停止录音：\n\n%1\n\n确定要应用吗？").arg(risks.join(QLatin1Char('\n'))),
            QMessageBox::NoButton, this);
        box->setObjectName(QStringLiteral("confirmRisks"));
        QPushButton *yes = box->addButton(tr("仍然应用"), QMessageBox::DestructiveRole);
        QPushButton *no = box->addButton(tr("不应用"), QMessageBox::RejectRole);
        // Enter and Escape both lead to the button that applies nothing; going ahead takes a
        // deliberate choice of the other one.
        box->setDefaultButton(no);
        box->setEscapeButton(no);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Window-modal and asynchronous: the event loop (and the recording) goes on while the box is up.
        connect(box, &QMessageBox::buttonClicked, this, [this, yes](QAbstractButton *clicked) {
            if (clicked != yes) {
                m_summary->setText(tr("未应用任何更改。"));
                return;
            }
            // Only lines that are both ticked and risky are marked as confirmed. The box blocks
            // this window while it is open, so the ticks are still those whose risks were listed.
            for (RestoreItem &item : m_plan)
                item.confirmed = item.selected && !item.risk.isEmpty();
            startRestore();
        });
        box->open();
        // The work goes on in the handler above once a button is pressed; falling through would
        // start the restore before the answer.
        return;
    }
    startRestore();
}

void QSiteImportDlg::startRestore()
{
    // Once a run has started the button stays off until loadFile() accepts another file with
    // differences. Only a refused start turns it on again below, with the plan still in place for
    // another try.
    m_apply->setEnabled(false);
    m_summary->setText(tr("正在应用，等待设备确认……"));
    // The whole plan is passed, unticked lines included, so the indexes that come back in
    // itemChanged fit the table.
    if (!m_restore->start(m_plan, m_fileName)) {
        m_error = m_restore->lastError();
        m_summary->setText(tr("无法应用：%1。未应用任何更改。").arg(m_error));
        m_apply->setEnabled(true);
    }
}

void QSiteImportDlg::onItemChanged(int index, int outcome)
{
    for (int r = 0; r < m_table->rowCount(); ++r) {
        QTableWidgetItem *cell = m_table->item(r, ColumnResult);
        // Column 2, the object, has text only on the first row of a plan line. For a line on rows
        // 4 to 6 the outcome is therefore written to row 4 alone.
        if (cell && cell->data(ItemRole).toInt() == index && !m_table->item(r, 2)->text().isEmpty()) {
            cell->setText(HistoryTexts::outcomeName(outcome));
            const bool good = outcome == QSiteRestore::Confirmed || outcome == QSiteRestore::Applied;
            // Outcomes that are neither good nor bad, such as Unchanged and Skipped, are shown in
            // grey.
            const bool bad = outcome == QSiteRestore::NotConfirmed || outcome == QSiteRestore::Offline
                || outcome == QSiteRestore::Failed;
            cell->setForeground(good ? QColor(30, 130, 60) : bad ? QColor(180, 60, 40) : QColor(90, 90, 90));
        }
    }
}

// Returns the outcome as displayed, or an empty text when the object is not in the table or has no
// outcome yet. As in onItemChanged(), only the first row of a line is looked at.
QString QSiteImportDlg::resultOf(const QString &object) const
{
    // By the plan's object: the cell may show a name beside it.
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const int i = m_table->item(r, 0)->data(ItemRole).toInt();
        if (i >= 0 && i < m_plan.size() && m_plan.at(i).object == object && !m_table->item(r, 2)->text().isEmpty())
            return m_table->item(r, ColumnResult)->text();
    }
    return QString();
}

void QSiteImportDlg::onOpenClicked()
{
    const QString path
        = QFileDialog::getOpenFileName(this, tr("导入站点配置"), QString(), tr("站点配置 (*.json *.zip)"));
    // Cancelling keeps the plan and the table that are already loaded.
    if (path.isEmpty())
        return;
    // loadFile() has already put the reason into the summary and emptied the plan; the box repeats
    // it from m_error.
    if (!loadFile(path))
        QMessageBox::warning(this, tr("警告"), tr("无法导入：%1\n未应用任何更改。").arg(m_error));
}
