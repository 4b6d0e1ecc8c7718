#include "RecordFiles.h"

#include "QRecordPath.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTime>
#include <algorithm>

namespace RecordFiles {

bool isPlausibleTime(const QString &indexTime, const QDateTime &now)
{
    if (!QRecordPath::isIndexTime(indexTime))
        return false;
    // Date and time each on their own: the local time zone (a daylight-saving gap) does not enter.
    const QDate date = QDate::fromString(indexTime.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(indexTime.mid(11), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return false;
    return indexTime <= QRecordPath::indexTime(now.addDays(MaxDaysAhead));
}

QList<Entry> scan(int limit, const Clock *clock)
{
    const QDateTime now = clock->localNow();
    QList<Entry> found;
    // Station folders only: a link or a file in their place is not followed.
    QDirIterator stations(QRecordPath::voiceDir(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (stations.hasNext() && found.size() < limit) {
        stations.next();
        int folderDevID = 0;
        if (!QRecordPath::parseNumber(stations.fileName(), &folderDevID))
            continue;
        QDirIterator files(stations.filePath(), { QStringLiteral("*.snd") }, QDir::Files | QDir::NoSymLinks);
        while (files.hasNext() && found.size() < limit) {
            files.next();
            Entry e;
            if (!QRecordPath::parseFileName(files.fileName(), &e.DevID, &e.Type, &e.ZoneMagic, &e.GroupID, &e.time)
                || e.DevID != folderDevID || !isPlausibleTime(e.time, now))
                continue;
            e.path = QRecordPath::filePath(e.DevID, e.Type, e.ZoneMagic, e.GroupID, e.time);
            // The folder must be the one the rule names ("017" is not the folder of 17).
            if (QDir::cleanPath(QFileInfo(e.path).absoluteFilePath()) != QDir::cleanPath(files.fileInfo().absoluteFilePath()))
                continue;
            found.append(e);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Entry &a, const Entry &b) { return a.time < b.time; });
    return found;
}

} // namespace RecordFiles
