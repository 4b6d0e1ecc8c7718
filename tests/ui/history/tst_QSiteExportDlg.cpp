/*
 * Runs a site export from database to file and back: the library gets one valid terminal, further
 * rows are written straight into its database, and the dialog exports the lot. The test compares
 * the returned notice and then parses the file again. The wording for devices left out is checked
 * apart from that, by passing hand-built lists to a static function. Qt Test calls init() and
 * cleanup() around each data row, so each case has its own directory object and library instance.
 */
#include "VelHalApi.h"
#include "history/QSiteExportDlg.h"
#include "history/SiteFile.h"
#include "support/NetNsTestMain.h"
#include "support/TestAppDir.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

// 导出站点配置 over the real library: what the file holds, and what it says it could not hold (terminals, and
// known devices grouped by reason).
class tst_QSiteExportDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void terminalsOutsideTheRangeAreNamedNotDroppedSilently_data();
    void terminalsOutsideTheRangeAreNamedNotDroppedSilently();
    void omissionText_data();
    void omissionText();

private:
    std::unique_ptr<TestAppDir> m_app;
    std::unique_ptr<VelHalApi> m_api;
};

void tst_QSiteExportDlg::init()
{
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    m_api = std::make_unique<VelHalApi>();
    QCOMPARE(m_api->VelHalInitial(), 0);
}

void tst_QSiteExportDlg::cleanup()
{
    // Reverse order of init(): the library goes first, so it does not outlive the directory that
    // holds its database.
    m_api.reset();
    m_app.reset();
}

void tst_QSiteExportDlg::terminalsOutsideTheRangeAreNamedNotDroppedSilently_data()
{
    QTest::addColumn<QList<int>>("rawIds"); // rows an older version stored past today's checks
    QTest::addColumn<QString>("notice");
    QTest::newRow("all addressable") << QList<int> {} << QString();
    QTest::newRow("one at 300")
        << QList<int> { 300 }
        << QStringLiteral(
               "有 1 个终端未导出：编号超出 1 到 255，呼叫控制无法寻址（300 旧300）。请删除后用有效编号重新添加。");
    QTest::newRow("0 and 256") << QList<int> { 0, 256 }
                               << QStringLiteral("有 2 个终端未导出：编号超出 1 到 255，呼叫控制无法寻址（0 旧0、256 "
                                                 "旧256）。请删除后用有效编号重新添加。");
}

void tst_QSiteExportDlg::terminalsOutsideTheRangeAreNamedNotDroppedSilently()
{
    QFETCH(QList<int>, rawIds);
    QFETCH(QString, notice);
    m_api->saveTerminalInfoToDB(5, QStringLiteral("导播"));
    {
        // The inner braces end the life of db before removeDatabase() runs; Qt warns about a
        // connection still in use if a QSqlDatabase or query on it is alive at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(m_app->filePath(QStringLiteral("\\VelMs.db")));
        QVERIFY(db.open());
        // arg() fills both %1 markers, so 300 inserts the row (300, '旧300'), and the notice is
        // expected to quote that name.
        for (int id : rawIds)
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("insert into Terminal values (%1, '旧%1')").arg(id)));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));

    QSiteExportDlg dlg(m_api.get());
    const QString path = m_app->filePath(QStringLiteral("/site.json"));
    QString error;
    // Starts with a text no case expects, so the "all addressable" row passes only if exportTo()
    // itself sets the notice to empty.
    QString said = QStringLiteral("unset");
    QVERIFY2(dlg.exportTo(path, false, &error, &said), qPrintable(error));
    QCOMPARE(said, notice);

    // The file holds the addressable terminals and reads back (it would be refused with a bad ID in it).
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    SiteSnapshot back;
    QVERIFY2(SiteFile::parse(f.readAll(), &back, &error), qPrintable(error));
    QCOMPARE(back.terminals.size(), 1);
    QCOMPARE(back.terminals.first().id, 5);
}

void tst_QSiteExportDlg::omissionText_data()
{
    QTest::addColumn<QStringList>("omitted"); // "serial,name,reason" with reason n (not reported) or s
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing left out") << QStringList {} << "";
    QTest::newRow("one without a name") << QStringList { "AAAA,,n" }
                                        << "1 台已知设备未导出：1 台（自程序启动以来未上报，也没有保存的配置）：AAAA";
    // The total counts 3 devices; the n group comes first because AAAA is met first, and BBBB
    // joins it although MMMM stands between them. A named device shows as name（serial）, an unnamed
    // one as its serial alone.
    QTest::newRow("grouped by reason in the order met")
        << QStringList { "AAAA,一号,n", "MMMM,矩阵,s", "BBBB,,n" }
        << "3 台已知设备未导出：2 台（自程序启动以来未上报，也没有保存的配置）：一号（AAAA）、BBBB；"
           "1 台（设备类型没有可设置的参数）：矩阵（MMMM）";
    QTest::newRow("a long list names five and counts the rest")
        << QStringList { "S1,,n", "S2,,n", "S3,,n", "S4,,n", "S5,,n", "S6,,n", "S7,,n" }
        << "7 台已知设备未导出：7 台（自程序启动以来未上报，也没有保存的配置）：S1、S2、S3、S4、S5 等";
}

void tst_QSiteExportDlg::omissionText()
{
    QFETCH(QStringList, omitted);
    QFETCH(QString, text);
    QList<VelSiteOmission> list;
    for (const QString &o : omitted) {
        // split() keeps empty parts, so "AAAA,,n" still gives three fields, with an empty name at
        // index 1.
        const QStringList f = o.split(',');
        VelSiteOmission v;
        v.serial = f.at(0);
        v.name = f.at(1);
        v.reason = f.at(2) == "n" ? VelSiteOmission::NotReported : VelSiteOmission::NothingSettable;
        list.append(v);
    }
    QCOMPARE(QSiteExportDlg::omissionText(list), text);
}

VELMS_NETNS_TEST_MAIN(tst_QSiteExportDlg)
#include "tst_QSiteExportDlg.moc"
