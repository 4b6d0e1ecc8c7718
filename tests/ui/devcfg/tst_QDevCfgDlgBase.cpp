#include "devcfg/DevCfgLists.h"
#include "devcfg/QDevCfgDlgBase.h"

#include <QtEndian>
#include <QtTest>

#include <arpa/inet.h>

// Address check and conversions shared by the configuration dialogs and the device list.
class tst_QDevCfgDlgBase : public QObject
{
    Q_OBJECT
private slots:
    void addressCheck_data();
    void addressCheck();
    void checkedAddressesAreDecimal_data();
    void checkedAddressesAreDecimal();
    void dottedText();
    void typeNames();
};

void tst_QDevCfgDlgBase::addressCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "192.168.1.10" << true;
    QTest::newRow("zeros") << "0.0.0.0" << true;
    QTest::newRow("all 255") << "255.255.255.255" << true;
    QTest::newRow("leading zeros") << "192.168.001.010" << true;
    QTest::newRow("three parts") << "192.168.1" << false;
    QTest::newRow("five parts") << "1.2.3.4.5" << false;
    QTest::newRow("256") << "192.168.1.256" << false;
    QTest::newRow("300 in gateway") << "192.168.1.300" << false;
    QTest::newRow("letters") << "a.b.c.d" << false;
    QTest::newRow("digit and letter") << "1a.2.3.4" << false;
    QTest::newRow("empty part") << "1..3.4" << false;
    QTest::newRow("trailing dot") << "1.2.3.4." << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("negative") << "-1.2.3.4" << false;
    QTest::newRow("four digits") << "0001.2.3.4" << false;
    QTest::newRow("space") << "1.2.3. 4" << false;
    QTest::newRow("hex") << "0x1.2.3.4" << false;
}

void tst_QDevCfgDlgBase::addressCheck()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(DevCfg::isValidIpText(text), valid);
}

void tst_QDevCfgDlgBase::checkedAddressesAreDecimal_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("dotted");
    QTest::newRow("plain") << QByteArray("10.77.0.2") << "10.77.0.2";
    QTest::newRow("leading zeros never octal") << QByteArray("192.168.001.010") << "192.168.1.10";
    QTest::newRow("008 is eight") << QByteArray("010.008.000.255") << "10.8.0.255";
}

void tst_QDevCfgDlgBase::checkedAddressesAreDecimal()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, dotted);
    const uint32_t addr = DevCfg::parseCheckedAddress(text.constData());
    QCOMPARE(addr, inet_addr(dotted.toLatin1().constData()));
    QCOMPARE(DevCfg::addressText(addr), dotted);
}

void tst_QDevCfgDlgBase::dottedText()
{
    QCOMPARE(DevCfg::addressText(inet_addr("10.77.0.2")), QStringLiteral("10.77.0.2"));
    QCOMPARE(DevCfg::addressText(0xFFFFFFFFu), QStringLiteral("255.255.255.255"));
    QCOMPARE(DevCfg::addressText(0), QStringLiteral("0.0.0.0"));
}

void tst_QDevCfgDlgBase::typeNames()
{
    QCOMPARE(DevCfg::deviceTypeName(0), QStringLiteral("无线主机"));
    QCOMPARE(DevCfg::deviceTypeName(6), QStringLiteral("语音转换器"));
    QCOMPARE(DevCfg::deviceTypeName(7), QStringLiteral("未知设备"));
    QCOMPARE(DevCfg::deviceTypeName(-1), QStringLiteral("未知设备"));
}

QTEST_MAIN(tst_QDevCfgDlgBase)
#include "tst_QDevCfgDlgBase.moc"
