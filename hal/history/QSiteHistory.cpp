/*
 * Writes change entries to an SQLite table, reads them back and exports them as CSV. record()
 * builds an entry and hands it to insert(); what cannot be written joins m_pending, which the
 * m_retry timer drains through retryPending() in the order things happened. Configuration traffic
 * enters through noteConfigSet() and noteReport(), which share the per-serial m_devices map so
 * that a report can be matched with a set made shortly before. Entries recorded before open()
 * succeeds wait in the same queue, and retryPending() calls open() again while the database is
 * closed.
 */
#include "QSiteHistory.h"

#include "Clock.h"
#include "HistoryLog.h"
#include "JsonGate.h"
#include "QAppDir.h"
#include "settings/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QtGlobal>

#include <cstring>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcHistory, "velms.history")

const char QSiteHistory::KindConfigSet[] = "config-set";
const char QSiteHistory::KindDeviceChange[] = "device-change";
const char QSiteHistory::KindTerminalAdd[] = "terminal-add";
const char QSiteHistory::KindTerminalRemove[] = "terminal-remove";
const char QSiteHistory::KindTerminalStatus[] = "terminal-status";
const char QSiteHistory::KindPlacementAdd[] = "placement-add";
const char QSiteHistory::KindPlacementChange[] = "placement-change";
const char QSiteHistory::KindPlacementDelete[] = "placement-delete";
const char QSiteHistory::KindRecordingSwitch[] = "recording-switch";
const char QSiteHistory::KindRecordingsDelete[] = "recordings-delete";
const char QSiteHistory::KindSettingsChange[] = "settings-change";
const char QSiteHistory::KindRestore[] = "restore";
const char QSiteHistory::KindLockTakeover[] = "lock-takeover";
const char QSiteHistory::KindAlarmAcknowledge[] = "alarm-acknowledge";
const char QSiteHistory::KindStationOffline[] = "station-offline";
const char QSiteHistory::KindStationOnline[] = "station-online";

namespace {
// The schema's statement, repeated here because existing databases are never replaced by a newer file.
const char CreateTable[] = "CREATE TABLE IF NOT EXISTS SiteHistory ("
                           "id INTEGER PRIMARY KEY AUTOINCREMENT, TimeMs INTEGER NOT NULL, Operator TEXT, "
                           "Source TEXT, Kind TEXT, Object TEXT, Changes TEXT)";
const char CreateIndex[] = "CREATE INDEX IF NOT EXISTS SiteHistoryTime ON SiteHistory(TimeMs)";
constexpr int BusyTimeoutMs = 50;
// Pruning costs a statement or two; doing it every so many inserts keeps the bound within that margin.
constexpr int PruneEvery = 50;
// A stored change list longer than this is not a list this program wrote.
constexpr int MaxChangesText = 256 * 1024;
// changesFromJson() stops at this many elements and keeps those already read.
constexpr int MaxChanges = 512;
// A changes text is an array of flat objects.
constexpr int MaxChangesNesting = 2;
// Any LAN host can report under ever new serials; the registry is bounded and so is what is tracked here.
constexpr int MaxTrackedDevices = 4000;

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b,c becomes "a""b,c" while plain text passes unchanged.
QString csvField(const QString &s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n'))
        && !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}
} // namespace

QStringList QSiteHistory::kinds()
{
    return { KindConfigSet,       KindDeviceChange,     KindTerminalAdd,     KindTerminalRemove,
             KindTerminalStatus,  KindPlacementAdd,     KindPlacementChange, KindPlacementDelete,
             KindRecordingSwitch, KindRecordingsDelete, KindSettingsChange,  KindRestore,
             KindLockTakeover,    KindAlarmAcknowledge, KindStationOffline,  KindStationOnline };
}

