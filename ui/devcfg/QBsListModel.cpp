/*
 * Holds one row per device in order of arrival, with m_index leading from a serial to its row, and
 * offers the rows to a sorting and filtering proxy. Reports are first gathered by report() and
 * written into the rows together by flush(). The periodic tick() brings in the link's view:
 * silence, online state, devices without a row and devices that are gone. noteSent() opens a wait
 * that a matching report in flush() confirms and that tick() ends by time. Whatever adds or
 * removes rows must keep m_index in step.
 */
#include "QBsListModel.h"

#include "DevCfgLists.h"
#include "QDevCfgDlgBase.h"
#include "QDevCfgLink.h"

#include "Clock.h"
#include "common/QCodeConvert.h"

#include <QColor>
#include <QFont>
#include <QtEndian>

#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// The fields a device echoes back; the reserved tail carries nothing the dialogs set.
QByteArray comparedPart(const BS_CONFIG &cfg)
{
    // Takes the raw bytes in front of Reserved, so the comparison depends on the member order: a
    // field placed behind Reserved would not be compared.
    return QByteArray(reinterpret_cast<const char *>(&cfg), int(offsetof(BS_CONFIG, Reserved)));
}

QByteArray localSerial(const QString &serial)
{
    return localText(serial);
}

// Dark enough for 4.5:1 against both stripes of the list (white and #B4B4B4), still read as red.
constexpr QRgb FaultRgb = 0x8b0000;

} // namespace

// Whole units, rounded down: 999 ms reads as just now, 90 s as one minute and 7199 s as one hour.
// A negative age means unknown and gives no text.
QString DevCfg::lastSeenText(qint64 silentMs)
{
    if (silentMs < 0)
        return QString();
    const qint64 s = silentMs / 1000;
    if (s < 1)
        return QBsListModel::tr("刚刚");
    if (s < 60)
        return QBsListModel::tr("%1秒前").arg(s);
    if (s < 3600)
        return QBsListModel::tr("%1分钟前").arg(s / 60);
    if (s < 86400)
        return QBsListModel::tr("%1小时前").arg(s / 3600);
    return QBsListModel::tr("%1天前").arg(s / 86400);
}

QBsListModel::QBsListModel(QDevCfgLink *link, std::function<QString(const QString &)> nameOf, Timing timing,
                           std::function<qint64()> clock, QObject *parent)
    : QAbstractTableModel(parent)
    , m_link(link)
    , m_nameOf(std::move(nameOf))
    , m_timing(timing)
    , m_clock(std::move(clock))
{
    // Without a clock of the caller's, the system's elapsed time is used. The values are only
    // subtracted from one another, so the starting point does not matter.
    if (!m_clock)
        m_clock = [] { return Clock::system()->elapsedMs(); };
    // Single shot: the first report after a flush starts it, and later ones join the same batch.
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(m_timing.flushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &QBsListModel::flush);
    m_tickTimer.setInterval(m_timing.tickMs);
    connect(&m_tickTimer, &QTimer::timeout, this, &QBsListModel::tick);
    m_tickTimer.start();
}

void QBsListModel::setTicking(bool on)
{
    if (!on) {
        m_tickTimer.stop();
        return;
    }
    // Already running: a repeated call neither adds a tick nor shifts the rhythm.
    if (m_tickTimer.isActive())
        return;
    // Brings the rows up to date at once instead of one interval later.
    tick();
    m_tickTimer.start();
}

int QBsListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int QBsListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString QBsListModel::stateText(const Row &row) const
{
    const QString online = row.online ? tr("在线") : tr("离线");
    switch (row.confirm) {
    case Confirm::Waiting:
        return tr("%1（等待确认）").arg(online);
    case Confirm::Confirmed:
        return tr("%1（已确认）").arg(online);
    case Confirm::Unconfirmed:
        return tr("%1（未确认）").arg(online);
    case Confirm::None:
        break;
    }
    return online;
}

