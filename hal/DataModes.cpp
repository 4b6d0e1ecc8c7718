/*
 * Picks one of two permission sets from the state of a directory and applies it to paths. decide
 * settles the kind, the mode getters map it to constants, and the three setters hand those to
 * changeMode, which makes the system calls. Elsewhere than on Unix, decide yields Private and
 * setting a mode reports success without doing anything.
 */
#include "DataModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr int PrivateDirMode = 0750;
constexpr int PrivateFileMode = 0640;
constexpr int PrivateSecretMode = 0600;
constexpr int PrivateMask = 027;
// The setgid bit is named so that a folder made by one operator keeps handing the group down.
constexpr int SharedDirMode = 02770;
constexpr int SharedFileMode = 0660;
constexpr int SharedSecretMode = 0660;
constexpr int SharedMask = 007;

bool changeMode(const QString &path, int mode)
{
#ifdef Q_OS_UNIX
    // Through a descriptor opened without following a link and without blocking on a FIFO: chmod on the name
    // would change the target of a link put there.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
    // An equal mode is not set again: fchmod is refused to an ordinary user who does not own the
    // file, so another operator's file that already has the right mode still counts as a success.
    if (ok && (st.st_mode & 07777) != mode_t(mode))
        ok = ::fchmod(fd, mode_t(mode)) == 0;
    // close may overwrite errno, which callers turn into the reason they report.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
#else
    Q_UNUSED(path)
    Q_UNUSED(mode)
    return true;
#endif
}
} // namespace

DataModes::DataModes(Kind kind)
    : m_kind(kind)
{
}

DataModes DataModes::decide(const QString &dir)
{
#ifdef Q_OS_UNIX
    if (dir.isEmpty())
        return DataModes(Private);
    QString at = QDir::cleanPath(QDir(dir).absolutePath());
    struct stat st;
    // Climbs to the nearest existing folder: for /srv/site/a/b with only /srv/site present, two
    // steps up. An error other than ENOENT ends the search with Private, the narrower set.
    while (::stat(QFile::encodeName(at).constData(), &st) != 0) {
        if (errno != ENOENT)
            return DataModes(Private);
        const QString up = QFileInfo(at).absolutePath();
        // The root is its own parent, so this ends the climb.
        if (up == at)
            return DataModes(Private);
        at = up;
    }
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID) && st.st_gid != ::getegid())
        return DataModes(Shared);
#else
    Q_UNUSED(dir)
#endif
    return DataModes(Private);
}

const char *DataModes::name() const
{
    return m_kind == Shared ? "shared" : "private";
}

int DataModes::dirMode() const
{
    return m_kind == Shared ? SharedDirMode : PrivateDirMode;
}

int DataModes::fileMode() const
{
    return m_kind == Shared ? SharedFileMode : PrivateFileMode;
}

int DataModes::secretMode() const
{
    return m_kind == Shared ? SharedSecretMode : PrivateSecretMode;
}

int DataModes::creationMask() const
{
    return m_kind == Shared ? SharedMask : PrivateMask;
}

void DataModes::applyCreationMask() const
{
#ifdef Q_OS_UNIX
    ::umask(mode_t(creationMask()));
#endif
}

bool DataModes::setDirMode(const QString &path) const
{
    return changeMode(path, dirMode());
}

bool DataModes::setFileMode(const QString &path) const
{
    return changeMode(path, fileMode());
}

bool DataModes::setSecretMode(const QString &path) const
{
    return changeMode(path, secretMode());
}