// Opens nothing and leaves the timer stopped: open() makes the connection, and record() starts the
// timer when an entry could not be written.
QSiteHistory::QSiteHistory(const QString &connectionName, const Clock *clock, QObject *parent)
    : QObject(parent)
    , m_connectionName(connectionName)
    , m_clock(clock)
{
    m_retry.setInterval(RetryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, &QSiteHistory::retryPending);
}

QSiteHistory::~QSiteHistory()
{
    if (m_db.isValid()) {
        m_db.close();
        // The member must let go of the connection before removeDatabase(), which expects that no
        // QSqlDatabase handle for the name is left.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

int QSiteHistory::open()
{
    // The connection is registered once and reused when retryPending() calls open() again. A name
    // that is already registered belongs to someone else; addDatabase() would replace that
    // connection, so the call gives up with -1.
    if (!m_db.isValid()) {
        if (QSqlDatabase::contains(m_connectionName)) {
            qCWarning(lcHistory) << "connection name already in use:" << m_connectionName;
            return -1;
        }
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    }
    // Name and options take effect when the connection opens, so both are set ahead of
    // m_db.open().
    m_db.setDatabaseName(QAppDir::filePath(QStringLiteral("\\VelMs.db")));
    // Every statement runs on the GUI thread: a lock held by another process must cost milliseconds only;
    // the entry is retried later instead.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!m_db.open()) {
        qCWarning(lcHistory) << "cannot open the history:" << m_db.lastError().text();
        return -1;
    }
    QSqlQuery pragma(m_db);
    pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    return ensureTable() ? 0 : -1;
}

bool QSiteHistory::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

bool QSiteHistory::ensureTable()
{
    QSqlQuery q(m_db);
    if (!q.exec(QString::fromLatin1(CreateTable)) || !q.exec(QString::fromLatin1(CreateIndex))) {
        qCWarning(lcHistory) << "cannot create the history table:" << q.lastError().text();
        return false;
    }
    return true;
}

// Takes the first name that is not empty from USER, USERNAME and LOGNAME, and on Unix falls back
// to the account of the effective user id. The result can still be empty, and it is cut to 64
// characters before it is stored.
QString QSiteHistory::currentOperator()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
#ifdef Q_OS_UNIX
    // Started by a service manager or through sudo/ip netns exec, the environment may name nobody.
    if (name.isEmpty()) {
        if (const passwd *pw = getpwuid(geteuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    }
#endif
    return name.left(64);
}

// Saves the source in force and puts its own in place, so scopes can nest: the inner one hands
// back the outer one's text. They must end in reverse order, as stack objects do, and the history
// must outlive them. With a null history both constructor and destructor do nothing.
QSiteHistory::SourceScope::SourceScope(QSiteHistory *history, const QString &source)
    : m_history(history)
{
    if (m_history) {
        m_previous = m_history->m_source;
        m_history->m_source = source;
    }
}

QSiteHistory::SourceScope::~SourceScope()
{
    if (m_history)
        m_history->m_source = m_previous;
}

// Entry times, the pruning cutoff and the window for a set all read this clock, so a clock passed
// to the constructor moves them together. It is dereferenced unchecked and must not be null.
qint64 QSiteHistory::nowMs() const
{
    return m_clock->localNow().toMSecsSinceEpoch();
}

bool QSiteHistory::record(const QString &kind, const QString &object, const QList<FieldChange> &changes,
                          const QString &source)
{
    HistoryEntry e;
    e.timeMs = nowMs();
    e.operatorName = currentOperator();
    // An explicit source wins, then the one a SourceScope has set, then the text for this machine.
    e.source = source.isEmpty() ? (m_source.isEmpty() ? QStringLiteral("本机") : m_source) : source;
    e.kind = kind;
    e.object = object;
    e.changes = changes;
    // Earlier entries that wait go first, so the table keeps the order things happened in.
    const bool written = m_pending.isEmpty() && insert(e);
    if (!written) {
        // The new entry is kept at the cost of the oldest, so with 2000 waiting the queue loses
        // one, gains one and stays at 2000.
        if (m_pending.size() >= MaxPending) {
            qCWarning(lcHistory) << "history retry queue full; dropping the oldest entry" << m_pending.first().kind
                                 << m_pending.first().object;
            m_pending.removeFirst();
        }
        m_pending.append(e);
        // One warning covers a whole outage; retryPending() clears the flag once the queue is
        // empty, so the next outage is logged again.
        if (!m_failureLogged) {
            qCWarning(lcHistory) << "history entry not written; retrying every" << RetryIntervalMs << "ms";
            m_failureLogged = true;
        }
        if (!m_retry.isActive())
            m_retry.start();
    }
    // Goes out for queued entries as well, so a listener must not take it as proof that the row is
    // stored. The entry's id is still 0 here, because insert() does not pass the new row's id
    // back.
    emit entryRecorded(e);
    return written;
}

// Tries one write and leaves a failed entry to the caller: record() queues it, retryPending()
// keeps it at the head of the queue.
bool QSiteHistory::insert(const HistoryEntry &e)
{
    if (!isOpen())
        return false;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO SiteHistory (TimeMs, Operator, Source, Kind, Object, Changes) "
                             "VALUES (?, ?, ?, ?, ?, ?)"));
    // The placeholders are positional, so the values must be bound in the order of the column list
    // above.
    q.addBindValue(e.timeMs);
    q.addBindValue(e.operatorName);
    q.addBindValue(e.source);
    q.addBindValue(e.kind);
    q.addBindValue(e.object);
    q.addBindValue(changesToJson(e.changes));
    if (!q.exec()) {
        qCDebug(lcHistory) << "insert failed:" << q.lastError().text();
        // A database that lost the table (replaced by an older file) gets it back for the retry.
        if (q.lastError().text().contains(QLatin1String("no such table")))
            ensureTable();
        return false;
    }
    // Counts successful inserts of this object and starts at 0, so the first pruning from here
    // comes with the 50th row written.
    if (++m_insertsSincePrune >= PruneEvery) {
        m_insertsSincePrune = 0;
        prune();
    }
    return true;
}

