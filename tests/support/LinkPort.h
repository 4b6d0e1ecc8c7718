#pragma once

#include <QHostAddress>
#include <QUdpSocket>

// A test's own socket on the link's port, beside the library's sockets in the same process: the library
// binds so that only sockets of its own user that ask for port sharing may join it, so a capture or a
// stand-in device does the same (SO_REUSEADDR and SO_REUSEPORT).
bool bindBesideLink(QUdpSocket &socket, const QHostAddress &address, quint16 port);
