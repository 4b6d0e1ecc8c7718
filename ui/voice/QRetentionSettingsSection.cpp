#include "QRetentionSettingsSection.h"

#include "recording/QAutoCheckStorageSpace.h"
#include "settings/SettingsStore.h"

#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace {
const char DaysKey[] = "recording/retentionDays";
const char GiBKey[] = "recording/retentionGiB";
} // namespace

QRetentionSettingsSection::QRetentionSettingsSection(QWidget *parent)
    : QSettingsSection(parent)
    , m_days(new QSpinBox(this))
    , m_gib(new QSpinBox(this))
{
    m_days->setObjectName(QStringLiteral("spinRetentionDays"));
    m_days->setRange(0, QAutoCheckStorageSpace::MaxRetentionDays);
    m_days->setSpecialValueText(tr("不限"));
    m_days->setSuffix(tr(" 天"));
    m_gib->setObjectName(QStringLiteral("spinRetentionGiB"));
    m_gib->setRange(0, QAutoCheckStorageSpace::MaxRetentionGiB);
    m_gib->setSpecialValueText(tr("不限"));
    m_gib->setSuffix(QStringLiteral(" GiB"));
    auto *form = new QFormLayout(this);
    form->addRow(tr("录音最多保留"), m_days);
    form->addRow(tr("录音总量最多"), m_gib);
    auto *note = new QLabel(tr("超出时由存储检查从最早的录音开始删除（录音文件与索引一起删除）。"
                               "磁盘剩余空间不足时的自动清理不受这里影响。"),
                            this);
    note->setWordWrap(true);
    form->addRow(note);
}

QString QRetentionSettingsSection::title() const
{
    return tr("录音保留");
}

void QRetentionSettingsSection::load(SettingsStore &store)
{
    m_days->setValue(store.intValue(QLatin1String(DaysKey), 0, 0, QAutoCheckStorageSpace::MaxRetentionDays));
    m_gib->setValue(store.intValue(QLatin1String(GiBKey), 0, 0, QAutoCheckStorageSpace::MaxRetentionGiB));
}

QString QRetentionSettingsSection::validate() const
{
    // The spin boxes hold their range; text typed but not yet committed is checked here.
    if (!m_days->hasAcceptableInput())
        return tr("录音最多保留：请输入 0 到 %1 天").arg(QAutoCheckStorageSpace::MaxRetentionDays);
    if (!m_gib->hasAcceptableInput())
        return tr("录音总量最多：请输入 0 到 %1 GiB").arg(QAutoCheckStorageSpace::MaxRetentionGiB);
    return QString();
}

void QRetentionSettingsSection::apply(SettingsStore &store)
{
    store.setValue(QLatin1String(DaysKey), m_days->value());
    store.setValue(QLatin1String(GiBKey), m_gib->value());
}
