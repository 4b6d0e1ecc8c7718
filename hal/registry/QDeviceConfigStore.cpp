/*
 * Keeps device configurations and last-heard times in memory and mirrors them to an SQLite file,
 * so lookups are answered from the hashes without a query. open fills the hashes from both tables;
 * until it succeeds, changes collect in memory but are not written. noteReport and noteSet get
 * their entry through entryFor and write a change at once, while noteHeard only marks a serial as
 * dirty until flushHeard stores the batch. Both ways of writing share one flag that limits
 * repeated failure warnings.
 */
#include "QDeviceConfigStore.h"

#include "QAppDir.h"
#include "RegistryLog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstring>

namespace {
// Config holds the raw bytes of a BS_CONFIG. The primary key on Serial is what the ON CONFLICT
// clause in write depends on.
const char CreateTable[] = "CREATE TABLE IF NOT EXISTS DeviceConfig (Serial TEXT PRIMARY KEY, DevType INTEGER, "
                           "ReportedMs INTEGER, ConfiguredHere INTEGER NOT NULL DEFAULT 0, Config BLOB)";
// Additive: DeviceConfig stays as older programs wrote it; a database without this table gets it.
const char CreateHeardTable[] = "CREATE TABLE IF NOT EXISTS StationHeard (Serial TEXT PRIMARY KEY, HeardMs INTEGER "
                                "NOT NULL)";
constexpr int BusyTimeoutMs = 50;
// A serial is 24 hex digits; the registry's buffer bounds what a device can send.
constexpr int MaxSerialLength = SERIAL_BUFFER_SIZE;

// Accepts 1 to MaxSerialLength - 1 characters, each printable ASCII other than the space. The same
// test guards rows read back and serials newly noted, so a serial that was stored is also accepted
// at the next start.
bool plainSerial(const QString &serial)
{
    if (serial.isEmpty() || serial.size() >= MaxSerialLength)
        return false;
    for (const QChar c : serial) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}
} // namespace

QDeviceConfigStore::QDeviceConfigStore(const QString &connectionName, const Clock *clock, QObject *parent)
    : QObject(parent)
    , m_connectionName(connectionName)
    , m_clock(clock)
{
}

QDeviceConfigStore::~QDeviceConfigStore()
{
    // The handle is valid only if this object added the connection, so a name that open refused
    // stays with its owner. Qt needs the last handle dropped before the connection is removed.
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

int QDeviceConfigStore::open()
{
    // After a failed open the connection stays registered, so another call reuses it instead of
    // finding its own name in use.
    if (!m_db.isValid()) {
        if (QSqlDatabase::contains(m_connectionName)) {
            qCWarning(lcRegistry) << "connection name already in use:" << m_connectionName;
            return -1;
        }
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    }
    m_db.setDatabaseName(QAppDir::filePath(QStringLiteral("\\VelMs.db")));
    // GUI thread: another process's lock must cost milliseconds only.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!m_db.open()) {
        qCWarning(lcRegistry) << "cannot open the device configurations:" << m_db.lastError().text();
        return -1;
    }
    QSqlQuery q(m_db);
    // As the history: a report written is worth a commit, not a sync of the disk.
    q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    if (!q.exec(QString::fromLatin1(CreateTable))) {
        qCWarning(lcRegistry) << "cannot create the device configuration table:" << q.lastError().text();
        m_db.close();
        return -1;
    }
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Serial, ReportedMs, ConfiguredHere, Config FROM DeviceConfig ORDER BY rowid"))) {
        qCWarning(lcRegistry) << "cannot read the device configurations:" << q.lastError().text();
        m_db.close();
        return -1;
    }
    int skipped = 0;
    // Rows come in rowid order, which gives m_order the order of first storing. A skipped row does
    // not count towards MaxDevices and stays in the table.
    while (q.next() && m_order.size() < MaxDevices) {
        const QString serial = q.value(0).toString();
        const QByteArray blob = q.value(3).toByteArray();
        // Only rows this program wrote: a plain serial and a whole record.
        if (!plainSerial(serial) || blob.size() != int(sizeof(BS_CONFIG)) || m_devices.contains(serial)) {
            ++skipped;
            continue;
        }
        Stored s;
        // The size check above keeps this copy within the blob.
        std::memcpy(&s.cfg, blob.constData(), sizeof s.cfg);
        s.reportedAtMs = q.value(1).toLongLong();
        s.configuredHere = q.value(2).toInt() != 0;
        m_devices.insert(serial, s);
        m_order.append(serial);
    }
    if (skipped > 0)
        qCWarning(lcRegistry) << skipped << "unreadable rows in DeviceConfig skipped";
    readHeard();
    return 0;
}

