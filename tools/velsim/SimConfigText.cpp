/*
 * Builds, parses and checks device configuration texts made of "Key:value" lines. setKeys() fixes
 * which keys a device type has and in what order: setText() and reportText() write by it,
 * defaultValues() fills values for it and checkSet() compares a received text with it line by
 * line. A change to a key list therefore alters both what is written and what is accepted.
 * escape() and unescape() turn such payloads into printable single-line text and back. Nothing is
 * kept between calls.
 */
#include "SimConfigText.h"

#include <QRandomGenerator>

namespace SimConfigText {

// Has to name the same types as the cases of setKeys(), which returns an empty list for the
// others.
bool isConfigurable(int devType)
{
    return devType == 0 || devType == 1 || devType == 4 || devType == 5 || devType == 6;
}

// The order is part of the format, since checkSet() compares keys by position, and it differs
// between types.
QList<QByteArray> setKeys(int devType)
{
    switch (devType) {
    case 0:
        return { "Channel",          "CallMagic",       "ZoneMagic",   "ScenarioType",
                 "SilenceThreshold", "SilenceSuppress", "RunningMode", "WirelessRepeat",
                 "SwitcherBand",     "SwitcherModel",   "DhcpEnable",  "TallyType",
                 "TallyGpioType",    "JBDepth",         "NetworkSync", "GroupModeInitial",
                 "NwTallyEnable",    "IPAddress",       "Netmask",     "Gateway",
                 "ManagerIp",        "AtemIp",          "AtemPort",    "Proxy",
                 "Proxy2",           "Proxy3" };
    case 1:
        return { "Channel",   "CallMagic",   "ZoneMagic",        "WirelessRepeat", "RunningMode", "DhcpEnable",
                 "JBDepth",   "NetworkSync", "GroupModeInitial", "IPAddress",      "Netmask",     "Gateway",
                 "ManagerIp", "Proxy",       "Proxy2",           "Proxy3" };
    case 4:
        return { "ZoneMagic", "ScenarioType", "SilenceThreshold", "SilenceSuppress",  "RunningMode", "IPAddress",
                 "Netmask",   "Gateway",      "DhcpEnable",       "GroupModeInitial", "JBDepth",     "NwTallyEnable",
                 "Proxy",     "Proxy2",       "Proxy3",           "ManagerIp" };
    case 5:
        return { "ZoneMagic",  "ScenarioType", "SilenceThreshold", "SilenceSuppress",  "GroupId",   "LocalId",
                 "DhcpEnable", "RunningMode",  "JBDepth",          "GroupModeInitial", "IPAddress", "Netmask",
                 "Gateway",    "Proxy",        "Proxy2",           "Proxy3",           "ManagerIp" };
    case 6:
        return { "ZoneMagic",     "RunningMode", "DhcpEnable",    "JBDepth",      "GroupModeInitial",
                 "AtemIp",        "AtemPort",    "IPAddress",     "Netmask",      "Gateway",
                 "ManagerIp",     "Proxy",       "Proxy2",        "Proxy3",       "SwitcherBand",
                 "SwitcherModel", "TallyType",   "TallyGpioType", "NwTallyEnable" };
    default:
        return {};
    }
}

bool isAddressKey(const QByteArray &key)
{
    static const QList<QByteArray> keys
        = { "IPAddress", "Netmask", "Gateway", "ManagerIp", "AtemIp", "Proxy", "Proxy2", "Proxy3" };
    return keys.contains(key);
}

// Concerns set texts only: setText() adds the empty line and checkSet() insists on it, while
// reportText() leaves it out for every type.
bool endsWithEmptyLine(int devType)
{
    return devType == 0 || devType == 1;
}

// A key without a value still gets its line, because a dropped line would shift the ones after it.
// A value that is present but empty is written as it is.
static QByteArray valueOf(const Values &values, const QByteArray &key)
{
    const auto it = values.constFind(key);
    if (it != values.constEnd())
        return it.value();
    return isAddressKey(key) ? QByteArray("0.0.0.0") : QByteArray("0");
}

// The result has no NUL at its end, yet checkSet() requires one, so the sender has to append it.
// Type 6 gives 20 lines, the serial and 19 keys; type 0 gives 27 and an empty one.
QByteArray setText(int devType, const QByteArray &serial, const Values &values)
{
    QByteArray t = "Serial:" + serial + "\n";
    for (const QByteArray &k : setKeys(devType))
        t += k + ':' + valueOf(values, k) + '\n';
    if (endsWithEmptyLine(devType))
        t += '\n';
    return t;
}

// The DevType and Version lines put the keys two positions later than in a set text, so checkSet()
// does not accept a report.
QByteArray reportText(int devType, const QByteArray &serial, int version, const Values &values)
{
    QByteArray t = "Serial:" + serial + "\nDevType:" + QByteArray::number(devType)
        + "\nVersion:" + QByteArray::number(version) + "\n";
    for (const QByteArray &k : setKeys(devType))
        t += k + ':' + valueOf(values, k) + '\n';
    return t;
}

// The same type, seed and address give the same values. The draws come from one generator in
// sequence, so adding or moving a num() call can change the values drawn after it.
Values defaultValues(int devType, quint32 seed, const QByteArray &ipAddress)
{
    // Mixes the type into the seed so that types sharing a seed draw different values; the
    // unsigned product may wrap. Type 0 uses the seed unchanged.
    QRandomGenerator rng(seed ^ (quint32(devType) * 0x9E3779B9u));
    Values v;
    // bounded() excludes its upper limit, so the + 1 makes hi reachable: 1 and 16 give 1 to 16.
    auto num = [&](const char *key, int lo, int hi) { v[key] = QByteArray::number(rng.bounded(lo, hi + 1)); };
    const QList<QByteArray> keys = setKeys(devType);
    // Gives every key a well-formed value first; those not set below, such as the proxies, keep
    // it.
    for (const QByteArray &k : keys) {
        if (isAddressKey(k))
            v[k] = "0.0.0.0";
        else
            v[k] = "0";
    }
    const QByteArray ip = ipAddress.isEmpty() ? QByteArray("192.168.1.20") : ipAddress;
    const int lastDot = ip.lastIndexOf('.');
    const QByteArray net = lastDot > 0 ? ip.left(lastDot) : QByteArray("192.168.1");
    v["IPAddress"] = ip;
    v["Netmask"] = "255.255.255.0";
    v["Gateway"] = net + ".254";
    v["ManagerIp"] = net + ".1";
    num("ZoneMagic", 1000, 9999);
    num("RunningMode", 0, devType == 6 ? 0 : 1);
    num("DhcpEnable", 0, 0);
    v["JBDepth"] = devType == 6 ? "0" : "60";
    num("GroupModeInitial", 0, 1);
    // One key stands for its group here and below: each type that has Channel also has the other
    // three, and the same holds for ScenarioType and AtemIp.
    if (keys.contains("Channel")) {
        num("Channel", 1, 16);
        num("CallMagic", 100, 999);
        num("WirelessRepeat", 0, 1);
        num("NetworkSync", 0, 1);
    }
    if (keys.contains("ScenarioType")) {
        num("ScenarioType", 0, 2);
        num("SilenceThreshold", 0, 5);
        num("SilenceSuppress", 0, 1);
    }
    if (keys.contains("AtemIp")) {
        v["AtemIp"] = net + ".240";
        v["AtemPort"] = "9910";
        num("SwitcherBand", 0, 1);
        num("SwitcherModel", 0, 2);
        num("TallyType", 0, 3);
        num("TallyGpioType", 0, 1);
    }
    if (keys.contains("NwTallyEnable"))
        num("NwTallyEnable", 0, 1);
    if (devType == 5) {
        num("GroupId", 1, 8);
        num("LocalId", 1, 16);
    }
    return v;
}

// Reads the serial without checking the rest, so it also works on a text that checkSet() rejects.
// An empty result means either a missing prefix or an empty serial.
QByteArray serialOfSet(const QByteArray &payload)
{
    static const QByteArray prefix = "Serial:";
    if (!payload.startsWith(prefix))
        return QByteArray();
    int end = payload.indexOf('\n');
    const int nul = payload.indexOf('\0');
    // The serial ends at the line feed or the NUL, whichever comes first, or at the end of the
    // payload if there is neither.
    if (end < 0 || (nul >= 0 && nul < end))
        end = nul < 0 ? payload.size() : nul;
    return payload.mid(prefix.size(), end - prefix.size());
}

// Accepts an optional minus and at least one digit. A plus sign, spaces and a lone minus fail; the
// size of the number is not limited.
static bool isDecimal(const QByteArray &v)
{
    if (v.isEmpty())
        return false;
    int i = (v.at(0) == '-') ? 1 : 0;
    if (i == v.size())
        return false;
    for (; i < v.size(); ++i) {
        if (v.at(i) < '0' || v.at(i) > '9')
            return false;
    }
    return true;
}

static bool isDottedQuad(const QByteArray &v)
{
    const QList<QByteArray> parts = v.split('.');
    if (parts.size() != 4)
        return false;
    for (const QByteArray &p : parts) {
        // isDecimal() lets a minus through, hence the separate test. Three digits at most keep
        // toInt() in range; 300 fails, while 001 passes.
        if (p.isEmpty() || p.size() > 3 || !isDecimal(p) || p.startsWith('-') || p.toInt() > 255)
            return false;
    }
    return true;
}

// Faults in the framing return at once. After that, problem keeps the first fault found while the
// loop goes on collecting values, so a caller may get values along with ok = false.
SetCheck checkSet(int devType, const QByteArray &payload)
{
    SetCheck r;
    if (payload.isEmpty() || payload.at(payload.size() - 1) != '\0') {
        r.problem = QStringLiteral("text not terminated by NUL");
        return r;
    }
    const QByteArray text = payload.left(payload.size() - 1);
    if (text.contains('\0')) {
        r.problem = QStringLiteral("NUL inside the text");
        return r;
    }
    QList<QByteArray> lines = text.split('\n');
    // A text ending in "\n" splits into a last empty element; an extra empty line gives two.
    if (lines.isEmpty() || !lines.last().isEmpty()) {
        r.problem = QStringLiteral("last line not ended by a line feed");
        return r;
    }
    lines.removeLast();
    // "Serial:A\n\n" splits into "Serial:A" and two empty elements. The first removal took one,
    // this block checks and takes the other, and one real line remains.
    if (endsWithEmptyLine(devType)) {
        if (lines.isEmpty() || !lines.last().isEmpty()) {
            r.problem = QStringLiteral("missing the closing empty line");
            return r;
        }
        lines.removeLast();
    }
    const QList<QByteArray> keys = setKeys(devType);
    // No return here: the lines that did arrive are still read for their values.
    if (lines.size() != keys.size() + 1) {
        r.problem = QStringLiteral("%1 lines, expected %2").arg(lines.size()).arg(keys.size() + 1);
    }
    for (int i = 0; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        // Catches a line without a colon and one that starts with it.
        if (colon <= 0) {
            if (r.problem.isEmpty())
                r.problem = QStringLiteral("line %1 has no key").arg(i + 1);
            continue;
        }
        const QByteArray key = lines.at(i).left(colon);
        const QByteArray value = lines.at(i).mid(colon + 1);
        // value() returns an empty key past the end of the list, so surplus lines need no bounds
        // check.
        const QByteArray expected = i == 0 ? QByteArray("Serial") : keys.value(i - 1);
        if (key != expected && r.problem.isEmpty())
            r.problem = QStringLiteral("line %1 is %2, expected %3")
                            .arg(i + 1)
                            .arg(QString::fromLatin1(key), QString::fromLatin1(expected));
        if (i == 0)
            continue;
        if (r.problem.isEmpty()) {
            const bool fine = isAddressKey(key) ? isDottedQuad(value) : isDecimal(value);
            if (!fine)
                r.problem = QStringLiteral("%1 has the malformed value \"%2\"")
                                .arg(QString::fromLatin1(key), QString::fromLatin1(value));
        }
        // A malformed value is stored as well, and a repeated key keeps its last value.
        if (keys.contains(key))
            r.values[key] = value;
    }
    r.ok = r.problem.isEmpty();
    return r;
}

QByteArray escape(const QByteArray &bytes)
{
    QByteArray out;
    for (char c : bytes) {
        // char may be signed; without the cast, bytes from 0x80 up could compare as negative.
        const uchar u = uchar(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (u < 0x20 || u >= 0x7F)
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

// Reverses escape(). A backslash at the very end stays as it is, and an unknown escape yields the
// character after the backslash, which also covers the quote and the backslash itself.
QByteArray unescape(const QByteArray &text)
{
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char n = text.at(++i);
        if (n == 'n')
            out += '\n';
        else if (n == 'x' && i + 2 < text.size() + 0) {
            // i stands on the x here, and both digits must exist: "\x41" gives "A", while the
            // shortened "\x4" falls through and gives "x4".
            out += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else
            out += n;
    }
    return out;
}

} // namespace SimConfigText
