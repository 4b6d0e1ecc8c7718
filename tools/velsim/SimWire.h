#pragma once

// The device side of the link's wire format, written on its own so that the simulator checks the library
// instead of repeating it. Pure functions on bytes; no sockets.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace SimWire {

constexpr quint16 Port = 23458;
constexpr char GroupConfig[] = "224.0.0.100";
constexpr char GroupVoice[] = "224.0.0.200";
constexpr quint32 Magic = 0x5E7C613B;
constexpr quint8 Version = 3;
constexpr int HeaderSize = 12;
constexpr int RelayHeaderSize = 20;
constexpr int MaxPayload = 1460;
constexpr int MaxFrame = HeaderSize + MaxPayload;
constexpr int VoiceBlockSize = 640;
constexpr int VoiceFrameMs = 20;

enum Command : quint8 {
    CmdConfigSet = 0xA0,
    CmdConfigReport = 0xA2,
    CmdDiscovery = 0xA3,
    CmdRelayVoice = 0xA4,
    CmdRelayData = 0xA5,
    CmdProxyVoice = 0xA6,
    CmdProxyData = 0xA7,
};

enum TlvType : quint8 {
    TlvCallControl = 10,
    TlvCallStatus = 11,
};

struct Header
{
    quint32 magic = 0;
    quint8 version = 0;
    quint8 command = 0;
    quint16 length = 0;
    quint16 sequence = 0;
    quint16 zoneTag = 0;
};

// A received datagram split into header and payload; valid only when the datagram holds a whole header and
// its length field lies between 12 and the datagram's size.
struct Frame
{
    bool valid = false;
    Header header;
    QByteArray payload;
};

Frame parseFrame(const QByteArray &datagram);
// Empty when the payload is above the limit.
QByteArray buildFrame(quint8 command, quint16 sequence, quint16 zoneTag, const QByteArray &payload);

// Relay header of a voice or data frame sent by a device: GroupID at byte 2, device type at byte 12 and the
// 24-bit DevID at bytes 13-15. Bytes 0 and 1 are 0 and 18, so a receiver walking TLV records from the start of
// the payload skips the header as one record.
QByteArray relayHeader(quint8 groupId, quint8 devType, quint32 devId);
QByteArray voicePayload(quint8 groupId, quint8 devType, quint32 devId, const QByteArray &block);

struct Tlv
{
    quint8 type = 0;
    QByteArray value;
};
// Walks the records from offset 0; a record whose value runs past the end is cut at the end and ends the walk.
QList<Tlv> walkTlv(const QByteArray &data);

// The 24-bit identifiers derived from a serial of 24 hexadecimal digits: three little-endian words of the
// 12 bytes, combined by XOR (DevID) or by sum (DevIDSum). A non-hexadecimal pair counts as 0xFF.
quint32 devIdOf(const QByteArray &serial);
quint32 devIdSumOf(const QByteArray &serial);

} // namespace SimWire
