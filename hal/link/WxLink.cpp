/*
 * Writes the headers of outgoing frames and sorts incoming datagrams into kinds, working on the
 * caller's buffers and keeping no state of its own. A sender puts the frame header at the start of
 * the buffer and, for a data frame, the relay header right behind it at byte 12. Reception reads
 * the same frame header offsets back, so both directions must change together.
 */
#include "WxLink.h"

#include <QtEndian>

namespace WxLink {

void writeHeader(char *frame, quint8 command, int payloadLength, int sequence, quint16 zoneTag)
{
    auto *p = reinterpret_cast<uchar *>(frame);
    qToLittleEndian<quint32>(Magic, p);
    p[4] = Version;
    p[5] = command;
    // The field counts the header too: a 20-byte payload is stored as 32, and parseDatagram takes
    // the 12 off again.
    qToLittleEndian<quint16>(quint16(payloadLength + HeaderSize), p + 6);
    qToLittleEndian<quint16>(quint16(sequence), p + 8);
    qToLittleEndian<quint16>(zoneTag, p + 10);
}

void writeRelayHeader(char *payload)
{
    auto *p = reinterpret_cast<uchar *>(payload);
    p[0] = 0;
    p[1] = RelayHeaderSkipLength;
    for (int i = 2; i < 16; ++i)
        p[i] = 0;
    qToLittleEndian<quint16>(0xFFFF, p + 16);
    qToLittleEndian<quint16>(0x0FFF, p + 18);
}

const char *groupForCommand(quint8 command)
{
    switch (command) {
    case CmdRelayVoice:
        return GroupVoice;
    case CmdConfigSet:
    case CmdDiscovery:
    case CmdRelayData:
        return GroupConfig;
    default:
        return nullptr;
    }
}

bool sendsVoice(int devType)
{
    return devType >= 0 && devType <= 6 && devType != 3;
}

ReceivedFrame parseDatagram(char *data, qint64 size, int zoneFilter)
{
    ReceivedFrame f;
    if (!data || size < HeaderSize || size > MaxFrame)
        return f;
    const auto *p = reinterpret_cast<const uchar *>(data);
    const int length = qFromLittleEndian<quint16>(p + 6);
    // The length field bounds the payload; bytes behind it in the datagram are not part of the frame.
    if (length < HeaderSize || length > size)
        return f;
    const quint8 command = p[5];
    f.zoneTag = qFromLittleEndian<quint16>(p + 10);
    f.payload = data + HeaderSize;
    f.payloadLength = length - HeaderSize;
    const auto *payload = p + HeaderSize;

    switch (command) {
    case CmdConfigReport:
        f.kind = ReceivedFrame::ConfigReport;
        break;
    case CmdRelayVoice:
    case CmdProxyVoice:
        // The length test must come first, as it guarantees that payload bytes 12 to 15 exist
        // before they are read.
        if (f.payloadLength < MinVoicePayload || !sendsVoice(payload[12]))
            break;
        f.kind = command == CmdRelayVoice ? ReceivedFrame::RelayVoice : ReceivedFrame::ProxyVoice;
        // Three bytes, lowest first: 01 02 03 gives 0x030201.
        f.devId = payload[13] | (payload[14] << 8) | (quint32(payload[15]) << 16);
        f.groupId = payload[2];
        break;
    case CmdRelayData:
    case CmdProxyData:
        if (f.zoneTag == zoneFilter)
            f.kind = command == CmdRelayData ? ReceivedFrame::RelayData : ReceivedFrame::ProxyData;
        break;
    default:
        // Configuration sets and discovery requests (the library's own, looping back) and unknown commands.
        break;
    }
    // Clears the pointer set above, so a dropped frame exposes no payload; its zone tag stays
    // filled in.
    if (f.kind == ReceivedFrame::Drop) {
        f.payload = nullptr;
        f.payloadLength = 0;
    }
    return f;
}

} // namespace WxLink
