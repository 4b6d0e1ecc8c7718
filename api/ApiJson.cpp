/*
 * Translates between JSON and the program's records for configurations, terminals, alarms and
 * recordings. A request body goes through parseObject, which yields a QJsonObject, and then to the
 * parser for that request, which checks keys, types and ranges before handing out values. Those
 * parsers return false with an Error filled in, and errorBody turns that into the reply; the
 * checks on path segments and recording ids return a bare false. Configurations are driven by two
 * constant tables that tie a JSON key to an offset in BS_CONFIG. Nothing here keeps mutable state
 * between calls.
 */
#include "ApiJson.h"

#include "JsonGate.h"
#include "WireText.h"
#include "registry/QTerminalManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTimeZone>

#include <cstddef>
#include <cstring>

namespace ApiJson {

namespace {

// Device types with a configuration dialog, as bits of a mask.
constexpr unsigned Bs = 1u << DEV_TYPE_BS;
constexpr unsigned Rp = 1u << DEV_TYPE_RP;
constexpr unsigned Ct = 1u << DEV_TYPE_CT;
constexpr unsigned Dt = 1u << DEV_TYPE_DT;
constexpr unsigned If = 1u << DEV_TYPE_IF;
// This union also decides which device types applyConfigPatch accepts at all, so a type added
// above must be added here as well.
constexpr unsigned AllTypes = Bs | Rp | Ct | Dt | If;

// Both kinds occupy four bytes in the record. An Address travels as dotted text in JSON, and its
// range serves only to say which device types have the field; min and max are not looked at.
enum class Kind { Int, Address };

// Both limits are inclusive. An entry whose mask is 0 matches no device type, which is what the
// slots left out of an initialiser become.
struct Range
{
    unsigned types;
    int min;
    int max;
};

// One configuration field: its key, where it lives in the record, and the ranges the dialogs allow per
// device type (a type missing from every range does not show the field).
struct Field
{
    const char *key;
    // Byte offset inside BS_CONFIG. The member there must be four bytes wide, because readField
    // and writeField copy exactly that many.
    std::size_t offset;
    Kind kind;
    // The first range whose mask holds the device type wins. For Channel, 0 is accepted for a BS
    // and refused for an RP, while a CT finds no range and cannot set the field.
    Range ranges[3];
};

// Expands to two initialisers, the member's name as text and its offset. The JSON key is therefore
// the member name itself, and renaming a member of BS_CONFIG changes the interface that clients
// see.
#define F(name) #name, offsetof(BS_CONFIG, name)
// The list of what a patch may set. Members such as DevID, DevType or Version are absent, so a
// patch naming them is refused as an unknown field although they appear in the JSON of a
// configuration.
const Field kWritable[] = {
    { F(Channel), Kind::Int, { { Bs, 0, 100 }, { Rp, 1, 100 } } },
    { F(CallMagic), Kind::Int, { { Bs | Rp, 1, 999999999 } } },
    { F(ZoneMagic), Kind::Int, { { AllTypes, 0, 100 } } },
    { F(JBDepth), Kind::Int, { { AllTypes, 1, 1000 } } },
    { F(DhcpEnable), Kind::Int, { { AllTypes, 0, 1 } } },
    { F(GroupModeInitial), Kind::Int, { { AllTypes, 0, 1 } } },
    { F(WirelessRepeat), Kind::Int, { { Bs | Rp, 0, 1 } } },
    { F(NetworkSync), Kind::Int, { { Bs | Rp, 0, 1 } } },
    // The repeater's list has two placeholder entries so that matrix mode keeps its value 4.
    { F(RunningMode), Kind::Int, { { Bs | Ct, 0, 1 }, { Rp | Dt, 0, 4 } } },
    { F(ScenarioType), Kind::Int, { { Bs | Ct | Dt, 0, 2 } } },
    { F(SilenceThreshold), Kind::Int, { { Bs | Ct | Dt, 0, 5 } } },
    { F(NwTallyEnable), Kind::Int, { { Bs | Ct | If, 0, 1 } } },
    { F(TallyType), Kind::Int, { { Bs | If, 0, 13 } } },
    { F(TallyGpioType), Kind::Int, { { Bs | If, 0, 1 } } },
    { F(AtemPort), Kind::Int, { { Bs | If, 0, 65535 } } },
    { F(BmdTallyExt), Kind::Int, { { Bs, 0, 3 } } },
    { F(LocalId), Kind::Int, { { Dt, 1, 99 } } },
    { F(GroupId), Kind::Int, { { Dt, 1, 32 } } },
    { F(IPAddress), Kind::Address, { { AllTypes, 0, 0 } } },
    { F(Netmask), Kind::Address, { { AllTypes, 0, 0 } } },
    { F(Gateway), Kind::Address, { { AllTypes, 0, 0 } } },
    { F(ManagerIp), Kind::Address, { { AllTypes, 0, 0 } } },
    { F(Proxy), Kind::Address, { { AllTypes, 0, 0 } } },
    { F(Proxy2), Kind::Address, { { AllTypes, 0, 0 } } },
    { F(Proxy3), Kind::Address, { { AllTypes, 0, 0 } } },
    { F(AtemIp), Kind::Address, { { Bs | If, 0, 0 } } },
};

// Every field of the record, in the record's order, for the JSON of a configuration.
const Field kAll[] = {
    { F(Version), Kind::Int, {} },          { F(DevID), Kind::Int, {} },
    { F(DevIDSum), Kind::Int, {} },         { F(DevType), Kind::Int, {} },
    { F(ScenarioType), Kind::Int, {} },     { F(SilenceThreshold), Kind::Int, {} },
    { F(SilenceSuppress), Kind::Int, {} },  { F(TallyType), Kind::Int, {} },
    { F(TallyGpioType), Kind::Int, {} },    { F(DhcpEnable), Kind::Int, {} },
    { F(Channel), Kind::Int, {} },          { F(CallMagic), Kind::Int, {} },
    { F(ZoneMagic), Kind::Int, {} },        { F(WirelessRepeat), Kind::Int, {} },
    { F(RunningMode), Kind::Int, {} },      { F(JBDepth), Kind::Int, {} },
    { F(GroupModeInitial), Kind::Int, {} }, { F(NwTallyEnable), Kind::Int, {} },
    { F(NetworkSync), Kind::Int, {} },      { F(IPAddress), Kind::Address, {} },
    { F(Netmask), Kind::Address, {} },      { F(Gateway), Kind::Address, {} },
    { F(ManagerIp), Kind::Address, {} },    { F(AtemIp), Kind::Address, {} },
    { F(AtemPort), Kind::Int, {} },         { F(SwitcherBand), Kind::Int, {} },
    { F(SwitcherModel), Kind::Int, {} },    { F(Proxy), Kind::Address, {} },
    { F(Proxy2), Kind::Address, {} },       { F(Proxy3), Kind::Address, {} },
    { F(BmdTallyExt), Kind::Int, {} },      { F(GroupId), Kind::Int, {} },
    { F(LocalId), Kind::Int, {} },
};
#undef F

// The offset must come from one of the field tables. Copying the bytes with memcpy avoids reading
// the record through a pointer of another type, which the aliasing rules forbid.
int32_t readField(const BS_CONFIG &cfg, std::size_t offset)
{
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const char *>(&cfg) + offset, sizeof v);
    return v;
}

// Counterpart of readField with the same demand on the offset. Unsigned values such as addresses
// are passed as int32_t with their bits unchanged, and the reading side casts them back to
// quint32.
void writeField(BS_CONFIG *cfg, std::size_t offset, int32_t v)
{
    std::memcpy(reinterpret_cast<char *>(cfg) + offset, &v, sizeof v);
}

QString addressText(quint32 networkOrder)
{
    char text[16];
    WireText::formatDottedAddress(networkOrder, text);
    return QString::fromLatin1(text);
}

// An integer given as a JSON number without a fraction, within int range.
bool jsonInt(const QJsonValue &v, qint64 *out)
{
    // A number in quotes such as "5" is not a double here and is refused, not converted.
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The upper limit is that of an unsigned 32-bit value, so callers still have to apply their
    // own range before narrowing to int. The limits are tested first because converting a double
    // that does not fit qint64 is undefined. 3.0 passes; 3.5 becomes 3 and no longer compares
    // equal, so it is refused.
    if (!(d >= -2147483648.0 && d <= 4294967295.0) || d != double(qint64(d)))
        return false;
    *out = qint64(d);
    return true;
}

} // namespace

