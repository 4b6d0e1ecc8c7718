/*
 * Wraps the Linux mount calls for tests and keeps a list of mounted paths, so that they can be
 * undone newest first. enterPrivate() has to come before the mounts, or they land in the namespace
 * the process started in.
 */
#include "MountNs.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

bool MountNs::enterPrivate(QString *error)
{
    // The new namespace copies the propagation of its mounts, so without the recursive MS_PRIVATE
    // change a shared mount would still pass events to the machine.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

bool MountNs::mountTmpfs(const QString &dir, const QByteArray &options, unsigned long flags)
{
    return mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", flags, options.constData()) == 0;
}

bool MountNs::unmount(const QString &path)
{
    return umount2(QFile::encodeName(path).constData(), MNT_DETACH) == 0;
}

bool MountList::tmpfs(const QString &dir, const QByteArray &options, unsigned long flags)
{
    if (!MountNs::mountTmpfs(dir, options, flags))
        return false;
    m_paths << dir;
    return true;
}

bool MountList::bindReadOnly(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    if (mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    // The bind itself stands from here on: it is undone even when making it read-only fails.
    m_paths << path;
    // The first bind call ignores MS_RDONLY, so a remount has to set it.
    return mount(nullptr, p.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool MountList::unmountLast()
{
    // The path leaves the list even when the unmount fails, so the next call goes on to the older
    // mount.
    return !m_paths.isEmpty() && MountNs::unmount(m_paths.takeLast());
}

void MountList::clear()
{
    while (!m_paths.isEmpty())
        MountNs::unmount(m_paths.takeLast());
}
