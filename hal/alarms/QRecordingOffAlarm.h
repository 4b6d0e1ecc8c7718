#pragma once

#include "Clock.h"
#include "VelHalApiGlobal.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

class QAlarmModel;

// Recording switched off for longer than the setting "recording/offAlarmMinutes" (0, the default: never; at most
// a day) is an alarm in the library's list (kind Generic, subject "recording-off"), cleared when recording is on
// again; a start with recording off counts from the start. It lives in the library so that the engine, with no
// window, raises it as the desktop program does.
class VELHALAPI_EXPORT QRecordingOffAlarm : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *SettingKey = "recording/offAlarmMinutes";
    static constexpr int MaxMinutes = 24 * 60;
    static constexpr const char *Subject = "recording-off";
    // How often the time off is looked at.
    static constexpr int ReviewMs = 500;

    // alarms: not owned, never null.
    explicit QRecordingOffAlarm(QAlarmModel *alarms, QObject *parent = nullptr);

    // The local time the time off is measured on; the system clock unless replaced (never null).
    void setClock(const Clock *clock);
    // The switch moved (or its state at start); a repeated state keeps the time already running.
    void switched(bool on);
    // Looks at the time off against the setting now (the timer does it every ReviewMs).
    void review();

private:
    QAlarmModel *m_alarms;
    const Clock *m_clock = Clock::system();
    QTimer m_timer;
    QDateTime m_offSince;
    bool m_on = true;
    bool m_known = false;
};
