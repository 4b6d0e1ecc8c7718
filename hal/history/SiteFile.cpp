/*
 * Turns a site snapshot into indented JSON and reads such a document back. Reading runs in stages:
 * parse() bounds the size and lets JsonGate refuse malformed, too deep or repeated-key input, then
 * parseDocument() checks format, version and root keys before it goes through the sections one by
 * one. One Reader serves the whole pass: its helpers return false at a problem and leave the
 * message in its error, which the caller hands on at once. Everything read collects in a local
 * snapshot that replaces the caller's only after the last check. Both directions consult
 * isSecretKey(), so what the writer leaves out is also never taken in by the reader.
 */
#include "SiteFile.h"

#include "ConfigFields.h"
#include "JsonGate.h"
#include "VelHalDef.h"
#include "registry/QTerminalManager.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cctype>

// Compares all ten fields of the struct. A field added to SitePlacement has to be added here too,
// or two placements differing only in it would count as equal.
bool SitePlacement::operator==(const SitePlacement &o) const
{
    return serial == o.serial && x == o.x && y == o.y && width == o.width && height == o.height
        && onlineImage == o.onlineImage && offlineImage == o.offlineImage && maintenanceImage == o.maintenanceImage
        && useStatus == o.useStatus && name == o.name;
}

namespace SiteFile {
namespace {

// Written by toJson() and compared exactly, case included, by parseDocument(): changing it makes
// every file written before unreadable.
const char Format[] = "velms-site";

// A JSON number that is a whole number within what a double holds exactly; casting a larger one to an
// integer is undefined.
bool wholeNumber(double d, qint64 *out)
{
    constexpr double Limit = 9007199254740992.0; // 2^53
    // The range test is negated so that NaN, for which both comparisons are false, is refused as
    // well, and it stands before the cast it protects. A fraction fails the round trip: 3.5
    // becomes 3, and 3.0 is not 3.5.
    if (!(d >= -Limit && d <= Limit) || d != double(qint64(d)))
        return false;
    *out = qint64(d);
    return true;
}

// Free functions have no QObject::tr(), so the translation context is named here; translation
// files must list these texts under the same context.
QString tr(const char *text)
{
    return QCoreApplication::translate("SiteFile", text);
}

// Walks one JSON object: every key must be known, each value of the expected type and range. The first
// problem is kept with the path of the value ("devices[3].fields.Channel").
class Reader
{
public:
    // Meaningful only after a helper returned false; success does not clear it.
    QString error;

    // Unknown keys are reported before missing ones, so a misspelt required key shows up under the
    // name the file gives it. The name is cut to 64 characters to keep the message short.
    bool keys(const QJsonObject &o, const QString &path, const QStringList &allowed, const QStringList &required)
    {
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!allowed.contains(it.key()))
                return fail(tr("%1 有未知的键 \"%2\"").arg(path, it.key().left(64)));
        }
        for (const QString &k : required) {
            if (!o.contains(k))
                return fail(tr("%1 缺少键 \"%2\"").arg(path, k));
        }
        return true;
    }
    // An absent key succeeds and leaves *out alone, so the struct's default stands (a terminal
    // without "status" keeps 1). Whether a key may be absent is decided by keys(), which has to
    // run first. The bounds passed must fit an int, because the result is narrowed to one.
    bool integer(const QJsonObject &o, const QString &key, const QString &path, qint64 min, qint64 max, int *out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return true;
        const double d = v.toDouble();
        if (!v.isDouble())
            return fail(tr("%1.%2 应为整数").arg(path, key));
        // Compared as double, before any conversion, so that 1e300 gets the range message and not
        // the one about whole numbers. 17 digits show the value as it is: 100000.5 against a
        // maximum of 100000 is not rounded to look valid.
        if (v.isDouble() && !(d >= double(min) && d <= double(max)))
            return fail(tr("%1.%2 的值 %3 超出范围 %4 到 %5").arg(path, key).arg(d, 0, 'g', 17).arg(min).arg(max));
        qint64 n = 0;
        if (!wholeNumber(d, &n))
            return fail(tr("%1.%2 应为整数").arg(path, key));
        *out = int(n);
        return true;
    }
    // The limit is inclusive and counts UTF-16 units, so a character outside the basic plane takes
    // two. An empty text passes; callers that need content test for it themselves.
    bool text(const QJsonObject &o, const QString &key, const QString &path, int maxLength, QString *out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return true;
        if (!v.isString())
            return fail(tr("%1.%2 应为文本").arg(path, key));
        if (v.toString().size() > maxLength)
            return fail(tr("%1.%2 超过 %3 个字符").arg(path, key).arg(maxLength));
        *out = v.toString();
        return true;
    }
    // An absent array also succeeds with *out unchanged, which is why the caller empties its
    // variable before each section. Messages name the key alone, as the arrays read here sit at
    // the root.
    bool array(const QJsonObject &o, const QString &key, int maxCount, QJsonArray *out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return true;
        if (!v.isArray())
            return fail(tr("%1 应为数组").arg(key));
        if (v.toArray().size() > maxCount)
            return fail(tr("%1 超过 %2 项").arg(key).arg(maxCount));
        *out = v.toArray();
        return true;
    }
    // Unlike the helpers above, this one fails on an absent value: undefined is not an object.
    bool object(const QJsonValue &v, const QString &path, QJsonObject *out)
    {
        if (!v.isObject())
            return fail(tr("%1 应为对象").arg(path));
        *out = v.toObject();
        return true;
    }
    // Returns false so that a check can report and leave in one statement. A second call would
    // overwrite the message; the first problem survives because callers stop there.
    bool fail(const QString &why)
    {
        error = why;
        return false;
    }
};

