#include "QNameTable.h"

#include "CatalogueFile.h"
#include "QNameInfo.h"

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