// Runs at the end of open. The times read are not marked dirty, because the table already holds
// them.
void QDeviceConfigStore::readHeard()
{
    // Without its last-heard times the store still works: a silent station then says it was never heard.
    QSqlQuery q(m_db);
    if (!q.exec(QString::fromLatin1(CreateHeardTable))) {
        qCWarning(lcRegistry) << "cannot create the last-heard table:" << q.lastError().text();
        return;
    }
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Serial, HeardMs FROM StationHeard"))) {
        qCWarning(lcRegistry) << "cannot read the last-heard times:" << q.lastError().text();
        return;
    }
    int skipped = 0;
    while (q.next() && m_heard.size() < MaxDevices) {
        const QString serial = q.value(0).toString();
        bool ok = false;
        const qint64 ms = q.value(1).toLongLong(&ok);
        if (!plainSerial(serial) || !ok || ms <= 0) {
            ++skipped;
            continue;
        }
        m_heard.insert(serial, ms);
    }
    if (skipped > 0)
        qCWarning(lcRegistry) << skipped << "unreadable rows in StationHeard skipped";
}

// The gap is measured from the kept time, not from the previous call, so small steps add up: with
// 10000 kept, 10400 and 10800 are dropped and 11200 replaces it. The absolute difference also lets
// a clock that was set back take effect.
void QDeviceConfigStore::noteHeard(const QString &serial, qint64 heardMs)
{
    if (heardMs <= 0)
        return;
    auto it = m_heard.find(serial);
    if (it == m_heard.end()) {
        if (m_heard.size() >= MaxDevices || !plainSerial(serial))
            return;
        it = m_heard.insert(serial, heardMs);
    } else if (qAbs(heardMs - it.value()) < HeardResolutionMs) {
        return;
    } else {
        it.value() = heardMs;
    }
    m_heardDirty.insert(serial);
}

qint64 QDeviceConfigStore::lastHeardMs(const QString &serial) const
{
    // Zero is unambiguous, since noteHeard and readHeard both refuse times of zero or less.
    return m_heard.value(serial, 0);
}

bool QDeviceConfigStore::flushHeard()
{
    if (m_heardDirty.isEmpty())
        return true;
    if (!isOpen())
        return false;
    // One transaction means one commit for the whole batch, and a failure leaves none of it
    // stored.
    m_db.transaction();
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO StationHeard (Serial, HeardMs) VALUES (?, ?) "
                             "ON CONFLICT(Serial) DO UPDATE SET HeardMs = excluded.HeardMs"));
    for (const QString &serial : qAsConst(m_heardDirty)) {
        q.addBindValue(serial);
        q.addBindValue(m_heard.value(serial));
        if (!q.exec()) {
            if (!m_failureLogged)
                qCWarning(lcRegistry) << "cannot store a last-heard time:" << q.lastError().text();
            m_failureLogged = true;
            m_db.rollback();
            return false;
        }
    }
    if (!m_db.commit()) {
        if (!m_failureLogged)
            qCWarning(lcRegistry) << "cannot store the last-heard times:" << m_db.lastError().text();
        m_failureLogged = true;
        m_db.rollback();
        return false;
    }
    // Cleared only after the commit, so a failed flush keeps every serial for the next one.
    m_heardDirty.clear();
    return true;
}

bool QDeviceConfigStore::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

