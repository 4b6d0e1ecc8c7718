/*
 * Translates between configuration text, made of "Key:value" lines, and the BS_CONFIG record,
 * driven by tables instead of code per key. fields[] tells where a key lives in the record and how
 * its value is written; a TypeCodec per device type lists the keys to send, in order, and the keys
 * to accept. decodeReport bounds the text, picks the codec from its DevType, sets defaults and
 * lets each accepted line overwrite one field. encodeConfig walks the send list through Writer. A
 * key needs its row in fields[] before a list may name it.
 */
#include "WxConfigCodec.h"

#include "WxLink.h"
#include "WireText.h"

#include <charconv>
#include <cstddef>
#include <cstring>

namespace WxConfigCodec {
namespace {

// Address and Proxy differ only when decoding, where a Proxy turns AddressNone into 0.
// encodeConfig and isAddressKey treat the two alike.
enum class Kind { Int, Address, Proxy };

// Readers and writers of a field move exactly four bytes at `offset`, so a row may only name a
// 32-bit member of BS_CONFIG.
struct Field
{
    const char *key;
    std::size_t offset;
    Kind kind;
};

#define VELMS_FIELD(name, kind)                                                                                        \
    {                                                                                                                  \
#name, offsetof(BS_CONFIG, name), Kind::kind                                                                   \
    }
// Every key a configuration text can carry, with where it lives in the record.
const Field fields[] = {
    VELMS_FIELD(Version, Int),
    VELMS_FIELD(DevType, Int),
    VELMS_FIELD(ScenarioType, Int),
    VELMS_FIELD(SilenceThreshold, Int),
    VELMS_FIELD(SilenceSuppress, Int),
    VELMS_FIELD(TallyType, Int),
    VELMS_FIELD(TallyGpioType, Int),
    VELMS_FIELD(DhcpEnable, Int),
    VELMS_FIELD(Channel, Int),
    VELMS_FIELD(CallMagic, Int),
    VELMS_FIELD(ZoneMagic, Int),
    VELMS_FIELD(WirelessRepeat, Int),
    VELMS_FIELD(RunningMode, Int),
    VELMS_FIELD(JBDepth, Int),
    VELMS_FIELD(GroupModeInitial, Int),
    VELMS_FIELD(NwTallyEnable, Int),
    VELMS_FIELD(NetworkSync, Int),
    VELMS_FIELD(IPAddress, Address),
    VELMS_FIELD(Netmask, Address),
    VELMS_FIELD(Gateway, Address),
    VELMS_FIELD(ManagerIp, Address),
    VELMS_FIELD(AtemIp, Address),
    VELMS_FIELD(AtemPort, Int),
    VELMS_FIELD(SwitcherBand, Int),
    VELMS_FIELD(SwitcherModel, Int),
    // A proxy of 255.255.255.255 (also what unparsable text gives) means "none" and is stored as 0.0.0.0.
    VELMS_FIELD(Proxy, Proxy),
    VELMS_FIELD(Proxy2, Proxy),
    VELMS_FIELD(Proxy3, Proxy),
    VELMS_FIELD(GroupId, Int),
    VELMS_FIELD(LocalId, Int),
};
#undef VELMS_FIELD

// Exact, case-sensitive match over the whole table; null for an unknown key. The loops in
// decodeReport and encodeConfig use the result unchecked because their keys come from the lists
// below.
const Field *fieldByName(const char *key)
{
    for (const Field &f : fields) {
        if (std::strcmp(f.key, key) == 0)
            return &f;
    }
    return nullptr;
}

// Key order of the outgoing text, after "Serial"; types 0 and 1 end with an empty line.
const char *const sendBs[]
    = { "Channel",       "CallMagic",      "ZoneMagic",    "ScenarioType",     "SilenceThreshold", "SilenceSuppress",
        "RunningMode",   "WirelessRepeat", "SwitcherBand", "SwitcherModel",    "DhcpEnable",       "TallyType",
        "TallyGpioType", "JBDepth",        "NetworkSync",  "GroupModeInitial", "NwTallyEnable",    "IPAddress",
        "Netmask",       "Gateway",        "ManagerIp",    "AtemIp",           "AtemPort",         "Proxy",
        "Proxy2",        "Proxy3",         nullptr };
const char *const sendRp[]
    = { "Channel",   "CallMagic",   "ZoneMagic",        "WirelessRepeat", "RunningMode", "DhcpEnable",
        "JBDepth",   "NetworkSync", "GroupModeInitial", "IPAddress",      "Netmask",     "Gateway",
        "ManagerIp", "Proxy",       "Proxy2",           "Proxy3",         nullptr };
const char *const sendCt[]
    = { "ZoneMagic", "ScenarioType", "SilenceThreshold", "SilenceSuppress",  "RunningMode", "IPAddress",
        "Netmask",   "Gateway",      "DhcpEnable",       "GroupModeInitial", "JBDepth",     "NwTallyEnable",
        "Proxy",     "Proxy2",       "Proxy3",           "ManagerIp",        nullptr };
const char *const sendDt[]
    = { "ZoneMagic",  "ScenarioType", "SilenceThreshold", "SilenceSuppress",  "GroupId",   "LocalId",
        "DhcpEnable", "RunningMode",  "JBDepth",          "GroupModeInitial", "IPAddress", "Netmask",
        "Gateway",    "Proxy",        "Proxy2",           "Proxy3",           "ManagerIp", nullptr };
const char *const sendIf[] = { "ZoneMagic",     "RunningMode", "DhcpEnable",    "JBDepth",       "GroupModeInitial",
                               "AtemIp",        "AtemPort",    "IPAddress",     "Netmask",       "Gateway",
                               "ManagerIp",     "Proxy",       "Proxy2",        "Proxy3",        "SwitcherBand",
                               "SwitcherModel", "TallyType",   "TallyGpioType", "NwTallyEnable", nullptr };

// Keys each type's decoder recognises ("Serial" is always recognised); any other key is ignored.
const char *const readBs[]
    = { "Version",         "DevType",     "IPAddress",        "Netmask",       "Gateway",      "ManagerIp",
        "AtemIp",          "AtemPort",    "Channel",          "CallMagic",     "ScenarioType", "SilenceThreshold",
        "SilenceSuppress", "TallyType",   "TallyGpioType",    "Proxy",         "Proxy2",       "Proxy3",
        "ZoneMagic",       "DhcpEnable",  "SwitcherBand",     "SwitcherModel", "RunningMode",  "WirelessRepeat",
        "JBDepth",         "NetworkSync", "GroupModeInitial", "NwTallyEnable", nullptr };
const char *const readRp[]
    = { "Version",     "DevType",    "IPAddress",   "Netmask",          "Gateway", "ManagerIp", "Channel",
        "CallMagic",   "DhcpEnable", "Proxy",       "Proxy2",           "Proxy3",  "ZoneMagic", "WirelessRepeat",
        "RunningMode", "JBDepth",    "NetworkSync", "GroupModeInitial", nullptr };
// CallMagic is accepted here but is not in sendCt, so for this type it can be reported but is
// neither sent nor offered by settableKeys.
const char *const readCt[]
    = { "Version",       "DevType",      "IPAddress",        "Netmask",         "Gateway",   "ManagerIp",
        "CallMagic",     "ScenarioType", "SilenceThreshold", "SilenceSuppress", "ZoneMagic", "DhcpEnable",
        "Proxy",         "Proxy2",       "Proxy3",           "RunningMode",     "JBDepth",   "GroupModeInitial",
        "NwTallyEnable", nullptr };
const char *const readDt[]
    = { "Version",          "DevType",    "IPAddress",        "Netmask",         "Gateway",     "ManagerIp",
        "ScenarioType",     "DhcpEnable", "SilenceThreshold", "SilenceSuppress", "ZoneMagic",   "GroupId",
        "LocalId",          "Proxy",      "Proxy2",           "Proxy3",          "RunningMode", "JBDepth",
        "GroupModeInitial", nullptr };
const char *const readIf[]
    = { "Version",          "DevType",       "DhcpEnable",    "ZoneMagic", "RunningMode", "JBDepth",
        "GroupModeInitial", "IPAddress",     "Netmask",       "Gateway",   "ManagerIp",   "Proxy",
        "Proxy2",           "Proxy3",        "AtemIp",        "AtemPort",  "TallyType",   "TallyGpioType",
        "SwitcherBand",     "SwitcherModel", "NwTallyEnable", nullptr };

// Both lists end with nullptr, which is what stops the loops over them. Version and DevType stand
// in the read lists only: an encoded text does not name its device type, so decodeReport would
// take it for DEV_TYPE_BS.
struct TypeCodec
{
    const char *const *sendKeys;
    bool trailingEmptyLine;
    const char *const *readKeys;
};

// The one place that decides which device types have a configuration text. Null for any other type
// is how decoding, encoding, hasConfigText and settableKeys turn it down.
const TypeCodec *codecFor(int devType)
{
    static const TypeCodec bs { sendBs, true, readBs };
    static const TypeCodec rp { sendRp, true, readRp };
    static const TypeCodec ct { sendCt, false, readCt };
    static const TypeCodec dt { sendDt, false, readDt };
    static const TypeCodec itf { sendIf, false, readIf };
    switch (devType) {
    case DEV_TYPE_BS:
        return &bs;
    case DEV_TYPE_RP:
        return &rp;
    case DEV_TYPE_CT:
        return &ct;
    case DEV_TYPE_DT:
        return &dt;
    case DEV_TYPE_IF:
        return &itf;
    default:
        return nullptr;
    }
}

// Unlike std::isspace, this does not depend on the locale and accepts negative char values, which
// bytes from the network can be.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// `offset` must come from a fields[] row of kind Int; the addressAt overloads expect an Address or
// Proxy row.
int32_t &intAt(BS_CONFIG *cfg, std::size_t offset)
{
    return *reinterpret_cast<int32_t *>(reinterpret_cast<char *>(cfg) + offset);
}

uint32_t &addressAt(BS_CONFIG *cfg, std::size_t offset)
{
    return *reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(cfg) + offset);
}

uint32_t addressAt(const BS_CONFIG &cfg, std::size_t offset)
{
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const char *>(&cfg) + offset, sizeof v);
    return v;
}

