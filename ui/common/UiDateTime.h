#pragma once

#include "UiLanguage.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates and times as the operator reads them: in the interface's language (month names, 年月日), on a
// 24-hour clock with seconds, in local time; never the ISO form with its "T". Every date the pages show goes
// through here, so that one window cannot write "2027-01-03T20:25:31" beside another's "3 Jan 2027".
namespace UiDateTime {

// The locale of the language: Chinese (China) or English (United Kingdom: day before month, 24-hour).
QLocale locale(UiLanguage::Language language = UiLanguage::current());

// "2027年1月3日 20:25:31" / "3 Jan 2027 20:25:31"; empty for an invalid time.
QString dateTimeText(const QDateTime &time, UiLanguage::Language language = UiLanguage::current());
// "2027年1月3日" / "3 Jan 2027"; empty for an invalid date.
QString dateText(const QDate &date, UiLanguage::Language language = UiLanguage::current());
// "20:25:31" in either language; empty for an invalid time.
QString timeText(const QTime &time);

// The display format of a date-and-time field down to the minute, in the same form ("d MMM yyyy HH:mm");
// give the field locale() too, so that its month names are the interface's.
QString editFormat(UiLanguage::Language language = UiLanguage::current());

} // namespace UiDateTime
