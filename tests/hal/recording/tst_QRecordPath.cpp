/*
 * Checks the rule that ties a row of the recording index to the file holding its sound, in both
 * directions. Forwards, a time and four numbers become a path below the application's voice
 * directory; backwards, a file name is split into the same five values. Most of the input is
 * malformed on purpose, because texts with path parts such as ".." must yield an empty path or a
 * refusal. QtTest pairs each test with the function of the same name ending in _data and runs it
 * once per row of that table. Expected paths start from one temporary application directory shared
 * by the whole run.
 */
#include "recording/QRecordPath.h"
#include "support/TestAppDir.h"

#include <QSqlField>
#include <QtTest>

// Lets QVariant hold a QSqlRecord, which addColumn and QFETCH need for the table of rows below.
Q_DECLARE_METATYPE(QSqlRecord)

class tst_QRecordPath : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void isIndexTime_data();
    void isIndexTime();
    void parseNumber_data();
    void parseNumber();
    void pathOfTheNamingRule();
    void fileNameMatchesOpenedInstant();
    void rowsNameFilesOnlyWhenWellFormed_data();
    void rowsNameFilesOnlyWhenWellFormed();
    void textsNameFilesOnlyWhenWellFormed();
    void fileNamesGiveBackTheirRow_data();
    void fileNamesGiveBackTheirRow();

private:
    TestAppDir m_app { TestAppDir::WithoutDatabase };
};

// QtTest calls this once before the other tests, and a failure here keeps them from running, so
// they can rely on the directory being there.
void tst_QRecordPath::initTestCase()
{
    QVERIFY(m_app.isValid());
}

void tst_QRecordPath::isIndexTime_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "2025-03-04 09:15:02" << true;
    QTest::newRow("midnight") << "2025-01-01 00:00:00" << true;
    QTest::newRow("short") << "2025-03-04 09:15:0" << false;
    QTest::newRow("trailing space") << "2025-03-04 09:15:02 " << false;
    QTest::newRow("file form") << "2025-03-04 09-15-02" << false;
    QTest::newRow("T separator") << "2025-03-04T09:15:02" << false;
    QTest::newRow("letter") << "2025-03-04 09:15:0x" << false;
    QTest::newRow("slash") << "2025/03/04 09:15:02" << false;
    QTest::newRow("dot dot") << "2025-03-04 ../../..." << false;
    // U+0662 is a decimal digit in Unicode, so a check with QChar::isDigit would let it pass.
    // Length and separators are right here; only a test for the ASCII digits 0 to 9 refuses it.
    QTest::newRow("arabic-indic digit") << QString::fromUtf8("2025-03-04 09:15:0\u0662") << false;
    QTest::newRow("empty") << "" << false;
}

void tst_QRecordPath::isIndexTime()
{
    QFETCH(QString, time);
    QFETCH(bool, valid);
    QCOMPARE(QRecordPath::isIndexTime(time), valid);
}

void tst_QRecordPath::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("positive") << "1234" << true << 1234;
    QTest::newRow("negative") << "-5" << true << -5;
    // The cast keeps the value an int. A plain -2147483648 has a wider type, because the minus is
    // applied to a literal that no longer fits an int, and would not match the column.
    QTest::newRow("int min") << "-2147483648" << true << int(0x80000000u);
    // Values up to the unsigned 32-bit maximum are accepted and wrap into int: 4294967295 -
    // 4294967296 = -1. The next row is one higher and is refused.
    QTest::newRow("unsigned reading of -1") << "4294967295" << true << -1;
    QTest::newRow("beyond 32 bits") << "4294967296" << false << 0;
    QTest::newRow("below int min") << "-2147483649" << false << 0;
    // The value would be 1, which fits, so it is the number of digits that rules this text out.
    QTest::newRow("eleven digits") << "00000000001" << false << 0;
    QTest::newRow("plus sign") << "+5" << false << 0;
    QTest::newRow("leading space") << " 5" << false << 0;
    QTest::newRow("trailing space") << "5 " << false << 0;
    QTest::newRow("hex") << "0x10" << false << 0;
    QTest::newRow("exponent") << "1e3" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("path") << "../1" << false << 0;
    QTest::newRow("minus only") << "-" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

