#pragma once

#include "VelHalApiGlobal.h"

#include <QObject>
#include <QTimer>
#include <vector>

class QVoiceRecordList;

// One tick for the recording lists of every station. A timer of each list's own costs the event loop a timer
// record to walk past at every re-arm and an activation per list: with a hundred stations recording, about as
// much as the ticks' own work. Lists join while they have a file open and leave when none is left; they may
// join, leave or be destroyed during a tick.
class VELHALAPI_EXPORT RecordingTick : public QObject
{
    Q_OBJECT
public:
    explicit RecordingTick(int intervalMs, QObject *parent = nullptr);
    ~RecordingTick() override;

    // Ticks the list (not owned) at every interval until it leaves; joining twice is joining once.
    void join(QVoiceRecordList *list);
    void leave(QVoiceRecordList *list);
    int count() const;
    // The timer itself, to watch its timeouts; it runs only while some list has joined.
    const QTimer &timer() const { return m_timer; }

private:
    void onTimeout();

    // A slot is cleared when its list leaves during a tick, and the clear slots are dropped after it.
    std::vector<QVoiceRecordList *> m_lists;
    QTimer m_timer;
    bool m_ticking = false;
};
