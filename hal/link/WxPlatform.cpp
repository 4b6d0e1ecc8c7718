#include "WxPlatform.h"

#include <QFile>
#include <QHostAddress>
#include <QUdpSocket>
#include <QtEndian>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif
#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>
#endif

namespace WxPlatform {

bool bindOwnUser(QUdpSocket &socket, const QHostAddress &address, quint16 port)
{
#ifdef Q_OS_LINUX
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = qToBigEndian<quint16>(port);
    sa.sin_addr.s_addr = qToBigEndian<quint32>(address.toIPv4Address());
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    if (!socket.setSocketDescriptor(fd, QAbstractSocket::BoundState)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    return socket.bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
#endif
}

int setReceiveBuffer(qintptr socketDescriptor, int bytes)
{
#ifdef Q_OS_WIN
    const SOCKET s = SOCKET(socketDescriptor);
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&bytes), sizeof bytes);
    int granted = 0;
    int len = sizeof granted;
    if (getsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char *>(&granted), &len) != 0)
        return 0;
    return granted;
#else
    const int fd = int(socketDescriptor);
    bool forced = false;
#ifdef SO_RCVBUFFORCE
    // With CAP_NET_ADMIN the forcing variant ignores net.core.rmem_max, whose default is far too small for voice;
    // without it the call fails and the plain one is capped at rmem_max (which the package's sysctl drop-in raises).
    forced = setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0;
#endif
    if (!forced)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    int granted = 0;
    socklen_t len = sizeof granted;
    if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &len) != 0)
        return 0;
    return granted;
#endif
}

#ifdef Q_OS_LINUX
struct ReceiveBatch::Headers
{
    std::vector<mmsghdr> messages;
    std::vector<iovec> vectors;
};
#else
struct ReceiveBatch::Headers
{
};
#endif

ReceiveBatch::ReceiveBatch(int capacity, int slotBytes)
    : m_slots(qMax(1, capacity))
    , m_slotBytes(qMax(1, slotBytes))
    , m_bytes(new char[std::size_t(m_slots) * std::size_t(m_slotBytes)]())
    , m_sizes(new int[std::size_t(m_slots)]())
    , m_headers(new Headers)
{
#ifdef Q_OS_LINUX
    // The headers point into the slots for good; only the sizes change from call to call.
    m_headers->messages.assign(std::size_t(m_slots), mmsghdr {});
    m_headers->vectors.resize(std::size_t(m_slots));
    for (int i = 0; i < m_slots; ++i) {
        iovec &v = m_headers->vectors[std::size_t(i)];
        v.iov_base = data(i);
        v.iov_len = std::size_t(m_slotBytes);
        msghdr &h = m_headers->messages[std::size_t(i)].msg_hdr;
        h.msg_iov = &v;
        h.msg_iovlen = 1;
    }
#endif
}

ReceiveBatch::~ReceiveBatch() = default;

int receiveBatch(qintptr socketDescriptor, ReceiveBatch &batch, int max)
{
#ifdef Q_OS_LINUX
    const int want = qBound(0, max, batch.m_slots);
    if (want == 0)
        return 0;
    // MSG_DONTWAIT: only what is already queued, so a pass never waits for the network.
    const int n
        = recvmmsg(int(socketDescriptor), batch.m_headers->messages.data(), unsigned(want), MSG_DONTWAIT, nullptr);
    if (n <= 0)
        return 0;
    for (int i = 0; i < n; ++i)
        batch.m_sizes[std::size_t(i)] = int(batch.m_headers->messages[std::size_t(i)].msg_len);
    return n;
#else
    Q_UNUSED(socketDescriptor)
    Q_UNUSED(batch)
    Q_UNUSED(max)
    return -1;
#endif
}

quint64 udpTableDrops(const QByteArray &table, const QVector<quint64> &inodes)
{
    // Columns: sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ref
    // pointer drops.
    constexpr int InodeColumn = 9;
    constexpr int DropsColumn = 12;
    quint64 drops = 0;
    for (const QByteArray &line : table.split('\n')) {
        const QList<QByteArray> columns = line.simplified().split(' ');
        if (columns.size() <= DropsColumn)
            continue;
        bool inodeOk = false;
        bool dropsOk = false;
        const quint64 inode = columns.at(InodeColumn).toULongLong(&inodeOk);
        const quint64 rowDrops = columns.at(DropsColumn).toULongLong(&dropsOk);
        if (inodeOk && dropsOk && inodes.contains(inode))
            drops += rowDrops;
    }
    return drops;
}

qint64 receiveDrops(const QVector<qintptr> &socketDescriptors)
{
#ifdef Q_OS_LINUX
    QVector<quint64> inodes;
    for (qintptr fd : socketDescriptors) {
        struct stat st;
        if (fd >= 0 && ::fstat(int(fd), &st) == 0 && S_ISSOCK(st.st_mode))
            inodes.append(quint64(st.st_ino));
    }
    if (inodes.isEmpty())
        return 0;
    // The table of the process's own network namespace; a row is about 130 bytes, so the bound holds tens of
    // thousands of sockets.
    constexpr qint64 MaxTableBytes = 16 << 20;
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    return qint64(udpTableDrops(table.read(MaxTableBytes), inodes));
#else
    Q_UNUSED(socketDescriptors)
    return -1;
#endif
}

} // namespace WxPlatform
