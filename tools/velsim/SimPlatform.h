#pragma once

// The few operating-system calls of the simulator, kept in one file: a clean quit on Ctrl-C (and SIGTERM),
// and line input from stdin without blocking the event loop.

#include <QByteArray>
#include <QObject>
#include <functional>

namespace SimPlatform {

// Ctrl-C and SIGTERM end the event loop instead of killing the process, so sockets close and the
// summary is printed. Returns false when the handlers could not be installed.
bool installQuitHandler();

// Calls onLine for every complete line read from stdin (line end stripped), onEnd once at end of input.
// Returns false where stdin cannot be watched.
bool watchStdin(QObject *context, std::function<void(const QByteArray &)> onLine, std::function<void()> onEnd);

} // namespace SimPlatform
