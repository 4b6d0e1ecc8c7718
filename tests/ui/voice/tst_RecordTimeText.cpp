/*
 * Runs RecordTimeText's conversions against tables of fixed inputs and expected results. For each
 * test, Qt Test first calls the method ending in _data to fill the table, then runs the method
 * without that ending once per row. QFETCH picks the columns by name and type, so a renamed or
 * retyped column has to change in both methods.
 */
#include "voice/RecordTimeText.h"

#include <QtTest>

// Texts and arithmetic of the recording switch's elapsed display and of the player's label and slider.
class tst_RecordTimeText : public QObject
{
    Q_OBJECT
private slots:
    void elapsedSplitsIntoFixedUnits_data();
    void elapsedSplitsIntoFixedUnits();
    void elapsedClock_data();
    void elapsedClock();
    void playTimeIsMinutesSecondsMillis_data();
    void playTimeIsMinutesSecondsMillis();
    void percentAndSeekStayInRange_data();
    void percentAndSeekStayInRange();
};

// The units have fixed lengths, a month 30 days and a year 365, so no calendar date enters the
// result.
void tst_RecordTimeText::elapsedSplitsIntoFixedUnits_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << "0-0-0 0:0:0";
    QTest::newRow("1 h 2 min 5 s") << qint64(3725) << "0-0-0 1:2:5";
    QTest::newRow("31 days: a 30-day month and a day") << qint64(31 * 86400) << "0-1-1 0:0:0";
    QTest::newRow("365 days: one year") << qint64(365 * 86400) << "1-0-0 0:0:0";
    // 364 full days remain: 12 months of 30 take 360 and leave 4, so the month field can read 12.
    QTest::newRow("a second short of a year") << qint64(31536000 - 1) << "0-12-4 23:59:59";
    QTest::newRow("clock set back") << qint64(-5) << "0-0-0 0:0:0";
}

void tst_RecordTimeText::elapsedSplitsIntoFixedUnits()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(RecordTimeText::elapsedText(seconds), text);
}

void tst_RecordTimeText::playTimeIsMinutesSecondsMillis_data()
{
    QTest::addColumn<quint32>("mills");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << quint32(0) << "00:00.000";
    QTest::newRow("first block") << quint32(20) << "00:00.020";
    QTest::newRow("65 s") << quint32(65000) << "01:05.000";
    QTest::newRow("full recording, 20 min") << quint32(1200000) << "20:00.000";
}

void tst_RecordTimeText::playTimeIsMinutesSecondsMillis()
{
    QFETCH(quint32, mills);
    QFETCH(QString, text);
    QCOMPARE(RecordTimeText::playTimeText(mills), text);
}

void tst_RecordTimeText::percentAndSeekStayInRange_data()
{
    QTest::addColumn<quint32>("mills");
    QTest::addColumn<quint32>("total");
    QTest::addColumn<quint32>("percent");
    QTest::addColumn<int>("slider");
    QTest::addColumn<quint32>("seekMills");
    QTest::newRow("half of 65 s") << quint32(32500) << quint32(65000) << quint32(50) << 50 << quint32(32500);
    // 640 * 100 / 65000 is 0.98 and drops to 0. The slider is an input of its own, not the
    // percent: 1 percent of 65000 is 650.
    QTest::newRow("truncates") << quint32(640) << quint32(65000) << quint32(0) << 1 << quint32(650);
    QTest::newRow("end") << quint32(65000) << quint32(65000) << quint32(100) << 100 << quint32(65000);
    // A total of 0 must not become a divisor; both results are 0, even with the slider at 50.
    QTest::newRow("zero-length file") << quint32(0) << quint32(0) << quint32(0) << 50 << quint32(0);
    // 100 times 50 000 000 ms does not fit 32 bits.
    QTest::newRow("very long file") << quint32(49999999) << quint32(50000000) << quint32(99) << 99 << quint32(49500000);
}

void tst_RecordTimeText::percentAndSeekStayInRange()
{
    QFETCH(quint32, mills);
    QFETCH(quint32, total);
    QFETCH(quint32, percent);
    QFETCH(int, slider);
    QFETCH(quint32, seekMills);
    QCOMPARE(RecordTimeText::playPercent(mills, total), percent);
    QCOMPARE(RecordTimeText::sliderMills(slider, total), seekMills);
}

// Unlike elapsedText, this form pads hours, minutes and seconds to two digits and shows a day part
// only from 86400 seconds on.
void tst_RecordTimeText::elapsedClock_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << "00:00:00";
    QTest::newRow("1 h 2 min 5 s") << qint64(3725) << "01:02:05";
    QTest::newRow("a second short of a day") << qint64(86399) << "23:59:59";
    QTest::newRow("one day") << qint64(86400) << "1天 00:00:00";
    QTest::newRow("past a year, days keep counting") << qint64(400 * 86400 + 3661) << "400天 01:01:01";
    QTest::newRow("clock set back") << qint64(-5) << "00:00:00";
}

void tst_RecordTimeText::elapsedClock()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(RecordTimeText::elapsedClockText(seconds), text);
}

QTEST_APPLESS_MAIN(tst_RecordTimeText)
#include "tst_RecordTimeText.moc"
