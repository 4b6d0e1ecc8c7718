/*
 * Checks how the switcher catalogue is parsed from a comma-separated text file and answered
 * through its look-ups by brand and model ID. The tests place a file in a temporary application
 * directory, build the catalogue from it and compare either a text dump of the whole content or
 * single look-ups. Small hand-written files cover the parsing rules and unknown IDs. The last test
 * loads the real catalogue file and checks that its IDs, presets and names fit the dialogs.
 */
#include "catalogue/QSwitcherInfo.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <QtTest>

// The switcher catalogue as the configuration dialogs see it, read from a real file in a temporary
// application directory.
class tst_QSwitcherInfo : public QObject
{
    Q_OBJECT
private slots:
    void loadsCatalogueFile_data();
    void loadsCatalogueFile();
    void lookUpsLeaveOutputsUntouched_data();
    void lookUpsLeaveOutputsUntouched();
    void repeatedModelIdAnswersWithTheLastOne();
    void missingFileGivesEmptyCatalogue();
    void installedCatalogueServesTheDialogs();
};

namespace {
// Tally-type and 25-pin lists of the configuration dialogs: the presets must index into them.
constexpr int kTallyTypeCount = 14;
constexpr int kGpioTypeCount = 2;

bool writeCatalogue(const TestAppDir &dir, const QByteArray &bytes)
{
    if (!QDir().mkpath(dir.filePath("\\config")))
        return false;
    QFile f(dir.filePath("\\config\\TallyCfg-v2-HX720.txt"));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Test files are written as readable text and converted here, because the parser expects GB2312
// bytes unless the file begins with a UTF-8 byte-order mark.
QByteArray gb2312(const QString &text)
{
    return QTextCodec::codecForName("GB2312")->fromUnicode(text);
}

// "brand:CN/EN[model:CN/EN/tally/gpio,...];..." through the public look-ups, in catalogue order.
QString dump(const QSwitcherInfo &info)
{
    QStringList brands;
    for (int b : info.getBrandIdList()) {
        QString cn, en;
        info.getBrandInfoByID(b, &cn, &en);
        QStringList models;
        for (int m : info.getModelIdListByBrandID(b)) {
            QString mcn, men;
            // A look-up that finds nothing leaves its outputs alone, so a missed model would show
            // as -1 in the dump.
            int tally = -1, gpio = -1;
            info.getModelInfoByID(b, m, &mcn, &men, &tally, &gpio);
            models << QStringLiteral("%1:%2/%3/%4/%5").arg(m).arg(mcn, men).arg(tally).arg(gpio);
        }
        // The brand ID is filled in first and the texts together in one call, so a percent sign
        // followed by a digit inside a name is not taken for a place marker.
        brands << QStringLiteral("%1:%2/%3[%4]").arg(b).arg(cn, en, models.join(','));
    }
    return brands.join(';');
}
}

void tst_QSwitcherInfo::loadsCatalogueFile_data()
{
    // Eight complete fields and the comma that opens a ninth, 18 characters in all. The long-line
    // row adds 110 filler characters to reach exactly 128, so the text after them starts the next
    // piece.
    const QString kLongPrefix = QStringLiteral("0,甲,A,0,甲一,A1,1,1,");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    // The second line still adds its model 1 to brand 3, but its differing brand names are
    // ignored.
    QTest::newRow("first line of a brand fixes its names")
        << gb2312("3,星河,Xinghe,0,星河八路,XH-8,5,0\n3,别名,Other,1,星河十六路,XH-16,10,1\n")
        << QStringLiteral("3:星河/Xinghe[0:星河八路/XH-8/5/0,1:星河十六路/XH-16/10/1]");
    QTest::newRow("scattered brand lines gather under the first place")
        << gb2312("0,甲,A,0,甲一,A1,0,0\n1,乙,B,0,乙一,B1,1,1\n0,甲,A,1,甲二,A2,2,0\n")
        << QStringLiteral("0:甲/A[0:甲一/A1/0/0,1:甲二/A2/2/0];1:乙/B[0:乙一/B1/1/1]");
    // Eight fields are the minimum: the lines with three and seven fields add neither a brand nor
    // a model, so brand 1 does not appear at all.
    QTest::newRow("short and empty lines are skipped")
        << gb2312("\n1,乙,B\n0,甲,A,0,甲一,A1,3\n0,甲,A,0,甲一,A1,3,1\n") << QStringLiteral("0:甲/A[0:甲一/A1/3/1]");
    QTest::newRow("fields after the eighth are ignored, texts kept as they stand")
        << gb2312("2, 丙 ,C ,4, 丙四,C4 ,6,1,extra,more\n") << QStringLiteral("2: 丙 /C [4: 丙四/C4 /6/1]");
    // The line has its eight fields and is therefore kept; the four unreadable numbers become 0
    // instead of causing it to be skipped.
    QTest::newRow("a field that is no integer counts as 0")
        << gb2312("x,甲,A,y,甲一,A1,z,-\n") << QStringLiteral("0:甲/A[0:甲一/A1/0/0]");
    QTest::newRow("CR LF line ends") << gb2312("0,甲,A,0,甲一,A1,1,1\r\n0,甲,A,1,甲二,A2,2,0\r\n")
                                     << QStringLiteral("0:甲/A[0:甲一/A1/1/1,1:甲二/A2/2/0]");
    // The first 128 characters end in the ignored ninth field; the rest of the line is a line of its own.
    QTest::newRow("a line longer than 128 characters is read as two lines")
        << gb2312(kLongPrefix + QString(128 - kLongPrefix.size(), 'x') + "2,乙,B,5,乙五,B5,3,0\n")
        << QStringLiteral("0:甲/A[0:甲一/A1/1/1];2:乙/B[5:乙五/B5/3/0]");
    QTest::newRow("a UTF-8 byte-order mark selects UTF-8")
        << (QByteArray("\xEF\xBB\xBF") + QStringLiteral("0,甲,A,0,甲一,A1,1,0\n").toUtf8())
        << QStringLiteral("0:甲/A[0:甲一/A1/1/0]");
}

void tst_QSwitcherInfo::loadsCatalogueFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    TestAppDir dir(TestAppDir::WithoutDatabase);
    QVERIFY(dir.isValid());
    QVERIFY(writeCatalogue(dir, file));

