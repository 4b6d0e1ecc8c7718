#pragma once

#include "Clock.h"
#include "common/Confirm.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

class VelHalApi;
class QLabel;

namespace Ui {
class QWRecordCtrlDlg;
}

// Recording control: one large button switches the library's voice recording on and off; while it is
// on, a label shows how long it has been on. Switching off asks first (default No): a stray click during a show
// would lose the talks that follow.
class QWRecordCtrlDlg : public QWidget
{
    Q_OBJECT
public:
    // api: the library facade (not owned, never null).
    explicit QWRecordCtrlDlg(VelHalApi *api, QWidget *parent = nullptr);
    ~QWRecordCtrlDlg() override;

    // The local time source of the elapsed display (not owned, never null); the system clock unless replaced.
    void setClock(const Clock *clock);
    // Asks before recording is switched off; Confirm::messageBox() unless replaced (never empty).
    void setConfirm(Confirm::Ask ask);
    // True while the elapsed display's timer runs: from switching on to switching off, and only then.
    bool isRecordTimerActive() const { return recordTimer.isActive(); }

public slots:
    void on_btnVoiceRecordCtrl_clicked();
    void on_recordTimerout();
    // The library's switch changed, from here or elsewhere: image, state text and elapsed timer follow it.
    void on_recordingSwitched(bool on);
    // Free space fell below the floor (no recording file opens) or rose above it again.
    void on_storageFloorChanged(bool belowFloor);

    // The recording index stopped or started taking rows again.
    void on_recordIndexChanged(bool usable);
    // Recording files stopped or started being written again (a volume gone read-only, and back).
    void on_recordingFaultChanged(bool failing);

    // The alarm shown while free space is below the floor.
    QLabel *storageAlarm() const { return m_storageAlarm; }
    // The warning shown while the recording index takes no rows.
    QLabel *indexAlarm() const { return m_indexAlarm; }
    // The alarm shown while recording is switched on and no file can be written.
    QLabel *writeAlarm() const { return m_writeAlarm; }

private:
    void showRecording(bool on);

    Ui::QWRecordCtrlDlg *ui;
    VelHalApi *m_api;
    QDateTime startTime;
    QTimer recordTimer;
    QLabel *m_stateLabel = nullptr;
    const Clock *m_clock = Clock::system();
    Confirm::Ask m_confirm = Confirm::messageBox();
    // A question is open: further clicks ask nothing more.
    bool m_asking = false;
    QLabel *m_storageAlarm;
    QLabel *m_indexAlarm;
    QLabel *m_writeAlarm;
};
