#include "LinkPort.h"

#include <QtEndian>

#ifdef Q_OS_LINUX
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

bool bindBesideLink(QUdpSocket &socket, const QHostAddress &address, quint16 port)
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
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0
        || !socket.setSocketDescriptor(fd, QAbstractSocket::BoundState)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    return socket.bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
#endif
}