// Answers from the row as flush() and tick() left it; nothing is asked of the link here. SortRole
// gives the proxy raw values where the shown text would sort wrongly.
QVariant QBsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColType:
            return row.hasConfig ? DevCfg::deviceTypeName(row.devType) : QStringLiteral("—");
        case ColZone:
            return row.hasConfig ? QString::number(row.zone) : QString();
        case ColAddress:
            return row.hasConfig ? DevCfg::addressText(row.address) : QString();
        case ColName:
            // The name table's entry wins; the name supplied by the link fills in when there is
            // none.
            return row.name.isEmpty() ? row.knownName : row.name;
        case ColSerial:
            return row.serial;
        case ColState:
            return stateText(row);
        case ColLastSeen:
            return row.reported ? DevCfg::lastSeenText(row.silentMs) : tr("未上报");
        }
        break;
    case SortRole:
        switch (index.column()) {
        case ColType:
            return data(index, Qt::DisplayRole);
        case ColZone:
            return row.zone;
        case ColAddress:
            // The address is kept in network byte order. After conversion the first octet weighs
            // most, and an address ending in .2 sorts before the same one ending in .10.
            return quint32(qFromBigEndian(row.address));
        case ColState:
            // Faults first in ascending order.
            return row.online ? 1 : 0;
        case ColLastSeen:
            // Never heard since start sorts as the longest silence.
            return row.reported ? row.silentMs : std::numeric_limits<qint64>::max();
        default:
            return data(index, Qt::DisplayRole);
        }
    case SerialRole:
        return row.serial;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ForegroundRole:
        // An offline device colours its whole row; a missing confirmation colours only the state
        // cell of an online one.
        if (!row.online || (row.confirm == Confirm::Unconfirmed && index.column() == ColState))
            return faultColour();
        return QVariant();
    case Qt::ToolTipRole:
        if (index.column() == ColLastSeen && !row.reported)
            return row.hasConfig ? tr("设备自程序启动以来未上报：显示的是上次保存的配置")
                                 : tr("设备自程序启动以来未上报，也没有保存的配置");
        if (index.column() == ColState && row.confirm == Confirm::Unconfirmed)
            return tr("设备在规定时间内没有上报所设置的参数：请检查设备后重新设置");
        if (index.column() == ColName || index.column() == ColSerial)
            return data(index, Qt::DisplayRole);
        break;
    }
    return QVariant();
}

QVariant QBsListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole) {
        switch (section) {
        case ColType:
            return tr("机器类型");
        case ColZone:
            return tr("区域密码");
        case ColAddress:
            return tr("IP地址");
        case ColName:
            return tr("命名");
        case ColSerial:
            return tr("序列号");
        case ColState:
            return tr("状态");
        case ColLastSeen:
            return tr("最后上报");
        }
    }
    if (role == Qt::FontRole) {
        QFont font;
        font.setPointSize(9);
        font.setBold(true);
        return font;
    }
    if (role == Qt::ForegroundRole)
        return QColor(Qt::black);
    return QVariant();
}

void QBsListModel::report(const QString &serial, const BS_CONFIG &cfg)
{
    // Only the newest configuration of a serial is kept, at the place of its first arrival: A, B,
    // A within one batch yields the second A, then B.
    auto it = m_pending.find(serial);
    if (it == m_pending.end()) {
        m_pending.insert(serial, cfg);
        m_pendingOrder.append(serial);
    } else {
        *it = cfg;
    }
    // A running timer is not restarted, so a steady stream of reports cannot keep putting the
    // flush off.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void QBsListModel::flush()
{
    // The method is also called directly, before the timer is due; the batch is then already
    // written.
    m_flushTimer.stop();
    if (m_pendingOrder.isEmpty())
        return;
    QVector<Row> added;
    // Starts as an empty span. Changes in rows 2 and 5 widen it to 2..5 and are announced with a
    // single signal.
    int minChanged = m_rows.size();
    int maxChanged = -1;
    for (const QString &serial : qAsConst(m_pendingOrder)) {
        const BS_CONFIG cfg = m_pending.value(serial);
        const int at = m_index.value(serial, -1);
        Row fresh;
        // Refers to the existing row, or to a local one that is appended below. m_rows does not
        // grow inside the loop, so the reference holds.
        Row &row = at >= 0 ? m_rows[at] : fresh;
        row.serial = serial;
        row.devType = cfg.DevType;
        row.zone = cfg.ZoneMagic;
        row.address = cfg.IPAddress;
        row.name = m_nameOf ? m_nameOf(serial) : QString();
        // A report means the device was just heard.
        row.online = true;
        row.reported = true;
        row.hasConfig = true;
        row.silentMs = 0;
        // An echo that comes after the timeout still confirms. A report that differs from what was
        // sent leaves the state as it is, since it may predate the setting.
        if ((row.confirm == Confirm::Waiting || row.confirm == Confirm::Unconfirmed) && comparedPart(cfg) == row.sent) {
            row.confirm = Confirm::Confirmed;
            row.confirmSince = now();
        }
        if (at >= 0) {
            minChanged = qMin(minChanged, at);
            maxChanged = qMax(maxChanged, at);
        } else {
            // The row number it will have once added: with 5 rows, two new devices get 5 and 6.
            // Each serial occurs once in the batch, so the loop does not look up a row that is not
            // there yet.
            m_index.insert(serial, m_rows.size() + added.size());
            added.append(row);
        }
    }
    // Emptied before the signals go out, so a flush called from a connected slot finds nothing to
    // repeat.
    m_pending.clear();
    m_pendingOrder.clear();
    if (maxChanged >= 0)
        emit dataChanged(index(minChanged, 0), index(maxChanged, ColumnCount - 1));
    if (!added.isEmpty()) {
        // Must precede the growth of m_rows, as views and the proxy rely on the old count until
        // endInsertRows().
        beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + added.size() - 1);
        m_rows += added;
        endInsertRows();
    }
}

