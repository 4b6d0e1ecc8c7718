#pragma once

#include "VelHalApiGlobal.h"

#include <QIODevice>
#include <QString>

class QFile;

// Opening the program's own files (recordings, log, database) so that nothing another local user placed
// at their names can redirect or stall a write: a symbolic link at the last component is not followed, a
// FIFO or device is refused instead of blocking the GUI thread, and what is created gets the data directory's
// modes (QAppDir::modes()).
namespace SafeFile {

// Opens `path` for appending (created with the data directory's file mode when missing) into `file`; false with a
// reason in `error` when the name is a link, not a regular file, or cannot be opened. extraFlags are added to WriteOnly
// | Append (Unbuffered, Text).
VELHALAPI_EXPORT bool openAppend(QFile &file, const QString &path, QIODevice::OpenMode extraFlags,
                                 QString *error = nullptr);
// For a file other programs open by name (the settings file through QSettings): true when `path` is a regular
// file that is not a symbolic link, or still nothing because it could not be made; false with the reason in
// `error` when something else is at the name (a link, a FIFO, a folder, a device). A missing file is made with
// `mode`; an own file with another mode is given it. Never follows a link, never blocks.
VELHALAPI_EXPORT bool makeRegular(const QString &path, int mode, QString *error = nullptr);
// True when nothing is at `path` or it is a regular file that is not a symbolic link.
VELHALAPI_EXPORT bool isRegularOrAbsent(const QString &path);
// Which file an open descriptor refers to (all zero where the platform cannot tell).
struct FileId
{
    quint64 device = 0;
    quint64 inode = 0;
};
VELHALAPI_EXPORT FileId fileId(const QFile &file);
// Whether `path` names the file of `id` now: false once it was removed or moved away, or another file took
// its name. Without an id, whether anything is at `path`.
VELHALAPI_EXPORT bool namesFile(const QString &path, const FileId &id);
// Creates a folder with the data directory's folder mode when missing; true when a real folder (not a link) is there
// afterwards.
VELHALAPI_EXPORT bool makeDir(const QString &path);

} // namespace SafeFile
