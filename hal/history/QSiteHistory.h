#pragma once

#include "ConfigFields.h"
#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "Clock.h"

// One step of the site's history: who changed what, from where, and the values before and after.
struct HistoryEntry
{
    qint64 id = 0;
    qint64 timeMs = 0; // milliseconds since the epoch (UTC)
    QString operatorName;
    QString source;
    QString kind; // one of QSiteHistory's kind names
    QString object; // serial, "terminal 12", a placement's serial, a settings key
    QList<FieldChange> changes;
};

// The audit trail: table SiteHistory of the system database (created when an older database lacks it).
// Writes never hold up the change they describe: a failed insert is logged once and kept in memory, and
// retried every second until it goes through (a bounded queue: the oldest waiting entry goes first).
// Besides the entries the program hands in, it watches the configurations devices report: a report that
// differs from the last one seen and that no set from this PC explains is recorded as a change on the device.
class VELHALAPI_EXPORT QSiteHistory : public QObject
{
    Q_OBJECT
public:
    // Kinds of entry.
    static const char KindConfigSet[];
    static const char KindDeviceChange[];
    static const char KindTerminalAdd[];
    static const char KindTerminalRemove[];
    static const char KindTerminalStatus[];
    static const char KindPlacementAdd[];
    static const char KindPlacementChange[];
    static const char KindPlacementDelete[];
    static const char KindRecordingSwitch[];
    static const char KindRecordingsDelete[];
    static const char KindSettingsChange[];
    static const char KindRestore[];
    // The data directory's lock of another PC taken over at start.
    static const char KindLockTakeover[];
    // An alarm acknowledged (from a page or the API); object: the alarm's kind name and subject.
    static const char KindAlarmAcknowledge[];
    // A station in use (placed on the map, not under maintenance) went offline, or came back online.
    static const char KindStationOffline[];
    static const char KindStationOnline[];
    static QStringList kinds();

    // Settings ("history/..."): days an entry is kept and the most rows the table holds.
    static constexpr int DefaultRetentionDays = 365;
    static constexpr int DefaultMaxRows = 200000;
    // Entries waiting for a retry; past this the oldest is dropped (and logged) rather than growing memory.
    static constexpr int MaxPending = 2000;
    static constexpr int RetryIntervalMs = 1000;
    // A set is taken to explain a later report for this long.
    static constexpr qint64 SetExplainsReportMs = 60000;

    // connectionName: the database connection this object owns.
    explicit QSiteHistory(const QString &connectionName = QStringLiteral("site_history"),
                          const Clock *clock = Clock::system(), QObject *parent = nullptr);
    ~QSiteHistory() override;

    // Opens VelMs.db in the application directory and makes sure the table exists: 0, or -1 (then every
    // entry waits in the retry queue).
    int open();
    bool isOpen() const;
    // The clock that dates the entries: views of the trail measure "now" by it too.
    const Clock *clock() const { return m_clock; }

    // The OS user running the program.
    static QString currentOperator();
    // Where the changes made now come from ("设备配置", "API 10.0.0.5"). Set through SourceScope.
    QString currentSource() const { return m_source; }

    // Sets the source while it lives and restores the previous one after.
    class VELHALAPI_EXPORT SourceScope
    {
    public:
        SourceScope(QSiteHistory *history, const QString &source);
        ~SourceScope();
        SourceScope(const SourceScope &) = delete;
        SourceScope &operator=(const SourceScope &) = delete;

    private:
        QSiteHistory *m_history;
        QString m_previous;
    };

    // Records one entry now (time, operator and, when empty, the current source filled in). True when it
    // reached the table; false when it waits for a retry.
    bool record(const QString &kind, const QString &object, const QList<FieldChange> &changes,
                const QString &source = QString());

    // A configuration set from this PC: records the changed fields and remembers the values, so that the
    // device's report of them is not taken for a change on the device.
    void noteConfigSet(const QString &serial, const BS_CONFIG &before, const BS_CONFIG &after);
    // A configuration report from a device.
    void noteReport(const QString &serial, const BS_CONFIG &cfg);

    struct Filter
    {
        qint64 fromMs = 0;
        qint64 toMs = 0; // 0: no upper bound
        QStringList kinds; // empty: every kind
        QString object; // substring; empty: any
        QString operatorName; // exact; empty: any
        int limit = 10000;
    };
    // Newest first.
    QList<HistoryEntry> entries(const Filter &filter) const;
    int pendingCount() const { return m_pending.size(); }

    // Deletes entries older than the retention and beyond the row bound (both read from the settings now).
    void prune();

    // The entries as CSV (UTF-8 with BOM so spreadsheet programs read the Chinese texts), one line per
    // changed field. fieldName maps a key to the text shown (identity when null).
    static QByteArray toCsv(const QList<HistoryEntry> &entries, const QStringList &header,
                            QString (*fieldName)(const QString &key) = nullptr,
                            QString (*kindName)(const QString &kind) = nullptr);

    static QString changesToJson(const QList<FieldChange> &changes);
    // Bounded: malformed or oversized text gives an empty list.
    static QList<FieldChange> changesFromJson(const QString &text);

signals:
    void entryRecorded(const HistoryEntry &entry);
    // Every configuration report a device sent (after noteReport() compared it); valid during the emission.
    void deviceReported(const QString &serial, const BS_CONFIG &cfg);

private:
    bool ensureTable();
    bool insert(const HistoryEntry &e);
    void retryPending();
    qint64 nowMs() const;

    QString m_connectionName;
    QSqlDatabase m_db;
    const Clock *m_clock;
    QString m_source;
    QList<HistoryEntry> m_pending;
    QTimer m_retry;
    bool m_failureLogged = false;
    int m_insertsSincePrune = 0;

    struct Tracked
    {
        bool known = false;
        BS_CONFIG reported {};
        bool setPending = false;
        BS_CONFIG set {};
        qint64 setAtMs = 0;
    };
    QHash<QString, Tracked> m_devices;
};
