#pragma once

#include <QDateTime>
#include <QPair>
#include <QSqlRecord>
#include <QString>

// What the recording manager shows of an index row and which rows its filters keep; widget-free.
namespace RecordFilter {

// -1 in a field: any value.
struct Filter
{
    qint64 devID = -1;
    int type = -1;
    qint64 zoneMagic = -1;
    qint64 groupID = -1;
};

bool matches(const Filter &filter, int devID, int type, int zoneMagic, int groupID);

enum Preset { LastHour, Today, Yesterday, LastSevenDays, PresetCount };

// The search bounds of a preset at `now`. The index search excludes its bounds: a preset starting at
// midnight starts one second before, so that a talk beginning on the stroke of midnight is found.
QPair<QDateTime, QDateTime> presetRange(Preset preset, const QDateTime &now);
// The range the manager opens with: the last and the next day around `now`.
QPair<QDateTime, QDateTime> defaultRange(const QDateTime &now);

// 语音类型 as text: 中转 for relayed (0), 代理 for proxied (1), the number for anything else.
QString typeText(int type);
// Length of a raw recording of `bytes` in ms (16 kHz, 16 bit, mono).
qint64 durationMs(qint64 bytes);
// "hh:mm:ss" (hours may exceed 24).
QString durationText(qint64 ms);
// "123 KB", "4.5 MB", "1.20 GB".
QString sizeText(qint64 bytes);

} // namespace RecordFilter