void tst_QRecordPath::parseNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // No row expects 77, so a parse that reports success without storing a number fails the
    // comparison. After a refusal the value of out is not checked.
    int out = 77;
    QCOMPARE(QRecordPath::parseNumber(text, &out), valid);
    if (valid)
        QCOMPARE(out, value);
}

void tst_QRecordPath::pathOfTheNamingRule()
{
    QCOMPARE(QRecordPath::filePath(17, 0, 1234, 5, QStringLiteral("2025-03-04 09:15:02")),
             m_app.path() + QStringLiteral("/voice/17/2025-03-04 09-15-02 17 0 1234 5.snd"));
    QCOMPARE(QRecordPath::fileName(-3, 1, -1, 0, QStringLiteral("2025-12-31 23:59:59")),
             QStringLiteral("2025-12-31 23-59-59 -3 1 -1 0.snd"));
    QCOMPARE(QRecordPath::stationDir(-3), m_app.path() + QStringLiteral("/voice/-3"));
    // The time starts well formed, but the tail could climb out of the station's directory, so the
    // whole path comes back empty.
    QVERIFY(QRecordPath::filePath(17, 0, 1234, 5, QStringLiteral("2025-03-04 09:15:02/..")).isEmpty());
}

void tst_QRecordPath::fileNameMatchesOpenedInstant()
{
    // The 999 ms are cut off, not rounded up to second 03, and the single-digit hour, minute and
    // second are padded with zeros.
    const QDateTime t(QDate(2025, 3, 4), QTime(9, 5, 2, 999));
    QCOMPARE(QRecordPath::indexTime(t), QStringLiteral("2025-03-04 09:05:02"));
}

// Builds a record with one field per argument. Each field takes its type from the QVariant passed
// in, so a test row can offer a number, a text, a real or a null in the same column.
static QSqlRecord row(const QVariant &devId, const QVariant &type, const QVariant &zone, const QVariant &group,
                      const QVariant &time)
{
    QSqlRecord r;
    const char *names[] = { "DevID", "Type", "ZoneMagic", "GroupID", "Time" };
    const QVariant values[] = { devId, type, zone, group, time };
    for (int i = 0; i < 5; ++i) {
        QSqlField f(QString::fromLatin1(names[i]), values[i].type());
        f.setValue(values[i]);
        r.append(f);
    }
    return r;
}

void tst_QRecordPath::rowsNameFilesOnlyWhenWellFormed_data()
{
    QTest::addColumn<QSqlRecord>("record");
    QTest::addColumn<QString>("relative"); // empty: the row names no file
    const QVariant t = QStringLiteral("2025-03-04 09:15:02");
    QTest::newRow("integers") << row(qlonglong(17), qlonglong(0), qlonglong(1234), qlonglong(5), t)
                              << "/voice/17/2025-03-04 09-15-02 17 0 1234 5.snd";
    QTest::newRow("decimal texts") << row("17", "1", "-9", "5", t) << "/voice/17/2025-03-04 09-15-02 17 1 -9 5.snd";
    // The zone is stored here as its unsigned reading; the file name carries the signed one:
    // 4294967291 - 4294967296 = -5.
    QTest::newRow("unsigned zone") << row(qlonglong(17), qlonglong(0), qlonglong(4294967291LL), qlonglong(5), t)
                                   << "/voice/17/2025-03-04 09-15-02 17 0 -5 5.snd";
    // The low 32 bits of 1 << 33 are all zero, so a plain cast to int would turn this into station
    // 0 instead of refusing it.
    QTest::newRow("DevID beyond 32 bits")
        << row(qlonglong(1LL << 33), qlonglong(0), qlonglong(1), qlonglong(5), t) << "";
    QTest::newRow("DevID path text") << row("../../..", qlonglong(0), qlonglong(1), qlonglong(5), t) << "";
    QTest::newRow("GroupID with suffix") << row(qlonglong(17), qlonglong(0), qlonglong(1), "5/../../x", t) << "";
    QTest::newRow("Type real") << row(qlonglong(17), 1.5, qlonglong(1), qlonglong(5), t) << "";
    QTest::newRow("Type null") << row(qlonglong(17), QVariant(), qlonglong(1), qlonglong(5), t) << "";
    QTest::newRow("Time leaves directory")
        << row(qlonglong(17), qlonglong(0), qlonglong(1), qlonglong(5), "2025-03-04/../../../../x") << "";
    QTest::newRow("Time as integer") << row(qlonglong(17), qlonglong(0), qlonglong(1), qlonglong(5), qlonglong(2025))
                                     << "";
    QTest::newRow("Time 20 characters") << row(qlonglong(17), qlonglong(0), qlonglong(1), qlonglong(5),
                                               "2025-03-04 09:15:022")
                                        << "";
}

