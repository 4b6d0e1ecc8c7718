/*
 * Compares the pixel count an image header declares with a bound, so that an oversized image is
 * turned away before its pixels are decoded. A caller can get the kind from a relative name and
 * the bound from that kind, then pass the bound to the check of bytes in memory or to the reading
 * of a file. Both build the same operator message when the bound is exceeded.
 */
#include "PanoImageBound.h"

#include "settings/SettingsStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPanorama)

namespace PanoImageBound {
namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PanoImageBound", text);
}

QString megapixels(qint64 pixels)
{
    // One decimal only when the count is not whole: 1572864 pixels show as 1.5, 67108864 as 64.
    return QString::number(double(pixels) / double(PixelsPerMegapixel), 'f', pixels % PixelsPerMegapixel ? 1 : 0);
}

QString tooLarge(const QString &shownName, const QSize &s, qint64 maxPixels)
{
    return tr("图片“%1”为 %2×%3 像素（%4 百万像素），超过上限 %5 百万像素，未加载")
        .arg(shownName)
        .arg(s.width())
        .arg(s.height())
        .arg(megapixels(qint64(s.width()) * qint64(s.height())), megapixels(maxPixels));
}

// The format named by the file's suffix comes first; the reader falls back to the content when it does not
// match (a station image may be in any format the platform reads, some without a signature).
QString checkHeader(QIODevice *device, const QByteArray &format, const QString &shownName, qint64 maxPixels)
{
    QImageReader reader(device, format);
    const QSize s = reader.size();
    if (!s.isValid() || s.isEmpty())
        return tr("图片“%1”的尺寸无法从文件头读出，未加载").arg(shownName);
    // Widened before multiplying: 50000 x 50000 is 2.5 billion, more than a 32-bit int holds.
    if (qint64(s.width()) * qint64(s.height()) > maxPixels)
        return tooLarge(shownName, s, maxPixels);
    return QString();
}

} // namespace

qint64 maxPixels(Kind kind)
{
    SettingsStore &store = SettingsStore::shared();
    const int mpx = kind == Kind::Map
        ? store.intValue(QStringLiteral("panorama/maxMapMegapixels"), DefaultMapMegapixels, 1, MaxMapMegapixels)
        : store.intValue(QStringLiteral("panorama/maxImageMegapixels"), DefaultStationMegapixels, 1,
                         MaxStationMegapixels);
    return qint64(mpx) * PixelsPerMegapixel;
}

Kind kindOf(const QString &relativeName)
{
    QString name = relativeName;
    // Both separator styles and leading slashes are accepted, so \panorama\Map.png is the map; the
    // comparison is case-sensitive, and anything else counts as a station.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name == QLatin1String("panorama/Map.png") ? Kind::Map : Kind::Station;
}

QString checkBytes(const QByteArray &bytes, const QString &shownName, qint64 maxPixels)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return checkHeader(&buffer, QFileInfo(shownName).suffix().toLower().toLatin1(), shownName, maxPixels);
}

QImage read(const QString &path, qint64 maxPixels, QString *refusal)
{
    if (refusal)
        refusal->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QImageReader reader(&file, format);
    const QSize s = reader.size();
    // Only logged, where checkBytes would return a text: the caller gets a null image without a
    // reason.
    if (!s.isValid() || s.isEmpty()) {
        qCDebug(lcPanorama).noquote() << "image" << path << "gives no size:" << reader.errorString();
        return QImage();
    }
    const qint64 pixels = qint64(s.width()) * qint64(s.height());
    if (pixels > maxPixels) {
        qCWarning(lcPanorama).noquote() << "image" << path << "refused:" << s.width() << "x" << s.height()
                                        << "pixels, bound" << maxPixels;
        if (refusal)
            *refusal = tooLarge(QFileInfo(path).fileName(), s, maxPixels);
        return QImage();
    }
    // The reader that gave the size goes on to decode; a failure here gives a null image with the
    // refusal still empty.
    return reader.read();
}

} // namespace PanoImageBound