Error error(int status, const QString &code, const QString &message, const QString &field)
{
    // The members are initialised in the order of the struct, where field precedes message, unlike
    // in the parameter list. Both are strings, so a swap would compile without complaint.
    return Error { status, code, field, message };
}

// Produces {"error":{...}} in compact form. The "field" key is left out when the error concerns no
// particular field, so clients must treat it as optional.
QByteArray errorBody(const Error &e)
{
    QJsonObject inner { { QStringLiteral("status"), e.status },
                        { QStringLiteral("code"), e.code },
                        { QStringLiteral("message"), e.message } };
    if (!e.field.isEmpty())
        inner.insert(QStringLiteral("field"), e.field);
    return QJsonDocument(QJsonObject { { QStringLiteral("error"), inner } }).toJson(QJsonDocument::Compact);
}

QString isoTime(const QDateTime &instant)
{
    // Qt prints a local time without any offset in this format. Converting to a fixed offset first
    // makes the text name one instant, for example 2024-05-01T14:00:00+02:00.
    const QDateTime fixed = instant.toOffsetFromUtc(instant.offsetFromUtc());
    QString text = fixed.toString(Qt::ISODate);
    // Qt writes "Z" for a zero offset; one form for every instant is easier on the clients' parsers.
    if (text.endsWith(QLatin1Char('Z')))
        text.chop(1), text += QStringLiteral("+00:00");
    return text;
}