// strtok on a span without writing into it: skips leading delimiters, then runs to the next delimiter,
// which is consumed. The report text may not be ours to modify, and it is read only once.
bool nextToken(const char *&pos, const char *end, char delimiter, const char *&token, int &tokenLength)
{
    while (pos < end && *pos == delimiter)
        ++pos;
    if (pos == end)
        return false;
    token = pos;
    while (pos < end && *pos != delimiter)
        ++pos;
    tokenLength = int(pos - token);
    // Stepping over the delimiter matters because the next call looks for a different one. In
    // "Channel:5\n" the key ends at ':'; if that stayed, the value would be ":5", which
    // parseDecimal reads as 0.
    if (pos < end)
        ++pos;
    return true;
}

// `key` points into the report and has no NUL, so lengths are compared first. That also keeps
// "Proxy" from matching "Proxy2".
bool keyIn(const char *const *keys, const char *key, int keyLength)
{
    for (; *keys; ++keys) {
        if (int(std::strlen(*keys)) == keyLength && std::memcmp(*keys, key, std::size_t(keyLength)) == 0)
            return true;
    }
    return false;
}

// Appends to a fixed buffer and remembers the first piece that did not fit, so that encodeConfig
// checks once at the end instead of after each append.
struct Writer
{
    char *out;
    int capacity;
    int used = 0;
    bool overflow = false;