// Finds or creates the entry; null means the serial is not plain or the store is full. With 4000
// devices held, a new serial from a report is refused, while one set from this PC becomes the
// 4001st. The pointer leads into m_devices, so use it before anything else is inserted.
QDeviceConfigStore::Stored *QDeviceConfigStore::entryFor(const QString &serial, bool configuredHere)
{
    auto it = m_devices.find(serial);
    if (it != m_devices.end())
        return &it.value();
    if (!plainSerial(serial))
        return nullptr;
    if (m_devices.size() >= MaxDevices && !configuredHere) {
        if (!m_fullLogged)
            qCWarning(lcRegistry) << "device configuration store full (" << MaxDevices << "devices): new serials "
                                  << "are no longer stored";
        m_fullLogged = true;
        return nullptr;
    }
    m_order.append(serial);
    return &m_devices.insert(serial, Stored()).value();
}

void QDeviceConfigStore::noteReport(const QString &serial, const BS_CONFIG &cfg)
{
    const bool known = m_devices.contains(serial);
    Stored *s = entryFor(serial, false);
    if (!s)
        return;
    // A device set from here but not yet heard has time 0, so its first report is stored even when
    // it equals the values sent. An identical later report leaves the time alone, which therefore
    // tells when the configuration last changed.
    if (known && s->reportedAtMs != 0 && std::memcmp(&s->cfg, &cfg, sizeof cfg) == 0)
        return;
    s->cfg = cfg;
    s->reportedAtMs = m_clock->localNow().toMSecsSinceEpoch();
    write(serial, *s);
}

void QDeviceConfigStore::noteSet(const QString &serial, const BS_CONFIG &cfg)
{
    Stored *s = entryFor(serial, true);
    if (!s || s->configuredHere)
        return;
    s->configuredHere = true;
    // The stored record stays the reported one; a device never heard keeps the values it was sent.
    if (s->reportedAtMs == 0)
        s->cfg = cfg;
    write(serial, *s);
}

bool QDeviceConfigStore::write(const QString &serial, const Stored &s)
{
    if (!isOpen())
        return false;
    QSqlQuery q(m_db);
    // An update in place keeps the row's place, so the devices are read back in the order first stored.
    q.prepare(QStringLiteral("INSERT INTO DeviceConfig (Serial, DevType, ReportedMs, ConfiguredHere, Config) "
                             "VALUES (?, ?, ?, ?, ?) ON CONFLICT(Serial) DO UPDATE SET DevType = excluded.DevType, "
                             "ReportedMs = excluded.ReportedMs, ConfiguredHere = excluded.ConfiguredHere, "
                             "Config = excluded.Config"));
    q.addBindValue(serial);
    // DevType is a copy for the table only; open takes it from the Config bytes.
    q.addBindValue(int(s.cfg.DevType));
    q.addBindValue(s.reportedAtMs);
    q.addBindValue(s.configuredHere ? 1 : 0);
    q.addBindValue(QByteArray(reinterpret_cast<const char *>(&s.cfg), int(sizeof s.cfg)));
    if (!q.exec()) {
        // Kept in memory all the same; the next change tries again.
        if (!m_failureLogged)
            qCWarning(lcRegistry) << "cannot store a device configuration:" << q.lastError().text();
        m_failureLogged = true;
        return false;
    }
    // Lets the next failure be logged again, in flushHeard too.
    m_failureLogged = false;
    return true;
}

const BS_CONFIG *QDeviceConfigStore::config(const QString &serial) const
{
    auto it = m_devices.constFind(serial);
    // An entry neither reported nor configured here, as a row read from the table can be, counts
    // as none. The pointer refers to the stored entry, so a later report changes what it shows.
    return it == m_devices.constEnd() || (it->reportedAtMs == 0 && !it->configuredHere) ? nullptr : &it->cfg;
}

bool QDeviceConfigStore::isConfiguredHere(const QString &serial) const
{
    auto it = m_devices.constFind(serial);
    return it != m_devices.constEnd() && it->configuredHere;
}

qint64 QDeviceConfigStore::reportedAtMs(const QString &serial) const
{
    auto it = m_devices.constFind(serial);
    return it == m_devices.constEnd() ? 0 : it->reportedAtMs;
}
