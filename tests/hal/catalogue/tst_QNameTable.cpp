/*
 * Checks how device names are read from a comma-separated text file and found by serial or by a
 * numeric device ID. Each test writes its own file into a temporary application directory before
 * building the table, because the table must find the file there. The look-ups then show which
 * line answers and how its text was decoded. The locale codec is set once, before the tests run,
 * since files without a byte-order mark are decoded with it.
 */
#include "catalogue/QNameTable.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <QtTest>

// Device names from "config\NameTable.txt" in a temporary application directory. The program sets the
// locale codec to GB2312 before anything reads the table; so does this test.
class tst_QNameTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void lookUpBySerial_data();
    void lookUpBySerial();
    void lookUpByDevId_data();
    void lookUpByDevId();
    void longLineIsReadInPiecesOf512();
    void missingFileGivesEmptyTable();
};

namespace {
// Creates the directory first, since opening a file does not create its parents. A short write
// also counts as failure, so a test does not run on half a table.
bool writeTable(const TestAppDir &dir, const QByteArray &bytes)
{
    if (!QDir().mkpath(dir.filePath("\\config")))
        return false;
    QFile f(dir.filePath("\\config\\NameTable.txt"));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray gb2312(const QString &text)
{
    return QTextCodec::codecForName("GB2312")->fromUnicode(text);
}

const char kSerialA[] = "0102030405060708090A0B0C";
const char kSerialB[] = "A1B2C3D4E5F60718293A4B5C";
}

void tst_QNameTable::initTestCase()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("GB2312"));
}

void tst_QNameTable::lookUpBySerial_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");

    const QString a = QString::fromLatin1(kSerialA);
    const QString b = QString::fromLatin1(kSerialB);
    QTest::newRow("Chinese name in GB2312") << gb2312(a + ",一号演播室\n" + b + ",二号\n") << b << "二号";
    QTest::newRow("first of two lines wins") << gb2312(a + ",先\n" + a + ",后\n") << a << "先";
    // The serial is compared with its spaces, so the bare serial finds nothing here, while the
    // next row finds the name by asking with the two spaces.
    QTest::newRow("trailing spaces belong to the serial") << gb2312(a + "  ,有空格\n") << a << "";
    QTest::newRow("serial with the spaces matches") << gb2312(a + "  ,有空格\n") << a + "  "
                                                    << "有空格";
    // This needs a serial with letters in it: kSerialA ends in 0A0B0C, which changes in lower
    // case, whereas digits alone would still match.
    QTest::newRow("comparison is case-sensitive") << gb2312(a.toLower() + ",小写\n") << a << "";
    QTest::newRow("spaces of the name are kept") << gb2312(a + ", 名 字 \n") << a << " 名 字 ";
    QTest::newRow("fields after the second are ignored") << gb2312(a + ",名,备注,更多\n") << a << "名";
    QTest::newRow("lines without a comma are skipped") << gb2312("\n" + a + "\n" + b + ",乙\n") << b << "乙";
    QTest::newRow("a line without a comma names nothing") << gb2312(a + "\n") << a << "";
    // The name must come back without the carriage return, which would otherwise be its last
    // character.
    QTest::newRow("CR LF line ends") << gb2312(a + ",甲\r\n" + b + ",乙\r\n") << a << "甲";
    // The mark overrides the GB2312 locale codec and does not become part of the first serial, or
    // the look-up would fail.
    QTest::newRow("a UTF-8 byte-order mark selects UTF-8")
        << (QByteArray("\xEF\xBB\xBF") + (a + ",统一码\n").toUtf8()) << a << "统一码";
}

void tst_QNameTable::lookUpBySerial()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, serial);
    QFETCH(QString, name);
    TestAppDir dir(TestAppDir::WithoutDatabase);
    QVERIFY(dir.isValid());
    QVERIFY(writeTable(dir, file));

    QNameTable table;
    QCOMPARE(table.getNameBySerial(serial), name);
}

void tst_QNameTable::lookUpByDevId_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<uint>("devId");
    QTest::addColumn<QString>("name");

    // b0 = 1, everything else 0: DevID 1.
    QTest::newRow("full serial") << gb2312("010000000000000000000000,一\n") << 1u << "一";
    // Both serials XOR to 1 (b0 = 1 alone, and b0 = b4 = b8 = 1): the first line answers.
    QTest::newRow("colliding IDs, first line wins")
        << gb2312("010000000100000001000000,前\n010000000000000000000000,后\n") << 1u << "前";
    // Only b0 given; the missing pairs read as NUL characters, which count as 0xFF bytes:
    // w0 = 0xFFFFFF01, w1 = w2 = 0xFFFFFFFF, so the 24-bit XOR is 0xFFFF01.
    QTest::newRow("short serial reads a zero-filled buffer") << gb2312("01,短\n") << 0xFFFF01u << "短";
    // With no digits at all, the three words are 0xFFFFFFFF each; their XOR is 0xFFFFFFFF again,
    // and its low 24 bits give 0xFFFFFF.
    QTest::newRow("empty serial") << gb2312(",空\n") << 0xFFFFFFu << "空";
    QTest::newRow("no entry with that ID") << gb2312("010000000000000000000000,一\n") << 2u << "";
}

void tst_QNameTable::lookUpByDevId()
{
    QFETCH(QByteArray, file);
    QFETCH(uint, devId);
    QFETCH(QString, name);
    TestAppDir dir(TestAppDir::WithoutDatabase);
    QVERIFY(writeTable(dir, file));

    QNameTable table;
    QCOMPARE(table.getNameByDevID(devId), name);
}

// 600 characters: the first 512 are one entry, the remaining 88 another.
void tst_QNameTable::longLineIsReadInPiecesOf512()
{
    // 2 + 510 characters fill one piece of 512 exactly. In GB2312 they take 1022 bytes, so the
    // limit counts decoded characters and not bytes.
    const QString first = QStringLiteral("A,") + QString(510, QChar(0x540D)); // 名
    // Begins at character 513 with its own serial and comma, so the rest of the line parses as a
    // separate entry.
    const QString second = QStringLiteral("B,") + QString(86, 'n');
    QCOMPARE(first.size() + second.size(), 600);
    TestAppDir dir(TestAppDir::WithoutDatabase);
    QVERIFY(writeTable(dir, gb2312(first + second + "\nC,丙\n")));

    QNameTable table;
    QCOMPARE(table.getNameBySerial("A"), first.mid(2));
    QCOMPARE(table.getNameBySerial("B"), second.mid(2));
    // Shows that reading goes on normally at the next line after the split one.
    QCOMPARE(table.getNameBySerial("C"), QStringLiteral("丙"));
}

void tst_QNameTable::missingFileGivesEmptyTable()
{
    TestAppDir dir(TestAppDir::WithoutDatabase);
    QNameTable table;
    // A null QString equals an empty one in this comparison, so the check is for no name, not for
    // nullness.
    QCOMPARE(table.getNameBySerial(QString::fromLatin1(kSerialA)), QString());
    QCOMPARE(table.getNameByDevID(0), QString());
}

QTEST_GUILESS_MAIN(tst_QNameTable)
#include "tst_QNameTable.moc"
