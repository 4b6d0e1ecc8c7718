#pragma once

// The few socket calls Qt does not reach, behind one small platform layer.

#include "VelHalApiGlobal.h"

#include <QByteArray>
#include <QVector>
#include <QtGlobal>
#include <memory>

class QHostAddress;
class QUdpSocket;

namespace WxPlatform {

// Binds the socket to address:port so that no other user's process can bind the same port beside it and take
// its datagrams. Linux: SO_REUSEPORT without SO_REUSEADDR (the kernel shares such a port only among sockets
// of one user that all ask for it; a socket with SO_REUSEADDR alone is refused). Elsewhere the address is
// shared as before. False (socket unbound) when the port is taken or the bind fails.
VELHALAPI_EXPORT bool bindOwnUser(QUdpSocket &socket, const QHostAddress &address, quint16 port);

// Asks for a receive buffer of `bytes` on the socket (forcing past the system limit on Linux where the
// process may) and returns the size the system reports afterwards, or 0 when it cannot be read.
int setReceiveBuffer(qintptr socketDescriptor, int bytes);

// The part of a reported receive buffer that holds data, in the unit a request is made in: Linux reports
// twice the size set (the other half is its bookkeeping), Windows the size itself.
constexpr int usableReceiveBuffer(int reported)
{
#ifdef Q_OS_LINUX
    return reported / 2;
#else
    return reported;
#endif
}

// Whether group datagrams reach only sockets bound to the wildcard address (Linux and the BSDs), so the
// receive side needs a wildcard socket of its own. On Windows the per-address sockets receive them.
constexpr bool groupsNeedWildcardSocket()
{
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

// Whether receiveBatch() reads several datagrams in one system call here (Linux); elsewhere the caller
// reads one datagram per call through the socket class.
constexpr bool hasBatchReceive()
{
#ifdef Q_OS_LINUX
    return true;
#else
    return false;
#endif
}

// Asks the system to stamp each datagram the socket receives with the time it reached the machine (Linux:
// SO_TIMESTAMPNS, read by receiveBatch()). False where the platform cannot.
VELHALAPI_EXPORT bool enableReceiveTimes(qintptr socketDescriptor);

// Room for `capacity` datagrams of at most `slotBytes` each, and the sizes read into them. Allocated once per
// socket set: at voice rates a fresh allocation per call would cost more than the call saves.
class VELHALAPI_EXPORT ReceiveBatch
{
public:
    ReceiveBatch(int capacity, int slotBytes);
    ~ReceiveBatch();
    ReceiveBatch(const ReceiveBatch &) = delete;
    ReceiveBatch &operator=(const ReceiveBatch &) = delete;

    int capacity() const { return m_slots; }
    // Datagram i of the last read; a datagram longer than the slot is cut to slotBytes, so a size equal to
    // slotBytes means "too long" when the slot is one byte larger than the largest valid datagram.
    char *data(int i) { return m_bytes.get() + std::size_t(i) * std::size_t(m_slotBytes); }
    int size(int i) const { return m_sizes[std::size_t(i)]; }
    // How long before the read datagram i reached the machine, in ms (0 to MaxAgeMs), from the kernel's
    // receive time; 0 when the socket has no receive times (enableReceiveTimes), readTimes is off, or the
    // stamp is implausible (the wall clock was stepped).
    qint64 ageMs(int i) const { return m_ages[std::size_t(i)]; }
    // Whether reads ask for the receive times at all (on by default; off costs nothing per datagram).
    void setReadTimes(bool on) { m_readTimes = on; }
    // The receive buffer holds a few seconds of voice; an older stamp means the wall clock was stepped.
    static constexpr qint64 MaxAgeMs = 30000;

private:
    friend VELHALAPI_EXPORT int receiveBatch(qintptr, ReceiveBatch &, int);
    struct Headers;
    int m_slots;
    int m_slotBytes;
    std::unique_ptr<char[]> m_bytes;
    std::unique_ptr<int[]> m_sizes;
    std::unique_ptr<qint64[]> m_ages;
    bool m_readTimes = true;
    std::unique_ptr<Headers> m_headers;
};

// Reads up to `max` (at most batch.capacity()) datagrams that are already waiting on the socket, without
// blocking, in one call. Returns how many were read: 0 when none was waiting or the read failed, -1 where
// the system has no batch receive (hasBatchReceive() is false).
VELHALAPI_EXPORT int receiveBatch(qintptr socketDescriptor, ReceiveBatch &batch, int max);

// Datagrams the system dropped on these UDP sockets since they were opened (a full receive buffer, mostly): the
// kernel's own per-socket count, read from its socket table only when asked, so the receive path pays nothing
// for it. -1 where it cannot be read (not Linux, no socket table).
VELHALAPI_EXPORT qint64 receiveDrops(const QVector<qintptr> &socketDescriptors);

// The drops column summed over the rows of a Linux UDP socket table (the text of /proc/net/udp) whose inode is
// one of `inodes`; the heading and rows that do not parse are skipped.
VELHALAPI_EXPORT quint64 udpTableDrops(const QByteArray &table, const QVector<quint64> &inodes);

} // namespace WxPlatform
