#include "QSiteRestore.h"

#include "HistoryLog.h"
#include "QSiteHistory.h"
#include "VelHalApi.h"
#include "link/WxConfigCodec.h"

#include <QHash>

#include <cstring>

namespace SiteRestorePlan {

QList<RestoreItem> plan(const SiteSnapshot &current, const QSet<QString> &online, const SiteSnapshot &file)
{
    QList<RestoreItem> out;
    QHash<QString, const SiteDevice *> here;
    for (const SiteDevice &d : current.devices)
        here.insert(d.serial.toUpper(), &d);
    for (const SiteDevice &d : file.devices) {
        RestoreItem item;
        item.kind = RestoreItem::Device;
        item.object = d.serial.toUpper();
        item.deviceType = d.type;
        item.device = d;
        const SiteDevice *now = here.value(item.object);
        if (!now) {
            item.presence = RestoreItem::Unknown;
            item.selected = false;
            for (auto it = d.fields.begin(); it != d.fields.end(); ++it)
                item.changes.append({ it.key(), QString(), it.value() });
            out.append(item);
            continue;
        }
        for (const QString &key : ConfigFields::settableKeys(now->type)) {
            if (!d.fields.contains(key))
                continue;
            // Compare as the device would hold them: "010" and "10", "1.2.3.4" written two ways are one value.
            quint32 a = 0, b = 0;
            QString why;
            const bool okNow = ConfigFields::parseValue(key, now->fields.value(key), &a, &why);
            ConfigFields::parseValue(key, d.fields.value(key), &b, &why);
            if (!okNow || a != b)
                item.changes.append({ key, now->fields.value(key), d.fields.value(key) });
        }
        if (now->type != d.type) {
            item.presence = RestoreItem::Unknown; // another kind of device under that serial: never send
            item.selected = false;
        } else {
            item.presence = online.contains(item.object) ? RestoreItem::Online : RestoreItem::Offline;
            item.selected = item.presence == RestoreItem::Online;
        }
        if (!item.changes.isEmpty() || item.presence == RestoreItem::Offline)
            out.append(item);
    }

    QHash<int, SiteTerminal> termHere, termFile;
    for (const SiteTerminal &t : current.terminals)
        termHere.insert(t.id, t);
    for (const SiteTerminal &t : file.terminals) {
        termFile.insert(t.id, t);
        RestoreItem item;
        item.object = QString::number(t.id);
        item.terminal = t;
        if (!termHere.contains(t.id)) {
            item.kind = RestoreItem::TerminalAdd;
            item.changes = { { QStringLiteral("name"), QString(), t.name },
                             { QStringLiteral("status"), QString(), QString::number(t.status) } };
            out.append(item);
            continue;
        }
        const SiteTerminal &h = termHere.value(t.id);
        item.kind = RestoreItem::TerminalChange;
        if (h.name != t.name)
            item.changes.append({ QStringLiteral("name"), h.name, t.name });
        if (h.status != t.status)
            item.changes.append({ QStringLiteral("status"), QString::number(h.status), QString::number(t.status) });
        if (!item.changes.isEmpty())
            out.append(item);
    }
    for (const SiteTerminal &t : current.terminals) {
        if (termFile.contains(t.id))
            continue;
        RestoreItem item;
        item.kind = RestoreItem::TerminalRemove;
        item.object = QString::number(t.id);
        item.terminal = t;
        item.changes = { { QStringLiteral("name"), t.name, QString() } };
        out.append(item);
    }

    auto placementFields = [](const SitePlacement &p) {
        return QList<QPair<QString, QString>> {
            { "x", QString::number(p.x) },           { "y", QString::number(p.y) },
            { "width", QString::number(p.width) },   { "height", QString::number(p.height) },
            { "onlineImage", p.onlineImage },        { "offlineImage", p.offlineImage },
            { "maintenanceImage", p.maintenanceImage }, { "useStatus", QString::number(p.useStatus) },
            { "name", p.name },
        };
    };
    QHash<QString, SitePlacement> placeHere, placeFile;
    for (const SitePlacement &p : current.placements)
        placeHere.insert(p.serial, p);
    for (const SitePlacement &p : file.placements) {
        placeFile.insert(p.serial, p);
        RestoreItem item;
        item.object = p.serial;
        item.placement = p;
        const auto after = placementFields(p);
        if (!placeHere.contains(p.serial)) {
            item.kind = RestoreItem::PlacementAdd;
            for (const auto &f : after)
                item.changes.append({ f.first, QString(), f.second });
            out.append(item);
            continue;
        }
        item.kind = RestoreItem::PlacementChange;
        const auto before = placementFields(placeHere.value(p.serial));
        for (int i = 0; i < after.size(); ++i) {
            if (before.at(i).second != after.at(i).second)
                item.changes.append({ after.at(i).first, before.at(i).second, after.at(i).second });
        }
        if (!item.changes.isEmpty())
            out.append(item);
    }
    for (const SitePlacement &p : current.placements) {
        if (placeFile.contains(p.serial))
            continue;
        RestoreItem item;
        item.kind = RestoreItem::PlacementRemove;
        item.object = p.serial;
        item.placement = p;
        for (const auto &f : placementFields(p))
            item.changes.append({ f.first, f.second, QString() });
        out.append(item);
    }
    return out;
}

} // namespace SiteRestorePlan

QSiteRestore::QSiteRestore(VelHalApi *api, int confirmTimeoutMs, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_timeoutMs(confirmTimeoutMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QSiteRestore::onTimeout);
    connect(m_api->history(), &QSiteHistory::deviceReported, this, &QSiteRestore::onReport);
}