    QSwitcherInfo info;
    QCOMPARE(dump(info), expected);
}

void tst_QSwitcherInfo::lookUpsLeaveOutputsUntouched_data()
{
    QTest::addColumn<int>("brand");
    QTest::addColumn<int>("model");
    QTest::newRow("unknown brand") << 7 << 0;
    QTest::newRow("unknown model of a known brand") << 0 << 9;
    QTest::newRow("negative positions of an empty drop-down list") << -1 << -1;
}

void tst_QSwitcherInfo::lookUpsLeaveOutputsUntouched()
{
    QFETCH(int, brand);
    QFETCH(int, model);
    TestAppDir dir(TestAppDir::WithoutDatabase);
    QVERIFY(writeCatalogue(dir, gb2312("0,甲,A,0,甲一,A1,1,1\n")));
    QSwitcherInfo info;

    // Recognisable starting values: any write by a failed look-up, even of an empty string or 0,
    // would change them.
    QString cn = "keep cn", en = "keep en";
    int tally = 42, gpio = 43;
    // The result is 0 when the brand or the model is not found.
    QCOMPARE(info.getModelInfoByID(brand, model, &cn, &en, &tally, &gpio), 0);
    QCOMPARE(cn, QStringLiteral("keep cn"));
    QCOMPARE(en, QStringLiteral("keep en"));
    QCOMPARE(tally, 42);
    QCOMPARE(gpio, 43);
    // Brand 0 exists in the file, so its brand look-up would succeed and overwrite the names; only
    // the rows with an unknown brand can check this part.
    if (brand != 0) {
        QCOMPARE(info.getBrandInfoByID(brand, &cn, &en), 0);
        QCOMPARE(cn, QStringLiteral("keep cn"));
        QCOMPARE(en, QStringLiteral("keep en"));
        QVERIFY(info.getModelIdListByBrandID(brand).isEmpty());
    }
}

