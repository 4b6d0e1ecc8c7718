#pragma once

#include "VelHalApiGlobal.h"

#include <QList>
#include <QString>

// The recordings as the disk holds them, read from their file names alone (the names carry every column of
// the index), for when the index lacks rows or cannot be read at all.
namespace RecordFiles {

struct Entry
{
    int DevID = 0;
    int Type = 0;
    int ZoneMagic = 0;
    int GroupID = 0;
    QString time; // index form, "yyyy-MM-dd hh:mm:ss"
    QString path;
};

// A voice directory holds at most a few hundred thousand recordings; more than this is not read in one go.
constexpr int MaxFiles = 1000000;

// Every regular file under the voice directory whose name the naming rule formed and which lies in the folder
// of its own DevID; anything else there is left alone. At most `limit` entries, oldest first.
VELHALAPI_EXPORT QList<Entry> scan(int limit = MaxFiles);

} // namespace RecordFiles
