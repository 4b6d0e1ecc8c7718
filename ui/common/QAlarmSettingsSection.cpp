/*
 * Two spin boxes, both in minutes, stand between the operator and the settings store: load() fills
 * them from the store and apply() writes back what they hold, so an edit reaches the store only
 * through apply(). Call load() first, as both boxes start at 0 and apply() would write that.
 */
#include "QAlarmSettingsSection.h"

#include "QAlarmListDlg.h"
#include "settings/SettingsStore.h"

#include <QFormLayout>
#include <QSpinBox>

QAlarmSettingsSection::QAlarmSettingsSection(QWidget *parent)
    : QSettingsSection(parent)
    , m_clearedKeep(new QSpinBox(this))
    , m_recordingOff(new QSpinBox(this))
{
    m_clearedKeep->setObjectName(QStringLiteral("spinClearedKeep"));
    // The range is the one the alarm list reads the value with.
    m_clearedKeep->setRange(0, QAlarmListDlg::MaxClearedKeepMinutes);
    m_clearedKeep->setSuffix(tr(" 分钟"));
    m_clearedKeep->setToolTip(tr("已清除的告警在告警列表中以灰色保留的时间；0：清除后立即移出列表"));
    m_recordingOff->setObjectName(QStringLiteral("spinRecordingOffAlarm"));
    m_recordingOff->setRange(0, MaxRecordingOffAlarmMinutes);
    m_recordingOff->setSuffix(tr(" 分钟"));
    // Qt shows this text in place of number and suffix at the range's minimum, so it means 0 only
    // while the range starts there.
    m_recordingOff->setSpecialValueText(tr("不告警"));
    m_recordingOff->setToolTip(tr("录音关闭超过这段时间即告警；0：不告警"));
    auto *form = new QFormLayout(this);
    form->addRow(tr("已清除的告警保留："), m_clearedKeep);
    form->addRow(tr("录音关闭多久后告警："), m_recordingOff);
}

QString QAlarmSettingsSection::title() const
{
    return tr("告警");
}

void QAlarmSettingsSection::load(SettingsStore &store)
{
    m_clearedKeep->setValue(store.intValue(QLatin1String(QAlarmListDlg::ClearedKeepKey),
                                           QAlarmListDlg::DefaultClearedKeepMinutes, 0,
                                           QAlarmListDlg::MaxClearedKeepMinutes));
    // As in the call above, the first 0 is the default and the second the lower bound.
    m_recordingOff->setValue(store.intValue(QLatin1String(RecordingOffAlarmKey), 0, 0, MaxRecordingOffAlarmMinutes));
}

void QAlarmSettingsSection::apply(SettingsStore &store)
{
    store.setValue(QLatin1String(QAlarmListDlg::ClearedKeepKey), m_clearedKeep->value());
    store.setValue(QLatin1String(RecordingOffAlarmKey), m_recordingOff->value());
}