void tst_QSwitcherInfo::repeatedModelIdAnswersWithTheLastOne()
{
    TestAppDir dir(TestAppDir::WithoutDatabase);
    QVERIFY(writeCatalogue(dir, gb2312("0,甲,A,1,先,First,1,0\n0,甲,A,1,后,Last,2,1\n")));
    QSwitcherInfo info;
    // Both lines stay in the list although they share an ID, while the look-up below returns the
    // later one. Brand names follow the opposite rule, where the first line wins. The parentheses
    // keep the comma in the braces from splitting the macro's arguments.
    QCOMPARE(info.getModelIdListByBrandID(0), (QList<int> { 1, 1 }));
    QString cn, en;
    int tally = -1, gpio = -1;
    info.getModelInfoByID(0, 1, &cn, &en, &tally, &gpio);
    QCOMPARE(cn, QStringLiteral("后"));
    QCOMPARE(en, QStringLiteral("Last"));
    QCOMPARE(tally, 2);
    QCOMPARE(gpio, 1);
}

void tst_QSwitcherInfo::missingFileGivesEmptyCatalogue()
{
    TestAppDir dir(TestAppDir::WithoutDatabase);
    QSwitcherInfo info;
    QVERIFY(info.getBrandIdList().isEmpty());
    QVERIFY(info.getModelIdListByBrandID(0).isEmpty());
}

// The dialogs send list positions as IDs: the shipped catalogue must number brands and models from 0 in
// order, and its presets must select existing entries of the tally-type and 25-pin lists.
void tst_QSwitcherInfo::installedCatalogueServesTheDialogs()
{
    TestAppDir dir(TestAppDir::WithoutDatabase);
    QFile shipped(QStringLiteral(VELMS_DATA_DIR "/config/TallyCfg-v2-HX720.txt"));
    QVERIFY2(shipped.open(QIODevice::ReadOnly), qPrintable(shipped.fileName()));
    const QByteArray bytes = shipped.readAll();
    QTextCodec::ConverterState utf8State;
    // Decodes only to count invalid sequences; the resulting text is dropped. A catalogue re-saved
    // as UTF-8 would give no invalid characters and fail here, before its names are decoded with
    // the wrong codec.
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &utf8State);
    QVERIFY2(utf8State.invalidChars > 0, "the catalogue is GB2312 text, not UTF-8");
    QVERIFY(writeCatalogue(dir, bytes));

    QSwitcherInfo info;
    const QList<int> brands = info.getBrandIdList();
    QVERIFY(brands.size() >= 3);
    bool hasChinese = false;
    for (int b = 0; b < brands.size(); ++b) {
        // Position and ID must agree: if the third brand had ID 5, a dialog sending position 2
        // would miss it.
        QCOMPARE(brands.at(b), b);
        QString cn, en;
        info.getBrandInfoByID(b, &cn, &en);
        QVERIFY2(!cn.isEmpty() && !en.isEmpty(), qPrintable(QString::number(b)));
        const QList<int> models = info.getModelIdListByBrandID(b);
        QVERIFY(!models.isEmpty());
        for (int m = 0; m < models.size(); ++m) {
            QCOMPARE(models.at(m), m);
            QString mcn, men;
            int tally = -1, gpio = -1;
            info.getModelInfoByID(b, m, &mcn, &men, &tally, &gpio);
            const QString where = QStringLiteral("brand %1 model %2").arg(b).arg(m);
            QVERIFY2(!mcn.isEmpty() && !men.isEmpty(), qPrintable(where));
            // The tally preset must lie in 0 to 13 and the 25-pin preset in 0 to 1. The starting
            // value of -1 also fails if the look-up wrote nothing.
            QVERIFY2(tally >= 0 && tally < kTallyTypeCount, qPrintable(where));
            QVERIFY2(gpio >= 0 && gpio < kGpioTypeCount, qPrintable(where));
            // 0x4E00 is where the CJK Unified Ideographs begin. Bytes misread as Latin-1 would
            // stay below 0x100, so one character from here on is enough to tell the two apart.
            for (QChar c : cn + mcn)
                hasChinese = hasChinese || c.unicode() >= 0x4E00;
        }
    }
    QVERIFY2(hasChinese, "the catalogue's names decode as Chinese from GB2312");
}

QTEST_GUILESS_MAIN(tst_QSwitcherInfo)
#include "tst_QSwitcherInfo.moc"
