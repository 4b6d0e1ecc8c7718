/*
 * Decides which index rows a filter keeps and turns row values into the text and search bounds
 * shown. The functions keep no state, and the current time comes in as an argument, so a range can
 * be checked for a fixed moment. The output of durationMs is in the unit durationText takes.
 */
#include "RecordFilter.h"

#include <QCoreApplication>

namespace RecordFilter {

bool matches(const Filter &f, int devID, int type, int zoneMagic, int groupID)
{
    // Index values are stored as signed 32-bit; filters compare their unsigned reading as the table shows it.
    return (f.devID < 0 || f.devID == qint64(devID) || f.devID == qint64(quint32(devID)))
           && (f.type < 0 || f.type == type)
           && (f.zoneMagic < 0 || f.zoneMagic == qint64(zoneMagic) || f.zoneMagic == qint64(quint32(zoneMagic)))
           && (f.groupID < 0 || f.groupID == qint64(groupID) || f.groupID == qint64(quint32(groupID)));
}

QPair<QDateTime, QDateTime> presetRange(Preset preset, const QDateTime &now)
{
    const QDateTime midnight(now.date(), QTime(0, 0));
    switch (preset) {
    case LastHour:
        return { now.addSecs(-3600), now.addSecs(1) };
    case Today:
        // Both ends are built from a date at 00:00 instead of adding 86400 seconds, so a day with
        // a clock change keeps its true length.
        return { midnight.addSecs(-1), QDateTime(now.date().addDays(1), QTime(0, 0)) };
    case Yesterday:
        return { QDateTime(now.date().addDays(-1), QTime(0, 0)).addSecs(-1), midnight };
    case LastSevenDays:
        return { now.addDays(-7), now.addSecs(1) };
    case PresetCount:
        break;
    }
    return defaultRange(now);
}

QPair<QDateTime, QDateTime> defaultRange(const QDateTime &now)
{
    return { now.addDays(-1), now.addDays(1) };
}

QString typeText(int type)
{
    if (type == 0)
        return QCoreApplication::translate("RecordFilter", "中转");
    if (type == 1)
        return QCoreApplication::translate("RecordFilter", "代理");
    return QString::number(type);
}

qint64 durationMs(qint64 bytes)
{
    // Multiplying before dividing keeps the part below a second: 48000 bytes give 1500 ms.
    return bytes > 0 ? bytes * 1000 / 32000 : 0;
}

QString durationText(qint64 ms)
{
    const qint64 s = ms / 1000;
    return QString::asprintf("%02lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

QString sizeText(qint64 bytes)
{
    // Rounds up, so 1 byte shows as 1 KB and only an empty file as 0 KB.
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
    if (bytes < qint64(1024) * 1024 * 1024)
        return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(double(bytes) / (1024.0 * 1024 * 1024), 0, 'f', 2);
}

} // namespace RecordFilter