// Runs on each timer tick. An entry leaves the queue only after its insert succeeded, and the
// first failure ends the pass with the timer still running, so nothing is lost or overtaken.
// entryRecorded is not emitted again, since record() did that when the entry was made.
void QSiteHistory::retryPending()
{
    if (!isOpen())
        open();
    while (!m_pending.isEmpty()) {
        if (!insert(m_pending.first()))
            return;
        m_pending.removeFirst();
    }
    m_retry.stop();
    if (m_failureLogged) {
        qCInfo(lcHistory) << "history entries written after retry";
        m_failureLogged = false;
    }
}

void QSiteHistory::prune()
{
    if (!isOpen())
        return;
    SettingsStore &s = SettingsStore::shared();
    const int days = s.intValue(QStringLiteral("history/retentionDays"), DefaultRetentionDays, 1, 36500);
    const int maxRows = s.intValue(QStringLiteral("history/maxRows"), DefaultMaxRows, 100, 10000000);
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM SiteHistory WHERE TimeMs < ?"));
    // The cast makes the whole product 64-bit: 365 days are 31,536,000,000 ms, far beyond a 32-bit
    // int.
    q.addBindValue(nowMs() - qint64(days) * 24 * 3600 * 1000);
    q.exec();
    // Ids only grow, so everything at or below the newest id minus the bound is beyond it.
    q.prepare(QStringLiteral("DELETE FROM SiteHistory WHERE id <= (SELECT MAX(id) FROM SiteHistory) - ?"));
    // With a newest id of 200050 and a bound of 200000, ids up to 50 go. On an empty table MAX(id)
    // is NULL, the comparison is not true for a row, and nothing is deleted.
    q.addBindValue(maxRows);
    q.exec();
}