// Returns an invalid QDateTime for text that cannot be read, so callers must test isValid().
QDateTime parseIsoTime(const QString &text)
{
    // Ten characters are a bare date such as 2024-05-01, the shortest text accepted. The upper
    // limit keeps overlong input away from the parser.
    if (text.size() < 10 || text.size() > 40)
        return {};
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid())
        return {};
    return t;
}

// The steps run from cheap to costly: size, gate, Qt's parser, then the check for an object. The
// output is written only when all of them pass.
bool parseObject(const std::string &body, QJsonObject *out, Error *err)
{
    // The message spells out 64 KiB as plain text, so it has to be changed together with
    // MaxBodyBytes.
    if (body.size() > std::size_t(MaxBodyBytes)) {
        *err = error(413, QStringLiteral("too_large"), QStringLiteral("the body is larger than 64 KiB"));
        return false;
    }
    // Qt's reader only sees bodies that passed the gate (see JsonGate.h for why).
    JsonGate::Refusal refusal;
    if (!JsonGate::check(body.data(), body.size(), MaxNestingDepth, &refusal)) {
        // A repeated key is reported with its name in the error's field as well. Refusals without
        // a case of their own fall to the default and are reported by their byte offset.
        switch (refusal.kind) {
        case JsonGate::Refusal::RepeatedKey:
            *err = error(400, QStringLiteral("malformed_json"),
                         QStringLiteral("the key \"%1\" is given twice in one object").arg(refusal.key), refusal.key);
            break;
        case JsonGate::Refusal::TooDeep:
            *err = error(400, QStringLiteral("malformed_json"), QStringLiteral("the body is nested too deeply"));
            break;
        default:
            *err = error(400, QStringLiteral("malformed_json"),
                         QStringLiteral("malformed JSON at offset %1").arg(refusal.offset));
            break;
        }
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body), &parseError);
    // Two failures share this branch. Text that Qt cannot parse gets the parser's offset and
    // reason, while a valid document such as [1] is refused because its top level is an array.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *err = error(
            400, QStringLiteral("malformed_json"),
            parseError.error != QJsonParseError::NoError
                ? QStringLiteral("malformed JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString())
                : QStringLiteral("the body must be one JSON object"));
        return false;
    }
    *out = doc.object();
    return true;
}

// Builds the same content as appendConfigJson, which writes text directly. The rules for addresses
// and for the two unsigned ids stand in both and must be changed in both. QJsonObject orders its
// keys itself, so the order of the table is lost here.
QJsonObject configToJson(const BS_CONFIG &cfg)
{
    QJsonObject o;
    for (const Field &f : kAll) {
        // The value is read as signed. DevID and DevIDSum are shown unsigned instead, so stored
        // bits of 0xFFFFFFFF come out as 4294967295 and not as -1.
        const int32_t v = readField(cfg, f.offset);
        if (f.kind == Kind::Address)
            o.insert(QLatin1String(f.key), addressText(quint32(v)));
        else if (f.offset == offsetof(BS_CONFIG, DevID) || f.offset == offsetof(BS_CONFIG, DevIDSum))
            o.insert(QLatin1String(f.key), qint64(quint32(v)));
        else
            o.insert(QLatin1String(f.key), v);
    }
    return o;
}

