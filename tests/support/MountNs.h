#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Mount namespaces for tests that mount small or read-only filesystems to provoke storage faults. Linux only.
class MountNs
{
public:
    // Moves the calling process into a mount namespace of its own with private propagation, so its mounts
    // vanish with it (even after a crash) and never reach the machine. Needs root.
    static bool enterPrivate(QString *error);

    // Mounts a tmpfs with the given options (e.g. "size=2m") and mount flags on dir; errno tells why not.
    static bool mountTmpfs(const QString &dir, const QByteArray &options, unsigned long flags = 0);
    // Detaches the topmost mount on path.
    static bool unmount(const QString &path);
};

// The mounts one test made, undone in reverse order when the test ends (or one by one before, by hand), so that
// the next test finds the plain directory again.
class MountList
{
public:
    MountList() = default;
    MountList(const MountList &) = delete;
    MountList &operator=(const MountList &) = delete;
    ~MountList() { clear(); }

    bool tmpfs(const QString &dir, const QByteArray &options, unsigned long flags = 0);
    // Binds a file or directory onto itself and makes that view read-only; errno tells why not.
    bool bindReadOnly(const QString &path);
    // Undoes the newest mount; false when there is none or it cannot be detached.
    bool unmountLast();
    void clear();
    bool isEmpty() const { return m_paths.isEmpty(); }

private:
    QStringList m_paths;
};
