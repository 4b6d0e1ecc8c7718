#include "SafeFile.h"

#include "QAppDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SafeFile {

#ifdef Q_OS_UNIX
namespace {
// Opens without following a link at the last component; O_NONBLOCK: opening a FIFO would otherwise wait for the
// other end for ever. A missing file is created with exactly createMode (whatever the creation mask), a file
// that is there keeps its own. -1 with errno set.
int openNoFollow(const QByteArray &native, int access, int createMode)
{
    const int flags = access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(native.constData(), flags);
    if (fd >= 0 || errno != ENOENT || createMode < 0)
        return fd;
    fd = ::open(native.constData(), flags | O_CREAT | O_EXCL, mode_t(createMode));
    if (fd < 0)
        // Made by someone else in between: theirs is opened as it is.
        return errno == EEXIST ? ::open(native.constData(), flags) : -1;
    ::fchmod(fd, mode_t(createMode));
    return fd;
}
} // namespace
#endif

bool openAppend(QFile &file, const QString &path, QIODevice::OpenMode extraFlags, QString *error)
{
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append | extraFlags;
#ifdef Q_OS_UNIX
    const int fd = openNoFollow(QFile::encodeName(path), O_WRONLY | O_APPEND, QAppDir::modes().fileMode());
    if (fd < 0) {
        if (error)
            *error = errno == ELOOP ? QStringLiteral("symbolic link refused")
                                    : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("not a regular file");
        return false;
    }
    // Regular files never block; the flag was only for the open.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
#else
    if (!isRegularOrAbsent(path)) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return false;
    }
    file.setFileName(path);
    if (!file.open(mode)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
#endif
}

bool makeRegular(const QString &path, int mode, QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    const int fd = openNoFollow(native, O_RDONLY, mode);
    if (fd < 0) {
        if (errno == ELOOP)
            return refuse(QStringLiteral("symbolic link refused"));
        // Unreadable, or not to be made (a read-only volume): whoever opens it next reports that.
        return isRegularOrAbsent(path) || refuse(QStringLiteral("not a regular file"));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("not a regular file"));
    }
    if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != mode_t(mode))
        ::fchmod(fd, mode_t(mode));
    ::close(fd);
    return true;
#else
    Q_UNUSED(mode)
    return isRegularOrAbsent(path) || refuse(QStringLiteral("not a regular file"));
#endif
}

bool isRegularOrAbsent(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
#else
    const QFileInfo info(path);
    return !info.exists() || (info.isFile() && !info.isSymLink());
#endif
}

FileId fileId(const QFile &file)
{
    FileId id;
#ifdef Q_OS_UNIX
    struct stat st;
    if (file.handle() >= 0 && ::fstat(file.handle(), &st) == 0) {
        id.device = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
    }
#else
    Q_UNUSED(file)
#endif
    return id;
}

bool namesFile(const QString &path, const FileId &id)
{
#ifdef Q_OS_UNIX
    if (id.inode != 0) {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return false;
        return quint64(st.st_dev) == id.device && quint64(st.st_ino) == id.inode;
    }
#else
    Q_UNUSED(id)
#endif
    return QFileInfo::exists(path);
}

bool makeDir(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    const DataModes modes = QAppDir::modes();
    if (::mkdir(native.constData(), mode_t(modes.dirMode())) == 0) {
        // mkdir leaves out the bits the creation mask removes and, by itself, the setgid bit.
        modes.setDirMode(path);
    } else if (errno != EEXIST) {
        return false;
    }
    struct stat st;
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
#else
    return QDir().mkpath(path);
#endif
}

} // namespace SafeFile
