/*
 * Assembles protocol frames from the inside out: the relay header goes before a voice block, and
 * frame() puts the common header before the payload. The bytes are placed by shifts, so the result
 * does not depend on the host's byte order.
 */
#include "TestFrames.h"

namespace TestFrames {
namespace {
void appendLe16(QByteArray &b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
} // namespace

QByteArray header(quint8 command, int payloadLength, quint16 sequence, quint16 zoneTag)
{
    QByteArray h("\x3B\x61\x7C\x5E\x03", 5);
    h.append(char(command));
    // The length counts the header too: a voice payload of 20 + 640 bytes gives 672, 0x02A0, sent
    // as A0 02.
    appendLe16(h, payloadLength + HeaderSize);
    appendLe16(h, sequence);
    appendLe16(h, zoneTag);
    return h;
}

QByteArray frame(quint8 command, const QByteArray &payload, quint16 zoneTag, quint16 sequence, int lengthField)
{
    QByteArray f = header(command, payload.size(), sequence, zoneTag) + payload;
    if (lengthField >= 0) {
        // The length sits at bytes 6 and 7, after five fixed bytes and the command.
        f[6] = char(lengthField & 0xFF);
        f[7] = char((lengthField >> 8) & 0xFF);
    }
    return f;
}

QByteArray relayHeader(quint8 devType, quint32 devId, quint8 groupId)
{
    QByteArray r(RelayHeaderSize, '\0');
    r[2] = char(groupId);
    r[12] = char(devType);
    // Three bytes, lowest first: 0x123456 becomes 56 34 12, and bits above 24 are dropped.
    r[13] = char(devId & 0xFF);
    r[14] = char((devId >> 8) & 0xFF);
    r[15] = char((devId >> 16) & 0xFF);
    return r;
}

QByteArray voiceFrame(quint8 command, quint8 devType, quint32 devId, quint8 groupId, quint16 zoneTag,
                      const QByteArray &block)
{
    return frame(command, relayHeader(devType, devId, groupId) + block, zoneTag);
}

QByteArray report(const QByteArray &text, quint16 zoneTag)
{
    return frame(CmdConfigReport, text, zoneTag);
}

} // namespace TestFrames