// Accepts upper and lower case digits alike, so two spellings of one serial both pass; the
// duplicate check in parseDocument() folds the case.
bool isSerialText(const QString &s)
{
    if (s.size() != 24)
        return false;
    for (const QChar c : s) {
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F)
            return false;
    }
    return true;
}

// Fills *d step by step and may leave it half filled on failure; the caller then discards it. The
// conditions rely on short-circuit order: the object is unpacked first, its keys are checked next,
// and only then are values read.
bool readDevice(Reader &r, const QJsonValue &v, const QString &path, SiteDevice *d)
{
    QJsonObject o;
    if (!r.object(v, path, &o)
        || !r.keys(o, path, { "serial", "type", "name", "fields" }, { "serial", "type", "fields" })
        || !r.text(o, "serial", path, 27, &d->serial) || !r.integer(o, "type", path, 0, 6, &d->type)
        || !r.text(o, "name", path, MaxTextLength, &d->name))
        return false;
    // The text limit above is 27, the length accepted here 24: a serial of 25 to 27 characters
    // gets this message, a longer one the length message.
    if (!isSerialText(d->serial))
        return r.fail(tr("%1.serial \"%2\" 不是 24 位十六进制序列号").arg(path, d->serial));
    // The type decides which field names are allowed, so it must have been read before. A type
    // within 0 to 6 is still refused when it has no settable keys.
    const QStringList settable = ConfigFields::settableKeys(d->type);
    if (settable.isEmpty())
        return r.fail(tr("%1.type %2 没有配置").arg(path).arg(d->type));
    QJsonObject fields;
    if (!r.object(o.value("fields"), path + ".fields", &fields))
        return false;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QString fpath = path + ".fields." + it.key().left(64);
        if (!settable.contains(it.key()))
            return r.fail(tr("%1 不是该类型设备的字段").arg(fpath));
        QString text;
        if (it.value().isString()) {
            text = it.value().toString().left(64);
        } else if (qint64 n = 0; it.value().isDouble() && wholeNumber(it.value().toDouble(), &n)) {
            // Numbers become decimal text, the form SiteDevice::fields holds: 1e3 is stored as
            // "1000", while 12.5 is refused. This mirrors toJson(), which writes whole-number
            // texts as JSON numbers.
            text = QString::number(n);
        } else {
            return r.fail(tr("%1 应为整数或地址文本").arg(fpath));
        }
        quint32 bits;
        QString why;
        // Run only for its verdict: the parsed bits are dropped and the text is what gets stored.
        if (!ConfigFields::parseValue(it.key(), text, &bits, &why))
            return r.fail(tr("%1: %2").arg(path, why));
        d->fields.insert(it.key(), text);
    }
    return true;
}

} // namespace

