#include "LinkPort.h"

#include "link/WxPlatform.h"

bool bindBesideLink(QUdpSocket &socket, const QHostAddress &address, quint16 port)
{
    // The library's own binding rule: a socket of the same user that asks for the port the same way may join it.
    return WxPlatform::bindOwnUser(socket, address, port);
}
