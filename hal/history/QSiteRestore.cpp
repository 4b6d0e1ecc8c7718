/*
 * Works out how a saved site differs from the running one and applies the selected differences.
 * plan() and imagePlan() produce the lines, guard() marks settings that could cost recordings, and
 * check() vets a single line. QSiteRestore::start() refuses the list if a selected line fails,
 * then writes files and settings through applyFiles() and sends the rest through VelHalApi. It
 * reads the risk that guard() leaves in a line, so guard() has to run first. m_outcomes runs
 * parallel to m_items; device lines stay Waiting until a report shows the file's values or m_timer
 * fires, and finishIfDone() then records one history entry.
 */
#include "QSiteRestore.h"

#include "HistoryLog.h"
#include "QAppDir.h"
#include "QSiteHistory.h"
#include "VelHalApi.h"
#include "catalogue/QNameTable.h"
#include "link/WxConfigCodec.h"
#include "panorama/PanoImageBound.h"
#include "recording/RecordingBounds.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstdio>
#include <cstring>

namespace SiteRestorePlan {

// Compares section by section. For terminals, placements and settings, one pass over the file
// finds additions and changes and a second pass over the current site finds removals. Devices get
// no removal lines: one that is missing from the file is left alone.
QList<RestoreItem> plan(const SiteSnapshot &current, const QSet<QString> &online, const SiteSnapshot &file)
{
    QList<RestoreItem> out;
    // Holds pointers into current.devices, so that list must not change while the plan is made.
    // Keys are upper case, so serials match whatever their spelling in the file.
    QHash<QString, const SiteDevice *> here;
    for (const SiteDevice &d : current.devices)
        here.insert(d.serial.toUpper(), &d);
    // Serials this site knows from a placement or a name although no device record exists. They
    // separate a device that has not reported from one that is foreign here.
    QSet<QString> knownHere;
    for (const SitePlacement &p : current.placements)
        knownHere.insert(p.serial.toUpper());
    for (const auto &n : current.nameTable)
        knownHere.insert(n.first.toUpper());
    for (const SiteDevice &d : file.devices) {
        RestoreItem item;
        item.kind = RestoreItem::Device;
        item.object = d.serial.toUpper();
        item.deviceType = d.type;
        item.device = d;
        const SiteDevice *now = here.value(item.object);
        if (!now) {
            // With no record here there is nothing to compare, so the file's fields are listed
            // with an empty old value. The line starts unselected, and start() fails it if it is
            // selected with changes.
            item.presence = knownHere.contains(item.object) ? RestoreItem::NotReported : RestoreItem::Unknown;
            item.selected = false;
            for (auto it = d.fields.begin(); it != d.fields.end(); ++it)
                item.changes.append({ it.key(), QString(), it.value() });
            out.append(item);
            continue;
        }
        // The keys follow the type of the device found here. A field the file does not mention is
        // skipped and keeps its present value.
        for (const QString &key : ConfigFields::settableKeys(now->type)) {
            if (!d.fields.contains(key))
                continue;
            // Compare as the device would hold them: "010" and "10", "1.2.3.4" written two ways are one value.
            quint32 a = 0, b = 0;
            QString why;
            // A present value that cannot be parsed counts as different, so the file's value is
            // still offered.
            const bool okNow = ConfigFields::parseValue(key, now->fields.value(key), &a, &why);
            ConfigFields::parseValue(key, d.fields.value(key), &b, &why);
            if (!okNow || a != b)
                item.changes.append({ key, now->fields.value(key), d.fields.value(key) });
        }
        if (now->type != d.type) {
            item.presence = RestoreItem::Unknown; // another kind of device under that serial: never send
            item.selected = false;
        } else {
            // Only a device of the right type that is online starts out selected.
            item.presence = online.contains(item.object) ? RestoreItem::Online : RestoreItem::Offline;
            item.selected = item.presence == RestoreItem::Online;
        }
        // An online device without differences drops out of the list. An offline one stays even
        // with no changes, and start() gives it Unchanged if it is selected.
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
        // value() returns a copy; binding it to a const reference keeps that copy alive until the
        // end of the loop body.
        const SiteTerminal &h = termHere.value(t.id);
        item.kind = RestoreItem::TerminalChange;
        if (h.name != t.name)
            item.changes.append({ QStringLiteral("name"), h.name, t.name });
        if (h.status != t.status)
            item.changes.append({ QStringLiteral("status"), QString::number(h.status), QString::number(t.status) });
        if (!item.changes.isEmpty())
            out.append(item);
    }
    // Terminals that exist here but not in the file become removals. The line carries the current
    // terminal, because start() takes the id to delete from it.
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

    // Turns a placement into key and text pairs in a fixed order. The loop for changed placements
    // compares two such lists index by index, so both sides must come from here. A field added
    // here shows up in additions, changes and removals alike.
    auto placementFields = [](const SitePlacement &p) {
        return QList<QPair<QString, QString>> {
            { "x", QString::number(p.x) },
            { "y", QString::number(p.y) },
            { "width", QString::number(p.width) },
            { "height", QString::number(p.height) },
            { "onlineImage", p.onlineImage },
            { "offlineImage", p.offlineImage },
            { "maintenanceImage", p.maintenanceImage },
            { "useStatus", QString::number(p.useStatus) },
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

    // A file without a settings section is skipped as a whole; otherwise its empty map would read
    // as a request to remove the settings in force.
    if (file.hasSettings) {
        for (auto it = file.settings.begin(); it != file.settings.end(); ++it) {
            const bool here = current.settings.contains(it.key());
            const QString now = current.settings.value(it.key()).toString();
            // Presence is tested apart from the value: a key that is unset here and empty in the
            // file still gets a line, though both read as empty text.
            if (here && now == it.value().toString())
                continue;
            RestoreItem item;
            item.kind = RestoreItem::SettingSet;
            item.object = it.key();
            item.settingValue = it.value().toString();
            item.changes = { { it.key(), now, item.settingValue } };
            out.append(item);
        }
        for (auto it = current.settings.begin(); it != current.settings.end(); ++it) {
            // A secret key that the file lacks is not a removal, so restoring does not wipe it
            // here.
            if (file.settings.contains(it.key()) || SiteFile::isSecretKey(it.key()))
                continue;
            RestoreItem item;
            item.kind = RestoreItem::SettingRemove;
            item.object = it.key();
            item.changes = { { it.key(), it.value().toString(), QString() } };
            out.append(item);
        }
    }

    // The tables are compared as ordered lists, so a different order or a second line for a serial
    // is enough to produce an item. Its change list can then be empty, as that list shows just the
    // name in effect per serial.
    if (file.hasNameTable && file.nameTable != current.nameTable) {
        RestoreItem item;
        item.kind = RestoreItem::NameTable;
        item.object = QStringLiteral("NameTable.txt");
        item.nameTable = file.nameTable;
        // Per serial, the name each side answers with (the first line of a serial).
        auto names = [](const QList<QPair<QString, QString>> &table) {
            QMap<QString, QString> m;
            for (const auto &e : table) {
                if (!m.contains(e.first))
                    m.insert(e.first, e.second);
            }
            return m;
        };
        const QMap<QString, QString> before = names(current.nameTable), after = names(file.nameTable);
        QStringList serials = before.keys() + after.keys();
        serials.removeDuplicates();
        serials.sort();
        for (const QString &serial : serials) {
            // The \x01 text stands for a serial that is absent, so a serial without a line differs
            // from one whose name is empty.
            if (before.value(serial, QStringLiteral("\x01")) != after.value(serial, QStringLiteral("\x01")))
                item.changes.append({ serial, before.value(serial), after.value(serial) });
        }
        out.append(item);
    }
    return out;
}

// Lists the images that differ byte for byte from the file on disk, comparing sizes first to avoid
// needless reading. The old value stays empty when the file is missing or cannot be opened. The
// change shows sizes only, so a different image of equal length reads as 5000 to 5000.
QList<RestoreItem> imagePlan(const QList<SiteImage> &images)
{
    QList<RestoreItem> out;
    for (const SiteImage &image : images) {
        QFile now(QAppDir::filePath(QLatin1Char('/') + image.name));
        QString before;
        if (now.open(QIODevice::ReadOnly)) {
            if (now.size() == image.bytes.size() && now.readAll() == image.bytes)
                continue;
            before = QString::number(now.size());
        }
        RestoreItem item;
        item.kind = RestoreItem::Image;
        item.object = image.name;
        item.image = image;
        item.changes = { { QStringLiteral("bytes"), before, QString::number(image.bytes.size()) } };
        out.append(item);
    }
    return out;
}

namespace {

QString trRestore(const char *text)
{
    return QCoreApplication::translate("QSiteRestore", text);
}

// The value a setting line leaves in force: the file's, or the default when the line removes the setting.
QString valueAfter(const RestoreItem &item, const QString &defaultValue)
{
    return item.kind == RestoreItem::SettingRemove ? defaultValue : item.settingValue.trimmed();
}

qint64 currentInt(const QString &key, qint64 defaultValue, qint64 max)
{
    return SettingsStore::shared().int64Value(key, defaultValue, 0, max);
}

QString mebibytes(qint64 bytes)
{
    return bytes >= 1024LL * 1024 * 1024
        ? QStringLiteral("%1 GiB").arg(double(bytes) / (1024.0 * 1024 * 1024), 0, 'f', 1)
        : QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
}

} // namespace

// Settings that can delete recordings, or limit or stop recording. guard() has a branch for each
// of them; a key added here alone would be unselected but carry no risk text, and start() would
// then ask for no second confirmation.
bool isGuardedKey(const QString &key)
{
    static const QStringList keys { QStringLiteral("recording/retentionDays"),
                                    QStringLiteral("recording/retentionGiB"),
                                    QStringLiteral("recording/retentionGraceHours"),
                                    QStringLiteral("recording/freeSpaceFloorMiB"),
                                    QStringLiteral("recording/maxPathsPerStation"),
                                    QStringLiteral("recording/maxPathsTotal"),
                                    QStringLiteral("registry/maxStations"),
                                    QStringLiteral("recording/switchOn"),
                                    QStringLiteral("recording/atStart") };
    return keys.contains(key);
}

// Unselects every line that touches a guarded key, and writes a risk text when the new value is
// stricter than the one in force. A selected line with such a text is refused by start() until it
// is confirmed. Lines for other settings and other kinds keep their state.
void guard(QList<RestoreItem> *items, VelHalApi *api)
{
    constexpr qint64 GiB = 1073741824;
    const QAutoCheckStorageSpace::Retention inForce = api->retentionInForce();
    const qint64 grace = currentInt(QStringLiteral("recording/retentionGraceHours"),
                                    QAutoCheckStorageSpace::DefaultGraceHours, QAutoCheckStorageSpace::MaxGraceHours);
    for (RestoreItem &item : *items) {
        if ((item.kind != RestoreItem::SettingSet && item.kind != RestoreItem::SettingRemove)
            || !isGuardedKey(item.object))
            continue;
        item.guarded = true;
        item.selected = false;
        // Cleared first, so running guard() again on the same list leaves no text from an earlier
        // pass.
        item.risk.clear();
        const QString &key = item.object;
        bool isNumber = false;
        if (key == QLatin1String("recording/retentionDays") || key == QLatin1String("recording/retentionGiB")) {
            // Starts from the limits in force and replaces just the one this line names, so each
            // line is judged on its own. A removed setting counts as 0; a value of 30 for the GiB
            // key becomes 32,212,254,720 bytes.
            QAutoCheckStorageSpace::Retention to = inForce;
            const qint64 v = valueAfter(item, QStringLiteral("0")).toLongLong(&isNumber);
            if (key == QLatin1String("recording/retentionDays"))
                to.days = int(qBound<qint64>(0, v, QAutoCheckStorageSpace::MaxRetentionDays));
            else
                to.bytes = qBound<qint64>(0, v, QAutoCheckStorageSpace::MaxRetentionGiB) * GiB;
            if (isNumber && QAutoCheckStorageSpace::isLowering(inForce, to))
                item.risk = trRestore("%1（%2 小时宽限期后）")
                                .arg(VelHalApi::retentionImpactText(api->retentionImpact(to.days, to.bytes)))
                                .arg(grace);
        } else if (key == QLatin1String("recording/retentionGraceHours")) {
            const qint64 v
                = valueAfter(item, QString::number(QAutoCheckStorageSpace::DefaultGraceHours)).toLongLong(&isNumber);
            // Going from 72 to 24 hours is a risk, going from 24 to 72 is not.
            if (isNumber && v < grace)
                item.risk = trRestore("缩短录音被删除前的宽限期：%1 小时改为 %2 小时").arg(grace).arg(v);
        } else if (key == QLatin1String("recording/freeSpaceFloorMiB")) {
            // Both settings are turned into the floor that really applies before they are
            // compared, so a higher number that gives the same floor raises no risk.
            const qint64 v = valueAfter(item, QStringLiteral("0")).toLongLong(&isNumber);
            const qint64 now = api->storageFloorFor(currentInt(key, 0, VelHalApi::MaxFloorMiBSetting));
            const qint64 after = api->storageFloorFor(qBound<qint64>(0, v, VelHalApi::MaxFloorMiBSetting));
            const qint64 free = api->diskFreeBytes();
            // If less is free than the new floor asks for, the text says that recording stops at
            // once. A negative free figure gets the general wording.
            if (isNumber && after > now)
                item.risk = free >= 0 && free < after
                    ? trRestore("可用空间下限提高到 %1，当前可用 %2：录音将立即停止")
                          .arg(mebibytes(after), mebibytes(free))
                    : trRestore("可用空间下限提高到 %1：可用空间低于它时停止录音").arg(mebibytes(after));
        } else if (key == QLatin1String("recording/maxPathsPerStation")
                   || key == QLatin1String("recording/maxPathsTotal")) {
            const bool perStation = key == QLatin1String("recording/maxPathsPerStation");
            const qint64 def
                = perStation ? RecordingBounds::DefaultMaxPathsPerStation : RecordingBounds::DefaultMaxPathsTotal;
            const qint64 v = valueAfter(item, QString::number(def)).toLongLong(&isNumber);
            // Only lowering the limit is a risk. When the line removes the setting, the built-in
            // default is what gets compared.
            if (isNumber && v < currentInt(key, def, VelHalApi::MaxPathsSetting))
                item.risk = (perStation ? trRestore("每个基站最多同时录 %1 路：超出的通话不录音")
                                        : trRestore("全部基站最多同时录 %1 路：超出的通话不录音"))
                                .arg(v);
        } else if (key == QLatin1String("registry/maxStations")) {
            const qint64 v = valueAfter(item, QString::number(QBsList::MaxStations)).toLongLong(&isNumber);
            if (isNumber && v < currentInt(key, QBsList::MaxStations, VelHalApi::MaxStationsSetting))
                item.risk = trRestore("最多登记 %1 个基站：其余基站不再登记，也不录音").arg(v);
        } else if (key == QLatin1String("recording/switchOn")) {
            // Removing the setting leaves "true" in force, so a removal gets no risk text. Of the
            // values set, "false" in whatever case and "0" count as off.
            const QString v = valueAfter(item, QStringLiteral("true")).toLower();
            if (v == QLatin1String("false") || v == QLatin1String("0"))
                item.risk = trRestore("录音开关记为关闭：下次启动时不录音");
        } else if (key == QLatin1String("recording/atStart")) {
            if (valueAfter(item, QStringLiteral("last")) == QLatin1String("off"))
                item.risk = trRestore("启动时不录音");
        }
    }
}

// Returns an empty string for a line that may be applied, otherwise the reason to show. Device,
// terminal and placement lines pass without a test here; start() examines device lines when it is
// about to send them.
QString check(const RestoreItem &item)
{
    QString why;
    switch (item.kind) {
    case RestoreItem::SettingSet:
        // plan() leaves secret keys out of the removals but not out of the settings it takes from
        // the file, so such a key is stopped here.
        if (SiteFile::isSecretKey(item.object))
            return QCoreApplication::translate("QSiteRestore", "设置项 %1 是保密项，不从文件恢复").arg(item.object);
        SettingsStore::checkValue(item.object, item.settingValue, &why);
        return why;
    case RestoreItem::SettingRemove:
        if (SiteFile::isSecretKey(item.object))
            return QCoreApplication::translate("QSiteRestore", "设置项 %1 是保密项，不从文件恢复").arg(item.object);
        return QString();
    case RestoreItem::NameTable:
        return QNameTable::checkEntries(item.nameTable);
    case RestoreItem::Image: {
        // The name becomes a path below the application directory in applyFiles(), so just the map
        // itself and plain file names in the images folder pass. It must also equal the object,
        // which is the name shown and recorded.
        const QString prefix = QStringLiteral("panorama/images/");
        const bool placed = item.image.name == QLatin1String("panorama/Map.png")
            || (item.image.name.startsWith(prefix) && SiteFile::isPlainFileName(item.image.name.mid(prefix.size())));
        if (!placed || item.image.name != item.object)
            return QCoreApplication::translate("QSiteRestore", "图片 \"%1\" 不在地图图片文件夹中")
                .arg(item.object.left(128));
        // Size and file type are tested before the pixel limit, so checkBytes() sees data of
        // bounded length that looks like an image. The name is cut to 128 characters in the
        // messages because it comes from the file.
        if (item.image.bytes.size() > SiteArchive::MaxImageBytes || !SiteArchive::looksLikeImage(item.image.bytes))
            return QCoreApplication::translate("QSiteRestore", "图片 \"%1\" 过大或不是图片").arg(item.object.left(128));
        return PanoImageBound::checkBytes(item.image.bytes, item.object.left(128),
                                          PanoImageBound::maxPixels(PanoImageBound::kindOf(item.object)));
    }
    default:
        return QString();
    }
}

} // namespace SiteRestorePlan

// The report signal stays connected for the object's whole life, and onReport() ignores it between
// runs. The single-shot timer is one deadline shared by the devices of a run.
QSiteRestore::QSiteRestore(VelHalApi *api, int confirmTimeoutMs, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_timeoutMs(confirmTimeoutMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QSiteRestore::onTimeout);
    connect(m_api->history(), &QSiteHistory::deviceReported, this, &QSiteRestore::onReport);
}

// Returns false when a run is in progress, a selected line is refused or applyFiles() fails. True
// means the run started, and it may be over already: without a waiting device finished() is
// emitted before this returns, so listeners must be connected beforehand.
bool QSiteRestore::start(const QList<RestoreItem> &items, const QString &fileName)
{
    if (m_running)
        return false;
    m_error.clear();
    // Every selected line is checked before the first one is applied: a bad one applies nothing, nor does one
    // that would delete recordings or stop recording without a second confirmation.
    for (const RestoreItem &item : items) {
        // Unselected lines are not checked, so a bad line does not block the others once it is
        // unselected.
        const QString why = item.selected ? SiteRestorePlan::check(item) : QString();
        if (!why.isEmpty()) {
            m_error = why;
            return false;
        }
        if (item.selected && !item.risk.isEmpty() && !item.confirmed) {
            m_error
                = QCoreApplication::translate("QSiteRestore", "设置项 %1 需要再次确认：%2").arg(item.object, item.risk);
            return false;
        }
    }
    m_items = items;
    m_fileName = fileName;
    m_outcomes = QList<Outcome>();
    for (int i = 0; i < m_items.size(); ++i)
        m_outcomes.append(Pending);
    QSiteHistory *history = m_api->history();
    // Entries recorded during this call carry this source. The scope ends with the call while
    // reports and the timeout come later, which is why finishIfDone() passes the source itself.
    const QSiteHistory::SourceScope scope(history, QStringLiteral("导入站点配置"));
    if (!applyFiles())
        return false;
    // Set after the files are written, so a failure in applyFiles() leaves the object free for
    // another start().
    m_running = true;
    bool waiting = false;
    for (int i = 0; i < m_items.size(); ++i) {
        const RestoreItem &item = m_items.at(i);
        if (!item.selected) {
            setOutcome(i, Skipped);
            continue;
        }
        switch (item.kind) {
        case RestoreItem::SettingSet:
        case RestoreItem::SettingRemove:
        case RestoreItem::NameTable:
        case RestoreItem::Image:
            break; // applyFiles() has written them
        case RestoreItem::Device: {
            // Nothing differs from the cache (an offline device listed for its state): nothing to send.
            if (item.changes.isEmpty()) {
                setOutcome(i, Unchanged);
                break;
            }
            QByteArray serial = item.object.toLatin1();
            serial.resize(SERIAL_BUFFER_SIZE);
            // The record is read again because the device may have changed since the plan was
            // made. Without a record, or with another type under that serial, the line fails and
            // nothing is sent. An offline device is not refused here.
            const PBS_CONFIG cached = m_api->getBsConfig(serial.data());
            if (item.presence == RestoreItem::Unknown || item.presence == RestoreItem::NotReported || !cached
                || cached->DevType != item.deviceType) {
                setOutcome(i, Failed);
                break;
            }
            BS_CONFIG cfg;
            // Edits a copy, so the cached record keeps showing what the device last held.
            std::memcpy(&cfg, cached, sizeof cfg);
            bool ok = true;
            // Only the fields that differ change; the rest of the record is what the device holds now.
            for (const FieldChange &c : item.changes) {
                quint32 bits = 0;
                QString why;
                // The first field that cannot be parsed or placed stops the rest, and the device
                // then gets nothing instead of half a configuration.
                ok = ok && ConfigFields::parseValue(c.key, c.after, &bits, &why)
                    && WxConfigCodec::setFieldBits(&cfg, c.key.toLatin1().constData(), bits);
            }
            if (!ok || m_api->setBsConfig(serial.data(), &cfg) != 0) {
                setOutcome(i, Failed);
                break;
            }
            // A result of 0 from setBsConfig() does not yet count as success: the line is settled
            // by a report in onReport() or by onTimeout().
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
            // A change is a delete followed by an add. A new placement takes the same path, so the
            // delete may find nothing and its result is ignored; the outcome rests on AddPanoBs().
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
    // The timer starts after the last device was sent, so the deadline counts from there. With
    // nothing to wait for, the run ends at once.
    if (waiting)
        m_timer.start(m_timeoutMs);
    else
        finishIfDone();
    return true;
}

// Writes images, name table and settings in an order that keeps failure cheap. False is returned
// only before the first image is renamed into place, with the staged copies removed; from then on
// a failure marks its own line as Failed and the rest goes on.
bool QSiteRestore::applyFiles()
{
    QList<int> images, settings;
    // -1 means that no name table is selected; plan() makes at most one such line.
    int nameTable = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (!m_items.at(i).selected)
            continue;
        switch (m_items.at(i).kind) {
        case RestoreItem::Image:
            images << i;
            break;
        case RestoreItem::SettingSet:
        case RestoreItem::SettingRemove:
            settings << i;
            break;
        case RestoreItem::NameTable:
            nameTable = i;
            break;
        default:
            break;
        }
    }
    SettingsStore &store = SettingsStore::shared();
    // Settings are written last, so this is tested first, before images or names have been
    // replaced.
    if (!settings.isEmpty() && !store.isWritable()) {
        m_error = QCoreApplication::translate("QSiteRestore", "设置文件 %1 无法写入").arg(store.fileName());
        return false;
    }
    // Images go beside their place first; only when all are there does the name table replace its file and
    // each image take its place by a rename, so that a full disk or a read-only folder leaves everything as it was.
    QStringList staged;
    // Removes the copies that were completely written. The one that fails is not yet in the list
    // and is removed separately.
    auto unstage = [&staged]() {
        for (const QString &path : qAsConst(staged))
            QFile::remove(path);
    };
    for (int i : qAsConst(images)) {
        const QString target = QAppDir::filePath(QLatin1Char('/') + m_items.at(i).image.name);
        // The copy lies in the target's own folder, so the later rename stays within one file
        // system and moves no data.
        const QString temp = target + QStringLiteral(".restoring");
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile out(temp);
        const QByteArray &bytes = m_items.at(i).image.bytes;
        // Data can sit in the buffer after write(), so flush() is part of the test: a full disk
        // may show up only there.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush()) {
            // The error text is fetched before close(), which clears it.
            m_error = QCoreApplication::translate("QSiteRestore", "无法写入图片 %1：%2").arg(target, out.errorString());
            out.close();
            QFile::remove(temp);
            unstage();
            return false;
        }
        staged << temp;
    }
    if (nameTable >= 0) {
        QString why;
        // The last step that can still call off the whole restore: the images are only staged, and
        // unstage() takes them away.
        if (!QNameTable::writeTable(m_items.at(nameTable).nameTable, &why)) {
            m_error = why;
            unstage();
            return false;
        }
        setOutcome(nameTable, Applied);
    }
    for (int k = 0; k < images.size(); ++k) {
        // staged and images have the same length and order, so k serves both. Cutting the 10
        // characters of ".restoring" gives the target path back.
        const QString target = staged.at(k).chopped(int(qstrlen(".restoring")));
        // QFile::rename() refuses a target that exists, whereas POSIX rename() replaces it in one
        // step, so a reader finds the old image or the new one but not a part.
        const bool ok
            = std::rename(QFile::encodeName(staged.at(k)).constData(), QFile::encodeName(target).constData()) == 0;
        if (!ok)
            QFile::remove(staged.at(k));
        setOutcome(images.at(k), ok ? Applied : Failed);
    }
    for (int i : qAsConst(settings)) {
        const RestoreItem &item = m_items.at(i);
        bool ok = true;
        // Each setting stands alone: a value the store refuses fails its own line, and those
        // already written stay.
        if (item.kind == RestoreItem::SettingSet)
            ok = store.setValue(item.object, item.settingValue);
        else
            store.remove(item.object);
        setOutcome(i, ok ? Applied : Failed);
    }
    return true;
}

// Confirms waiting devices from the reports QSiteHistory passes on. A report must show all fields
// the file has for the device, not just the changed ones. They are compared as parsed bits, so
// "010" in the file matches a reported 10. A field that cannot be parsed or read keeps the line
// Waiting until the timeout.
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
    // Also reached for reports of other stations; it returns at once while a line is still
    // Waiting.
    finishIfDone();
}

// Settles what is still Waiting: a station with a nonzero status becomes NotConfirmed, the others
// Offline. No line is left Waiting afterwards, so finishIfDone() closes the run.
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

// The list is updated before the signal, so a slot already sees the new outcome. The index refers
// to the list given to start().
void QSiteRestore::setOutcome(int index, Outcome o)
{
    m_outcomes[index] = o;
    emit itemChanged(index, o);
}

// Ends the run once, when no line is Waiting: a second call finds m_running false and returns.
void QSiteRestore::finishIfDone()
{
    if (!m_running || m_outcomes.contains(Waiting))
        return;
    m_timer.stop();
    // Dropped before finished() is emitted, so a slot may call start() again from there.
    m_running = false;
    QList<FieldChange> results;
    // Indexed by the numeric value of Outcome, so the strings must follow the order of that enum,
    // and a new outcome needs its string here.
    static const char *const names[] = { "pending", "waiting", "confirmed", "not-confirmed", "offline",
                                         "applied", "failed",  "skipped",   "unchanged" };
    for (int i = 0; i < m_items.size(); ++i) {
        // Skipped lines stay out of the history. For the others the entry holds the line's object
        // with the outcome as the new value and no old one.
        if (m_outcomes.at(i) != Skipped)
            results.append({ m_items.at(i).object, QString(), QString::fromLatin1(names[m_outcomes.at(i)]) });
    }
    m_api->history()->record(QString::fromLatin1(QSiteHistory::KindRestore), m_fileName, results,
                             QStringLiteral("导入站点配置"));
    qCInfo(lcHistory) << "restore from" << m_fileName << "finished:" << results.size() << "items";
    emit finished();
}
