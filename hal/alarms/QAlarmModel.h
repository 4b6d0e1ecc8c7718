#pragma once

#include "Clock.h"
#include "VelHalApiGlobal.h"

#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <map>

// What an alarm is about. The values are stable: observers (pages, the API) may store them.
enum class VelAlarmKind : int {
    // A station placed on the map and not under maintenance is silent; subject: its serial.
    StationOffline = 1,
    // Free space is below the floor, no recording file opens; subject: the data directory.
    StorageBelowFloor = 2,
    // The recording index takes no rows; subject: the index file, reason: the database's words.
    RecordIndexUnusable = 3,
    // A recording file could not be opened or written; subject: its path, reason: the system's words.
    RecordingFileFailed = 4,
    // The log file could not be opened or written; subject: its path.
    LogFileFailed = 5,
    // The settings file could not be read or written; subject: its path.
    SettingsFileFailed = 6,
    // Anything else a part of the program announces (a pending deletion, ...); subject chosen by the raiser.
    Generic = 7,
};

// One alarm as observers see it: a plain copy, valid after the call.
struct VELHALAPI_EXPORT VelAlarm
{
    enum State { Active, Acknowledged, Cleared };

    // 1, 2, ... in the order raised; 0: no such alarm.
    quint64 id = 0;
    VelAlarmKind kind = VelAlarmKind::Generic;
    QString subject;
    // For people, in the library's language.
    QString text;
    // The system's or the database's own words; empty when there are none.
    QString reason;
    QDateTime raised;
    // Since when the condition holds as far as known: for a station, when it was last heard (across restarts);
    // the raise time unless the raiser knew better; invalid when unknown (a station never heard from this PC).
    QDateTime since;
    bool acknowledged = false;
    QDateTime acknowledgedAt;
    bool cleared = false;
    QDateTime clearedAt;
    // How often the condition was raised again while the alarm was active (1 the first time).
    int count = 1;

    State state() const { return cleared ? Cleared : acknowledged ? Acknowledged : Active; }
    bool isValid() const { return id != 0; }
};
Q_DECLARE_METATYPE(VelAlarm)

// The library's one list of alarms: active ones (acknowledged or not) until their condition clears, then the
// most recent cleared ones. One alarm per kind and subject is active at a time: raising it again while it is
// active updates its text and count. The raisers own the conditions (the facade wires the stations, the
// storage floor, the index and the file faults); pages and the API only read, acknowledge and listen.
// Failures of files (recordings, index, log, settings) are also told to the fault output when raised: stderr,
// and the system journal when the process runs under systemd. GUI thread only.
class VELHALAPI_EXPORT QAlarmModel : public QObject
{
    Q_OBJECT
public:
    // Cleared alarms kept for looking back, oldest dropped first.
    static constexpr int MaxCleared = 500;
    // Active alarms at once; every kind's subjects are bounded well below it (stations, talk paths), so a
    // raise beyond it is a fault of a raiser: it is refused with a warning.
    static constexpr int MaxActive = 30000;

    // clock (never null) stamps the raise, acknowledge and clear times.
    explicit QAlarmModel(const Clock *clock = Clock::system(), QObject *parent = nullptr);
    ~QAlarmModel() override;

    // Raises the alarm of (kind, subject), or updates the active one: its id; 0 when refused by MaxActive.
    quint64 raise(VelAlarmKind kind, const QString &subject, const QString &text, const QString &reason = QString());
    // The same for a condition that began before it was seen (since: invalid when unknown). Raising it again
    // while it is active keeps the first since: the condition has held all along.
    quint64 raiseSince(VelAlarmKind kind, const QString &subject, const QDateTime &since, const QString &text,
                       const QString &reason = QString());
    // The operator has seen it; it stays in the active list until its condition clears. False for an unknown
    // or cleared id or one acknowledged already.
    bool acknowledge(quint64 id);
    // The condition of (kind, subject) is gone: true when an alarm was active.
    bool clear(VelAlarmKind kind, const QString &subject);
    // Clears every active alarm of a kind (e.g. all files of a volume that works again): how many.
    int clearKind(VelAlarmKind kind);
    bool clearId(quint64 id);

    // Active and acknowledged alarms, in the order raised.
    QVector<VelAlarm> active() const;
    // Cleared alarms, most recent last (at most MaxCleared).
    QVector<VelAlarm> cleared() const;
    // The alarm of an id, active or kept cleared; an invalid one when unknown.
    VelAlarm alarm(quint64 id) const;
    // The active alarm of (kind, subject); an invalid one when none is active.
    VelAlarm activeAlarm(VelAlarmKind kind, const QString &subject) const;
    bool isActive(VelAlarmKind kind, const QString &subject) const;
    int activeCount() const { return int(m_active.size()); }
    int unacknowledgedCount() const;

    // A stable name of each kind for files and the API ("station.offline", ...); empty for an unknown value.
    static QString kindName(VelAlarmKind kind);
    // Whether the kind is the failure of a file (told to the fault output).
    static bool isFileFault(VelAlarmKind kind);

    // Where file faults go besides the list, once per raise of a new alarm. The default writes one line to
    // stderr and, when JOURNAL_STREAM is set (started by systemd), a journal entry with the path and reason.
    using FaultOutput = std::function<void(const VelAlarm &alarm)>;
    void setFaultOutput(FaultOutput output);
    static void writeFaultToSystem(const VelAlarm &alarm);

signals:
    // A new alarm is active.
    void alarmRaised(const VelAlarm &alarm);
    // An alarm was raised again (text, reason, count), acknowledged or cleared.
    void alarmChanged(const VelAlarm &alarm);
    // After every change of the lists: for views that simply show them again.
    void alarmsChanged();

private:
    static QString keyOf(VelAlarmKind kind, const QString &subject);
    quint64 raiseAt(VelAlarmKind kind, const QString &subject, const QDateTime *since, const QString &text,
                    const QString &reason);
    void finishClear(std::map<quint64, VelAlarm>::iterator it);

    const Clock *m_clock;
    FaultOutput m_faultOutput;
    quint64 m_nextId = 1;
    // Active alarms by id (the order raised), and the id of each (kind, subject) among them.
    std::map<quint64, VelAlarm> m_active;
    QHash<QString, quint64> m_activeByKey;
    QVector<VelAlarm> m_cleared;
};
