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
#include <ctime>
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

bool enableReceiveTimes(qintptr socketDescriptor)
{
#ifdef Q_OS_LINUX
    const int on = 1;
    return setsockopt(int(socketDescriptor), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
#else
    Q_UNUSED(socketDescriptor)
    return false;
#endif
}

#ifdef Q_OS_LINUX
namespace {
// Room for the one control message a datagram carries: its receive time.
constexpr std::size_t ControlBytes = CMSG_SPACE(sizeof(timespec));
}

struct ReceiveBatch::Headers
{
    std::vector<mmsghdr> messages;
    std::vector<iovec> vectors;
    // Control buffers, one per slot; cmsghdr-aligned through the element type.
    std::vector<cmsghdr> control;
    std::size_t controlStride = 0;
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
    , m_ages(new qint64[std::size_t(m_slots)]())
    , m_headers(new Headers)
{
#ifdef Q_OS_LINUX
    m_headers->controlStride = (ControlBytes + sizeof(cmsghdr) - 1) / sizeof(cmsghdr);
    m_headers->control.assign(std::size_t(m_slots) * m_headers->controlStride, cmsghdr {});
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
    ReceiveBatch::Headers &h = *batch.m_headers;
    // The kernel shortens msg_controllen to what it wrote: the room is given again before every read.
    for (int i = 0; i < want; ++i) {
        msghdr &m = h.messages[std::size_t(i)].msg_hdr;
        m.msg_control = batch.m_readTimes ? &h.control[std::size_t(i) * h.controlStride] : nullptr;
        m.msg_controllen = batch.m_readTimes ? ControlBytes : 0;
    }
    // MSG_DONTWAIT: only what is already queued, so a pass never waits for the network.
    const int n = recvmmsg(int(socketDescriptor), h.messages.data(), unsigned(want), MSG_DONTWAIT, nullptr);
    if (n <= 0)
        return 0;
    for (int i = 0; i < n; ++i)
        batch.m_sizes[std::size_t(i)] = int(h.messages[std::size_t(i)].msg_len);
    if (!batch.m_readTimes) {
        std::memset(batch.m_ages.get(), 0, sizeof(qint64) * std::size_t(n));
        return n;
    }
    // The stamps are wall-clock times: each is turned into an age against the wall clock read once here.
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowNs = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    for (int i = 0; i < n; ++i) {
        msghdr &m = h.messages[std::size_t(i)].msg_hdr;
        qint64 age = 0;
        const cmsghdr *c = CMSG_FIRSTHDR(&m);
        if (c && c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS
            && c->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
            timespec at;
            std::memcpy(&at, CMSG_DATA(c), sizeof at);
            age = (nowNs - (qint64(at.tv_sec) * 1000000000 + at.tv_nsec)) / 1000000;
            // A wall clock stepped between the stamp and now makes the age meaningless: as if just received.
            if (age < 0 || age > ReceiveBatch::MaxAgeMs)
                age = 0;
        }
        batch.m_ages[std::size_t(i)] = age;
    }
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
