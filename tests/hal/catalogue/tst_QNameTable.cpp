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
    void setNameKeepsTheFileReadable_data();
    void setNameKeepsTheFileReadable();
    void unstorableNamesAreRefused_data();
    void unstorableNamesAreRefused();
};

namespace {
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
    QTest::newRow("trailing spaces belong to the serial") << gb2312(a + "  ,有空格\n") << a << "";
    QTest::newRow("serial with the spaces matches") << gb2312(a + "  ,有空格\n") << a + "  "
                                                    << "有空格";
    QTest::newRow("comparison is case-sensitive") << gb2312(a.toLower() + ",小写\n") << a << "";
    QTest::newRow("spaces of the name are kept") << gb2312(a + ", 名 字 \n") << a << " 名 字 ";
    QTest::newRow("fields after the second are ignored") << gb2312(a + ",名,备注,更多\n") << a << "名";
    QTest::newRow("lines without a comma are skipped") << gb2312("\n" + a + "\n" + b + ",乙\n") << b << "乙";
    QTest::newRow("a line without a comma names nothing") << gb2312(a + "\n") << a << "";
    QTest::newRow("CR LF line ends") << gb2312(a + ",甲\r\n" + b + ",乙\r\n") << a << "甲";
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
    const QString first = QStringLiteral("A,") + QString(510, QChar(0x540D)); // 名
    const QString second = QStringLiteral("B,") + QString(86, 'n');
    QCOMPARE(first.size() + second.size(), 600);
    TestAppDir dir(TestAppDir::WithoutDatabase);
    QVERIFY(writeTable(dir, gb2312(first + second + "\nC,丙\n")));

    QNameTable table;
    QCOMPARE(table.getNameBySerial("A"), first.mid(2));
    QCOMPARE(table.getNameBySerial("B"), second.mid(2));
    QCOMPARE(table.getNameBySerial("C"), QStringLiteral("丙"));
}

void tst_QNameTable::missingFileGivesEmptyTable()
{
    TestAppDir dir(TestAppDir::WithoutDatabase);
    QNameTable table;
    QCOMPARE(table.getNameBySerial(QString::fromLatin1(kSerialA)), QString());
    QCOMPARE(table.getNameByDevID(0), QString());
}

void tst_QNameTable::setNameKeepsTheFileReadable_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("after");

    const QString a = QString::fromLatin1(kSerialA);
    const QString b = QString::fromLatin1(kSerialB);
    const QByteArray bom("\xEF\xBB\xBF");
    QTest::newRow("GB2312 kept") << gb2312(a + ",甲\n") << b << "乙" << gb2312(a + ",甲\n" + b + ",乙\n");
    QTest::newRow("UTF-8 with its mark kept")
        << (bom + (a + ",甲\n").toUtf8()) << a << "统一码" << (bom + (a + ",统一码\n").toUtf8());
    QTest::newRow("last line without an end") << gb2312(a + ",甲") << b << "乙" << gb2312(a + ",甲\n" + b + ",乙\n");
    QTest::newRow("lines without a comma stay")
        << gb2312("注释\n" + a + ",甲\n") << a << "丙" << gb2312("注释\n" + a + ",丙\n");
    QTest::newRow("only the first line of a serial is renamed")
        << gb2312(a + ",先\n" + a + ",后\n") << a << "新" << gb2312(a + ",新\n" + a + ",后\n");
    // The reader takes the 513th character on as a line of its own; the writer edits the same entries.
    QTest::newRow("long line edited as the reader reads it")
        << gb2312(a + "," + QString(600 - a.size() - 1, 'x') + "\n") << a << "短"
        << gb2312(a + ",短\n" + QString(88, 'x') + "\n");
    QTest::newRow("64 characters fit") << QByteArray() << a << QString(64, QChar(0x540D))
                                       << gb2312(a + "," + QString(64, QChar(0x540D)) + "\n");
}

void tst_QNameTable::setNameKeepsTheFileReadable()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, serial);
    QFETCH(QString, name);
    QFETCH(QByteArray, after);
    TestAppDir dir(TestAppDir::WithoutDatabase);
    QVERIFY(writeTable(dir, before));

    QNameTable table;
    // Read before the change, so that the answer after it cannot come from a first reading.
    const QString old = table.getNameBySerial(serial);
    QVERIFY(old != name);
    QCOMPARE(table.setNameBySerial(serial, name), 0);
    // The same table answers with the new name, and so does one that reads the file afresh.
    QCOMPARE(table.getNameBySerial(serial), name);
    QCOMPARE(QNameTable().getNameBySerial(serial), name);
    QFile f(dir.filePath("\\config\\NameTable.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), after);
}

void tst_QNameTable::unstorableNamesAreRefused_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("check");

    const QString a = QString::fromLatin1(kSerialA);
    QTest::newRow("comma") << a << "甲,乙" << int(QNameTable::NameSplitsLine);
    QTest::newRow("line feed") << a << "甲\n乙" << int(QNameTable::NameSplitsLine);
    QTest::newRow("carriage return") << a << "甲\r" << int(QNameTable::NameSplitsLine);
    QTest::newRow("outside GB2312") << a << QString::fromUtf8("\xF0\x9F\x8E\xA4")
                                    << int(QNameTable::NameOutsideCodePage);
    QTest::newRow("65 characters") << a << QString(65, QChar(0x540D)) << int(QNameTable::NameTooLong);
    QTest::newRow("serial with a comma") << "A,B"
                                         << "名" << int(QNameTable::NameStorable);
    QTest::newRow("empty serial") << ""
                                  << "名" << int(QNameTable::NameStorable);
}

void tst_QNameTable::unstorableNamesAreRefused()
{
    QFETCH(QString, serial);
    QFETCH(QString, name);
    QFETCH(int, check);
    TestAppDir dir(TestAppDir::WithoutDatabase);
    const QByteArray before = gb2312(QString::fromLatin1(kSerialA) + ",甲\n");
    QVERIFY(writeTable(dir, before));

    QCOMPARE(int(QNameTable::checkName(name)), check);
    QNameTable table;
    QCOMPARE(table.setNameBySerial(serial, name), -1);
    QFile f(dir.filePath("\\config\\NameTable.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

QTEST_GUILESS_MAIN(tst_QNameTable)
#include "tst_QNameTable.moc"