// Appends the text with its quotes. Only the quote, the backslash and control characters are
// escaped, as JSON demands; other characters stay as plain UTF-8.
void appendJsonString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (char ch : utf8) {
        // Without this cast, bytes of 0x80 and above would be negative where char is signed. They
        // would then pass the test for control characters and break up multi-byte characters.
        const uchar c = uchar(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    out += '"';
}

// Writes straight into the caller's buffer without building a QJsonObject, and keeps the order of
// kAll. Keys and addresses need no escaping, since the keys are C++ identifiers and the addresses
// are digits and dots.
void appendConfigJson(QByteArray &out, const BS_CONFIG &cfg)
{
    out += '{';
    bool first = true;
    for (const Field &f : kAll) {
        if (!first)
            out += ',';
        first = false;
        out += '"';
        out += f.key;
        out += "\":";
        const int32_t v = readField(cfg, f.offset);
        if (f.kind == Kind::Address) {
            char text[16];
            WireText::formatDottedAddress(quint32(v), text);
            out += '"';
            out += text;
            out += '"';
        } else if (f.offset == offsetof(BS_CONFIG, DevID) || f.offset == offsetof(BS_CONFIG, DevIDSum)) {
            out += QByteArray::number(quint32(v));
        } else {
            out += QByteArray::number(v);
        }
    }
    out += '}';
}

// Applies a patch as a whole or not at all. Changes collect in a local copy, and next and changed
// are assigned after the last field has passed, so a refusal in the middle leaves both untouched.
// Fields that the patch does not name keep their current value.
bool applyConfigPatch(const QJsonObject &patch, int devType, const BS_CONFIG &current, BS_CONFIG *next,
                      QStringList *changed, Error *err)
{
    if (patch.isEmpty()) {
        *err = error(400, QStringLiteral("missing_field"), QStringLiteral("name at least one configuration field"));
        return false;
    }
    // The limits 0 to 31 come before the shift because shifting a 32-bit value by a negative
    // amount or by 32 and more is undefined. The later shifts by devType rely on this check.
    if (devType < 0 || devType > 31 || !(AllTypes & (1u << devType))) {
        *err = error(400, QStringLiteral("not_configurable"),
                     QStringLiteral("device type %1 has no configuration").arg(devType), QStringLiteral("DevType"));
        return false;
    }
    BS_CONFIG cfg = current;
    QStringList names;
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const QString key = it.key();
        const Field *field = nullptr;
        for (const Field &f : kWritable) {
            // The comparison is exact and respects case, so "channel" does not find Channel and
            // ends as an unknown field.
            if (key == QLatin1String(f.key)) {
                field = &f;
                break;
            }
        }
        if (!field) {
            *err = error(400, QStringLiteral("unknown_field"),
                         QStringLiteral("no configuration field may be set by this name"), key);
            return false;
        }
        const Range *range = nullptr;
        for (const Range &r : field->ranges) {
            // Finding no range is a different refusal from an unknown name: the field exists, but
            // this device type does not have it. LocalId, for instance, is found for a DT alone.
            if (r.types & (1u << devType)) {
                range = &r;
                break;
            }
        }
        if (!range) {
            *err = error(400, QStringLiteral("not_configurable"),
                         QStringLiteral("the dialog of device type %1 does not set this field").arg(devType), key);
            return false;
        }
        if (field->kind == Kind::Address) {
            quint32 address = 0;
            if (!it.value().isString()) {
                *err
                    = error(400, QStringLiteral("wrong_type"), QStringLiteral("an IPv4 address text is expected"), key);
                return false;
            }
            if (!WireText::parseStrictAddress(it.value().toString(), &address)) {
                *err = error(400, QStringLiteral("out_of_range"),
                             QStringLiteral("not a dotted IPv4 address (a.b.c.d, 0-255 each)"), key);
                return false;
            }
            // The cast changes the type and not the bits, so configToJson shows the same address
            // again after casting back.
            writeField(&cfg, field->offset, int32_t(address));
        } else {
            qint64 v = 0;
            if (!jsonInt(it.value(), &v)) {
                *err = error(400, QStringLiteral("wrong_type"), QStringLiteral("an integer is expected"), key);
                return false;
            }
            // The repeater's running modes 2 and 3 are placeholders in its dialog.
            const bool placeholder
                = devType == DEV_TYPE_RP && field->offset == offsetof(BS_CONFIG, RunningMode) && (v == 2 || v == 3);
            // The comparison is made in 64 bits, before the value is narrowed. 4294967295 is
            // therefore refused as too large and cannot slip through as -1. For an RP the range 0
            // to 4 alone would let 2 and 3 pass, hence the extra condition.
            if (v < range->min || v > range->max || placeholder) {
                *err = error(400, QStringLiteral("out_of_range"),
                             QStringLiteral("allowed for device type %1: %2 to %3%4")
                                 .arg(devType)
                                 .arg(range->min)
                                 .arg(range->max)
                                 .arg(placeholder ? QStringLiteral(", not 2 or 3") : QString()),
                             key);
                return false;
            }
            writeField(&cfg, field->offset, int32_t(v));
        }
        // A field is listed because the patch named it, even if its new value equals the old one.
        names << key;
    }
    *next = cfg;
    *changed = names;
    return true;
}