// Goes beyond what the settings store marks: a key is also judged by the ending of its name, so a
// new setting called something like "apiToken" stays out of the file without being registered
// anywhere.
bool isSecretKey(const QString &key)
{
    if (SettingsStore::isSecretKey(key) || SettingsStore::isLocalKey(key))
        return true;
    // Only the part after the last slash counts, in lower case and without one plural "s":
    // "link/apiTokens" gives "apitoken", which ends in "token" and matches. "tokens/count" gives
    // "count" and does not. The test is on the ending alone, so "ui/hotkey" matches too.
    QString name = key.section(QLatin1Char('/'), -1).toLower();
    if (name.endsWith(QLatin1Char('s')))
        name.chop(1);
    for (const char *word : { "token", "secret", "password", "passwd", "key" }) {
        if (name.endsWith(QLatin1String(word)))
            return true;
    }
    return false;
}

// An empty name is refused, so a placement must name all three images. The colon is excluded
// because on Windows "C:a.png" names a drive without any slash. Only the exact names "." and ".."
// are refused; "a..png" passes.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name.size() <= MaxTextLength && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':')) && name != QLatin1String(".")
        && name != QLatin1String("..") && !name.contains(QChar(0));
}

// Writes what it is given without checking the bounds parse() applies: a snapshot with, say, a
// placement of width 0 yields a file that will not be read back.
QByteArray toJson(const SiteSnapshot &s)
{
    QJsonArray devices;
    for (const SiteDevice &d : s.devices) {
        QJsonObject fields;
        for (auto it = d.fields.begin(); it != d.fields.end(); ++it) {
            bool isInt = false;
            const qint64 n = it.value().toLongLong(&isInt);
            fields.insert(it.key(), isInt ? QJsonValue(double(n)) : QJsonValue(it.value()));
        }
        devices.append(
            QJsonObject { { "serial", d.serial }, { "type", d.type }, { "name", d.name }, { "fields", fields } });
    }
    QJsonArray terminals;
    for (const SiteTerminal &t : s.terminals)
        terminals.append(QJsonObject { { "id", t.id }, { "name", t.name }, { "status", t.status } });
    QJsonArray placements;
    for (const SitePlacement &p : s.placements)
        placements.append(QJsonObject { { "serial", p.serial },
                                        { "x", p.x },
                                        { "y", p.y },
                                        { "width", p.width },
                                        { "height", p.height },
                                        { "onlineImage", p.onlineImage },
                                        { "offlineImage", p.offlineImage },
                                        { "maintenanceImage", p.maintenanceImage },
                                        { "useStatus", p.useStatus },
                                        { "name", p.name } });
    QJsonArray names;
    for (const auto &n : s.nameTable)
        names.append(QJsonObject { { "serial", n.first }, { "name", n.second } });
    QJsonObject settings;
    for (auto it = s.settings.begin(); it != s.settings.end(); ++it) {
        // Values are written as text whatever their variant type, since the reader accepts nothing
        // else for a setting.
        if (!isSecretKey(it.key()))
            settings.insert(it.key(), QJsonValue::fromVariant(it.value().toString()));
    }
    // The name table and the settings are written even when empty, so a file read back has
    // hasNameTable and hasSettings set, whatever the flags of this snapshot were.
    const QJsonObject root { { "format", Format },   { "version", FormatVersion }, { "exportedAt", s.exportedAt },
                             { "devices", devices }, { "terminals", terminals },   { "placements", placements },
                             { "nameTable", names }, { "settings", settings } };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// `error` may be null, `out` may not: it is dereferenced on success.
bool parse(const QByteArray &bytes, SiteSnapshot *out, QString *error)
{
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Tested first, so that an oversized input costs no parsing.
    if (bytes.size() > MaxFileBytes)
        return failed(tr("文件过大（%1 字节，最多 %2 字节）").arg(bytes.size()).arg(MaxFileBytes));
    JsonGate::Refusal refusal;
    // Repeated keys must be caught at this level: a QJsonObject holds one value per key, so
    // parseDocument() could no longer see that there had been two.
    const QJsonDocument doc = JsonGate::parse(bytes, MaxNesting, &refusal);
    switch (refusal.kind) {
    case JsonGate::Refusal::None:
        break;
    case JsonGate::Refusal::RepeatedKey:
        return failed(tr("文件中同一对象的键 \"%1\" 出现了两次").arg(refusal.key.left(64)));
    case JsonGate::Refusal::TooDeep:
        return failed(tr("文件嵌套过深（最多 %1 层）").arg(MaxNesting));
    case JsonGate::Refusal::Malformed:
        return failed(tr("不是 JSON 文件（位置 %1）").arg(refusal.offset));
    }
    return parseDocument(doc, out, error);
}

// Also callable without parse(), but then the size, nesting and repeated-key checks have not been
// made.
bool parseDocument(const QJsonDocument &doc, SiteSnapshot *out, QString *error)
{
    Reader r;
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!doc.isObject())
        return failed(tr("文件内容不是 JSON 对象"));
    const QJsonObject root = doc.object();
    if (root.value("format").toString() != QLatin1String(Format))
        return failed(tr("不是站点配置文件（format 不是 \"%1\"）").arg(Format));
    // Checked before the root keys, so that a file of another version is reported as such and not
    // by the first key this version does not know. The type test refuses the text "1".
    if (!root.value("version").isDouble() || root.value("version").toDouble() != FormatVersion)
        return failed(tr("不支持的文件版本 %1（支持 %2）")
                          .arg(root.value("version").toVariant().toString().left(16))
                          .arg(FormatVersion));
    // Only format and version are required; a missing section reads as an empty one.
    if (!r.keys(root, tr("文件"),
                { "format", "version", "exportedAt", "devices", "terminals", "placements", "nameTable", "settings" },
                { "format", "version" }))
        return failed(r.error);

    // Filled section by section and copied to *out at the very end, so a failure halfway leaves
    // the caller's snapshot as it was.
    SiteSnapshot s;
    if (!r.text(root, "exportedAt", "exportedAt", 64, &s.exportedAt))
        return failed(r.error);

    QJsonArray a;
    if (!r.array(root, "devices", MaxDevices, &a))
        return failed(r.error);
    QSet<QString> seen;
    for (int i = 0; i < a.size(); ++i) {
        SiteDevice d;
        const QString path = QStringLiteral("devices[%1]").arg(i);
        if (!readDevice(r, a.at(i), path, &d))
            return failed(r.error);
        // Upper case is used for the comparison only; the device keeps the serial as the file
        // spells it.
        if (seen.contains(d.serial.toUpper()))
            return failed(tr("%1: 序列号 %2 重复").arg(path, d.serial));
        seen.insert(d.serial.toUpper());
        s.devices.append(d);
    }

    // Without this reset, a file lacking "terminals" would have its device entries read as
    // terminals, because array() leaves the variable alone when the key is absent.
    a = QJsonArray();
    if (!r.array(root, "terminals", MaxTerminals, &a))
        return failed(r.error);
    QSet<int> ids;
    for (int i = 0; i < a.size(); ++i) {
        SiteTerminal t;
        QJsonObject o;
        const QString path = QStringLiteral("terminals[%1]").arg(i);
        // Only the ID is required. A missing name stays empty and a missing status keeps the
        // struct's default.
        if (!r.object(a.at(i), path, &o) || !r.keys(o, path, { "id", "name", "status" }, { "id" })
            || !r.integer(o, "id", path, MinTerminalId, MaxTerminalId, &t.id)
            || !r.text(o, "name", path, MaxTextLength, &t.name)
            || !r.integer(o, "status", path, TERMINAL_CALL_NONE, TERMINAL_CALL_SEND_RECV, &t.status))
            return failed(r.error);
        if (ids.contains(t.id))
            return failed(tr("%1: 终端 ID %2 重复").arg(path).arg(t.id));
        ids.insert(t.id);
        s.terminals.append(t);
    }

    a = QJsonArray();
    if (!r.array(root, "placements", MaxPlacements, &a))
        return failed(r.error);
    // Serials are unique within a section, not across them: a device and its placement normally
    // share one.
    seen.clear();
    for (int i = 0; i < a.size(); ++i) {
        SitePlacement p;
        QJsonObject o;
        const QString path = QStringLiteral("placements[%1]").arg(i);
        // Width and height start at 1, x and y at 0. Each number is bounded by itself, not their
        // sum: with a limit of 100000, x + width can reach 200000.
        if (!r.object(a.at(i), path, &o)
            || !r.keys(o, path,
                       { "serial", "x", "y", "width", "height", "onlineImage", "offlineImage", "maintenanceImage",
                         "useStatus", "name" },
                       { "serial", "x", "y", "width", "height", "onlineImage", "offlineImage", "maintenanceImage" })
            || !r.text(o, "serial", path, 27, &p.serial) || !r.integer(o, "x", path, 0, MaxCoordinate, &p.x)
            || !r.integer(o, "y", path, 0, MaxCoordinate, &p.y)
            || !r.integer(o, "width", path, 1, MaxCoordinate, &p.width)
            || !r.integer(o, "height", path, 1, MaxCoordinate, &p.height)
            || !r.text(o, "onlineImage", path, MaxTextLength, &p.onlineImage)
            || !r.text(o, "offlineImage", path, MaxTextLength, &p.offlineImage)
            || !r.text(o, "maintenanceImage", path, MaxTextLength, &p.maintenanceImage)
            || !r.integer(o, "useStatus", path, PANO_DEV_USE_NORMAL, PANO_DEV_USE_MAINTENANCE, &p.useStatus)
            || !r.text(o, "name", path, MaxTextLength, &p.name))
            return failed(r.error);
        // keys() made sure the serial is present, but text() lets an empty one through. It need
        // not be 24 hex digits here.
        if (p.serial.isEmpty())
            return failed(tr("%1.serial 为空").arg(path));
        for (const QString *img : { &p.onlineImage, &p.offlineImage, &p.maintenanceImage }) {
            if (!isPlainFileName(*img))
                return failed(tr("%1: 图片名 \"%2\" 不是文件名（不允许路径）").arg(path, img->left(64)));
        }
        if (seen.contains(p.serial))
            return failed(tr("%1: 序列号 %2 重复").arg(path, p.serial));
        seen.insert(p.serial);
        s.placements.append(p);
    }

    // Set by presence, not content: "nameTable": [] gives true with an empty list, a missing key
    // gives false.
    s.hasNameTable = root.contains(QLatin1String("nameTable"));
    s.hasSettings = root.contains(QLatin1String("settings"));
    a = QJsonArray();
    if (!r.array(root, "nameTable", MaxNameEntries, &a))
        return failed(r.error);
    // Pairs are kept in file order and not checked for duplicates or empty texts.
    for (int i = 0; i < a.size(); ++i) {
        QJsonObject o;
        QString serial, name;
        const QString path = QStringLiteral("nameTable[%1]").arg(i);
        if (!r.object(a.at(i), path, &o) || !r.keys(o, path, { "serial", "name" }, { "serial", "name" })
            || !r.text(o, "serial", path, MaxTextLength, &serial) || !r.text(o, "name", path, MaxTextLength, &name))
            return failed(r.error);
        s.nameTable.append({ serial, name });
    }

    const QJsonValue settings = root.value("settings");
    if (!settings.isUndefined()) {
        QJsonObject o;
        if (!r.object(settings, "settings", &o))
            return failed(r.error);
        if (o.size() > MaxSettings)
            return failed(tr("settings 超过 %1 项").arg(MaxSettings));
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key().size() > MaxTextLength || it.key().isEmpty())
                return failed(tr("settings 的键 \"%1\" 无效").arg(it.key().left(64)));
            // Files written before the webhook address counted as a secret carry it: they stay readable, and
            // the value is left out, so a restore keeps the address this site has.
            if (SettingsStore::isSecretKey(it.key())) {
                s.ignoredSecrets << it.key();
                continue;
            }
            // Another PC's own state (what retention it had in force): never this site's.
            if (SettingsStore::isLocalKey(it.key()))
                continue;
            // This is the wider test of this namespace, which is also true for both kinds skipped
            // above. It therefore has to come after them, or a file carrying a store-marked secret
            // would be refused instead of read without it. What reaches this line is secret by its
            // name alone, and refuses the whole file.
            if (isSecretKey(it.key()))
                return failed(tr("settings.%1 是保密项，文件中不应有").arg(it.key()));
            // A number or boolean is refused too, as toJson() writes every setting as text.
            if (!it.value().isString() || it.value().toString().size() > MaxSettingLength)
                return failed(tr("settings.%1 应为不超过 %2 个字符的文本").arg(it.key()).arg(MaxSettingLength));
            s.settings.insert(it.key(), it.value().toString());
        }
    }
    *out = s;
    return true;
}

} // namespace SiteFile
