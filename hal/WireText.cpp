#include "WireText.h"

#include <QString>
#include <QtEndian>

#include <cstring>

namespace WireText {
namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool parseStrictAddress(const char *text, int length, quint32 *networkOrder)
{
    if (!text || length <= 0 || length >= DottedAddressCapacity)
        return false;
    const char *p = text;
    const char *end = text + length;
    quint32 host = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (p == end || *p != '.')
                return false;
            ++p;
        }
        const char *digits = p;
        uint value = 0;
        while (p != end && *p >= '0' && *p <= '9' && p - digits < 3)
            value = value * 10 + uint(*p++ - '0');
        const long count = p - digits;
        if (count == 0 || value > 255 || (count > 1 && *digits == '0'))
            return false;
        host = (host << 8) | value;
    }
    if (p != end)
        return false;
    *networkOrder = qToBigEndian(host);
    return true;
}

bool parseStrictAddress(const QString &text, quint32 *networkOrder)
{
    if (text.size() >= DottedAddressCapacity)
        return false;
    char latin[DottedAddressCapacity];
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c == 0 || c > 0x7F)
            return false;
        latin[i] = char(c);
    }
    return parseStrictAddress(latin, text.size(), networkOrder);
}

quint32 parseDottedAddress(const char *text, int length)
{
    if (!text || length <= 0)
        return AddressNone;
    const char *p = text;
    const char *end = text + length;
    auto at = [&](const char *q) { return q < end ? *q : '\0'; };

    quint32 parts[3] = { 0, 0, 0 };
    int count = 0;
    quint64 value = 0;
    for (;;) {
        // Each part is what strtoul with base 0 reads from a digit on.
        char c = at(p);
        if (c < '0' || c > '9')
            return AddressNone;
        int base = 10;
        if (c == '0') {
            base = 8;
            if ((at(p + 1) == 'x' || at(p + 1) == 'X') && hexDigit(at(p + 2)) >= 0) {
                base = 16;
                p += 2;
            }
        }
        value = 0;
        for (;; ++p) {
            const int d = hexDigit(at(p));
            if (d < 0 || d >= base)
                break;
            value = value * quint64(base) + quint64(d);
            if (value > 0xFFFFFFFFu)
                return AddressNone;
        }
        if (at(p) != '.')
            break;
        if (count == 3 || value > 0xFF)
            return AddressNone;
        parts[count++] = quint32(value);
        ++p;
    }
    // An octal part that runs into 8 or 9 ends on that digit, which is then junk.
    const char c = at(p);
    if (c != '\0' && !isBlank(c))
        return AddressNone;
    static const quint64 lastMax[4] = { 0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu };
    if (value > lastMax[count])
        return AddressNone;
    quint32 host = quint32(value);
    for (int i = 0; i < count; ++i)
        host |= parts[i] << (24 - 8 * i);
    // Network byte order: the first part is the first byte in memory.
    const uchar bytes[4] = { uchar(host >> 24), uchar(host >> 16), uchar(host >> 8), uchar(host) };
    quint32 address;
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

quint32 parseDottedAddress(const char *text)
{
    return text ? parseDottedAddress(text, int(std::strlen(text))) : AddressNone;
}

int formatDottedAddress(quint32 address, char *out)
{
    uchar bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (i)
            out[n++] = '.';
        const int b = bytes[i];
        if (b >= 100)
            out[n++] = char('0' + b / 100);
        if (b >= 10)
            out[n++] = char('0' + b / 10 % 10);
        out[n++] = char('0' + b % 10);
    }
    out[n] = '\0';
    return n;
}

} // namespace WireText