// Together with statusListens this splits a call status into two switches, and statusOf joins them
// again. The combined status counts for both; a status outside the three named in these tests
// counts as neither.
bool statusTalks(int status)
{
    return status == TERMINAL_CALL_SEND || status == TERMINAL_CALL_SEND_RECV;
}

bool statusListens(int status)
{
    return status == TERMINAL_CALL_RECV || status == TERMINAL_CALL_SEND_RECV;
}

// A status that neither talks nor listens comes back as TERMINAL_CALL_NONE, whatever its number
// was before the split.
int statusOf(bool talk, bool listen)
{
    if (talk && listen)
        return TERMINAL_CALL_SEND_RECV;
    if (talk)
        return TERMINAL_CALL_SEND;
    if (listen)
        return TERMINAL_CALL_RECV;
    return TERMINAL_CALL_NONE;
}

// Sends the two switches and also the raw status, which keeps values apart that the switches would
// both show as false.
QJsonObject terminalToJson(const TerminalRecord &t)
{
    return QJsonObject { { QStringLiteral("id"), t.id },
                         { QStringLiteral("name"), t.name },
                         { QStringLiteral("talk"), statusTalks(t.status) },
                         { QStringLiteral("listen"), statusListens(t.status) },
                         { QStringLiteral("status"), t.status } };
}

namespace {
// Refuses the first key that is not in the list and names it in the error. A misspelt optional key
// thus fails visibly and is not silently ignored.
bool onlyKeys(const QJsonObject &body, const QStringList &allowed, Error *err)
{
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (!allowed.contains(it.key())) {
            *err = error(400, QStringLiteral("unknown_field"), QStringLiteral("not a field of this request"), it.key());
            return false;
        }
    }
    return true;
}
}

// Takes 64 bits so that a number can be tested before it is narrowed to int.
bool checkTerminalId(qint64 id, Error *err)
{
    if (isTerminalIdInRange(id))
        return true;
    *err = error(400, QStringLiteral("out_of_range"),
                 QStringLiteral("allowed: %1 to %2 (the call control carries one byte per terminal)")
                     .arg(MinTerminalId)
                     .arg(MaxTerminalId),
                 QStringLiteral("id"));
    return false;
}

// Both keys are required, and id and name are written only after everything has passed. An empty
// name is accepted.
bool parseNewTerminal(const QJsonObject &body, int *id, QString *name, Error *err)
{
    if (!onlyKeys(body, { QStringLiteral("id"), QStringLiteral("name") }, err))
        return false;
    if (!body.contains(QStringLiteral("id"))) {
        *err = error(400, QStringLiteral("missing_field"), QStringLiteral("the terminal's number is needed"),
                     QStringLiteral("id"));
        return false;
    }
    qint64 v = 0;
    if (!jsonInt(body.value(QStringLiteral("id")), &v)) {
        *err = error(400, QStringLiteral("wrong_type"), QStringLiteral("an integer is expected"), QStringLiteral("id"));
        return false;
    }
    // Has to precede the cast to int below, because jsonInt lets values up to 4294967295 through.
    if (!checkTerminalId(v, err))
        return false;
    const QJsonValue n = body.value(QStringLiteral("name"));
    // value() gives Undefined for an absent key, which is how a missing name is told apart from
    // one of the wrong type.
    if (!n.isString()) {
        *err = error(400, n.isUndefined() ? QStringLiteral("missing_field") : QStringLiteral("wrong_type"),
                     QStringLiteral("a name text is expected"), QStringLiteral("name"));
        return false;
    }
    // QString counts UTF-16 units, so a character outside the basic plane, such as an emoji,
    // counts as two of the 64.
    if (n.toString().size() > 64) {
        *err = error(400, QStringLiteral("out_of_range"), QStringLiteral("at most 64 characters"),
                     QStringLiteral("name"));
        return false;
    }
    *id = int(v);
    *name = n.toString();
    return true;
}

// Turns a partial change into a full status. A switch that is not named keeps its state from
// current: with TERMINAL_CALL_SEND, {"listen":true} gives TERMINAL_CALL_SEND_RECV, and
// {"talk":false} gives TERMINAL_CALL_NONE.
bool parseTerminalPatch(const QJsonObject &body, int current, int *next, Error *err)
{
    if (!onlyKeys(body, { QStringLiteral("talk"), QStringLiteral("listen") }, err))
        return false;
    if (body.isEmpty()) {
        *err = error(400, QStringLiteral("missing_field"), QStringLiteral("name talk, listen or both"));
        return false;
    }
    bool talk = statusTalks(current);
    bool listen = statusListens(current);
    for (const QString &key : { QStringLiteral("talk"), QStringLiteral("listen") }) {
        if (!body.contains(key))
            continue;
        const QJsonValue v = body.value(key);
        if (!v.isBool()) {
            *err = error(400, QStringLiteral("wrong_type"), QStringLiteral("true or false is expected"), key);
            return false;
        }
        (key == QLatin1String("talk") ? talk : listen) = v.toBool();
    }
    *next = statusOf(talk, listen);
    return true;
}