    void append(const char *s, int n)
    {
        // With capacity 10 and 7 bytes used, 2 more fit and leave one for the NUL, while 3 are
        // refused. The flag is sticky: otherwise a shorter piece could still slip in after a
        // dropped one and leave a text with a hole.
        if (overflow || used + n >= capacity) { // keep room for the NUL
            overflow = true;
            return;
        }
        std::memcpy(out + used, s, std::size_t(n));
        used += n;
    }
    void append(const char *s) { append(s, int(std::strlen(s))); }
    void appendInt(int32_t v)
    {
        char text[12]; // "-2147483648"
        // to_chars writes no NUL, so the length is taken from the returned pointer. The buffer
        // holds the longest int32_t, so the call cannot run out of room.
        const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
        append(text, int(r.ptr - text));
    }
};

} // namespace

// Reads like atoi on a span, but with defined limits: blanks, one optional sign, then digits up to
// the first other character. "12abc" gives 12, "abc" and a null text give 0, "99999999999" gives
// 2147483647 and "-99999999999" gives -2147483648.
int parseDecimal(const char *text, int length)
{
    const char *p = text;
    const char *end = text + (text ? length : 0);
    while (p < end && isBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    qint64 value = 0;
    for (; p < end && isDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > qint64(1) << 32) // far enough past both int limits; keeps the accumulator in range
            value = qint64(1) << 32;
    }
    if (negative)
        value = -value;
    if (value > 2147483647)
        return 2147483647;
    if (value < -2147483647 - 1)
        return -2147483647 - 1;
    return int(value);
}

