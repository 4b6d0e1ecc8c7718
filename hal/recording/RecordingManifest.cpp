#include "RecordingManifest.h"

#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

namespace RecordingManifest {

namespace {
QString isoMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

bool parseIsoMs(const QJsonValue &v, qint64 *ms)
{
    const QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        return false;
    *ms = t.toMSecsSinceEpoch();
    return true;
}

bool isHex64(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{64}$"));
    return re.match(s).hasMatch();
}

// A path leaves the data directory neither upwards nor from its root.
bool pathInside(const QString &path)
{
    return !path.isEmpty() && !QDir::isAbsolutePath(path) && !path.startsWith(QLatin1String(".."))
        && QDir::cleanPath(path) == path;
}

bool saveFile(const QString &path, const QByteArray &data, QString *why)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        *why = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}
}

QByteArray encode(const Manifest &manifest)
{
    QJsonArray files;
    for (const Entry &e : manifest.files) {
        files.append(QJsonObject { { QStringLiteral("path"), e.path },
                                   { QStringLiteral("size"), double(e.size) },
                                   { QStringLiteral("sha256"), e.sha256 },
                                   { QStringLiteral("firstFrame"), isoMs(e.firstFrameMs) },
                                   { QStringLiteral("lastFrame"), isoMs(e.lastFrameMs) } });
    }
    QJsonArray removed;
    for (const Removal &r : manifest.removed)
        removed.append(QJsonObject { { QStringLiteral("path"), r.path },
                                     { QStringLiteral("removed"), isoMs(r.removedMs) },
                                     { QStringLiteral("why"), r.why } });
    QJsonObject o;
    o.insert(QStringLiteral("format"), QLatin1String(Format));
    o.insert(QStringLiteral("sequence"), manifest.sequence);
    o.insert(QStringLiteral("created"), manifest.created);
    o.insert(QStringLiteral("previous"), manifest.previous);
    o.insert(QStringLiteral("previousName"), manifest.previousName);
    o.insert(QStringLiteral("files"), files);
    o.insert(QStringLiteral("removed"), removed);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool decode(const QByteArray &bytes, Manifest *manifest, QString *why)
{
    if (bytes.size() > MaxBytes) {
        *why = QStringLiteral("larger than %1 bytes").arg(MaxBytes);
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (!doc.isObject()) {
        *why = QStringLiteral("not JSON: %1").arg(error.errorString());
        return false;
    }
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toString() != QLatin1String(Format)) {
        *why = QStringLiteral("format is not %1").arg(QLatin1String(Format));
        return false;
    }
    Manifest m;
    m.sequence = o.value(QStringLiteral("sequence")).toInt(0);
    m.created = o.value(QStringLiteral("created")).toString();
    m.previous = o.value(QStringLiteral("previous")).toString();
    m.previousName = o.value(QStringLiteral("previousName")).toString();
    if (m.sequence < 1 || (!m.previous.isEmpty() && !isHex64(m.previous))) {
        *why = QStringLiteral("sequence or previous missing or malformed");
        return false;
    }
    const QJsonArray files = o.value(QStringLiteral("files")).toArray();
    const QJsonArray removed = o.value(QStringLiteral("removed")).toArray();
    if (files.size() > MaxEntries || removed.size() > MaxEntries) {
        *why = QStringLiteral("more than %1 files").arg(MaxEntries);
        return false;
    }
    for (const QJsonValue &v : files) {
        const QJsonObject f = v.toObject();
        Entry e;
        e.path = f.value(QStringLiteral("path")).toString();
        e.size = qint64(f.value(QStringLiteral("size")).toDouble(-1));
        e.sha256 = f.value(QStringLiteral("sha256")).toString();
        // A path leaves the data directory neither upwards nor from its root.
        if (!pathInside(e.path) || e.size < 0 || !isHex64(e.sha256)
            || !parseIsoMs(f.value(QStringLiteral("firstFrame")), &e.firstFrameMs)
            || !parseIsoMs(f.value(QStringLiteral("lastFrame")), &e.lastFrameMs)) {
            *why = QStringLiteral("a malformed file entry (%1)").arg(e.path.left(200));
            return false;
        }
        m.files.append(e);
    }
    for (const QJsonValue &v : removed) {
        const QJsonObject f = v.toObject();
        Removal r;
        r.path = f.value(QStringLiteral("path")).toString();
        r.why = f.value(QStringLiteral("why")).toString().left(200);
        if (!pathInside(r.path) || !parseIsoMs(f.value(QStringLiteral("removed")), &r.removedMs)) {
            *why = QStringLiteral("a malformed removal (%1)").arg(r.path.left(200));
            return false;
        }
        m.removed.append(r);
    }
    *manifest = m;
    return true;
}

QString fileName(int sequence, const QDateTime &utc)
{
    return QStringLiteral("%1-%2.json")
        .arg(sequence, 8, 10, QLatin1Char('0'))
        .arg(utc.toUTC().toString(QStringLiteral("yyyyMMddTHHmmsszzz'Z'")));
}

QStringList list(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name);
}

QString writeNext(const QString &dataDir, const RecordingSeal::Key &key, const QList<Entry> &files,
                  const QList<Removal> &removed, const QDateTime &utcNow, QString *name)
{
    const QString folder = QDir(dataDir).filePath(QLatin1String(Folder));
    if (!SafeFile::makeDir(folder))
        return QStringLiteral("cannot make %1").arg(folder);
    Manifest m;
    m.sequence = 1;
    const QStringList names = list(folder);
    if (!names.isEmpty()) {
        // The head of the chain is the last manifest by name; its own sequence gives the next one.
        QFile head(QDir(folder).filePath(names.last()));
        if (!head.open(QIODevice::ReadOnly) || head.size() > MaxBytes)
            return QStringLiteral("cannot read the last manifest %1").arg(names.last());
        const QByteArray bytes = head.readAll();
        Manifest last;
        QString why;
        if (!decode(bytes, &last, &why))
            return QStringLiteral("the last manifest %1 is unreadable: %2").arg(names.last(), why);
        m.sequence = last.sequence + 1;
        m.previous = RecordingSeal::sha256Hex(bytes);
        m.previousName = names.last();
    }
    m.created = utcNow.toUTC().toString(Qt::ISODateWithMs);
    m.files = files;
    m.removed = removed;
    const QString fname = fileName(m.sequence, utcNow);
    const QString path = QDir(folder).filePath(fname);
    const QByteArray bytes = encode(m);
    const QByteArray signature = RecordingSeal::sign(
        key, bytes, QStringLiteral("timestamp:%1\tfile:%2").arg(utcNow.toSecsSinceEpoch()).arg(fname));
    if (signature.isEmpty())
        return QStringLiteral("cannot sign the manifest");
    QString why;
    if (!saveFile(path + QLatin1String(RecordingSeal::SignatureSuffix), signature, &why))
        return why;
    if (!saveFile(path, bytes, &why)) {
        QFile::remove(path + QLatin1String(RecordingSeal::SignatureSuffix));
        return why;
    }
    *name = fname;
    return QString();
}

} // namespace RecordingManifest
