/*
 * Receives voice datagrams from a multicast group on a thread of its own and appends their frames
 * to one file per path, so that this thread's CPU time can serve as a yardstick. start() binds the
 * socket and launches receiveLoop(); setReceiving() then decides through the group membership
 * whether datagrams arrive. The files and buffers belong to the loop thread; callers share with it
 * the atomic counters, the stop flag and the socket, which stop() closes after the join.
 */
#include "BareLoop.h"

#include "link/WxLink.h"
#include "recording/QVoiceRecordStream.h"

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {
constexpr int Batch = 64;
// One byte more than the largest frame: a longer datagram is cut to MaxFrame + 1 bytes and so
// cannot pass for one of legal length.
constexpr int SlotBytes = WxLink::MaxFrame + 1;
constexpr int GatherBytes = QVoiceRecordStream::DefaultGatherFrames * VoiceFrameBytes;
constexpr int ReceiveBuffer = 32 * 1024 * 1024;
constexpr int IdlePollMs = 100;

struct PathFile
{
    int fd = -1;
    int used = 0;
    // Points into the one block that receiveLoop() allocates; nothing is freed through it.
    char *gathered = nullptr;
};

bool membership(int fd, int option, const char *group, const char *local)
{
    ip_mreq m {};
    m.imr_multiaddr.s_addr = inet_addr(group);
    m.imr_interface.s_addr = inet_addr(local);
    return setsockopt(fd, IPPROTO_IP, option, &m, sizeof m) == 0;
}

constexpr const char *Local = "10.79.0.1";
} // namespace

BareLoop::BareLoop(int paths, int restMs, const QString &dir, const QByteArray &group)
    : m_paths(paths)
    , m_restMs(restMs)
    , m_dir(dir)
    , m_group(group)
{
}

BareLoop::~BareLoop()
{
    stop();
}

bool BareLoop::start(QString *error)
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    const int off = 0;
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(WxLink::Port);
    // Bound to the group itself: a second socket on the link's own address or the wildcard would share the
    // library's sockets' reuse-port group, and the kernel would split their datagrams between them.
    sa.sin_addr.s_addr = inet_addr(m_group.constData());
    // The port is shared as the library shares it; only the group it joined itself: the library's memberships
    // would otherwise reach this socket too.
    if (m_fd < 0 || setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || setsockopt(m_fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0
        || setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off) != 0
        || bind(m_fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
        *error = QStringLiteral("cannot open the reference socket: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // The result is not checked: forcing the size needs CAP_NET_ADMIN, and without it the socket
    // keeps the buffer it had.
    setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &ReceiveBuffer, sizeof ReceiveBuffer);
    QDir().mkpath(m_dir);
    m_thread = std::thread([this] { receiveLoop(); });
    return true;
}

bool BareLoop::setReceiving(bool on)
{
    // An unchanged state returns early because the kernel refuses a second join of the same group
    // on one socket. Without a socket the call changes nothing.
    if (on == m_receiving || m_fd < 0)
        return true;
    if (!membership(m_fd, on ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, m_group.constData(), Local))
        return false;
    m_receiving = on;
    return true;
}

double BareLoop::cpuSeconds() const
{
    if (!m_thread.joinable())
        return 0;
    clockid_t id;
    timespec ts {};
    if (pthread_getcpuclockid(const_cast<std::thread &>(m_thread).native_handle(), &id) != 0
        || clock_gettime(id, &ts) != 0)
        return 0;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BareLoop::stop()
{
    // Flag first, then join, and the close last, because the loop uses m_fd until it returns. An
    // idle loop notices the flag within IdlePollMs.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    QDir(m_dir).removeRecursively();
}

void BareLoop::receiveLoop()
{
    std::vector<char> received(std::size_t(Batch) * SlotBytes);
    std::vector<mmsghdr> messages(Batch);
    std::vector<iovec> vectors(Batch);
    for (int i = 0; i < Batch; ++i) {
        vectors[std::size_t(i)] = { received.data() + std::size_t(i) * SlotBytes, std::size_t(SlotBytes) };
        messages[std::size_t(i)].msg_hdr = {};
        messages[std::size_t(i)].msg_hdr.msg_iov = &vectors[std::size_t(i)];
        messages[std::size_t(i)].msg_hdr.msg_iovlen = 1;
    }
    // Sized once for m_paths gatherings and not resized afterwards, since each PathFile keeps a
    // pointer into it.
    std::vector<char> gatherings(std::size_t(m_paths) * GatherBytes);
    std::unordered_map<quint64, PathFile> files;
    files.reserve(std::size_t(m_paths) * 2);
    const timespec rest { 0, long(m_restMs) * 1000000L };
    qint64 datagrams = 0;
    qint64 written = 0;
    while (!m_stop) {
        const int n = recvmmsg(m_fd, messages.data(), Batch, MSG_DONTWAIT, nullptr);
        if (n <= 0) {
            pollfd p { m_fd, POLLIN, 0 };
            ::poll(&p, 1, IdlePollMs);
            continue;
        }
        for (int i = 0; i < n; ++i) {
            char *data = received.data() + std::size_t(i) * SlotBytes;
            const WxLink::ReceivedFrame f = WxLink::parseDatagram(data, messages[std::size_t(i)].msg_len, 0);
            if (f.kind != WxLink::ReceivedFrame::RelayVoice && f.kind != WxLink::ReceivedFrame::ProxyVoice)
                continue;
            ++datagrams;
            // The fields stay apart as long as zoneTag fits 16 bits and groupId 15. Group 3 as
            // proxied voice gives the low bits 3 << 1 | 1 = 7, as relayed voice 6, so the two
            // kinds get separate files.
            const quint64 key = quint64(f.devId) << 32 | quint64(f.zoneTag) << 16 | quint64(f.groupId) << 1
                | (f.kind == WxLink::ReceivedFrame::ProxyVoice ? 1 : 0);
            auto found = files.find(key);
            if (found == files.end()) {
                // Paths beyond m_paths have no gathering left: their datagrams are counted but not
                // written.
                if (files.size() >= std::size_t(m_paths))
                    continue;
                PathFile fresh;
                fresh.gathered = gatherings.data() + files.size() * GatherBytes;
                const QByteArray name = QFile::encodeName(m_dir + QStringLiteral("/bare-%1.snd").arg(files.size()));
                fresh.fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                found = files.emplace(key, fresh).first;
            }
            PathFile &path = found->second;
            std::memcpy(path.gathered + path.used, f.payload + WxLink::RelayHeaderSize, VoiceFrameBytes);
            path.used += VoiceFrameBytes;
            if (path.used == GatherBytes) {
                // GatherBytes is a whole number of frames, so the fill level meets it exactly. The
                // gathering is emptied even after a failed or short write, which keeps the next
                // memcpy inside its slot; such a write is not counted.
                if (path.fd >= 0 && ::write(path.fd, path.gathered, std::size_t(path.used)) == path.used)
                    written += path.used;
                path.used = 0;
            }
        }
        m_datagrams.store(datagrams, std::memory_order_relaxed);
        m_bytesWritten.store(written, std::memory_order_relaxed);
        // A full batch suggests that more is queued, so the loop reads on at once; a short one
        // earns the rest.
        if (n < Batch)
            nanosleep(&rest, nullptr);
    }
    for (auto &entry : files) {
        PathFile &path = entry.second;
        if (path.fd >= 0) {
            if (path.used > 0 && ::write(path.fd, path.gathered, std::size_t(path.used)) == path.used)
                written += path.used;
            ::close(path.fd);
        }
    }
    m_bytesWritten.store(written, std::memory_order_relaxed);
}
