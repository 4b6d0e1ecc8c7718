/*
 * Exercises the address and type-name helpers of the DevCfg namespace directly, without a
 * configuration dialog or a device link. Rows added by a slot ending in _data are fed by Qt Test
 * to the slot of the same name, which fetches the columns and compares one result. Numeric
 * addresses are kept as inet_addr returns them, in network byte order.
 */
#include "devcfg/DevCfgLists.h"
#include "devcfg/QDevCfgDlgBase.h"

#include <QLineEdit>
#include <QtTest>

#include <arpa/inet.h>

// Address check and conversions shared by the configuration dialogs and the device list.
class tst_QDevCfgDlgBase : public QObject
{
    Q_OBJECT
private slots:
    void addressCheck_data();
    void addressCheck();
    void checkedAddressOfAField_data();
    void checkedAddressOfAField();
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
    QTest::newRow("leading zeros") << "192.168.001.010" << false;
    QTest::newRow("octal-looking part") << "010.1.1.1" << false;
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

// What "设置" writes for a field: the typed address, or 255.255.255.255 for a text the check refuses (a
// leading zero is never read as octal nor as decimal).
void tst_QDevCfgDlgBase::checkedAddressOfAField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("address");
    QTest::newRow("plain") << "10.77.0.2" << quint32(inet_addr("10.77.0.2"));
    QTest::newRow("zero parts") << "10.0.0.0" << quint32(inet_addr("10.0.0.0"));
    QTest::newRow("leading zeros refused") << "192.168.001.010" << 0xFFFFFFFFu;
    QTest::newRow("letters refused") << "a.b.c.d" << 0xFFFFFFFFu;
}

void tst_QDevCfgDlgBase::checkedAddressOfAField()
{
    QFETCH(QString, text);
    QFETCH(quint32, address);
    QLineEdit edit(text);
    QCOMPARE(DevCfg::checkedAddressOf(&edit), address);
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
    // 6 is the highest type tested with a name of its own. 7 and -1 lie just outside on either
    // side and must give the fallback text.
    QCOMPARE(DevCfg::deviceTypeName(6), QStringLiteral("语音转换器"));
    QCOMPARE(DevCfg::deviceTypeName(7), QStringLiteral("未知设备"));
    QCOMPARE(DevCfg::deviceTypeName(-1), QStringLiteral("未知设备"));
}

// The QLineEdit above needs a QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(tst_QDevCfgDlgBase)
#include "tst_QDevCfgDlgBase.moc"
