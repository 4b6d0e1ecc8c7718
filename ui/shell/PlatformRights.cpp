#include "PlatformRights.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_WIN
// shellapi.h needs the types of windows.h: kept in its own block so the include sorting keeps this order.
#include <windows.h>

#include <shellapi.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace PlatformRights {

#ifdef Q_OS_WIN

bool isProcessElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation;
    DWORD size = sizeof elevation;
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)
        && elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

void restartElevated()
{
    wchar_t path[MAX_PATH];
    ZeroMemory(path, sizeof path);
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    ShellExecuteW(nullptr, L"runas", path, nullptr, nullptr, SW_SHOWNORMAL);
}

void quitOnTermination() { }

#else

namespace {
int g_terminationPipe[2] = { -1, -1 };

void onTerminationSignal(int)
{
    // Only async-signal-safe work here: one byte to the event loop, which quits.
    const char byte = 1;
    (void)!::write(g_terminationPipe[1], &byte, 1);
}
} // namespace

void quitOnTermination()
{
    if (g_terminationPipe[0] >= 0 || ::pipe2(g_terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_terminationPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char byte;
        while (::read(g_terminationPipe[0], &byte, 1) > 0) { }
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool isProcessElevated()
{
    return true;
}

void restartElevated() { }

#endif

QString receiveBufferFix(int wanted)
{
    return QStringLiteral("echo net.core.rmem_max=%1 | sudo tee /etc/sysctl.d/60-velms-local.conf && sudo sysctl -w "
                          "net.core.rmem_max=%1")
        .arg(wanted);
}

} // namespace PlatformRights
