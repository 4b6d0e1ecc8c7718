#include "PlatformRights.h"

#ifdef Q_OS_WIN
// shellapi.h needs the types of windows.h: kept in its own block so the include sorting keeps this order.
#include <windows.h>

#include <shellapi.h>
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

#else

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
