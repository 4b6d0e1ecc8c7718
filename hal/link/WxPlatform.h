#pragma once

// The few socket options Qt does not reach, behind one small platform layer.

#include <QtGlobal>

namespace WxPlatform {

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

} // namespace WxPlatform
