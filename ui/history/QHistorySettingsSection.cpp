/*
 * Edits five values of the settings store on one page: how long and how many history entries are
 * kept, and whether, when and for how long daily backups are made and kept. The constructor builds
 * the form, load() fills the widgets from the store and apply() writes them back under the same
 * keys. Nothing reaches the store before apply().
 */
#include "QHistorySettingsSection.h"

#include "history/QSiteBackupSchedule.h"
#include "history/QSiteHistory.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QTimeEdit>

QHistorySettingsSection::QHistorySettingsSection(QWidget *parent)
    : QSettingsSection(parent)
    , m_retentionDays(new QSpinBox(this))
    , m_maxRows(new QSpinBox(this))
    , m_backupEnabled(new QCheckBox(tr("每日自动备份站点配置"), this))
    , m_backupTime(new QTimeEdit(this))
    , m_keepDays(new QSpinBox(this))
{
    // The ranges are the ones the library reads the values with.
    m_retentionDays->setRange(1, 36500);
    m_retentionDays->setSuffix(tr(" 天"));
    m_maxRows->setRange(100, 10000000);
    m_maxRows->setSingleStep(1000);
    m_backupTime->setDisplayFormat(QStringLiteral("HH:mm"));
    m_keepDays->setRange(1, 3650);
    m_keepDays->setSuffix(tr(" 天"));
    auto *form = new QFormLayout(this);
    form->addRow(tr("操作记录保留："), m_retentionDays);
    form->addRow(tr("操作记录最多条数："), m_maxRows);
    form->addRow(QString(), m_backupEnabled);
    form->addRow(tr("备份时间："), m_backupTime);
    form->addRow(tr("备份保留："), m_keepDays);
    // Turning the backup off only greys out its two fields; apply() still writes them, so their
    // values survive.
    connect(m_backupEnabled, &QCheckBox::toggled, m_backupTime, &QWidget::setEnabled);
    connect(m_backupEnabled, &QCheckBox::toggled, m_keepDays, &QWidget::setEnabled);
}

QString QHistorySettingsSection::title() const
{
    return tr("操作记录与备份");
}

void QHistorySettingsSection::load(SettingsStore &store)
{
    // The limits here repeat those set on the spin boxes, so a range has to be changed in both
    // places.
    m_retentionDays->setValue(store.intValue(QStringLiteral("history/retentionDays"),
                                             QSiteHistory::DefaultRetentionDays, 1, 36500));
    m_maxRows->setValue(
        store.intValue(QStringLiteral("history/maxRows"), QSiteHistory::DefaultMaxRows, 100, 10000000));
    m_backupEnabled->setChecked(store.boolValue(QStringLiteral("backup/enabled"), true));
    // Text that is no time in HH:mm, such as "25:00", gives an invalid QTime, and the page shows
    // 03:00.
    QTime t = QTime::fromString(store.stringValue(QStringLiteral("backup/dailyTime"), QStringLiteral("03:00"), 5),
                                QStringLiteral("HH:mm"));
    m_backupTime->setTime(t.isValid() ? t : QTime(3, 0));
    m_keepDays->setValue(
        store.intValue(QStringLiteral("backup/keepDays"), QSiteBackupSchedule::DefaultKeepDays, 1, 3650));
    // toggled fires only on a change: loading false into an unticked box emits nothing, so both
    // fields are set by hand.
    m_backupTime->setEnabled(m_backupEnabled->isChecked());
    m_keepDays->setEnabled(m_backupEnabled->isChecked());
}

void QHistorySettingsSection::apply(SettingsStore &store)
{
    store.setValue(QStringLiteral("history/retentionDays"), m_retentionDays->value());
    store.setValue(QStringLiteral("history/maxRows"), m_maxRows->value());
    store.setValue(QStringLiteral("backup/enabled"), m_backupEnabled->isChecked());
    store.setValue(QStringLiteral("backup/dailyTime"), m_backupTime->time().toString(QStringLiteral("HH:mm")));
    store.setValue(QStringLiteral("backup/keepDays"), m_keepDays->value());
}
