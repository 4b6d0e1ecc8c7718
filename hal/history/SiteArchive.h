#pragma once

#include "VelHalApiGlobal.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One image of an archive: where it goes under the application directory ("panorama/Map.png" or
// "panorama/images/<file name>") and its bytes.
struct SiteImage
{
    QString name;
    QByteArray bytes;
};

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

// Bounds of the images an archive may bring: a map and three images per placement, each the size of a
// large photograph at most.
constexpr qint64 MaxImageBytes = 16 * 1024 * 1024;
constexpr qint64 MaxImagesBytes = 64 * 1024 * 1024;
constexpr int MaxImages = 3001;

// Reads every image of an archive. Besides "site.json" (and folder entries) a member must be
// "panorama/Map.png" or "panorama/images/<plain file name>", hold a PNG, JPEG, BMP or GIF image and stay
// within the bounds above, its header within the pixel bound of its kind (PanoImageBound); otherwise false
// with the reason naming the member, and `out` untouched.
VELHALAPI_EXPORT bool readImages(const QString &zipPath, QList<SiteImage> *out, QString *error);
// Whether the bytes start like an image the map can show (PNG, JPEG, BMP, GIF).
VELHALAPI_EXPORT bool looksLikeImage(const QByteArray &bytes);

} // namespace SiteArchive
