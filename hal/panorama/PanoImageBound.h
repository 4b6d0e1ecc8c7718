#pragma once

#include "VelHalApiGlobal.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// A bound on the pixels of the map and station images, read from the image's header before anything is
// decoded: a file of a kilobyte can declare 20000 x 20000 pixels and take gigabytes once decoded. Every
// place that takes in an image (the site import) or decodes one (the network monitor, the placement editor)
// goes through here. A megapixel here is 1024 x 1024 pixels, so that an 8192 x 8192 map or a 1024 x 1024
// station image fits its default bound exactly.
namespace PanoImageBound {

enum class Kind { Map, Station };

constexpr qint64 PixelsPerMegapixel = 1024 * 1024;
// Settings "panorama/maxMapMegapixels" and "panorama/maxImageMegapixels": defaults and ranges. The upper
// ends keep a decoded image (4 bytes a pixel) within 1 GiB and 256 MiB.
constexpr int DefaultMapMegapixels = 64;
constexpr int MaxMapMegapixels = 256;
constexpr int DefaultStationMegapixels = 1;
constexpr int MaxStationMegapixels = 64;

// The bound in force for a kind of image, in pixels (from the settings store, checked against its range).
VELHALAPI_EXPORT qint64 maxPixels(Kind kind);
// The kind of an image by its place under the application directory ("panorama/Map.png" is the map).
VELHALAPI_EXPORT Kind kindOf(const QString &relativeName);

// Why the image cannot be taken in, in Chinese for the operator and naming `shownName`; empty when its header
// gives a size within maxPixels. An image whose size the header does not give is refused too.
VELHALAPI_EXPORT QString checkBytes(const QByteArray &bytes, const QString &shownName, qint64 maxPixels);

// Decodes the file at path when its header is within the bound. Beyond it: a null image, nothing decoded,
// and the reason in `refusal`. A missing file or one that is no image gives a null image and an empty
// refusal, as before the bound. The size is read from the same open file that is then decoded, so a file
// swapped in between cannot slip past.
VELHALAPI_EXPORT QImage read(const QString &path, qint64 maxPixels, QString *refusal);

} // namespace PanoImageBound
