#include "DevCfgTestSupport.h"

#include "devcfg/QBsListDlg.h"
#include "devcfg/QDevCfgCommon.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTextCodec>
#include <QtTest>

#include <arpa/inet.h>

#include <functional>
#include <memory>

namespace {

const char NamedSerial[] = "0102030405060708090A0B0C";

struct Report
{
    QByteArray serial;
    BS_CONFIG cfg;
};

// "serial,devType,zone,address"
Report parseReport(const QString &text)
{
    const QStringList f = text.split(QLatin1Char(','));
    Report r;
    r.serial = f.value(0).toLatin1();
    std::memset(&r.cfg, 0, sizeof r.cfg);
    r.cfg.DevType = f.value(1).toInt();
    r.cfg.ZoneMagic = f.value(2).toInt();
    r.cfg.IPAddress = inet_addr(f.value(3).toLatin1().constData());
    return r;
}

void deliver(QBsListDlg &list, Report r)
{
    // The library's buffers are only valid during the call: hand over copies that die right after.
    QByteArray serial = r.serial;
    serial.append('\0');
    list.on_reportBsConfig(serial.data(), &r.cfg);
}

QStringList rowsOf(QTableWidget *table)
{
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QStringLiteral("<none>"));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Waits for the configuration dialog the double click opens, notes its class and presses one of its buttons.
class DialogDriver : public QObject
{
public:
    // whileOpen runs inside the dialog's modal loop, before the button is pressed.
    explicit DialogDriver(const QString &button, std::function<void()> whileOpen = {})
    {
        connect(&m_timer, &QTimer::timeout, this, [this, button, whileOpen] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !opened.isEmpty())
                return;
            opened = QString::fromLatin1(modal->metaObject()->className());
            if (whileOpen)
                whileOpen();
            if (auto *b = modal->findChild<QPushButton *>(button))
                b->click();
        });
        m_timer.start(5);
    }
    QString opened;

private:
    QTimer m_timer;
};

} // namespace

class tst_QBsListDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowsFromReports_data();
    void rowsFromReports();
    void cellsCarryTheSerialAndAreCentred();
    void refreshClearsRowsAndSendsDiscovery();
    void doubleClickOpensTheDialogOfTheType_data();
    void doubleClickOpensTheDialogOfTheType();
    void reportsWhileTheDialogIsOpenDoNotMoveTheRemovedRow();
    void header();

private:
    std::unique_ptr<TestAppDir> m_appDir;
    FakeLink m_link;
};

void tst_QBsListDlg::init()
{
    m_appDir.reset(new TestAppDir(TestAppDir::WithoutDatabase));
    QVERIFY(QDir().mkpath(m_appDir->path() + "/config"));
    QFile names(m_appDir->path() + "/config/NameTable.txt");
    QVERIFY(names.open(QIODevice::WriteOnly));
    names.write(QTextCodec::codecForName("GB2312")->fromUnicode(QString::fromLatin1(NamedSerial)
                                                                + QStringLiteral(",一号演播室主机\r\n")));
    names.close();
    m_link.store.clear();
    m_link.sent.clear();
    m_link.calls.clear();
}

void tst_QBsListDlg::cleanup()
{
    m_appDir.reset();
}

