#include "QRecordingOffAlarm.h"

#include "alarms/QAlarmModel.h"
#include "settings/SettingsStore.h"

QRecordingOffAlarm::QRecordingOffAlarm(QAlarmModel *alarms, QObject *parent)
    : QObject(parent)
    , m_alarms(alarms)
{
    m_timer.setInterval(ReviewMs);
    connect(&m_timer, &QTimer::timeout, this, &QRecordingOffAlarm::review);
}

void QRecordingOffAlarm::setClock(const Clock *clock)
{
    m_clock = clock;
    if (!m_on)
        m_offSince = m_clock->localNow();
}

void QRecordingOffAlarm::switched(bool on)
{
    if (!on && (m_on || !m_known))
        m_offSince = m_clock->localNow();
    m_on = on;
    m_known = true;
    // Only the time off is watched.
    if (on)
        m_timer.stop();
    else
        m_timer.start();
    review();
}

void QRecordingOffAlarm::review()
{
    const int minutes = SettingsStore::shared().intValue(QLatin1String(SettingKey), 0, 0, MaxMinutes);
    const QString subject = QLatin1String(Subject);
    const bool alarming
        = m_known && !m_on && minutes > 0 && m_offSince.secsTo(m_clock->localNow()) >= qint64(minutes) * 60;
    if (alarming && !m_alarms->isActive(VelAlarmKind::Generic, subject))
        m_alarms->raise(VelAlarmKind::Generic, subject, tr("录音已关闭超过 %1 分钟，通话没有录音").arg(minutes));
    else if (!alarming && m_alarms->isActive(VelAlarmKind::Generic, subject))
        m_alarms->clear(VelAlarmKind::Generic, subject);
}