// Writes an entry even when the diff is empty. A second set for the same serial replaces the
// remembered one, so later reports are measured against the latest values.
void QSiteHistory::noteConfigSet(const QString &serial, const BS_CONFIG &before, const BS_CONFIG &after)
{
    record(QString::fromLatin1(KindConfigSet), serial, ConfigFields::diff(after.DevType, before, after));
    // The hash has no order, so an arbitrary serial is forgotten, not the oldest. Its next report
    // then counts as a first one and only sets a new baseline.
    if (!m_devices.contains(serial) && m_devices.size() >= MaxTrackedDevices)
        m_devices.erase(m_devices.begin());
    Tracked &t = m_devices[serial];
    t.setPending = true;
    std::memcpy(&t.set, &after, sizeof t.set);
    t.setAtMs = nowMs();
}

// Decides whether a report is news. A serial's first report becomes the baseline without an entry;
// later ones are checked against a recent set and then against the previous report. deviceReported
// goes out on both paths, because QSiteRestore waits for it to confirm what it sent.
void QSiteHistory::noteReport(const QString &serial, const BS_CONFIG &cfg)
{
    if (!m_devices.contains(serial) && m_devices.size() >= MaxTrackedDevices)
        m_devices.erase(m_devices.begin());
    // While a set is pending the byte comparison below is bypassed: even an identical report may
    // match the set or find it expired, and the flag has to be cleared then.
    Tracked &t = m_devices[serial];
    // Heartbeats repeat the same configuration a thousand stations a few seconds apart: the same bytes have
    // no field that changed.
    if (t.known && !t.setPending && std::memcmp(&t.reported, &cfg, sizeof t.reported) == 0) {
        emit deviceReported(serial, cfg);
        return;
    }
    // A set made at 1000 ms still explains a report at 61000 ms, but not one at 61001 ms. The
    // values must match too; nothing is recorded then, since noteConfigSet() has already written
    // the change.
    const bool explainedBySet = t.setPending && nowMs() - t.setAtMs <= SetExplainsReportMs
        && ConfigFields::diff(cfg.DevType, t.set, cfg).isEmpty();
    if (explainedBySet) {
        t.setPending = false;
    } else if (t.known) {
        // The comparison is with the last report, not with the set, so values that are neither the
        // old ones nor the set's are recorded as a change on the device. The source is passed
        // explicitly so that an open SourceScope is not credited with it.
        const QList<FieldChange> changes = ConfigFields::diff(cfg.DevType, t.reported, cfg);
        // A report still showing the values from before a set is the device not having applied it yet.
        if (!changes.isEmpty())
            record(QString::fromLatin1(KindDeviceChange), serial, changes, QStringLiteral("设备"));
    }
    // An expired set is dropped so that the byte comparison above works again for later reports.
    if (t.setPending && nowMs() - t.setAtMs > SetExplainsReportMs)
        t.setPending = false;
    t.known = true;
    std::memcpy(&t.reported, &cfg, sizeof t.reported);
    emit deviceReported(serial, cfg);
}

