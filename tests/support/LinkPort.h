#pragma once

#include <QHostAddress>
#include <QUdpSocket>

// A test's own socket on the link's port, beside the library's sockets in the same process: the library
// binds so that only sockets of its own user that ask for port sharing may join it, so a capture or a
// stand-in device binds through the library's own rule (WxPlatform::bindOwnUser).
bool bindBesideLink(QUdpSocket &socket, const QHostAddress &address, quint16 port);
