/*
 * Packs the site file and its images into one zip through libzip, and reads such an archive back.
 * Writing queues the members first and produces the file when the archive is closed, so errors can
 * surface at any step up to the close. Reading opens the archive read-only and discards the handle
 * at the end; one path lists names, one fetches a single member, and one takes in the images under
 * strict checks. The functions share no state: each call opens and releases its own handle.
 */
#include "SiteArchive.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include "SiteFile.h"
#include "panorama/PanoImageBound.h"

#include <zip.h>

namespace SiteArchive {

bool write(const QString &zipPath, const QByteArray &siteJson, const QList<QPair<QString, QString>> &files,
           QString *error)
{
    // Callers release the zip handle before calling this, so the removal acts on a path libzip no
    // longer works on.
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        QFile::remove(zipPath);
        return false;
    };
    QFile::remove(zipPath);
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        return failed(QCoreApplication::translate("SiteArchive", "无法创建 %1").arg(zipPath));
    // libzip reads the sources when the archive is closed: the bytes must live until then.
    QList<QByteArray> keep { siteJson };
    // The final 0 tells libzip not to free the buffer, which stays owned by `keep`. Growing the
    // list moves only the QByteArray handles, not the bytes they point to, so pointers given out
    // earlier stay valid.
    auto add = [&](const QString &name, const QByteArray &bytes) {
        zip_source_t *src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!src)
            return false;
        if (zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // The archive takes over the source only when the add succeeds; after a failure it is
            // still ours to free.
            zip_source_free(src);
            return false;
        }
        return true;
    };
    bool ok = add(QStringLiteral("site.json"), keep.first());
    for (const auto &f : files) {
        if (!ok)
            break;
        QFile in(f.second);
        if (!in.open(QIODevice::ReadOnly)) {
            zip_discard(z);
            return failed(QCoreApplication::translate("SiteArchive", "无法读取图片 %1").arg(f.second));
        }
        keep.append(in.readAll());
        ok = add(f.first, keep.last());
    }
    if (!ok) {
        zip_discard(z);
        return failed(QCoreApplication::translate("SiteArchive", "无法写入 %1").arg(zipPath));
    }
    // A failed close leaves the handle open, so it must still be discarded, and its error text has
    // to be copied out before that.
    if (zip_close(z) < 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(z));
        zip_discard(z);
        return failed(QCoreApplication::translate("SiteArchive", "无法写入 %1：%2").arg(zipPath, why));
    }
    return true;
}

QStringList names(const QString &zipPath)
{
    QStringList out;
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!z)
        return out;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i)
        out << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
    zip_discard(z);
    return out;
}

// A short read also yields an empty array, so callers never get a truncated member, but cannot
// tell a failure from a member of zero length.
QByteArray read(const QString &zipPath, const QString &name, qint64 maxBytes)
{
    QByteArray out;
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!z)
        return out;
    zip_stat_t st;
    if (zip_stat(z, name.toUtf8().constData(), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
        && qint64(st.size) <= maxBytes) {
        if (zip_file_t *f = zip_fopen(z, name.toUtf8().constData(), 0)) {
            out.resize(int(st.size));
            if (zip_fread(f, out.data(), st.size) != zip_int64_t(st.size))
                out.clear();
            zip_fclose(f);
        }
    }
    zip_discard(z);
    return out;
}

bool looksLikeImage(const QByteArray &bytes)
{
    // The signatures themselves: the library has no image decoder (no Qt Gui), and the map page decodes later.
    return bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("\xff\xd8\xff") || bytes.startsWith("GIF87a")
        || bytes.startsWith("GIF89a") || (bytes.startsWith("BM") && bytes.size() > 26);
}

// Images gather in a local list and reach `out` only after the last member has passed. The first
// non-empty `why` ends the loop, and the single discard below it serves success and refusal alike.
bool readImages(const QString &zipPath, QList<SiteImage> *out, QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!z)
        return refuse(QCoreApplication::translate("SiteArchive", "无法读取 zip 文件 %1").arg(zipPath));
    QList<SiteImage> images;
    QString why;
    qint64 total = 0;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n && why.isEmpty(); ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || !(st.valid & ZIP_STAT_SIZE)) {
            why = QCoreApplication::translate("SiteArchive", "zip 文件的第 %1 项无法读取").arg(i + 1);
            break;
        }
        const QString name = QString::fromUtf8(st.name);
        // Only messages use the shortened name; the checks and the result keep the full one.
        const QString shown = name.left(128);
        if (name == QLatin1String("site.json") || name == QLatin1String("panorama/")
            || name == QLatin1String("panorama/images/"))
            continue;
        const QString prefix = QStringLiteral("panorama/images/");
        const bool isMap = name == QLatin1String("panorama/Map.png");
        // For "panorama/images/a.png" the part tested as a plain file name is "a.png".
        if (!isMap && !(name.startsWith(prefix) && SiteFile::isPlainFileName(name.mid(prefix.size())))) {
            why = QCoreApplication::translate("SiteArchive", "zip 中的 \"%1\" 不是地图或站点图片的位置").arg(shown);
            break;
        }
        if (images.size() >= MaxImages) {
            why = QCoreApplication::translate("SiteArchive", "zip 中的图片超过 %1 个").arg(MaxImages);
            break;
        }
        // The sizes the archive declares are checked before anything is unpacked; the read stops at them.
        if (qint64(st.size) > MaxImageBytes) {
            why = QCoreApplication::translate("SiteArchive", "zip 中的 \"%1\" 过大（最多 %2 字节）")
                      .arg(shown)
                      .arg(MaxImageBytes);
            break;
        }
        total += qint64(st.size);
        // Reaching the bound exactly is allowed: four images of 16 MiB make 64 MiB and pass, one
        // more byte is refused.
        if (total > MaxImagesBytes) {
            why = QCoreApplication::translate("SiteArchive", "zip 中的图片合计超过 %1 字节").arg(MaxImagesBytes);
            break;
        }
        QByteArray bytes(int(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        // A member of zero length passes this comparison and is refused by the signature check
        // instead.
        const bool read = f && zip_fread(f, bytes.data(), st.size) == zip_int64_t(st.size);
        if (f)
            zip_fclose(f);
        if (!read) {
            why = QCoreApplication::translate("SiteArchive", "zip 中的 \"%1\" 无法解压").arg(shown);
            break;
        }
        if (!looksLikeImage(bytes)) {
            why = QCoreApplication::translate("SiteArchive", "zip 中的 \"%1\" 不是 PNG、JPEG、BMP 或 GIF 图片")
                      .arg(shown);
            break;
        }
        // The signature says nothing of the size: a kilobyte can declare gigapixels. The header decides.
        why = PanoImageBound::checkBytes(bytes, shown, PanoImageBound::maxPixels(PanoImageBound::kindOf(name)));
        if (!why.isEmpty()) {
            why = QCoreApplication::translate("SiteArchive", "zip 中的 %1").arg(why);
            break;
        }
        // A repeated name sets `why`, which ends the outer loop; the copy appended below is
        // dropped with the rest of the list.
        for (const SiteImage &other : qAsConst(images)) {
            if (other.name == name)
                why = QCoreApplication::translate("SiteArchive", "zip 中的 \"%1\" 出现了两次").arg(shown);
        }
        images.append({ name, bytes });
    }
    zip_discard(z);
    if (!why.isEmpty())
        return refuse(why);
    *out = images;
    return true;
}

} // namespace SiteArchive
