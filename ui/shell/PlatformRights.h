#pragma once

#include <QString>

// Process rights: the only place where the program calls the operating system directly.
namespace PlatformRights {

// Windows: the token's elevation flag. Elsewhere nothing the program does needs root (the port is above
// 1024, joining groups needs no privilege), so the process always has the rights to start.
bool isProcessElevated();

// Windows: starts the program's own executable again through ShellExecuteW "runas". Elsewhere never called
// (the window is never restarted as root): does nothing.
void restartElevated();

// The one-line fix shown when the kernel caps the receive buffer below what the link asks for: raises
// net.core.rmem_max to `wanted` for good (a sysctl.d file) and at once.
QString receiveBufferFix(int wanted);

// SIGTERM and SIGINT end the event loop like closing the window, so the recordings and the database are
// closed properly (a service manager or a logout stops the program this way). No effect on Windows.
void quitOnTermination();

} // namespace PlatformRights
