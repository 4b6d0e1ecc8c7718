#include "QNameTable.h"

#include "QAppDir.h"
#include "QNameInfo.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

namespace {
const char kNameTableFile[] = "\\config\\NameTable.txt";
// The file format reads lines in pieces of this many characters; a longer line becomes several lines.
constexpr qint64 kMaxLineChars = 512;
}

QNameTable::QNameTable()
{
    QFile file(QAppDir::filePath(QString::fromLatin1(kNameTableFile)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // The file is GB2312. Named here rather than left to the locale codec: on Linux the program keeps the
    // locale codec of the file system, so that file names with Chinese characters stay reachable. A
    // byte-order mark still selects the matching Unicode encoding (auto-detection stays on).
    QTextStream in(&file);
    in.setCodec("GB2312");
    while (!in.atEnd()) {
        const QStringList f = in.readLine(kMaxLineChars).split(QLatin1Char(','));
        // A line without a comma names nothing: skip it rather than read a missing field.
        if (f.size() < 2)
            continue;
        m_entries.append(new QNameInfo(f[0], f[1]));
    }
}

QNameTable::~QNameTable()
{
    qDeleteAll(m_entries);
}

QString QNameTable::getNameBySerial(QString serial) const
{
    for (const QNameInfo *e : m_entries) {
        if (e->getSerial() == serial)
            return e->getName();
    }
    return QString();
}

QString QNameTable::getNameByDevID(unsigned int devId) const
{
    for (const QNameInfo *e : m_entries) {
        if (e->getDevId() == devId)
            return e->getName();
    }
    return QString();
}
