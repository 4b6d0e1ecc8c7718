/*
 * Checks date and time texts in Chinese and English against fixed examples, then checks that an
 * edit field set up with the same language shows and reads back the same form. Language and locale
 * are passed in explicitly, so the expected texts do not depend on the machine's own language.
 * Invalid values have to give an empty text.
 */
#include "common/UiDateTime.h"

#include <QDateTimeEdit>
#include <QRegularExpression>
#include <QtTest>

using UiLanguage::Language;

// Lets the language be used as a test data column and fetched again. It has to stand outside any
// namespace and before the first such use.
Q_DECLARE_METATYPE(UiLanguage::Language)

// Dates as the operator reads them, in either language; never ISO's "T".
class tst_UiDateTime : public QObject
{
    Q_OBJECT
private slots:
    void dateTimeText_data();
    void dateTimeText();
    void invalidIsEmpty();
    void editShowsTheSameForm_data();
    void editShowsTheSameForm();
};

void tst_UiDateTime::dateTimeText_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("date");

    const QDateTime evening(QDate(2027, 1, 3), QTime(20, 5, 9));
    const QDateTime morning(QDate(2025, 12, 24), QTime(7, 0, 0));
    QTest::newRow("Chinese evening: 24-hour clock") << evening << Language::Chinese << "2027年1月3日 20:05:09"
                                                    << "2027年1月3日";
    QTest::newRow("English evening: day, month name, year") << evening << Language::English << "3 Jan 2027 20:05:09"
                                                            << "3 Jan 2027";
    QTest::newRow("Chinese morning keeps the leading zero of the hour")
        << morning << Language::Chinese << "2025年12月24日 07:00:00"
        << "2025年12月24日";
    QTest::newRow("English morning") << morning << Language::English << "24 Dec 2025 07:00:00"
                                     << "24 Dec 2025";
    // A time given in UTC is shown in local time, as every other time on the page.
    QTest::newRow("UTC shown as local time") << evening.toUTC() << Language::English << "3 Jan 2027 20:05:09"
                                             << "3 Jan 2027";
}

void tst_UiDateTime::dateTimeText()
{
    QFETCH(QDateTime, time);
    QFETCH(Language, language);
    QFETCH(QString, text);
    QFETCH(QString, date);
    const QString shown = UiDateTime::dateTimeText(time, language);
    QCOMPARE(shown, text);
    // Looks for a T between two digits, the way ISO joins date and time, so a T elsewhere in a
    // text would not count.
    QVERIFY2(!shown.contains(QRegularExpression(QStringLiteral("\\dT\\d"))), qPrintable(shown));
    // dateText() gets a bare date with no time zone, so the UTC case has to be turned into local
    // time first.
    QCOMPARE(UiDateTime::dateText(time.toLocalTime().date(), language), date);
    // The part after the last space is the time in both languages: "3 Jan 2027 20:05:09" gives
    // "20:05:09".
    QCOMPARE(UiDateTime::timeText(time.toLocalTime().time()), text.section(QLatin1Char(' '), -1));
}

void tst_UiDateTime::invalidIsEmpty()
{
    QCOMPARE(UiDateTime::dateTimeText(QDateTime(), Language::Chinese), QString());
    QCOMPARE(UiDateTime::dateText(QDate(), Language::English), QString());
    QCOMPARE(UiDateTime::timeText(QTime()), QString());
}

void tst_UiDateTime::editShowsTheSameForm_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("Chinese") << Language::Chinese << "2027年1月3日 20:05";
    QTest::newRow("English") << Language::English << "3 Jan 2027 20:05";
}

// The history's range fields show what the rows show, and read back what they show.
void tst_UiDateTime::editShowsTheSameForm()
{
    QFETCH(Language, language);
    QFETCH(QString, text);
    QDateTimeEdit edit;
    // Supplies the month name: with another locale the English format would not give "Jan".
    edit.setLocale(UiDateTime::locale(language));
    edit.setDisplayFormat(UiDateTime::editFormat(language));
    edit.setDateTime(QDateTime(QDate(2027, 1, 3), QTime(20, 5, 9)));
    QCOMPARE(edit.text(), text);
    // The seconds are not part of the edit format, so 20:05:09 is shown as 20:05 and reads back as
    // 20:05:00.
    QCOMPARE(edit.locale().toDateTime(text, UiDateTime::editFormat(language)),
             QDateTime(QDate(2027, 1, 3), QTime(20, 5)));
}

QTEST_MAIN(tst_UiDateTime)
#include "tst_UiDateTime.moc"
