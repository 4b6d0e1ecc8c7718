/*
 * Serves images from a hash of entries: a repeated request within a round costs a lookup, a later
 * round costs a look at the file's time and size, and a new or changed file costs a decode.
 * pixmap() does this and stores failures as well as pictures; dimmedPixmap() goes through it first
 * and keeps a faded copy on the same entry. Without nextRound() between ticks, a replaced file
 * goes unnoticed.
 */
#include "QPanoImageCache.h"

#include "NetMonitorLogic.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

QPanoImageCache::QPanoImageCache(QObject *parent)
    : QObject(parent)
{
}

QPixmap QPanoImageCache::pixmap(const QString &path, Kind kind)
{
    if (path.isEmpty())
        return QPixmap();
    auto it = m_entries.find(path);
    if (it != m_entries.end() && it->checkedRound == m_round)
        return it->pixmap;

    const QFileInfo info(path);
    // A missing file leaves the defaults, an invalid time and -1 bytes, so the next round finds it
    // unchanged and emits nothing. An empty file has 0 bytes and so differs from a missing one.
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
        const QImage image = PanoImageBound::read(path, PanoImageBound::maxPixels(kind), &entry.refusal);
        if (!entry.refusal.isEmpty()) {
            entry.pixmap = placeholder(kind, entry.refusal);
        } else {
            ++m_decodes;
            entry.pixmap = QPixmap::fromImage(image);
        }
    }
    // Read before the insert, which overwrites the old entry together with its faded copy.
    const bool wasRefused = it != m_entries.end() && !it->refusal.isEmpty();
    m_entries.insert(path, entry);
    // The entry is already stored here, so a slot that calls refusal() gets the new answer.
    if (!entry.refusal.isEmpty())
        emit imageRefused(path, entry.refusal);
    if (wasRefused || !entry.refusal.isEmpty())
        emit refusalsChanged();
    return entry.pixmap;
}

QPixmap QPanoImageCache::dimmedPixmap(const QString &path, qreal opacity, Kind kind)
{
    const QPixmap image = pixmap(path, kind);
    if (image.isNull())
        return QPixmap();
    // pixmap() left the entry for this path in place, decoded or not.
    Entry &entry = m_entries[path];
    // One opacity is kept per entry; the initial -1 matches no real opacity.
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

QPixmap QPanoImageCache::placeholder(Kind kind, const QString &why)
{
    // The map's stands for the whole scene, so that the stations keep their places on a visible ground.
    const QSize size = kind == Kind::Map ? QSize(PANO_SCENE_WIDTH, PANO_SCENE_HEIGHT) : QSize(32, 32);
    QPixmap out(size);
    out.fill(QColor(236, 236, 236));
    QPainter p(&out);
    p.setPen(QPen(QColor(208, 16, 16), kind == Kind::Map ? 4 : 2));
    // For 32 x 32 the lines run at 1 and 30, so a pen 2 wide stays within the picture.
    p.drawRect(QRect(QPoint(0, 0), size).adjusted(1, 1, -2, -2));
    if (kind == Kind::Map) {
        QFont font = p.font();
        font.setPixelSize(28);
        p.setFont(font);
        p.drawText(QRect(QPoint(0, 0), size).adjusted(60, 60, -60, -60), Qt::AlignCenter | Qt::TextWordWrap,
                   tr("地图图片未加载") + QLatin1Char('\n') + why);
    } else {
        p.drawLine(6, 6, 25, 25);
        p.drawLine(25, 6, 6, 25);
    }
    p.end();
    return out;
}
