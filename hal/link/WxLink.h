#pragma once

// The link protocol's constants and the frame layout, as pure functions on byte spans: the engine (QWxBs)
// and the data routing build and read frames through these, and the tests and fuzzers hit them directly.

#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QtGlobal>

namespace WxLink {

constexpr quint16 Port = 23458;
// Configuration, discovery and data go to the first group; voice the library sends goes to the second.
constexpr const char *GroupConfig = "224.0.0.100";
constexpr const char *GroupVoice = "224.0.0.200";

constexpr quint32 Magic = 0x5E7C613B;
constexpr quint8 Version = 3;

enum Command : quint8 {
    CmdConfigSet = 0xA0,
    CmdConfigReport = 0xA2,
    CmdDiscovery = 0xA3,
    CmdRelayVoice = 0xA4,
    CmdRelayData = 0xA5,
    CmdProxyVoice = 0xA6,
    CmdProxyData = 0xA7,
};

constexpr int HeaderSize = 12;
constexpr int RelayHeaderSize = 20;
constexpr int MaxPayload = 1460;
constexpr int MaxFrame = HeaderSize + MaxPayload; // 1472: one Ethernet-sized UDP payload
constexpr int VoiceBlockSize = VoiceFrameBytes;
constexpr int MinVoicePayload = RelayHeaderSize + VoiceBlockSize;
constexpr int MaxRelayData = MaxPayload - RelayHeaderSize; // 1440
constexpr int MaxConfigText = 1024; // configuration text including its NUL
// Byte 1 of the relay header the library writes: received data is walked as TLV records from payload
// offset 0, so a header starting 00 12 reads as one skippable record of 18 bytes.
constexpr quint8 RelayHeaderSkipLength = RelayHeaderSize - 2;
// The sequence field runs 0 … 65534 and wraps; 65535 is never sent.
constexpr int SequenceModulo = 65535;

inline int nextSequence(int seq)
{
    return (seq + 1) % SequenceModulo;
}

// Writes the 12-byte header at frame[0..11]: magic, version, command, payloadLength + 12, sequence, zone tag.
VELHALAPI_EXPORT void writeHeader(char *frame, quint8 command, int payloadLength, int sequence, quint16 zoneTag);
// Writes the 20-byte relay header of a data frame the library sends.
VELHALAPI_EXPORT void writeRelayHeader(char *payload);

// The group a frame of this command is sent to, or nullptr for commands the library does not send.
VELHALAPI_EXPORT const char *groupForCommand(quint8 command);

// What a received datagram turned out to be, after the bounds checks. Pointers point into the datagram.
struct ReceivedFrame
{
    enum Kind { Drop, ConfigReport, RelayVoice, ProxyVoice, RelayData, ProxyData };
    Kind kind = Drop;
    quint16 zoneTag = 0;
    char *payload = nullptr;
    int payloadLength = 0;
    // Voice frames only.
    quint32 devId = 0;
    quint32 groupId = 0;
};

// Classifies one datagram of `size` bytes. Dropped: datagrams longer than MaxFrame or shorter than the
// header, length fields below 12 or beyond the datagram, voice frames without a whole voice block, voice
// from device types that do not send voice, data whose zone tag is not `zoneFilter`, and every command the
// library does not accept. Nothing outside [data, data + size) is read.
VELHALAPI_EXPORT ReceivedFrame parseDatagram(char *data, qint64 size, int zoneFilter);

// Voice is accepted from these device types only (not from control panels, type 3, nor unknown types).
VELHALAPI_EXPORT bool sendsVoice(int devType);

} // namespace WxLink
