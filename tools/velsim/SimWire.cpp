#include "SimWire.h"

#include <QtEndian>

namespace SimWire {

Frame parseFrame(const QByteArray &datagram)
{
    Frame f;
    if (datagram.size() < HeaderSize)
        return f;
    const uchar *p = reinterpret_cast<const uchar *>(datagram.constData());
    f.header.magic = qFromLittleEndian<quint32>(p);
    f.header.version = p[4];
    f.header.command = p[5];
    f.header.length = qFromLittleEndian<quint16>(p + 6);
    f.header.sequence = qFromLittleEndian<quint16>(p + 8);
    f.header.zoneTag = qFromLittleEndian<quint16>(p + 10);
    if (f.header.length < HeaderSize || f.header.length > datagram.size())
        return f;
    f.payload = datagram.mid(HeaderSize, f.header.length - HeaderSize);
    f.valid = true;
    return f;
}

QByteArray buildFrame(quint8 command, quint16 sequence, quint16 zoneTag, const QByteArray &payload)
{
    if (payload.size() > MaxPayload)
        return QByteArray();
    QByteArray out(HeaderSize, '\0');
    uchar *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint32>(Magic, p);
    p[4] = Version;
    p[5] = command;
    qToLittleEndian<quint16>(quint16(HeaderSize + payload.size()), p + 6);
    qToLittleEndian<quint16>(sequence, p + 8);
    qToLittleEndian<quint16>(zoneTag, p + 10);
    out += payload;
    return out;
}

QByteArray relayHeader(quint8 groupId, quint8 devType, quint32 devId)
{
    QByteArray h(RelayHeaderSize, '\0');
    uchar *p = reinterpret_cast<uchar *>(h.data());
    p[1] = RelayHeaderSize - 2;
    p[2] = groupId;
    p[12] = devType;
    p[13] = uchar(devId & 0xFF);
    p[14] = uchar((devId >> 8) & 0xFF);
    p[15] = uchar((devId >> 16) & 0xFF);
    return h;
}

QByteArray voicePayload(quint8 groupId, quint8 devType, quint32 devId, const QByteArray &block)
{
    QByteArray out = relayHeader(groupId, devType, devId);
    out += block.left(VoiceBlockSize);
    if (block.size() < VoiceBlockSize)
        out += QByteArray(VoiceBlockSize - block.size(), '\0');
    return out;
}

QList<Tlv> walkTlv(const QByteArray &data)
{
    QList<Tlv> out;
    int off = 0;
    while (off + 2 <= data.size()) {
        Tlv t;
        t.type = quint8(data.at(off));
        const int n = quint8(data.at(off + 1));
        t.value = data.mid(off + 2, n);
        out << t;
        off += n + 2;
    }
    return out;
}

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static void serialWords(const QByteArray &serial, quint32 w[3])
{
    uchar b[12];
    for (int i = 0; i < 12; ++i) {
        const int hi = 2 * i < serial.size() ? hexDigit(serial.at(2 * i)) : -1;
        const int lo = 2 * i + 1 < serial.size() ? hexDigit(serial.at(2 * i + 1)) : -1;
        b[i] = (hi < 0 || lo < 0) ? 0xFF : uchar(hi * 16 + lo);
    }
    for (int k = 0; k < 3; ++k)
        w[k] = qFromLittleEndian<quint32>(b + 4 * k);
}

quint32 devIdOf(const QByteArray &serial)
{
    quint32 w[3];
    serialWords(serial, w);
    return (w[0] ^ w[1] ^ w[2]) & 0xFFFFFF;
}

quint32 devIdSumOf(const QByteArray &serial)
{
    quint32 w[3];
    serialWords(serial, w);
    return (w[0] + w[1] + w[2]) & 0xFFFFFF;
}

} // namespace SimWire
