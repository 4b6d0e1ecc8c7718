#include "QPanoImageCache.h"

#include <QFileInfo>
#include <QPainter>

QPanoImageCache::QPanoImageCache(QObject *parent)
    : QObject(parent)
{
}

QPixmap QPanoImageCache::pixmap(const QString &path)
{
    if (path.isEmpty())
        return QPixmap();
    auto it = m_entries.find(path);
    if (it != m_entries.end() && it->checkedRound == m_round)
        return it->pixmap;

    const QFileInfo info(path);
    Entry entry;
    entry.checkedRound = m_round;
    if (info.isFile()) {
        entry.modified = info.lastModified();
        entry.bytes = info.size();
    }
    // The size is compared too: a copy made within the file system's time resolution still differs in it.
    if (it != m_entries.end() && it->modified == entry.modified && it->bytes == entry.bytes) {
        it->checkedRound = m_round;
        return it->pixmap;
    }
    if (info.isFile()) {
        ++m_decodes;
        entry.pixmap = QPixmap(path);
    }
    m_entries.insert(path, entry);
    return entry.pixmap;
}

QPixmap QPanoImageCache::dimmedPixmap(const QString &path, qreal opacity)
{
    const QPixmap image = pixmap(path);
    if (image.isNull())
        return QPixmap();
    // pixmap() left the entry for this path in place, decoded or not.
    Entry &entry = m_entries[path];
    if (entry.dimmedOpacity != opacity || entry.dimmed.isNull()) {
        QPixmap faded(image.size());
        faded.setDevicePixelRatio(image.devicePixelRatio());
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(opacity);
        p.drawPixmap(0, 0, image);
        p.end();
        entry.dimmed = faded;
        entry.dimmedOpacity = opacity;
    }
    return entry.dimmed;
}
