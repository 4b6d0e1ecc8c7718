#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Process rights and the elevated restart: the only place where the program calls the operating system directly.
namespace PlatformRights {

// Windows: the token's elevation flag. Linux and other POSIX systems: the effective user id is 0.
bool isProcessElevated();

// Starts the program's own executable again, elevated and without arguments; the outcome is not reported.
// Windows: ShellExecuteW with the verb "runas". Elsewhere: pkexec (see elevatedLaunchCommand).
void restartElevated();

// The pkexec command line for the executable: pkexec clears the environment, so the variables the new
// process needs to open its window are passed on through env(1): DISPLAY, XAUTHORITY (or the user's
// ~/.Xauthority when it is unset) and WAYLAND_DISPLAY, each only when set.
QStringList elevatedLaunchCommand(const QString &executable, const QProcessEnvironment &env);

} // namespace PlatformRights