// Accepts a new name, new switches or both. The result is reset and then filled step by step, so
// after a refusal it may already hold a new name; use it only when true is returned.
bool parseTerminalChange(const QJsonObject &body, int current, TerminalChange *change, Error *err)
{
    if (!onlyKeys(body, { QStringLiteral("talk"), QStringLiteral("listen"), QStringLiteral("name") }, err))
        return false;
    *change = TerminalChange();
    if (body.isEmpty()) {
        *err = error(400, QStringLiteral("missing_field"), QStringLiteral("name talk, listen, name or several"));
        return false;
    }
    if (body.contains(QStringLiteral("name"))) {
        const QJsonValue v = body.value(QStringLiteral("name"));
        if (!v.isString()) {
            *err = error(400, QStringLiteral("wrong_type"), QStringLiteral("a text is expected"),
                         QStringLiteral("name"));
            return false;
        }
        if (v.toString().size() > 64) {
            *err = error(400, QStringLiteral("out_of_range"), QStringLiteral("at most 64 characters"),
                         QStringLiteral("name"));
            return false;
        }
        change->renames = true;
        change->name = v.toString();
    }
    // parseTerminalPatch knows neither "name" nor an empty body, so the name is taken out first,
    // and a body with nothing else ends here with switches left false.
    QJsonObject switches = body;
    switches.remove(QStringLiteral("name"));
    if (switches.isEmpty())
        return true;
    change->switches = true;
    return parseTerminalPatch(switches, current, &change->status, err);
}

// Checks the list and the numbers but not the changes themselves, which are handed on as JSON
// objects. The items are cleared and then appended one at a time, so a refusal can leave a partly
// filled list behind.
bool parseTerminalBulk(const QJsonObject &body, QVector<TerminalBulkItem> *items, Error *err)
{
    if (!onlyKeys(body, { QStringLiteral("terminals") }, err))
        return false;
    const QJsonValue v = body.value(QStringLiteral("terminals"));
    if (!v.isArray()) {
        *err = error(400, v.isUndefined() ? QStringLiteral("missing_field") : QStringLiteral("wrong_type"),
                     QStringLiteral("an array of terminal changes is expected"), QStringLiteral("terminals"));
        return false;
    }
    const QJsonArray list = v.toArray();
    if (list.isEmpty() || list.size() > MaxBulkTerminals) {
        *err = error(400, QStringLiteral("out_of_range"),
                     QStringLiteral("from 1 to %1 terminals are expected").arg(MaxBulkTerminals),
                     QStringLiteral("terminals"));
        return false;
    }
    items->clear();
    for (int i = 0; i < list.size(); ++i) {
        // Names the element by its position counted from 0, so a bad number in the third one is
        // reported as terminals[2].id.
        const QString at = QStringLiteral("terminals[%1]").arg(i);
        if (!list.at(i).isObject()) {
            *err = error(400, QStringLiteral("wrong_type"), QStringLiteral("an object is expected"), at);
            return false;
        }
        QJsonObject o = list.at(i).toObject();
        const QJsonValue id = o.value(QStringLiteral("id"));
        const double d = id.toDouble(-1);
        if (!id.isDouble() || d != double(qint64(d)) || d < 1 || d > 65535) {
            *err = error(400, id.isUndefined() ? QStringLiteral("missing_field") : QStringLiteral("wrong_type"),
                         QStringLiteral("a terminal number from 1 to 65535 is expected"), at + QStringLiteral(".id"));
            return false;
        }
        TerminalBulkItem item;
        item.id = int(d);
        // Two changes to one terminal would make the result depend on their order, so a repeated
        // number is refused. The simple search stays affordable because MaxBulkTerminals limits
        // the list.
        for (const TerminalBulkItem &seen : qAsConst(*items)) {
            if (seen.id == item.id) {
                *err = error(400, QStringLiteral("out_of_range"),
                             QStringLiteral("terminal %1 is named twice").arg(item.id), at + QStringLiteral(".id"));
                return false;
            }
        }
        // What remains has the form that parseTerminalChange takes; that function would refuse
        // "id" as an unknown key. The remainder may be empty.
        o.remove(QStringLiteral("id"));
        item.change = o;
        items->append(item);
    }
    return true;
}

