#include "PlatformRights.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
// shellapi.h needs the types of windows.h: kept in its own block so the include sorting keeps this order.
#include <windows.h>

#include <shellapi.h>
#else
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

#else

bool isProcessElevated()
{
    return geteuid() == 0;
}

void restartElevated()
{
    const QStringList command
        = elevatedLaunchCommand(QCoreApplication::applicationFilePath(), QProcessEnvironment::systemEnvironment());
    QProcess::startDetached(command.first(), command.mid(1));
}

#endif

QStringList elevatedLaunchCommand(const QString &executable, const QProcessEnvironment &env)
{
    QStringList command { QStringLiteral("pkexec"), QStringLiteral("env") };
    for (const char *name : { "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY" }) {
        const QString key = QString::fromLatin1(name);
        if (!env.contains(key))
            continue;
        QString value = env.value(key);
        // A relative Wayland socket name lies in the user's runtime directory, which the new process lacks.
        if (key == QLatin1String("WAYLAND_DISPLAY") && !value.startsWith(QLatin1Char('/'))
            && env.contains(QStringLiteral("XDG_RUNTIME_DIR")))
            value = env.value(QStringLiteral("XDG_RUNTIME_DIR")) + QLatin1Char('/') + value;
        command << key + QLatin1Char('=') + value;
    }
    // Without XAUTHORITY, X clients read the cookie from ~/.Xauthority, which is not root's home.
    const QString homeCookie = env.value(QStringLiteral("HOME")) + QStringLiteral("/.Xauthority");
    if (!env.contains(QStringLiteral("XAUTHORITY")) && env.contains(QStringLiteral("DISPLAY"))
        && env.contains(QStringLiteral("HOME")) && QFileInfo::exists(homeCookie))
        command << QStringLiteral("XAUTHORITY=") + homeCookie;
    command << executable;
    return command;
}

} // namespace PlatformRights
