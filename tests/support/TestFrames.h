#pragma once

#include <QByteArray>
#include <QtGlobal>

// Frames of the link protocol as a device puts them on the wire, spelled out byte by byte here instead of
// being built with the library's own writer, so that a test checks the library against the protocol rather
// than against itself.
namespace TestFrames {

constexpr quint16 Port = 23458;
constexpr quint8 CmdConfigSet = 0xA0;
constexpr quint8 CmdConfigReport = 0xA2;
constexpr quint8 CmdDiscovery = 0xA3;
constexpr quint8 CmdRelayVoice = 0xA4;
constexpr quint8 CmdRelayData = 0xA5;
constexpr quint8 CmdProxyVoice = 0xA6;
constexpr quint8 CmdProxyData = 0xA7;
constexpr int HeaderSize = 12;
constexpr int RelayHeaderSize = 20;
constexpr int VoiceBlockSize = 640;

// Magic 3B 61 7C 5E, version 3, command, length (payload + 12), sequence, zone tag; all little-endian.
QByteArray header(quint8 command, int payloadLength, quint16 sequence = 0, quint16 zoneTag = 0);
// Header and payload. A lengthField of 0 or more is written instead of the true length (a lying frame).
QByteArray frame(quint8 command, const QByteArray &payload, quint16 zoneTag = 0, quint16 sequence = 0,
                 int lengthField = -1);
// The relay header of voice: GroupID at byte 2, device type at 12, DevID (24 bits, little-endian) at 13 to 15.
QByteArray relayHeader(quint8 devType, quint32 devId, quint8 groupId);
// A voice frame (relayed 0xA4 or proxied 0xA6): header, relay header, the block.
QByteArray voiceFrame(quint8 command, quint8 devType, quint32 devId, quint8 groupId, quint16 zoneTag,
                      const QByteArray &block);
// A configuration report (0xA2) carrying the text as it is.
QByteArray report(const QByteArray &text, quint16 zoneTag = 0);

} // namespace TestFrames
