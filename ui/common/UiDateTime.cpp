/*
 * Turns dates and times into display text by pairing a date pattern with a locale, both chosen by
 * the same language so that month names suit the pattern. A language other than English gets the
 * Chinese form.
 */
#include "UiDateTime.h"

namespace UiDateTime {

namespace {
QString dateFormat(UiLanguage::Language language)
{
    return language == UiLanguage::Language::English ? QStringLiteral("d MMM yyyy") : QStringLiteral("yyyy年M月d日");
}
} // namespace

QLocale locale(UiLanguage::Language language)
{
    return language == UiLanguage::Language::English ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                                     : QLocale(QLocale::Chinese, QLocale::China);
}

QString dateTimeText(const QDateTime &time, UiLanguage::Language language)
{
    if (!time.isValid())
        return QString();
    // Local time can change the date too: 23:30 UTC reads 07:30 on the next day at UTC+8.
    return locale(language).toString(time.toLocalTime(), dateFormat(language) + QStringLiteral(" HH:mm:ss"));
}

QString dateText(const QDate &date, UiLanguage::Language language)
{
    return date.isValid() ? locale(language).toString(date, dateFormat(language)) : QString();
}

QString timeText(const QTime &time)
{
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString editFormat(UiLanguage::Language language)
{
    return dateFormat(language) + QStringLiteral(" HH:mm");
}

} // namespace UiDateTime