// Takes over name, online state and silence from the link's record. For a reported device the
// configuration values are left alone, as those come in through flush().
void QBsListModel::fillFromKnown(Row &row, const VelKnownDevice &known)
{
    row.knownName = known.name;
    if (!known.reported) {
        row.online = false;
        row.reported = false;
        // Marks the age as unknown; lastSeenText() turns a negative value into empty text.
        row.silentMs = -1;
        // A row that showed a report this run keeps its values; otherwise the stored ones.
        if (!row.hasConfig && known.hasConfig) {
            row.hasConfig = true;
            row.devType = known.config.DevType;
            row.zone = known.config.ZoneMagic;
            row.address = known.config.IPAddress;
        }
        return;
    }
    row.reported = true;
    row.online = known.online;
    row.silentMs = known.silentMs;
}

// First refreshes, ages or removes the existing rows, then appends the known devices that have
// none.
void QBsListModel::tick()
{
    const qint64 t = now();
    const QVector<VelKnownDevice> known = m_link->knownDevices();
    // Serial to position in the known list, so that each row finds its record without a search
    // through the list.
    QHash<QString, int> knownAt;
    knownAt.reserve(known.size());
    for (int i = 0; i < known.size(); ++i)
        knownAt.insert(known.at(i).serial, i);
    // Runs backwards, so removing row r does not shift the rows still to be visited.
    for (int r = m_rows.size() - 1; r >= 0; --r) {
        Row &row = m_rows[r];
        const int k = knownAt.value(row.serial, -1);
        if (k >= 0) {
            fillFromKnown(row, known.at(k));
        } else {
            // Not among the known devices: the registry's own word on the station.
            QByteArray local = localSerial(row.serial);
            const qint64 silent = m_link->silentMs(local.data());
            if (silent < 0) {
                // The registry dropped a stranger (a report still waiting brings the row back).
                beginRemoveRows(QModelIndex(), r, r);
                m_rows.remove(r);
                endRemoveRows();
                reindex(r);
                // The reference to the row is no longer valid after the removal, so the rest of
                // the body is skipped.
                continue;
            }
            row.silentMs = silent;
            // Only a status of exactly 1 counts as online.
            row.online = m_link->getBsStatus(local.data()) == 1;
        }
        // Waiting becomes Unconfirmed when its time is exceeded and then stays so until a matching
        // report or another send. The confirmed mark simply disappears after its display time.
        if (row.confirm == Confirm::Waiting && t - row.confirmSince > m_timing.confirmTimeoutMs)
            row.confirm = Confirm::Unconfirmed;
        else if (row.confirm == Confirm::Confirmed && t - row.confirmSince > m_timing.confirmedShowMs)
            row.confirm = Confirm::None;
    }
    // Covers all rows, since the age of the last report can change with each tick.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, ColumnCount - 1));

    // Known devices the list has no row for yet (the pending reports bring their own).
    QVector<Row> added;
    for (const VelKnownDevice &k : known) {
        // A device with a pending report is left to flush(); adding it here as well would give it
        // two rows.
        if (m_index.contains(k.serial) || m_pending.contains(k.serial))
            continue;
        Row row;
        row.serial = k.serial;
        row.hasConfig = false;
        row.name = m_nameOf ? m_nameOf(k.serial) : QString();
        // Needed also for a device that has reported, because fillFromKnown() copies a
        // configuration only for one that has not.
        if (k.hasConfig) {
            row.hasConfig = true;
            row.devType = k.config.DevType;
            row.zone = k.config.ZoneMagic;
            row.address = k.config.IPAddress;
        }
        fillFromKnown(row, k);
        // The future position, counted as in flush(): the present rows plus those already
        // gathered.
        m_index.insert(k.serial, m_rows.size() + added.size());
        added.append(row);
    }
    if (!added.isEmpty()) {
        beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + added.size() - 1);
        m_rows += added;
        endInsertRows();
    }
}

