#include "WxPlatform.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace WxPlatform {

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

} // namespace WxPlatform