void tst_QBsListDlg::rowsFromReports_data()
{
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QStringList>("rows");

    const QString named = QString::fromLatin1(NamedSerial);
    const QString other = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAA");
    QTest::newRow("named base station") << QStringList { named + ",0,42,10.77.0.2" }
                                        << QStringList { "无线主机|42|10.77.0.2|一号演播室主机" };
    QTest::newRow("serial without a name")
        << QStringList { other + ",4,7,192.168.1.10" } << QStringList { "有线主机|7|192.168.1.10|" };
    QTest::newRow("a report lands above an earlier one")
        << QStringList { other + ",4,1,10.0.0.4", named + ",0,2,10.0.0.1" }
        << QStringList { "无线主机|2|10.0.0.1|一号演播室主机", "有线主机|1|10.0.0.4|" };
    QTest::newRow("same type keeps the order of arrival")
        << QStringList { other + ",5,3,10.0.0.3", other + ",1,9,10.0.0.9", other + ",5,1,10.0.0.1",
                         other + ",5,2,10.0.0.2" }
        << QStringList { "中继台|9|10.0.0.9|", "有线分机|3|10.0.0.3|", "有线分机|1|10.0.0.1|", "有线分机|2|10.0.0.2|" };
    QTest::newRow("every type name")
        << QStringList { other + ",0,0,1.0.0.0", other + ",1,1,1.0.0.1", other + ",2,2,1.0.0.2", other + ",3,3,1.0.0.3",
                         other + ",4,4,1.0.0.4", other + ",5,5,1.0.0.5", other + ",6,6,1.0.0.6" }
        // Ordered by the characters' codes: 中 U+4E2D, 控 U+63A7, 无 U+65E0, 有 U+6709, 语 U+8BED, V before all.
        << QStringList { "VEL矩阵主机|2|1.0.0.2|", "中继台|1|1.0.0.1|",   "控制面板|3|1.0.0.3|",  "无线主机|0|1.0.0.0|",
                         "有线主机|4|1.0.0.4|",    "有线分机|5|1.0.0.5|", "语音转换器|6|1.0.0.6|" };
    QTest::newRow("type outside the list") << QStringList { other + ",9,1,10.0.0.1", other + ",-1,2,10.0.0.2" }
                                           << QStringList { "未知设备|1|10.0.0.1|", "未知设备|2|10.0.0.2|" };
    QTest::newRow("a device reporting twice gets two rows")
        << QStringList { named + ",0,5,10.0.0.5", named + ",0,5,10.0.0.5" }
        << QStringList { "无线主机|5|10.0.0.5|一号演播室主机", "无线主机|5|10.0.0.5|一号演播室主机" };
    QTest::newRow("zone is signed") << QStringList { other + ",6,-5,0.0.0.0" }
                                    << QStringList { "语音转换器|-5|0.0.0.0|" };
}

void tst_QBsListDlg::rowsFromReports()
{
    QFETCH(QStringList, reports);
    QFETCH(QStringList, rows);

    QBsListDlg list(nullptr, &m_link);
    for (const QString &r : reports)
        deliver(list, parseReport(r));
    QCOMPARE(rowsOf(list.findChild<QTableWidget *>("tableBsList")), rows);
}

void tst_QBsListDlg::cellsCarryTheSerialAndAreCentred()
{
    QBsListDlg list(nullptr, &m_link);
    deliver(list, parseReport("BBBBBBBBBBBBBBBBBBBBBBBB,4,1,10.0.0.4"));
    deliver(list, parseReport(QString::fromLatin1(NamedSerial) + ",0,2,10.0.0.1"));
    auto *table = list.findChild<QTableWidget *>("tableBsList");
    const QStringList serials = { QString::fromLatin1(NamedSerial), "BBBBBBBBBBBBBBBBBBBBBBBB" };
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(table->item(r, c)->data(Qt::UserRole).toString(), serials.at(r));
            QCOMPARE(table->item(r, c)->textAlignment(), int(Qt::AlignCenter));
        }
    }
}

void tst_QBsListDlg::refreshClearsRowsAndSendsDiscovery()
{
    QBsListDlg list(nullptr, &m_link);
    auto *table = list.findChild<QTableWidget *>("tableBsList");
    list.findChild<QPushButton *>("btnRefresh")->click();
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(m_link.calls, (QStringList { "disableAllBsStatus", "sendAutoDiscovery" }));

    m_link.calls.clear();
    for (int i = 0; i < 3; ++i)
        deliver(list, parseReport(QStringLiteral("CCCCCCCCCCCCCCCCCCCCCCCC,%1,1,10.0.0.1").arg(i)));
    list.findChild<QPushButton *>("btnRefresh")->click();
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(m_link.calls, (QStringList { "disableAllBsStatus", "sendAutoDiscovery" }));
}

void tst_QBsListDlg::doubleClickOpensTheDialogOfTheType_data()
{
    QTest::addColumn<int>("devType");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("rowRemoved");

    QTest::newRow("base station set") << 0 << true << "btnSet"
                                      << "QBsCfgDlg" << true;
    QTest::newRow("base station closed") << 0 << true << "btnClose"
                                         << "QBsCfgDlg" << false;
    QTest::newRow("repeater set") << 1 << true << "btnSet"
                                  << "QRpCfgDlg" << true;
    QTest::newRow("wired host set") << 4 << true << "btnSet"
                                    << "QCtCfgDlg" << true;
    QTest::newRow("wired extension closed") << 5 << true << "btnClose"
                                            << "QDtCfgDlg" << false;
    QTest::newRow("voice converter set") << 6 << true << "btnSet"
                                         << "QIfCfgDlg" << true;
    QTest::newRow("matrix host opens nothing") << 2 << true << "btnSet"
                                               << "" << false;
    QTest::newRow("control panel opens nothing") << 3 << true << "btnSet"
                                                 << "" << false;
    QTest::newRow("unknown type opens nothing") << 7 << true << "btnSet"
                                                << "" << false;
    QTest::newRow("serial the library no longer holds") << 0 << false << "btnSet"
                                                        << "" << false;
}