// Builds the statement clause by clause. Every clause with a placeholder must append its value to
// binds at the same point, as they are matched by position. A closed database or a failed query
// gives an empty list, the same as no match, and entries still waiting in m_pending are not
// included.
QList<HistoryEntry> QSiteHistory::entries(const Filter &filter) const
{
    QList<HistoryEntry> out;
    if (!isOpen())
        return out;
    QString sql = QStringLiteral("SELECT id, TimeMs, Operator, Source, Kind, Object, Changes FROM SiteHistory "
                                 "WHERE TimeMs >= ?");
    QVariantList binds { filter.fromMs };
    if (filter.toMs > 0) {
        sql += QStringLiteral(" AND TimeMs <= ?");
        binds << filter.toMs;
    }
    if (!filter.kinds.isEmpty()) {
        QStringList marks;
        for (const QString &k : filter.kinds) {
            marks << QStringLiteral("?");
            binds << k;
        }
        sql += QStringLiteral(" AND Kind IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    if (!filter.object.isEmpty()) {
        // instr() looks for the plain text, case-sensitively; unlike with LIKE, % and _ in the
        // filter are ordinary characters.
        sql += QStringLiteral(" AND instr(Object, ?) > 0");
        binds << filter.object;
    }
    if (!filter.operatorName.isEmpty()) {
        sql += QStringLiteral(" AND Operator = ?");
        binds << filter.operatorName;
    }
    // Sorting by id keeps the order of writing even if the clock was set back between two entries.
    sql += QStringLiteral(" ORDER BY id DESC LIMIT ?");
    // A limit of 0 or less becomes 1. SQLite would read a negative LIMIT as no limit at all.
    binds << qBound(1, filter.limit, 1000000);
    QSqlQuery q(m_db);
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec()) {
        qCWarning(lcHistory) << "cannot read the history:" << q.lastError().text();
        return out;
    }
    while (q.next()) {
        HistoryEntry e;
        e.id = q.value(0).toLongLong();
        e.timeMs = q.value(1).toLongLong();
        e.operatorName = q.value(2).toString();
        e.source = q.value(3).toString();
        e.kind = q.value(4).toString();
        e.object = q.value(5).toString();
        // A row whose changes cannot be read is still listed, with an empty change list.
        e.changes = changesFromJson(q.value(6).toString());
        out.append(e);
    }
    return out;
}

QString QSiteHistory::changesToJson(const QList<FieldChange> &changes)
{
    QJsonArray a;
    for (const FieldChange &c : changes)
        a.append(QJsonObject { { "key", c.key }, { "before", c.before }, { "after", c.after } });
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

QList<FieldChange> QSiteHistory::changesFromJson(const QString &text)
{
    QList<FieldChange> out;
    if (text.isEmpty() || text.size() > MaxChangesText)
        return out;
    // A row is outside input too: a repeated key or deep nesting reads as no changes.
    const QJsonDocument doc = JsonGate::parse(text.toUtf8(), MaxChangesNesting, nullptr);
    if (!doc.isArray())
        return out;
    // An element that is not an object ends the reading, but the changes before it are kept. A
    // missing or non-text member reads as an empty string.
    for (const QJsonValue &v : doc.array()) {
        if (out.size() >= MaxChanges || !v.isObject())
            break;
        const QJsonObject o = v.toObject();
        out.append({ o.value("key").toString(), o.value("before").toString(), o.value("after").toString() });
    }
    return out;
}

QByteArray QSiteHistory::toCsv(const QList<HistoryEntry> &entries, const QStringList &header,
                               QString (*fieldName)(const QString &), QString (*kindName)(const QString &))
{
    QByteArray out("\xEF\xBB\xBF");
    QStringList h = header;
    // The header cells do not go through csvField(): line breaks become spaces, and the caller
    // must pass texts without commas or quotes.
    out += h.replaceInStrings(QStringLiteral("\n"), QStringLiteral(" ")).join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (const HistoryEntry &e : entries) {
        // timeMs counts from the UTC epoch, but the text shows the local time of the PC that
        // exports.
        const QString time = QDateTime::fromMSecsSinceEpoch(e.timeMs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QList<FieldChange> rows = e.changes;
        // An entry without changes gets one blank change so that it still yields a line. An entry
        // with three changes yields three lines that repeat its time, operator, source, kind and
        // object.
        if (rows.isEmpty())
            rows.append(FieldChange());
        for (const FieldChange &c : rows) {
            const QStringList cells { time,
                                      csvField(e.operatorName),
                                      csvField(e.source),
                                      csvField(kindName ? kindName(e.kind) : e.kind),
                                      csvField(e.object),
                                      csvField(fieldName && !c.key.isEmpty() ? fieldName(c.key) : c.key),
                                      csvField(c.before),
                                      csvField(c.after) };
            out += cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
        }
    }
    return out;
}
