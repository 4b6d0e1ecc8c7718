#pragma once

// The text forms that devices, the configuration codec and the dialogs share: dotted IPv4 addresses and hex
// digits. One parser and one formatter, so that what a device reports, what the library sends and what a
// dialog shows are the same address.

#include "VelHalApiGlobal.h"

#include <QtGlobal>

class QString;

namespace WireText {

// What the dotted-address parser gives for text it cannot parse (also the broadcast address).
constexpr quint32 AddressNone = 0xFFFFFFFFu;
// "255.255.255.255" and its NUL.
constexpr int DottedAddressCapacity = 16;

// Value of one hex digit (either case); -1 for any other character.
VELHALAPI_EXPORT int hexDigit(char c);

// Dotted IPv4 text to an address in network byte order, exactly as the system's inet_addr reads it: one to
// four parts in C notation (decimal, 0x hex, leading-0 octal; "0x" without a hex digit is the number 0
// followed by an 'x'), the last part filling the remaining bytes, then the end or a blank. AddressNone for
// anything else. Reads at most `length` bytes and stops at a NUL.
VELHALAPI_EXPORT quint32 parseDottedAddress(const char *text, int length);
// Same, for NUL-terminated text.
VELHALAPI_EXPORT quint32 parseDottedAddress(const char *text);

// Dotted IPv4 text as an operator, the API or a site file gives it: exactly four parts of one to three decimal
// digits, each 0-255, without a leading zero ("0" alone is a part), nothing before, between or after. This is
// the set inet_pton accepts. A leading zero is refused rather than read: a person means "010" as ten, while
// inet_aton and the devices' own parser read it as octal eight, so either guess would configure an address
// other than the one someone had in mind. On success writes the address in network byte order; on failure
// leaves *networkOrder alone.
VELHALAPI_EXPORT bool parseStrictAddress(const char *text, int length, quint32 *networkOrder);
// Same, for a QString (a character outside ASCII fails).
VELHALAPI_EXPORT bool parseStrictAddress(const QString &text, quint32 *networkOrder);

// Address in network byte order to "a.b.c.d" (inet_ntoa); writes at most DottedAddressCapacity bytes
// including the NUL and returns the text length.
VELHALAPI_EXPORT int formatDottedAddress(quint32 address, char *out);

} // namespace WireText
