#include "VelHalApi.h"
#include "history/QSiteExportDlg.h"

#include <QtTest>

// What the export says of the known devices it left out: how many, why, and which, grouped by reason.
class tst_QSiteExportDlg : public QObject
{
    Q_OBJECT
private slots:
    void omissionText_data();
    void omissionText();
};

void tst_QSiteExportDlg::omissionText_data()
{
    QTest::addColumn<QStringList>("omitted"); // "serial,name,reason" with reason n (not reported) or s
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing left out") << QStringList {} << "";
    QTest::newRow("one without a name") << QStringList { "AAAA,,n" }
                                        << "1 台已知设备未导出：1 台（自程序启动以来未上报，也没有保存的配置）：AAAA";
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
        const QStringList f = o.split(',');
        VelSiteOmission v;
        v.serial = f.at(0);
        v.name = f.at(1);
        v.reason = f.at(2) == "n" ? VelSiteOmission::NotReported : VelSiteOmission::NothingSettable;
        list.append(v);
    }
    QCOMPARE(QSiteExportDlg::omissionText(list), text);
}

QTEST_MAIN(tst_QSiteExportDlg)
#include "tst_QSiteExportDlg.moc"