bool QSiteRestore::start(const QList<RestoreItem> &items, const QString &fileName)
{
    if (m_running)
        return false;
    m_items = items;
    m_fileName = fileName;
    m_outcomes = QList<Outcome>();
    for (int i = 0; i < m_items.size(); ++i)
        m_outcomes.append(Pending);
    m_running = true;
    QSiteHistory *history = m_api->history();
    const QSiteHistory::SourceScope scope(history, QStringLiteral("导入站点配置"));
    bool waiting = false;
    for (int i = 0; i < m_items.size(); ++i) {
        const RestoreItem &item = m_items.at(i);
        if (!item.selected) {
            setOutcome(i, Skipped);
            continue;
        }
        switch (item.kind) {
        case RestoreItem::Device: {
            QByteArray serial = item.object.toLatin1();
            serial.resize(SERIAL_BUFFER_SIZE);
            const PBS_CONFIG cached = m_api->getBsConfig(serial.data());
            if (item.presence == RestoreItem::Unknown || !cached || cached->DevType != item.deviceType) {
                setOutcome(i, Failed);
                break;
            }
            BS_CONFIG cfg;
            std::memcpy(&cfg, cached, sizeof cfg);
            bool ok = true;
            // Only the fields that differ change; the rest of the record is what the device holds now.
            for (const FieldChange &c : item.changes) {
                quint32 bits = 0;
                QString why;
                ok = ok && ConfigFields::parseValue(c.key, c.after, &bits, &why)
                    && WxConfigCodec::setFieldBits(&cfg, c.key.toLatin1().constData(), bits);
            }
            if (!ok || m_api->setBsConfig(serial.data(), &cfg) != 0) {
                setOutcome(i, Failed);
                break;
            }
            setOutcome(i, Waiting);
            waiting = true;
            break;
        }
        case RestoreItem::TerminalAdd:
        case RestoreItem::TerminalChange:
            m_api->saveTerminalInfoToDB(unsigned(item.terminal.id), item.terminal.name);
            m_api->addTerminalToManager(unsigned(item.terminal.id));
            m_api->setTerminalStatusByID(unsigned(item.terminal.id), TERMINAL_CALL_STATUS(item.terminal.status));
            setOutcome(i, Applied);
            break;
        case RestoreItem::TerminalRemove:
            m_api->deleteTerminalInfoFromDB(unsigned(item.terminal.id));
            m_api->removeTerminalFromManager(unsigned(item.terminal.id));
            setOutcome(i, Applied);
            break;
        case RestoreItem::PlacementAdd:
        case RestoreItem::PlacementChange: {
            const SitePlacement &p = item.placement;
            m_api->DeletePanoBs(p.serial);
            const int rc = m_api->AddPanoBs(p.serial, p.x, p.y, p.width, p.height, p.onlineImage, p.offlineImage,
                                            p.maintenanceImage, PANO_DEV_DB_USE_STATUS_TYPE(p.useStatus), p.name);
            setOutcome(i, rc == 0 ? Applied : Failed);
            break;
        }
        case RestoreItem::PlacementRemove:
            setOutcome(i, m_api->DeletePanoBs(item.placement.serial) == 0 ? Applied : Failed);
            break;
        }
    }
    if (waiting)
        m_timer.start(m_timeoutMs);
    else
        finishIfDone();
    return true;
}

void QSiteRestore::onReport(const QString &serial, const BS_CONFIG &cfg)
{
    if (!m_running)
        return;
    for (int i = 0; i < m_items.size(); ++i) {
        const RestoreItem &item = m_items.at(i);
        if (m_outcomes.at(i) != Waiting || item.object.compare(serial, Qt::CaseInsensitive) != 0)
            continue;
        bool matches = true;
        for (auto it = item.device.fields.begin(); matches && it != item.device.fields.end(); ++it) {
            quint32 want = 0, have = 0;
            QString why;
            matches = ConfigFields::parseValue(it.key(), it.value(), &want, &why)
                && WxConfigCodec::fieldBits(cfg, it.key().toLatin1().constData(), &have) && want == have;
        }
        // A report still carrying old values may have been on its way before the set: keep waiting.
        if (matches)
            setOutcome(i, Confirmed);
    }
    finishIfDone();
}

void QSiteRestore::onTimeout()
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_outcomes.at(i) != Waiting)
            continue;
        QByteArray serial = m_items.at(i).object.toLatin1();
        serial.resize(SERIAL_BUFFER_SIZE);
        setOutcome(i, m_api->getBsStatus(serial.data()) ? NotConfirmed : Offline);
    }
    finishIfDone();
}

void QSiteRestore::setOutcome(int index, Outcome o)
{
    m_outcomes[index] = o;
    emit itemChanged(index, o);
}

void QSiteRestore::finishIfDone()
{
    if (!m_running || m_outcomes.contains(Waiting))
        return;
    m_timer.stop();
    m_running = false;
    QList<FieldChange> results;
    static const char *const names[] = { "pending", "waiting", "confirmed", "not-confirmed",
                                         "offline", "applied", "failed",    "skipped" };
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_outcomes.at(i) != Skipped)
            results.append({ m_items.at(i).object, QString(), QString::fromLatin1(names[m_outcomes.at(i)]) });
    }
    m_api->history()->record(QString::fromLatin1(QSiteHistory::KindRestore), m_fileName, results,
                             QStringLiteral("导入站点配置"));
    qCInfo(lcHistory) << "restore from" << m_fileName << "finished:" << results.size() << "items";
    emit finished();
}
