#pragma once

#include "VelHalApi.h"
#include "VelHalDef.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QVector>

#include <functional>

class QDevCfgLink;

namespace DevCfg {
// "刚刚", "5秒前", "3分钟前", "2小时前", "1天前"; empty for a negative age (never heard).
QString lastSeenText(qint64 silentMs);
} // namespace DevCfg

// The devices of the device-management page: one row per serial, updated in place. Reports are coalesced
// (a flood of them costs a few model updates per second, not one per datagram); online state and last-seen
// age come from the link once per tick. Every device the link knows has a row, reported or not (a known
// device silent since start shows offline, "未上报", with its last stored configuration); a row goes only
// when its station is neither known nor held by the registry any more (a stranger dropped at the bound).
class QBsListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColType, ColZone, ColAddress, ColName, ColSerial, ColState, ColLastSeen, ColumnCount };
    // Raw values for sorting (numbers, not their texts).
    static constexpr int SortRole = Qt::UserRole + 1;
    static constexpr int SerialRole = Qt::UserRole;

    enum class Confirm { None, Waiting, Confirmed, Unconfirmed };

    struct Timing
    {
        // Reports seen within this window reach the view together.
        int flushMs = 250;
        // Online state, age, dropped stations and confirmation timeouts are looked at this often.
        int tickMs = 1000;
        // A configuration not seen in a report within this time is shown unconfirmed. Two heartbeat periods:
        // the device answers a configuration with its next report.
        qint64 confirmTimeoutMs = 20000;
        // How long 已确认 stays before the row shows its plain state again.
        qint64 confirmedShowMs = 3000;
    };

    // link: not owned, never null. clock: milliseconds of a monotonic clock; empty = the system's.
    QBsListModel(QDevCfgLink *link, std::function<QString(const QString &)> nameOf, Timing timing,
                 std::function<qint64()> clock = {}, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A device's report (copied): shown at the next flush.
    void report(const QString &serial, const BS_CONFIG &cfg);
    // The configuration the program just sent to the device: the row waits for a report that carries it.
    void noteSent(const QString &serial, const BS_CONFIG &cfg);
    int rowOfSerial(const QString &serial) const;
    // How many reports are waiting for the next flush.
    int pendingCount() const { return m_pending.size(); }
    // Rows whose device is online now.
    int onlineCount() const;
    // The text colour of an offline row's cells and of an unconfirmed state.
    static QColor faultColour();

public slots:
    // Applies the waiting reports now.
    void flush();
    // Reads online state and age from the registry, removes dropped stations, runs confirmation timers.
    void tick();
    // Ticks every tickMs (from construction), or not: a list nobody sees need not ask the registry for every
    // station each second. Switched on, it ticks at once.
    void setTicking(bool on);

private:
    struct Row
    {
        QString serial;
        int devType = 0;
        int zone = 0;
        quint32 address = 0;
        QString name;
        bool online = true;
        // Heard since start; false for a known device listed from what is stored.
        bool reported = true;
        // Type, zone and address are known (from a report or a stored configuration).
        bool hasConfig = true;
        // The link's name (name table, else map) for a device the name table callback does not name.
        QString knownName;
        qint64 silentMs = 0;
        Confirm confirm = Confirm::None;
        qint64 confirmSince = 0;
        QByteArray sent;
    };

    QString stateText(const Row &row) const;
    static void fillFromKnown(Row &row, const VelKnownDevice &known);
    void reindex(int from);
    qint64 now() const;

    QDevCfgLink *m_link;
    std::function<QString(const QString &)> m_nameOf;
    Timing m_timing;
    std::function<qint64()> m_clock;
    QVector<Row> m_rows;
    QHash<QString, int> m_index;
    // Latest report per serial since the last flush, in arrival order of the serials.
    QHash<QString, BS_CONFIG> m_pending;
    QVector<QString> m_pendingOrder;
    QTimer m_flushTimer;
    QTimer m_tickTimer;
};

// Sorts by the raw values (the type column by the type name's characters; the state column offline first,
// ties by type; other ties in arrival order) and keeps the rows whose name, serial or address contain the
// filter text.
class QBsListProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setSearchText(const QString &text);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_search;
};
