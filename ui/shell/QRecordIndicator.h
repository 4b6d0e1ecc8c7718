#pragma once

#include "Clock.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

class QLabel;
class VelHalApi;

// The recording state in the title bar, on every page: a red dot, "录音中" and the time since recording was
// switched on, or a grey dot and "未录音". It follows the library's switch, whoever moved it. Off for too long
// is an alarm the library raises (QRecordingOffAlarm), shown in the alarm bar.
class QRecordIndicator : public QWidget
{
    Q_OBJECT
public:
    // api: the library facade (not owned, never null).
    explicit QRecordIndicator(VelHalApi *api, QWidget *parent = nullptr);

    // The local time of the elapsed display; the system clock unless replaced (never null).
    void setClock(const Clock *clock);
    bool isRecording() const { return m_on; }
    QString text() const;

private:
    void switched(bool on);
    void showState();

    VelHalApi *m_api;
    const Clock *m_clock = Clock::system();
    QLabel *m_dot;
    QLabel *m_text;
    QTimer m_tick;
    QDateTime m_since;
    bool m_on = false;
};
