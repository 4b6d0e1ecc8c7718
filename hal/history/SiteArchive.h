#pragma once

#include "VelHalApiGlobal.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The site file together with the map and station images, as one zip archive ("site.json" at the top,
// images under "panorama/" as they lie in the application directory).
namespace SiteArchive {

// files: (name inside the archive, path on disk). False with a message when anything cannot be written;
// no partial archive is left behind.
VELHALAPI_EXPORT bool write(const QString &zipPath, const QByteArray &siteJson,
                            const QList<QPair<QString, QString>> &files, QString *error);
// The names inside an archive (for checks); empty when it cannot be read.
VELHALAPI_EXPORT QStringList names(const QString &zipPath);
// One member's bytes, at most maxBytes; empty when missing or larger.
VELHALAPI_EXPORT QByteArray read(const QString &zipPath, const QString &name, qint64 maxBytes);

} // namespace SiteArchive
