/*
 * Answers name look-ups from an in-memory copy of the name table file, and rewrites that file.
 * Each look-up first calls load(), which reads the file again only when the shared generation has
 * moved on since this table last read it. Writing checks all entries, replaces the file and then
 * bumps the generation, so the tables need no link to one another. The counter has no lock, so all
 * of this belongs on one thread.
 */
#include "QNameTable.h"

#include "CatalogueFile.h"
#include "QNameInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

namespace {
const char kNameTableFile[] = "\\config\\NameTable.txt";
// The file format reads lines in pieces of this many characters; a longer line becomes several lines.
constexpr qint64 kMaxLineChars = 512;
// Bumped by writeTable(); GUI thread only, like every table.
int g_generation = 1;
}

QNameTable::QNameTable() = default;

void QNameTable::load() const
{
    // The loaded flag is set even when the file yields nothing, so a missing file is not retried
    // until writeTable() succeeds.
    if (m_loaded && m_generation == g_generation)
        return;
    // The entries are owned raw pointers: they are deleted before the list is cleared, and none
    // may be kept across a look-up.
    qDeleteAll(m_entries);
    m_entries.clear();
    m_loaded = true;
    m_generation = g_generation;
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

QList<QPair<QString, QString>> QNameTable::entries() const
{
    load();
    QList<QPair<QString, QString>> out;
    out.reserve(m_entries.size());
    for (const QNameInfo *e : m_entries)
        out.append({ e->getSerial(), e->getName() });
    return out;
}

QList<QPair<unsigned int, QString>> QNameTable::devIdNames() const
{
    load();
    QList<QPair<unsigned int, QString>> out;
    // Skipping a DevID already seen keeps the first name, the same one getNameByDevID() returns.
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

// Stops at the first problem and returns its message. Quoted text is cut to 64 characters to keep
// the message short.
QString QNameTable::checkEntries(const QList<QPair<QString, QString>> &entries)
{
    QTextCodec *codec = QTextCodec::codecForName("GB2312");
    for (const auto &e : entries) {
        for (const QString &field : { e.first, e.second }) {
            if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('\n'))
                || field.contains(QLatin1Char('\r')))
                return QCoreApplication::translate("QNameTable", "名称表中 \"%1\" 含有逗号或换行").arg(field.left(64));
            if (codec && !codec->canEncode(field))
                return QCoreApplication::translate("QNameTable", "名称表中 \"%1\" 含有 GB2312 无法表示的字符")
                    .arg(field.left(64));
        }
        // The 1 is the comma: a 24-character serial leaves 512 - 24 - 1 = 487 characters for the
        // name. A longer line would come back from load() in pieces.
        if (e.first.isEmpty() || e.first.size() + e.second.size() + 1 > kMaxLineChars)
            return QCoreApplication::translate("QNameTable", "名称表中 \"%1\" 的序列号为空或行过长")
                .arg(e.first.left(64));
    }
    return QString();
}

bool QNameTable::writeTable(const QList<QPair<QString, QString>> &entries, QString *error)
{
    // Checked before the file is touched, so a rejected list leaves the old table in place.
    const QString why = checkEntries(entries);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    const QString path = QAppDir::filePath(QString::fromLatin1(kNameTableFile));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QCoreApplication::translate("QNameTable", "无法写入 %1：%2").arg(path, out.errorString());
        return false;
    }
    QTextCodec *codec = QTextCodec::codecForName("GB2312");
    QByteArray bytes;
    for (const auto &e : entries)
        bytes += codec->fromUnicode(e.first + QLatin1Char(',') + e.second) + "\r\n";
    out.write(bytes);
    // commit() also fails when the write before it failed, so this one test covers both.
    if (!out.commit()) {
        if (error)
            *error = QCoreApplication::translate("QNameTable", "无法写入 %1：%2").arg(path, out.errorString());
        return false;
    }
    // Bumped only after the new file is in place; earlier, a table could reload the old content
    // and keep it.
    ++g_generation;
    return true;
}
