/*
 * Turns alarm kinds, states, times and durations into the words shown to the operator, with
 * functions that keep no state between calls. The fixed words pass through one translation helper
 * and so share a single context, while dates are formatted by UiDateTime.
 */
#include "AlarmTexts.h"

#include "UiDateTime.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("AlarmTexts", text);
}
} // namespace

namespace AlarmTexts {

QString kindText(VelAlarmKind kind)
{
    switch (kind) {
    case VelAlarmKind::StationOffline:
        return tr("基站离线");
    case VelAlarmKind::StorageBelowFloor:
        return tr("磁盘空间不足");
    case VelAlarmKind::RecordIndexUnusable:
        return tr("录音索引不可用");
    case VelAlarmKind::RecordingFileFailed:
        return tr("录音文件写入失败");
    case VelAlarmKind::LogFileFailed:
        return tr("日志文件写入失败");
    case VelAlarmKind::SettingsFileFailed:
        return tr("设置文件写入失败");
    case VelAlarmKind::Generic:
        // No default label, so a compiler can warn about a kind added without a text; Generic and
        // unlisted values end at the fallback below.
        break;
    }
    return tr("其他告警");
}

QString stateText(VelAlarm::State state)
{
    switch (state) {
    case VelAlarm::Active:
        return tr("告警中");
    case VelAlarm::Acknowledged:
        return tr("已确认");
    case VelAlarm::Cleared:
        break;
    }
    return tr("已清除");
}

QString durationText(qint64 seconds)
{
    // A clock set back can put the end before the start.
    seconds = qMax<qint64>(0, seconds);
    const qint64 days = seconds / 86400;
    // Hours wrap at 24 because whole days are split off above: 93784 s gives 1 day and 02:03:04.
    const QString clock = QStringLiteral("%1:%2:%3")
                              .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
                              .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                              .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return days > 0 ? tr("%1天 %2").arg(days).arg(clock) : clock;
}

QString timeText(const QDateTime &time)
{
    return UiDateTime::dateTimeText(time);
}

QString sinceText(const VelAlarm &alarm)
{
    return alarm.since.isValid() ? timeText(alarm.since) : tr("从未上报");
}

QDateTime durationStart(const VelAlarm &alarm)
{
    return alarm.since.isValid() ? alarm.since : alarm.raised;
}

bool isStationAlarm(const VelAlarm &alarm)
{
    return alarm.kind == VelAlarmKind::StationOffline;
}

} // namespace AlarmTexts
