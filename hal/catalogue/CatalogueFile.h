#pragma once

#include "QAppDir.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

namespace CatalogueFile {

// Hands the comma-separated fields of each line of a catalogue text file in the application directory to
// `onFields`. Lines are read in pieces of at most `maxLineChars` characters: a longer line becomes several
// lines. A file that cannot be opened yields no lines.
template<typename OnFields> void readFields(const char *relativePath, qint64 maxLineChars, OnFields onFields)
{
    QFile file(QAppDir::filePath(QString::fromLatin1(relativePath)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // The files are GB2312. Named here rather than left to the locale codec: on Linux the program keeps the
    // locale codec of the file system, so that file names with Chinese characters stay reachable. A
    // byte-order mark still selects the matching Unicode encoding (auto-detection stays on).
    QTextStream in(&file);
    in.setCodec("GB2312");
    while (!in.atEnd())
        onFields(in.readLine(maxLineChars).split(QLatin1Char(',')));
}

} // namespace CatalogueFile
