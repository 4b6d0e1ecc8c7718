/*
 * Derives two device identifiers from a serial's first 24 hex characters, packed into three 32-bit
 * words that are combined by XOR or by sum and then masked.
 */
#include "VelHalDef.h"

#include "WireText.h"

namespace {
// The three little-endian words of the 12 bytes the first 24 characters encode; a bad pair counts as 0xFF.
void serialWords(const char *serial, uint32_t w[3])
{
    for (int i = 0; i < 3; ++i) {
        uint32_t word = 0;
        for (int j = 0; j < 4; ++j) {
            const int v = hexByte(serial + 2 * (4 * i + j));
            const uint32_t b = v < 0 ? 0xFFu : static_cast<uint32_t>(v);
            // The first pair becomes the low byte: "01020304" gives 0x04030201.
            word |= b << (8 * j);
        }
        w[i] = word;
    }
}

uint32_t mask(uint32_t value, int bits)
{
    // Shifting a 32-bit value by 32 or more is undefined, so such counts return before the shift.
    if (bits <= 0 || bits > 31)
        return value;
    return value & ((1u << bits) - 1u);
}
}

int hexByte(const char *p)
{
    const int hi = WireText::hexDigit(p[0]);
    if (hi < 0)
        return -1;
    const int lo = WireText::hexDigit(p[1]);
    if (lo < 0)
        return -1;
    return hi * 16 + lo;
}

unsigned int calcDevID(const char *serial, int capacity, int bits)
{
    if (!serial || capacity < 24)
        return 0;
    uint32_t w[3];
    serialWords(serial, w);
    return mask(w[0] ^ w[1] ^ w[2], bits);
}

unsigned int calcDevIDSum(const char *serial, int capacity, int bits)
{
    if (!serial || capacity < 24)
        return 0;
    uint32_t w[3];
    serialWords(serial, w);
    // The sum may wrap at 32 bits, which leaves the low bits kept by the mask unaffected.
    return mask(w[0] + w[1] + w[2], bits);
}
