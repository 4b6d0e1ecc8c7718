#pragma once

#include "alarms/QAlarmModel.h"

#include <QString>

// The words the alarm bar and the alarm list use for the library's alarms.
namespace AlarmTexts {

QString kindText(VelAlarmKind kind);
QString stateText(VelAlarm::State state);
// "02:03:04", or "3天 02:03:04" from a day on; a negative span counts as 0.
QString durationText(qint64 seconds);
// Local date and time as the lists show them.
QString timeText(const QDateTime &time);
// Since when the alarm's condition holds (a station: when it was last heard), "从未上报" for a station never
// heard from this PC.
QString sinceText(const VelAlarm &alarm);
// The start of the alarm's duration: its since, or when raised when that is unknown.
QDateTime durationStart(const VelAlarm &alarm);
// Whether the alarm's subject is a station's serial (the name table names it, the map shows it).
bool isStationAlarm(const VelAlarm &alarm);

} // namespace AlarmTexts
