#pragma once

#include "Clock.h"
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

// A name may be ahead of the clock by this much (the clock or the time zone was set back since); a later one
// was not made by the recorder.
constexpr int MaxDaysAhead = 2;

// Every regular file under the voice directory whose name the naming rule formed, whose time exists (no
// month 13, no 24:00:00) and lies at most MaxDaysAhead after the clock's local time, and which lies in the
// folder of its own DevID; anything else there is left alone. A row made for an impossible or far-future time
// would stay the index's oldest or newest for good, beyond every purge window. At most `limit` entries,
// oldest first.
VELHALAPI_EXPORT QList<Entry> scan(int limit = MaxFiles, const Clock *clock = Clock::system());
// Whether an index-form time names an instant that exists, no later than MaxDaysAhead after `now`.
VELHALAPI_EXPORT bool isPlausibleTime(const QString &indexTime, const QDateTime &now);

} // namespace RecordFiles