void tst_QBsListDlg::doubleClickOpensTheDialogOfTheType()
{
    QFETCH(int, devType);
    QFETCH(bool, known);
    QFETCH(QString, button);
    QFETCH(QString, dialog);
    QFETCH(bool, rowRemoved);

    QBsListDlg list(nullptr, &m_link);
    list.resize(724, 550);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *table = list.findChild<QTableWidget *>("tableBsList");

    // The row under test sits between two others, so removing the wrong row shows.
    const QByteArray serial = "DDDDDDDDDDDDDDDDDDDDDDDD";
    Report target = parseReport(QString::fromLatin1(serial) + ",0,3,10.77.0.3");
    target.cfg.DevType = devType;
    target.cfg.IPAddress = inet_addr("10.77.0.3");
    target.cfg.Netmask = inet_addr("255.255.255.0");
    if (known)
        m_link.store.insert(serial, target.cfg);
    deliver(list, parseReport("EEEEEEEEEEEEEEEEEEEEEEEE,2,1,10.77.0.1"));
    deliver(list, target);
    deliver(list, parseReport("FFFFFFFFFFFFFFFFFFFFFFFF,3,5,10.77.0.5"));
    const QStringList before = rowsOf(table);

    int row = -1;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0)->data(Qt::UserRole).toString() == QString::fromLatin1(serial))
            row = r;
    }
    QVERIFY(row >= 0);

    DialogDriver driver(button);
    const QRect cell = table->visualItemRect(table->item(row, 2));
    // A real double click: press and release, then the second press arrives as the double click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());

    QCOMPARE(driver.opened, dialog);
    QStringList after = before;
    if (rowRemoved) {
        after.removeAt(row);
        QCOMPARE(m_link.sent.size(), 1);
        QCOMPARE(m_link.sent.first().first, serial);
    } else {
        QVERIFY(m_link.sent.isEmpty());
    }
    QCOMPARE(rowsOf(table), after);
}

// The library keeps receiving during the modal run: a report sorted in above the row must not make the
// list remove its neighbour instead of the configured device.
void tst_QBsListDlg::reportsWhileTheDialogIsOpenDoNotMoveTheRemovedRow()
{
    QBsListDlg list(nullptr, &m_link);
    list.resize(724, 550);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *table = list.findChild<QTableWidget *>("tableBsList");

    const QByteArray serial = "DDDDDDDDDDDDDDDDDDDDDDDD";
    const Report target = parseReport(QString::fromLatin1(serial) + ",4,3,10.77.0.3");
    m_link.store.insert(serial, target.cfg);
    deliver(list, parseReport("EEEEEEEEEEEEEEEEEEEEEEEE,0,1,10.77.0.1"));
    deliver(list, target);
    deliver(list, parseReport("FFFFFFFFFFFFFFFFFFFFFFFF,6,5,10.77.0.5"));
    QCOMPARE(rowsOf(table).at(1), QStringLiteral("有线主机|3|10.77.0.3|"));

    DialogDriver driver("btnSet", [&] {
        deliver(list, parseReport("AAAAAAAAAAAAAAAAAAAAAAAA,2,7,10.77.0.7"));
        deliver(list, parseReport("BBBBBBBBBBBBBBBBBBBBBBBB,1,8,10.77.0.8"));
    });
    const QRect cell = table->visualItemRect(table->item(1, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());

    QCOMPARE(driver.opened, QStringLiteral("QCtCfgDlg"));
    QCOMPARE(m_link.sent.size(), 1);
    QCOMPARE(rowsOf(table),
             (QStringList { "VEL矩阵主机|7|10.77.0.7|", "中继台|8|10.77.0.8|", "无线主机|1|10.77.0.1|",
                            "语音转换器|5|10.77.0.5|" }));
}

void tst_QBsListDlg::header()
{
    QBsListDlg list(nullptr, &m_link);
    auto *table = list.findChild<QTableWidget *>("tableBsList");
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << table->horizontalHeaderItem(c)->text();
    QCOMPARE(texts, (QStringList { "机器类型", "区域密码", "IP地址", "命名" }));
    QCOMPARE(table->horizontalHeader()->height(), 40);
    QVERIFY(!table->verticalHeader()->isVisible());
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
}

QTEST_MAIN(tst_QBsListDlg)
#include "tst_QBsListDlg.moc"
