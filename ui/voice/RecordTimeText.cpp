/*
 * Formats recording and playing times and converts between a play position and a slider
 * percentage. Everything is integer arithmetic on the arguments. playPercent and sliderMills both
 * truncate, so a round trip can lose a step: 50 % of 3001 ms is 1500 ms, which reads back as 49 %.
 */
#include "RecordTimeText.h"

#include <QCoreApplication>

namespace RecordTimeText {

QString elapsedClockText(qint64 seconds)
{
    const qint64 s = qMax<qint64>(0, seconds);
    // Hours wrap at 24 because the whole days go in front.
    const QString clock = QStringLiteral("%1:%2:%3")
                              .arg((s / 3600) % 24, 2, 10, QLatin1Char('0'))
                              .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
                              .arg(s % 60, 2, 10, QLatin1Char('0'));
    if (s < 86400)
        return clock;
    return QCoreApplication::translate("RecordTimeText", "%1天 %2").arg(s / 86400).arg(clock);
}

namespace {
constexpr qint64 kYear = 31536000;
constexpr qint64 kMonth = 2592000;
constexpr qint64 kDay = 86400;
constexpr qint64 kHour = 3600;
constexpr qint64 kMinute = 60;
} // namespace

QString elapsedText(qint64 seconds)
{
    // A clock set back while recording must not show negative fields.
    qint64 rest = qMax<qint64>(seconds, 0);
    const qint64 years = rest / kYear;
    rest %= kYear;
    // Twelve 30-day months are shorter than a 365-day year, so this field can reach 12: 360 days
    // give "0-12-0 0:0:0".
    const qint64 months = rest / kMonth;
    rest %= kMonth;
    const qint64 days = rest / kDay;
    rest %= kDay;
    const qint64 hours = rest / kHour;
    rest %= kHour;
    const qint64 minutes = rest / kMinute;
    rest %= kMinute;
    return QString::asprintf("%d-%d-%d %d:%d:%d", int(years), int(months), int(days), int(hours), int(minutes),
                             int(rest));
}

QString playTimeText(quint32 mills)
{
    // Minutes don't roll over into hours: 3661005 ms gives "61:01.005".
    return QString::asprintf("%02d:%02d.%03d", int(mills / 60000), int((mills % 60000) / 1000), int(mills % 1000));
}

quint32 playPercent(quint32 mills, quint32 totalMills)
{
    if (totalMills == 0)
        return 0;
    // Not capped: a position beyond the total gives more than 100.
    return quint32(quint64(mills) * 100 / totalMills);
}

quint32 sliderMills(int sliderValue, quint32 totalMills)
{
    if (sliderValue <= 0)
        return 0;
    return quint32(quint64(sliderValue) * totalMills / 100);
}

} // namespace RecordTimeText
