#pragma once

#include "Clock.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

class QLabel;
class VelHalApi;

// The recording state in the title bar, on every page: a red dot, "录音中" and the time since recording was
// switched on, or a grey dot and "未录音". It follows the library's switch, whoever moved it. Off for longer
// than QAlarmSettingsSection::RecordingOffAlarmKey (0, the default: never; at most a day) is an alarm in the library's
// list, cleared when recording is on again; a start with recording off counts from the start.
class QRecordIndicator : public QWidget
{
    Q_OBJECT
public:
    // The subject of the alarm (kind Generic).
    static constexpr const char *OffAlarmSubject = "recording-off";

    // api: the library facade (not owned, never null).
    explicit QRecordIndicator(VelHalApi *api, QWidget *parent = nullptr);

    // The local time of the elapsed display; the system clock unless replaced (never null).
    void setClock(const Clock *clock);
    bool isRecording() const { return m_on; }
    QString text() const;
    // Looks at the time off against the setting now (the tick does it every half second).
    void reviewOffAlarm();

private:
    void switched(bool on);
    void showState();

    VelHalApi *m_api;
    const Clock *m_clock = Clock::system();
    QLabel *m_dot;
    QLabel *m_text;
    QTimer m_tick;
    QDateTime m_since;
    QDateTime m_offSince;
    bool m_on = false;
};
