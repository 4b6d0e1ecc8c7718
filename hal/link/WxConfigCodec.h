#pragma once

// The configuration text that devices report (command 0xA2) and that the library sends back (0xA0):
// "Key:value\n" lines, a key set and order per device type. Pure functions on byte spans; QWxBs wraps them.

#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QtGlobal>

namespace WxConfigCodec {

// Decimal text to int the way atoi reads it: leading blanks, an optional sign, digits up to the first
// non-digit, 0 without digits. Out-of-range values saturate.
VELHALAPI_EXPORT int parseDecimal(const char *text, int length);

// Device types that have a configuration text (0, 1, 4, 5, 6).
VELHALAPI_EXPORT bool hasConfigText(int devType);

// Decodes a report of `length` bytes (the text ends at the first NUL before that). Fills `serial` (a
// zero-filled buffer of SERIAL_BUFFER_SIZE bytes, serial cut to 27 characters) and `cfg` (zero-filled, the
// per-type defaults for absent keys, DevID and DevIDSum derived from the serial). Returns false when the
// report names a device type without a configuration text, or its length is negative or above the largest
// payload: then no station is reported.
VELHALAPI_EXPORT bool decodeReport(const char *text, int length, char *serial, BS_CONFIG *cfg);
// The bytes of a report of `length` bytes that decodeReport reads (up to its NUL), or -1 when the length
// itself makes it report nothing. Two reports with the same such bytes decode alike.
VELHALAPI_EXPORT int reportTextLength(const char *text, int length);

// Builds the configuration text of `devType` for `serial` (at most 27 characters are used) into `out`,
// NUL included. Returns the number of bytes written including the NUL, or -1 for a type without a
// configuration text or when `capacity` is too small.
VELHALAPI_EXPORT int encodeConfig(int devType, const char *serial, const BS_CONFIG &cfg, char *out, int capacity);

// Keys a configuration set of `devType` carries, in the order it sends them, NULL-terminated; null for a
// type without a configuration text. These are the fields an operator can change.
VELHALAPI_EXPORT const char *const *settableKeys(int devType);
// Whether `key` names an IPv4 field (shown dotted, network byte order in the record).
VELHALAPI_EXPORT bool isAddressKey(const char *key);
// The raw 32 bits of field `key`; false for a key the record does not have.
VELHALAPI_EXPORT bool fieldBits(const BS_CONFIG &cfg, const char *key, quint32 *bits);
// Writes the raw 32 bits of field `key`; false (record untouched) for a key the record does not have.
VELHALAPI_EXPORT bool setFieldBits(BS_CONFIG *cfg, const char *key, quint32 bits);

} // namespace WxConfigCodec
