#pragma once

#include <QByteArray>
#include <QString>

// Mount namespaces for tests that mount small or read-only filesystems to provoke storage faults. Linux only.
class MountNs
{
public:
    // Moves the calling process into a mount namespace of its own with private propagation, so its mounts
    // vanish with it (even after a crash) and never reach the machine. Needs root.
    static bool enterPrivate(QString *error);

    // Mounts a tmpfs with the given options (e.g. "size=2m") and mount flags on dir; errno tells why not.
    static bool mountTmpfs(const QString &dir, const QByteArray &options, unsigned long flags = 0);
};