// Wants a real JSON boolean; 1 or "true" is refused as a wrong type.
bool parseRecordingSwitch(const QJsonObject &body, bool *on, Error *err)
{
    if (!onlyKeys(body, { QStringLiteral("on") }, err))
        return false;
    const QJsonValue v = body.value(QStringLiteral("on"));
    if (!v.isBool()) {
        *err = error(400, v.isUndefined() ? QStringLiteral("missing_field") : QStringLiteral("wrong_type"),
                     QStringLiteral("true or false is expected"), QStringLiteral("on"));
        return false;
    }
    *on = v.toBool();
    return true;
}

QString alarmStateName(VelAlarm::State state)
{
    // There is no default, so compilers can warn when a new state lacks a case. Cleared shares the
    // return at the end, which also gives the function a value on every path.
    switch (state) {
    case VelAlarm::Active:
        return QStringLiteral("active");
    case VelAlarm::Acknowledged:
        return QStringLiteral("acknowledged");
    case VelAlarm::Cleared:
        break;
    }
    return QStringLiteral("cleared");
}

QJsonObject alarmToJson(const VelAlarm &alarm)
{
    // Times that do not apply yet become JSON null and the key stays present. The flag decides, so
    // an old date left in an alarm that is not acknowledged would not be shown.
    auto timeOrNull = [](bool set, const QDateTime &t) { return set ? QJsonValue(isoTime(t)) : QJsonValue(); };
    return QJsonObject {
        { QStringLiteral("id"), qint64(alarm.id) },
        { QStringLiteral("kind"), QAlarmModel::kindName(alarm.kind) },
        { QStringLiteral("subject"), alarm.subject },
        { QStringLiteral("text"), alarm.text },
        { QStringLiteral("reason"), alarm.reason },
        { QStringLiteral("state"), alarmStateName(alarm.state()) },
        { QStringLiteral("raised"), isoTime(alarm.raised) },
        { QStringLiteral("since"), timeOrNull(alarm.since.isValid(), alarm.since) },
        { QStringLiteral("acknowledgedAt"), timeOrNull(alarm.acknowledged, alarm.acknowledgedAt) },
        { QStringLiteral("clearedAt"), timeOrNull(alarm.cleared, alarm.clearedAt) },
        { QStringLiteral("count"), alarm.count },
    };
}

// Leaving out "ids" means all alarms, and then the list stays empty and all is true. An empty
// array is refused, so a client whose selection happens to be empty does not acknowledge
// everything. A null counts as given and fails as a wrong type.
bool parseAlarmAcknowledge(const QJsonObject &body, QVector<quint64> *ids, bool *all, Error *err)
{
    if (!onlyKeys(body, { QStringLiteral("ids") }, err))
        return false;
    ids->clear();
    *all = !body.contains(QStringLiteral("ids"));
    if (*all)
        return true;
    const QJsonValue v = body.value(QStringLiteral("ids"));
    if (!v.isArray()) {
        *err = error(400, QStringLiteral("wrong_type"), QStringLiteral("an array of alarm ids is expected"),
                     QStringLiteral("ids"));
        return false;
    }
    const QJsonArray list = v.toArray();
    if (list.isEmpty() || list.size() > MaxAlarmIds) {
        *err = error(400, QStringLiteral("out_of_range"),
                     QStringLiteral("from 1 to %1 alarm ids are expected").arg(MaxAlarmIds), QStringLiteral("ids"));
        return false;
    }
    for (const QJsonValue &item : list) {
        // Ids are below 2^53: a double holds them exactly, and anything with a fraction is no id.
        const double d = item.toDouble(-1);
        // A value that is not a number turns into -1 and is refused. The upper limit stands before
        // the cast so that the conversion to qint64 is defined.
        if (!item.isDouble() || d < 1 || d > 9007199254740991.0 || d != double(qint64(d))) {
            *err = error(400, QStringLiteral("wrong_type"), QStringLiteral("an alarm id is a whole number from 1"),
                         QStringLiteral("ids"));
            return false;
        }
        const quint64 id = quint64(d);
        if (ids->contains(id)) {
            *err = error(400, QStringLiteral("out_of_range"), QStringLiteral("alarm %1 is named twice").arg(id),
                         QStringLiteral("ids"));
            return false;
        }
        ids->append(id);
    }
    return true;
}

// Reads a decimal number from a piece of a path. Signs and blanks are refused, while leading zeros
// are allowed, so 007 reads as 7. The value is left untouched on failure.
bool parseIdSegment(const std::string &text, int min, int max, int *value)
{
    // Ten digits reach at most 9999999999, which qint64 holds easily, so the sum below cannot
    // overflow and the range test sees the true number.
    if (text.empty() || text.size() > 10)
        return false;
    qint64 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v < min || v > max)
        return false;
    *value = int(v);
    return true;
}

