#pragma once

#include <QString>
#include <QtGlobal>

// Time texts and slider arithmetic of the voice page, kept free of widgets so that they can be checked
// case by case.
namespace RecordTimeText {

// Elapsed recording time split into fixed-length years (365 days), months (30 days), days, hours,
// minutes and seconds, each unit taking the remainder of the previous one: "%d-%d-%d %d:%d:%d".
QString elapsedText(qint64 seconds);

// Elapsed recording time as a clock: "hh:mm:ss", with the whole days in front once it passes a day
// ("2天 03:04:05"); a negative time (clock set back) shows as 00:00:00.
QString elapsedClockText(qint64 seconds);

// One half of the player's time label: "mm:ss.mmm" ("%02d:%02d.%03d") with minutes, seconds and milliseconds.
QString playTimeText(quint32 mills);

// Play position as a whole percent of the file, truncated. A file shorter than one block has a total
// of 0 and always stands at 0 %.
quint32 playPercent(quint32 mills, quint32 totalMills);

// Position a slider value (percent, 0 ... 100) stands for. 64-bit intermediate: a long file times 100
// would not fit 32 bits.
quint32 sliderMills(int sliderValue, quint32 totalMills);

} // namespace RecordTimeText