void tst_QRecordPath::rowsNameFilesOnlyWhenWellFormed()
{
    QFETCH(QSqlRecord, record);
    QFETCH(QString, relative);
    const QString path = QRecordPath::filePathFromRow(record);
    // An empty expectation has to stay empty; adding it to the application path would ask for the
    // bare directory instead.
    QCOMPARE(path, relative.isEmpty() ? QString() : m_app.path() + relative);
}

void tst_QRecordPath::textsNameFilesOnlyWhenWellFormed()
{
    QCOMPARE(QRecordPath::filePathFromTexts("17", "0", "1234", "5", "2025-03-04 09:15:02"),
             m_app.path() + QStringLiteral("/voice/17/2025-03-04 09-15-02 17 0 1234 5.snd"));
    QVERIFY(QRecordPath::filePathFromTexts("17", "0", "1234", "5/..", "2025-03-04 09:15:02").isEmpty());
    QVERIFY(QRecordPath::filePathFromTexts("17", "0", "1234", "5", "2025-03-04 09:15:02/..").isEmpty());
}

void tst_QRecordPath::fileNamesGiveBackTheirRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("row");
    QTest::newRow("plain") << "2025-03-04 09-15-02 17 0 1234 5.snd" << true << "17 0 1234 5 2025-03-04 09:15:02";
    QTest::newRow("negative numbers")
        << "2025-03-04 09-15-02 -1 1 -2147483648 -7.snd" << true << "-1 1 -2147483648 -7 2025-03-04 09:15:02";
    QTest::newRow("index form of the time") << "2025-03-04 09:15:02 17 0 1234 5.snd" << false << "";
    // Read as a number, 017 is 17, but the rule spells that "17". Accepting the name would give a
    // row that leads to a different file.
    QTest::newRow("leading zero") << "2025-03-04 09-15-02 017 0 1234 5.snd" << false << "";
    // parseNumber takes this text as -1, yet a file name must use the signed spelling "-1", so it
    // is refused here.
    QTest::newRow("unsigned spelling") << "2025-03-04 09-15-02 4294967295 0 1 5.snd" << false << "";
    QTest::newRow("three numbers") << "2025-03-04 09-15-02 17 0 1234.snd" << false << "";
    QTest::newRow("five numbers") << "2025-03-04 09-15-02 17 0 1234 5 6.snd" << false << "";
    QTest::newRow("two spaces") << "2025-03-04 09-15-02  17 0 1234 5.snd" << false << "";
    QTest::newRow("other suffix") << "2025-03-04 09-15-02 17 0 1234 5.wav" << false << "";
    QTest::newRow("export copy") << "2025-03-04 09-15-02 17 0 1234 5 (1).snd" << false << "";
    QTest::newRow("dot dot") << "2025-03-04 09-15-02 .. 0 1234 5.snd" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void tst_QRecordPath::fileNamesGiveBackTheirRow()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(QString, row);
    // The start values show whether a refused name leaves the caller's variables alone; the time
    // and DevID are checked for that below.
    int DevID = 99, Type = 99, ZoneMagic = 99, GroupID = 99;
    QString time = QStringLiteral("untouched");
    QCOMPARE(QRecordPath::parseFileName(name, &DevID, &Type, &ZoneMagic, &GroupID, &time), valid);
    if (!valid) {
        QCOMPARE(time, QStringLiteral("untouched"));
        QCOMPARE(DevID, 99);
        return;
    }
    QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5").arg(DevID).arg(Type).arg(ZoneMagic).arg(GroupID).arg(time), row);
    // And the rule forms the same name again.
    QCOMPARE(QRecordPath::fileName(DevID, Type, ZoneMagic, GroupID, time), name);
}

QTEST_GUILESS_MAIN(tst_QRecordPath)
#include "tst_QRecordPath.moc"