bool isSerialSegment(const std::string &text)
{
    // One place of the buffer size is kept back for the terminating zero.
    if (text.empty() || text.size() > std::size_t(SERIAL_BUFFER_SIZE - 1))
        return false;
    for (char c : text) {
        // The ranges are written out so that the answer does not depend on the locale, as
        // isalnum() would.
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!ok)
            return false;
    }
    return true;
}

// Joins the parts of the key with dots, and parseRecordingId reads them back. Device 12, type 1,
// zone 3, group -1 at 2024-05-01 14:03:09 gives 12.1.3.-1.20240501140309. Any change of the form
// has to be made in both functions.
QString recordingId(const RecordingKey &key)
{
    QString compact = key.indexTime;
    compact.remove(QLatin1Char('-')).remove(QLatin1Char(':')).remove(QLatin1Char(' '));
    return QStringLiteral("%1.%2.%3.%4.%5")
        .arg(key.devId)
        .arg(key.type)
        .arg(key.zoneMagic)
        .arg(key.groupId)
        .arg(compact);
}

bool parseRecordingId(const QString &id, RecordingKey *key)
{
    // The pattern is static, so it is built once. It allows no leading zeros in the numbers, but
    // its sign may still stand before a lone 0, which is why "-0" is refused separately.
    static const QRegularExpression form(
        QStringLiteral("^(0|[1-9][0-9]{0,7})\\.([01])\\.(-?(?:0|[1-9][0-9]{0,9}))\\.(-?(?:0|[1-9][0-9]{0,9}))\\."
                       "([0-9]{4})([0-9]{2})([0-9]{2})([0-9]{2})([0-9]{2})([0-9]{2})$"));
    // One text per recording: leading zeros (and "-0") would make aliases of the same file.
    if (id.size() > 64 || id.contains(QLatin1String("-0")))
        return false;
    const QRegularExpressionMatch m = form.match(id);
    if (!m.hasMatch())
        return false;
    bool ok1, ok2, ok3, ok4;
    const qint64 devId = m.captured(1).toLongLong(&ok1);
    const qint64 zone = m.captured(3).toLongLong(&ok2);
    const qint64 group = m.captured(4).toLongLong(&ok3);
    const int type = m.captured(2).toInt(&ok4);
    // The digit counts in the pattern admit more than the fields hold: eight digits reach 99999999
    // while a device id ends at 16777215, and ten digits can exceed an int.
    if (!ok1 || !ok2 || !ok3 || !ok4 || devId > 0xFFFFFF || zone < INT_MIN || zone > INT_MAX || group < INT_MIN
        || group > INT_MAX)
        return false;
    const QString time
        = QStringLiteral("%1-%2-%3 %4:%5:%6")
              .arg(m.captured(5), m.captured(6), m.captured(7), m.captured(8), m.captured(9), m.captured(10));
    // The pattern checks digits alone and would accept month 13 or 30 February; reading the text
    // as a date refuses those.
    if (!QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid())
        return false;
    // The key is filled after the last check, so a refused id leaves it as it was.
    key->devId = int(devId);
    key->type = type;
    key->zoneMagic = int(zone);
    key->groupId = int(group);
    key->indexTime = time;
    return true;
}

// Builds the 44 bytes that precede 16-bit mono samples at 16 kHz. The length of the samples has to
// be known beforehand, since it is written in two places.
QByteArray wavHeader(quint32 dataBytes)
{
    constexpr quint32 Rate = 16000;
    constexpr quint16 Channels = 1;
    constexpr quint16 Bits = 16;
    QByteArray h;
    h.reserve(44);
    // WAV numbers are little-endian. Shifting the bytes out one at a time gives that order on any
    // host.
    auto u32 = [&h](quint32 v) {
        for (int i = 0; i < 4; ++i)
            h.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&h](quint16 v) {
        h.append(char(v & 0xFF));
        h.append(char(v >> 8));
    };
    h.append("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes, so it is 44 - 8 = 36 plus the samples. One second
    // of sound is 32000 bytes and gives 32036. The sum must fit 32 bits, which limits dataBytes to
    // 4294967259.
    u32(36 + dataBytes);
    h.append("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(Channels);
    u32(Rate);
    // Bytes per second, 16000 * 1 * 16 / 8 = 32000, followed by the bytes of one sample across all
    // channels, 1 * 16 / 8 = 2. Players use both to find positions, so they must follow the
    // constants above.
    u32(Rate * Channels * Bits / 8);
    u16(Channels * Bits / 8);
    u16(Bits);
    h.append("data", 4);
    u32(dataBytes);
    return h;
}

} // namespace ApiJson