void QBsListModel::noteSent(const QString &serial, const BS_CONFIG &cfg)
{
    // A serial without a row is ignored.
    const int at = m_index.value(serial, -1);
    if (at < 0)
        return;
    Row &row = m_rows[at];
    row.confirm = Confirm::Waiting;
    row.confirmSince = now();
    // A further send replaces these bytes and restarts the wait, so only an echo of the latest
    // setting confirms.
    row.sent = comparedPart(cfg);
    emit dataChanged(index(at, ColState), index(at, ColState));
}

int QBsListModel::onlineCount() const
{
    int n = 0;
    for (const Row &row : m_rows)
        n += row.online ? 1 : 0;
    return n;
}

QColor QBsListModel::faultColour()
{
    return QColor(FaultRgb);
}

int QBsListModel::rowOfSerial(const QString &serial) const
{
    return m_index.value(serial, -1);
}

// Repairs m_index after a removal at `from`; entries for earlier rows stay untouched. With A, B, C
// and B removed, `from` is 1: B is dropped because row 1 now holds C, C is dropped because row 2
// no longer exists, and the second loop enters C at 1.
void QBsListModel::reindex(int from)
{
    for (auto it = m_index.begin(); it != m_index.end();) {
        // The size is tested before at(), because the old number of the last row now lies past the
        // end.
        if (it.value() >= from && (it.value() >= m_rows.size() || m_rows.at(it.value()).serial != it.key()))
            it = m_index.erase(it);
        else
            ++it;
    }
    for (int r = from; r < m_rows.size(); ++r)
        m_index.insert(m_rows.at(r).serial, r);
}

qint64 QBsListModel::now() const
{
    return m_clock();
}

void QBsListProxy::setSearchText(const QString &text)
{
    m_search = text.trimmed();
    // Has the proxy test each row again, so the table follows the text as it is typed.
    invalidateFilter();
}

// For a descending sort Qt calls this with the two sides swapped. Rules that must hold in either
// direction therefore look at sortOrder() to undo the swap.
bool QBsListProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant l = left.data(QBsListModel::SortRole);
    const QVariant r = right.data(QBsListModel::SortRole);
    int order = 0;
    if (l.type() == QVariant::String) {
        // By the characters' codes, as the page always ordered the type names (not by locale collation).
        order = QString::compare(l.toString(), r.toString(), Qt::CaseSensitive);
    } else if (l.toLongLong() != r.toLongLong()) {
        // Compared as numbers, so 9 comes before 10; a subtraction could overflow with the huge
        // key of a device that was never heard.
        order = l.toLongLong() < r.toLongLong() ? -1 : 1;
    }
    if (order == 0 && left.column() == QBsListModel::ColState) {
        // Within online and offline, by type in the same direction whichever way the state is sorted.
        const QString lt = left.sibling(left.row(), QBsListModel::ColType).data().toString();
        // Both types are read from the shown text, in the same rows as the state cells being
        // compared.
        const QString rt = right.sibling(right.row(), QBsListModel::ColType).data().toString();
        const int byType = QString::compare(lt, rt, Qt::CaseSensitive);
        if (byType != 0)
            return sortOrder() == Qt::AscendingOrder ? byType < 0 : byType > 0;
    }
    if (order != 0)
        return order < 0;
    // Equal keys stay in arrival order whichever way the column is sorted.
    const bool earlier = left.row() < right.row();
    // Example for rows 2 and 5, descending: Qt asks whether 5 is less than 2, `earlier` is false,
    // the answer becomes true, and row 2 stays in front.
    return sortOrder() == Qt::AscendingOrder ? earlier : !earlier;
}

// A row passes if its name, serial or address contains the search text, whatever the case.
bool QBsListProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_search.isEmpty())
        return true;
    for (int c : { QBsListModel::ColName, QBsListModel::ColSerial, QBsListModel::ColAddress }) {
        // Uses the displayed text, so an address is found in the form the operator sees, and a
        // name also when it came from the link.
        const QString text = sourceModel()->index(sourceRow, c, sourceParent).data().toString();
        if (text.contains(m_search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
