#pragma once

#include "panorama/PanoImageBound.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QString>

// Decoded station images, keyed by path and the file's modification time: the status tick asks for every
// station's image five times a second, and decoding the files again each time would make the monitor
// heavy with many stations. A file replaced on disk has a new modification time and is decoded afresh.
// Within one round (one status tick) each path is checked on disk once, however many stations share it.
// An image whose header declares more pixels than its kind's bound (PanoImageBound) is never decoded: it
// shows as a placeholder, and imageRefused names it once per version of the file.
class QPanoImageCache : public QObject
{
    Q_OBJECT
public:
    explicit QPanoImageCache(QObject *parent = nullptr);

    // Starts a new round: the next request for each path looks at the file again.
    void nextRound() { ++m_round; }

    using Kind = PanoImageBound::Kind;

    // The image at path; a null pixmap when the file is missing or cannot be decoded, the placeholder of its
    // kind when its size is beyond the bound (read from the settings at each decode).
    QPixmap pixmap(const QString &path, Kind kind = Kind::Station);
    // Why the image at path was refused when it was last looked at; empty when it was not.
    QString refusal(const QString &path) const { return m_entries.value(path).refusal; }

    // What shows in place of a refused image: the map's placeholder fills the scene and says why.
    static QPixmap placeholder(Kind kind, const QString &why);

    // The image at path drawn at the given opacity, made once per decode of the file (null when the image
    // is): the blink shows it every other tick, and the repaint check compares cache keys.
    QPixmap dimmedPixmap(const QString &path, qreal opacity, Kind kind = Kind::Station);

    // Number of decodes done so far (files read from disk).
    int decodeCount() const { return m_decodes; }
    void clear() { m_entries.clear(); }

signals:
    // A new version of the file at path was refused.
    void imageRefused(const QString &path, const QString &why);
    // An image was refused, or one refused before is taken now.
    void refusalsChanged();

private:
    struct Entry
    {
        QDateTime modified;
        qint64 bytes = -1;
        quint64 checkedRound = 0;
        QPixmap pixmap;
        QPixmap dimmed;
        qreal dimmedOpacity = -1;
        QString refusal;
    };
    QHash<QString, Entry> m_entries;
    quint64 m_round = 0;
    int m_decodes = 0;
};
