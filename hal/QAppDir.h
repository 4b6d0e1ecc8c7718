#pragma once

#include "VelHalApiGlobal.h"

#include <QString>

// Every file of the system lies under the application directory (the executable's directory).
// Relative paths are written with "\" as in the installed layout and converted to the platform separator here.
class VELHALAPI_EXPORT QAppDir
{
public:
    // The application directory; an explicit directory set with setPath() takes its place
    // (tests and tools run the library against a prepared directory of their own).
    static QString path();
    static void setPath(const QString &dir);

    // path() followed by a relative path such as "\\VelMs.db" or "\\config\\NameTable.txt".
    static QString filePath(const QString &relative);

    // "\" turned into the platform's separator ("/" on Linux).
    static QString toNative(const QString &relative);
};
