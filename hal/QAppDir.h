#pragma once

#include "DataModes.h"
#include "VelHalApiGlobal.h"

#include <QString>
#include <QStringList>

// Every file of the system lies under the application directory (the executable's directory).
// Relative paths are written with "\" as in the installed layout and converted to the platform separator here.
class VELHALAPI_EXPORT QAppDir
{
public:
    // The application directory; an explicit directory set with setPath() takes its place
    // (tests and tools run the library against a prepared directory of their own).
    static QString path();
    // Setting the path decides the modes of what is created under it (DataModes::decide).
    static void setPath(const QString &dir);
    // The modes of the data directory, decided when its path was set: private unless the directory is a group's
    // shared one.
    static DataModes modes();

    // path() followed by a relative path such as "\\VelMs.db" or "\\config\\NameTable.txt".
    static QString filePath(const QString &relative);

    // "\" turned into the platform's separator ("/" on Linux).
    static QString toNative(const QString &relative);

    // Where the program keeps its files, decided once at start.
    struct Layout
    {
        // The writable application directory (database, settings, recordings, config, panorama).
        QString dataDir;
        // The read-only defaults the data directory is filled from; empty in the portable layout, where the
        // build already prepared the files beside the executable.
        QString defaultsDir;
        bool installed = false;
    };
    // --data-dir DIR (or --data-dir=DIR) in args wins, then envDataDir (VELMS_DATA_DIR). Otherwise an
    // executable in the installed program directory uses userDataDir (the user's data location) with the
    // defaults from the installed data directory, and any other (the build tree) keeps everything beside it.
    static Layout resolve(const QStringList &args, const QString &envDataDir, const QString &executableDir,
                          const QString &userDataDir);
    // The installed locations this build was configured for (e.g. /usr/bin and /usr/share/velms).
    static QString installedProgramDir();
    static QString installedDefaultsDir();

    // Creates dataDir and fills what is missing from defaultsDir: VelMs.db from the schema VelMs.sql, and
    // every file of config/ and panorama/. Nothing present is ever overwritten; what is made gets the folder and
    // file modes of `modes` (the defaults' own modes are not kept). An empty defaultsDir only checks that dataDir
    // exists. Returns an empty text, or the problem naming the directory or file.
    static QString prepare(const QString &dataDir, const QString &defaultsDir, const DataModes &modes);
    // The program's data directory at start: makes layout.dataDir the path (deciding its modes), sets the
    // process's creation mask from them, then prepares it. Empty, or the problem.
    static QString setUp(const Layout &layout);
    // Empty when a file can be created in dir, else why not (read-only volume, no permission, full disk).
    static QString writeProblem(const QString &dir);
};