bool hasConfigText(int devType)
{
    return codecFor(devType) != nullptr;
}

// ReportCache uses this length for its key, so two reports equal up to it share one result.
// decodeReport must therefore never let bytes beyond it influence what it returns.
int reportTextLength(const char *text, int length)
{
    // A negative length is no text at all (a frame shorter than its header); it reports nothing.
    if (length > WxLink::MaxPayload || length < 0)
        return -1;
    if (!text)
        return 0;
    // The text ends at its NUL, or where the engine would put one: at the end, or one byte earlier for a
    // full-size payload, because the receive buffer has no room behind it.
    if (length == WxLink::MaxPayload)
        length = WxLink::MaxPayload - 1;
    const void *nul = length ? std::memchr(text, '\0', std::size_t(length)) : nullptr;
    return nul ? int(static_cast<const char *>(nul) - text) : length;
}

// Outputs are written only once the length and the device type are accepted; a false return leaves
// both untouched. An empty or null text is accepted and yields the DEV_TYPE_BS defaults with an
// empty serial.
bool decodeReport(const char *text, int length, char *serial, BS_CONFIG *cfg)
{
    const int textLength = reportTextLength(text, length);
    if (textLength < 0)
        return false;
    const char *end = text + textLength;

    static const char devTypeKey[] = "DevType:";
    constexpr int devTypeKeyLength = int(sizeof devTypeKey - 1);
    int devType = DEV_TYPE_BS;
    // The type is searched for ahead of the main loop because it decides the defaults and the
    // accepted keys, while its line may stand anywhere. The first match counts; without one the
    // type stays DEV_TYPE_BS.
    for (const char *p = text; p && end - p >= devTypeKeyLength; ++p) {
        if (std::memcmp(p, devTypeKey, devTypeKeyLength) == 0) {
            devType = parseDecimal(p + devTypeKeyLength, int(end - p - devTypeKeyLength));
            break;
        }
    }
    const TypeCodec *codec = codecFor(devType);
    if (!codec)
        return false;

    std::memset(serial, 0, SERIAL_BUFFER_SIZE);
    std::memset(cfg, 0, sizeof *cfg);
    // These values remain when the report leaves the key out. They must be set after the memset
    // and before the loop, whose lines overwrite them.
    cfg->JBDepth = devType == DEV_TYPE_IF ? 0 : 60;
    if (devType == DEV_TYPE_DT) {
        cfg->GroupId = 1;
        cfg->LocalId = 1;
    }
    if (devType == DEV_TYPE_CT || devType == DEV_TYPE_DT)
        cfg->ManagerIp = WireText::AddressNone;
    if (devType == DEV_TYPE_IF)
        cfg->AtemIp = WireText::AddressNone;

    const char *pos = text;
    const char *key;
    const char *value;
    int keyLength;
    int valueLength;
    // Keys run to ':' and values to the line end, so a value may itself contain colons. A repeated
    // key overwrites the earlier value. The loop ends at a key with no value behind it, as with
    // the extra newline that closes some texts.
    while (text && nextToken(pos, end, ':', key, keyLength) && nextToken(pos, end, '\n', value, valueLength)) {
        if (keyLength == 6 && std::memcmp(key, "Serial", 6) == 0) {
            // A serial is at most 27 characters; a longer value is cut so that the buffer keeps its NUL.
            const int n = qMin(valueLength, SERIAL_BUFFER_SIZE - 1);
            // Cleared again for a repeated Serial line: a shorter second serial would otherwise
            // keep the tail of the first.
            std::memset(serial, 0, SERIAL_BUFFER_SIZE);
            std::memcpy(serial, value, std::size_t(n));
            continue;
        }
        if (!keyIn(codec->readKeys, key, keyLength))
            continue;
        // keyIn has already bounded the length: the longest accepted keys, such as
        // SilenceThreshold, have 16 characters. A key of 24 or more in a read list would overrun
        // this array.
        char name[24];
        std::memcpy(name, key, std::size_t(keyLength)); // recognised keys are short
        name[keyLength] = '\0';
        const Field *f = fieldByName(name);
        switch (f->kind) {
        case Kind::Int:
            intAt(cfg, f->offset) = parseDecimal(value, valueLength);
            break;
        // Unlike a proxy, a plain address keeps AddressNone when its text cannot be parsed.
        case Kind::Address:
            addressAt(cfg, f->offset) = WireText::parseDottedAddress(value, valueLength);
            break;
        case Kind::Proxy: {
            const quint32 a = WireText::parseDottedAddress(value, valueLength);
            addressAt(cfg, f->offset) = a == WireText::AddressNone ? 0 : a;
            break;
        }
        }
    }
    // Derived after the loop, since the Serial line may come last or be repeated.
    cfg->DevID = calcDevID(serial, SERIAL_BUFFER_SIZE, DEV_ID_BITS);
    cfg->DevIDSum = calcDevIDSum(serial, SERIAL_BUFFER_SIZE, DEV_ID_BITS);
    return true;
}

