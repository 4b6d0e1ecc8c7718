#include "SiteArchive.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <zip.h>

namespace SiteArchive {

bool write(const QString &zipPath, const QByteArray &siteJson, const QList<QPair<QString, QString>> &files,
           QString *error)
{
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
    auto add = [&](const QString &name, const QByteArray &bytes) {
        zip_source_t *src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!src)
            return false;
        if (zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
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

} // namespace SiteArchive
