#include "QNameTable.h"

#include "CatalogueFile.h"
#include "QNameInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

namespace {
const char kNameTableFile[] = "\\config\\NameTable.txt";
// The file format reads lines in pieces of this many characters; a longer line becomes several lines.
constexpr qint64 kMaxLineChars = 512;
}

QNameTable::QNameTable() = default;

void QNameTable::load() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    CatalogueFile::readFields(kNameTableFile, kMaxLineChars, [this](const QStringList &f) {
        // A line without a comma names nothing: skip it rather than read a missing field.
        if (f.size() >= 2)
            m_entries.append(new QNameInfo(f[0], f[1]));
    });
}

QNameTable::~QNameTable()
{
    qDeleteAll(m_entries);
}

QString QNameTable::getNameBySerial(QString serial) const
{
    load();
    for (const QNameInfo *e : m_entries) {
        if (e->getSerial() == serial)
            return e->getName();
    }
    return QString();
}

QList<QPair<unsigned int, QString>> QNameTable::devIdNames() const
{
    load();
    QList<QPair<unsigned int, QString>> out;
    QList<unsigned int> seen;
    for (const QNameInfo *e : m_entries) {
        if (seen.contains(e->getDevId()))
            continue;
        seen << e->getDevId();
        out.append({ e->getDevId(), e->getName() });
    }
    return out;
}

QString QNameTable::getNameByDevID(unsigned int devId) const
{
    load();
    for (const QNameInfo *e : m_entries) {
        if (e->getDevId() == devId)
            return e->getName();
    }
    return QString();
}

QNameTable::NameCheck QNameTable::checkName(const QString &name)
{
    if (name.size() > MaxNameLength)
        return NameTooLong;
    for (const QChar c : name) {
        if (c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return NameSplitsLine;
    }
    if (!QTextCodec::codecForName("GB2312")->canEncode(name))
        return NameOutsideCodePage;
    return NameStorable;
}

int QNameTable::setNameBySerial(const QString &serial, const QString &name)
{
    if (serial.isEmpty() || serial.size() > MaxNameLength || checkName(serial) != NameStorable
        || checkName(name) != NameStorable)
        return -1;

    const QString path = QAppDir::filePath(QString::fromLatin1(kNameTableFile));
    QByteArray bytes;
    QFile in(path);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly))
            return -2;
        bytes = in.readAll();
        in.close();
    }
    // The reader honours a byte-order mark; so does the writer, and otherwise keeps GB2312.
    QTextCodec *gb = QTextCodec::codecForName("GB2312");
    QTextCodec *codec = QTextCodec::codecForUtfText(bytes, gb);
    const bool utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    const QString eol = bytes.contains("\r\n") ? QStringLiteral("\r\n") : QStringLiteral("\n");

    QStringList lines;
    const QStringList fileLines = codec->toUnicode(bytes).split(eol);
    for (const QString &line : fileLines) {
        // Cut as the reader cuts, so that the entries edited are the entries it reads.
        for (int at = 0; at == 0 || at < line.size(); at += kMaxLineChars)
            lines << line.mid(at, kMaxLineChars);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    bool named = false;
    for (int i = 0; i < lines.size(); ++i) {
        QStringList fields = lines[i].split(QLatin1Char(','));
        if (fields.size() < 2 || fields[0] != serial)
            continue;
        // Later lines of the serial are never read while the first names it; without a name they would be.
        if (name.isEmpty()) {
            lines.removeAt(i--);
            continue;
        }
        if (named)
            continue;
        fields[1] = name;
        lines[i] = fields.join(QLatin1Char(','));
        named = true;
    }
    if (!named && !name.isEmpty())
        lines.append(serial + QLatin1Char(',') + name);

    // One conversion for the whole text: a UTF-16 codec writes its mark once, at the start.
    const QString text = lines.isEmpty() ? QString() : lines.join(eol) + eol;
    const QByteArray out = (utf8Mark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + codec->fromUnicode(text);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return -2;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return -2;
    reload();
    return 0;
}

void QNameTable::reload()
{
    qDeleteAll(m_entries);
    m_entries.clear();
    m_loaded = false;
}