// Returns the number of bytes to send including the closing NUL, or -1 for a type without a codec,
// no buffer or a text that does not fit. A null serial gives an empty "Serial:" line, and a long
// one is cut as in decodeReport.
int encodeConfig(int devType, const char *serial, const BS_CONFIG &cfg, char *out, int capacity)
{
    const TypeCodec *codec = codecFor(devType);
    if (!codec || !out || capacity <= 0)
        return -1;
    Writer w { out, capacity };
    w.append("Serial:");
    if (serial) {
        int n = 0;
        while (n < SERIAL_BUFFER_SIZE - 1 && serial[n])
            ++n;
        w.append(serial, n);
    }
    w.append("\n");
    for (const char *const *k = codec->sendKeys; *k; ++k) {
        const Field *f = fieldByName(*k);
        w.append(f->key);
        w.append(":");
        if (f->kind == Kind::Int) {
            int32_t v;
            std::memcpy(&v, reinterpret_cast<const char *>(&cfg) + f->offset, sizeof v);
            w.appendInt(v);
        } else {
            char dotted[WireText::DottedAddressCapacity];
            w.append(dotted, WireText::formatDottedAddress(addressAt(cfg, f->offset), dotted));
        }
        w.append("\n");
    }
    if (codec->trailingEmptyLine)
        w.append("\n");
    // After an overflow `out` holds the beginning of the text without a NUL, so callers must not
    // use it on -1.
    if (w.overflow)
        return -1;
    out[w.used] = '\0';
    return w.used + 1;
}

// Returns the send list itself: nullptr-terminated, static and not to be freed. Its order is the
// order on the wire, so rearranging a list changes both.
const char *const *settableKeys(int devType)
{
    const TypeCodec *codec = codecFor(devType);
    return codec ? codec->sendKeys : nullptr;
}

// False for an unknown or null key as well as for a number, so false alone does not prove that the
// key exists.
bool isAddressKey(const char *key)
{
    const Field *f = key ? fieldByName(key) : nullptr;
    return f && f->kind != Kind::Int;
}

// Gives the field's raw 32 bits whatever its kind: an Int of -1 comes back as 0xFFFFFFFF. Any key
// in fields[] works, including Version and DevType, which settableKeys does not list. On false
// `bits` is not written.
bool fieldBits(const BS_CONFIG &cfg, const char *key, quint32 *bits)
{
    const Field *f = key ? fieldByName(key) : nullptr;
    if (!f || !bits)
        return false;
    std::memcpy(bits, reinterpret_cast<const char *>(&cfg) + f->offset, sizeof *bits);
    return true;
}

// Stores the bits as given, without the conversion decodeReport applies: 0xFFFFFFFF put into Proxy
// stays so and does not become 0. DevID and DevIDSum have no key here and are not recalculated.
bool setFieldBits(BS_CONFIG *cfg, const char *key, quint32 bits)
{
    const Field *f = key ? fieldByName(key) : nullptr;
    if (!f || !cfg)
        return false;
    std::memcpy(reinterpret_cast<char *>(cfg) + f->offset, &bits, sizeof bits);
    return true;
}

} // namespace WxConfigCodec
