/*
 * Checks the page that lists the devices: rows, order, search, states, counts and the dialogs
 * opened from it. Tests hand reports to the page through deliver; the model collects them until a
 * flush puts them into rows, while a tick rereads states, silence and known devices from the fake
 * link. The row helpers flush first and read the view's model, so their results include sorting
 * and filtering, but a value changed in the link needs a tick to show. The link is shared by the
 * tests, and init empties its containers.
 */
#include "DevCfgTestSupport.h"

#include "devcfg/QBsListDlg.h"
#include "devcfg/QDevCfgDlgBase.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextCodec>
#include <QtTest>

#include <arpa/inet.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// The serial that init puts into the name table; rows of other serials have an empty name unless
// the link supplies one.
const char NamedSerial[] = "0102030405060708090A0B0C";

// Owns its serial and record, so one report can be kept and delivered more than once.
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
    // Fields that the text does not name are zero and not indeterminate, which matters once
    // records are compared.
    std::memset(&r.cfg, 0, sizeof r.cfg);
    r.cfg.DevType = f.value(1).toInt();
    r.cfg.ZoneMagic = f.value(2).toInt();
    // inet_addr returns network byte order, so the page's address text and its numeric sorting
    // both have to allow for that.
    r.cfg.IPAddress = inet_addr(f.value(3).toLatin1().constData());
    return r;
}

void deliver(QBsListDlg &list, Report r)
{
    // The library's buffers are only valid during the call: hand over copies that die right after.
    QByteArray serial = r.serial;
    // Appending also detaches the array from the caller's serial, with which it shared its data
    // until here, so the bytes the page saw are really freed on return.
    serial.append('\0');
    list.on_reportBsConfig(serial.data(), &r.cfg);
}

// The rows as the view shows them, columns first..last (by default the four the page always had).
QStringList rowsOf(QBsListDlg &list, int first = 0, int last = QBsListModel::ColName)
{
    // Without the flush, reports delivered just before would still be pending and absent from the
    // result.
    list.model()->flush();
    // The view's model and not list.model(): this one is sorted and filtered, so its row numbers
    // can differ from those of rowOfSerial.
    const QAbstractItemModel *m = list.findChild<QTableView *>("tableBsList")->model();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = first; c <= last; ++c)
            cells << m->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList serialsOf(QBsListDlg &list)
{
    return rowsOf(list, QBsListModel::ColSerial, QBsListModel::ColSerial);
}

QRect cellRect(QTableView *table, int row, int column)
{
    return table->visualRect(table->model()->index(row, column));
}

// Waits for the configuration dialog the double click opens, notes its class and presses one of its buttons.
class DialogDriver : public QObject
{
public:
    // whileOpen runs inside the dialog's modal loop, before the button is pressed.
    explicit DialogDriver(const QString &button, std::function<void()> whileOpen = {})
    {
        // The driver has to exist before the click or key that opens the dialog, because that call
        // returns only after the dialog is closed. Button and callback are captured by copy, since
        // the constructor's arguments are gone when the timer fires.
        connect(&m_timer, &QTimer::timeout, this, [this, button, whileOpen] {
            QWidget *modal = QApplication::activeModalWidget();
            // A recorded class name means the driver has done its work, so later ticks leave other
            // dialogs alone.
            if (!modal || !opened.isEmpty())
                return;
            opened = QString::fromLatin1(modal->metaObject()->className());
            if (whileOpen)
                whileOpen();
            // A dialog without the wanted button, such as a message box, is rejected; left open,
            // its modal loop would hold up the test.
            if (auto *b = modal->findChild<QPushButton *>(button))
                b->click();
            else if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        });
        m_timer.start(5);
    }
    // Stays empty when no dialog came up, which is what rows with an empty class name expect.
    QString opened;

private:
    QTimer m_timer;
};

} // namespace

// A row comes from a delivered report, but the dialog opened from it takes its record from the
// link's store, so tests that open one fill both.
class tst_QBsListDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowsFromReports_data();
    void rowsFromReports();
    void cellsCarryTheSerialAndAreCentred();
    void refreshKeepsTheRowsAndSendsDiscovery();
    void knownDevicesAreListedUntilTheyReport();
    void offlineTextIsRedAndReadableOnBothStripes();
    void countAboveTheList();
    void emptySearchSaysSo();
    void doubleClickOpensTheDialogOfTheType_data();
    void doubleClickOpensTheDialogOfTheType();
    void reportsWhileTheDialogIsOpenKeepTheSelectionOnTheDevice();
    void enterConfiguresTheSelectedRow_data();
    void enterConfiguresTheSelectedRow();
    void escapeClearsTheSearch_data();
    void escapeClearsTheSearch();
    void header();
    void headerClickSorts_data();
    void headerClickSorts();
    void searchFilters_data();
    void searchFilters();
    void stateAndAgeFollowTheRegistry();
    void lastSeenText_data();
    void lastSeenText();
    void confirmationAfterSet_data();
    void confirmationAfterSet();
    void floodIsCoalesced();
    void hiddenPageDoesNotPollAndIsCurrentWhenShown();
    void linkNotesShowWhatIsIgnored_data();
    void linkNotesShowWhatIsIgnored();

private:
    std::unique_ptr<TestAppDir> m_appDir;
    FakeLink m_link;
};

// QtTest calls this before each data row and not once per function, so the reports, sent records
// and offline marks of one row do not reach the next.
void tst_QBsListDlg::init()
{
    m_appDir.reset(new TestAppDir(TestAppDir::WithoutDatabase));
    QVERIFY(QDir().mkpath(m_appDir->path() + "/config"));
    QFile names(m_appDir->path() + "/config/NameTable.txt");
    QVERIFY(names.open(QIODevice::WriteOnly));
    // GB2312 text with a CRLF line end: the rows compare the name exactly, so they also show that
    // it is decoded and carries no trailing carriage return.
    names.write(QTextCodec::codecForName("GB2312")->fromUnicode(QString::fromLatin1(NamedSerial)
                                                                + QStringLiteral(",一号演播室主机\r\n")));
    // Closed here so that the name is on disk before a test builds its page.
    names.close();
    m_link.store.clear();
    m_link.sent.clear();
    m_link.calls.clear();
    m_link.offline.clear();
    m_link.dropped.clear();
    m_link.silent.clear();
    m_link.known.clear();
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
    // Pads the number to two digits, so o(3) ends in 03 and o(12) in 12 and the serials have equal
    // lengths.
    const auto o = [](int n) { return QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA%1").arg(n, 2, 10, QLatin1Char('0')); };
    QTest::newRow("named base station") << QStringList { named + ",0,42,10.77.0.2" }
                                        << QStringList { "无线主机|42|10.77.0.2|一号演播室主机" };
    QTest::newRow("serial without a name")
        << QStringList { other + ",4,7,192.168.1.10" } << QStringList { "有线主机|7|192.168.1.10|" };
    // The wired host arrives first, but 无 U+65E0 sorts before 有 U+6709, so the later report takes
    // row 0.
    QTest::newRow("a report lands above an earlier one")
        << QStringList { other + ",4,1,10.0.0.4", named + ",0,2,10.0.0.1" }
        << QStringList { "无线主机|2|10.0.0.1|一号演播室主机", "有线主机|1|10.0.0.4|" };
    // The three devices of type 5 have zones 3, 1 and 2 and stay in that order, so neither zone
    // nor address breaks a tie.
    QTest::newRow("same type keeps the order of arrival")
        << QStringList { o(1) + ",5,3,10.0.0.3", o(2) + ",1,9,10.0.0.9", o(3) + ",5,1,10.0.0.1",
                         o(4) + ",5,2,10.0.0.2" }
        << QStringList { "中继台|9|10.0.0.9|", "有线分机|3|10.0.0.3|", "有线分机|1|10.0.0.1|", "有线分机|2|10.0.0.2|" };
    QTest::newRow("every type name")
        << QStringList { o(5) + ",0,0,1.0.0.0", o(6) + ",1,1,1.0.0.1",  o(7) + ",2,2,1.0.0.2", o(8) + ",3,3,1.0.0.3",
                         o(9) + ",4,4,1.0.0.4", o(10) + ",5,5,1.0.0.5", o(11) + ",6,6,1.0.0.6" }
        // Ordered by the characters' codes: 中 U+4E2D, 控 U+63A7, 无 U+65E0, 有 U+6709, 语 U+8BED, V before all.
        << QStringList { "VEL矩阵主机|2|1.0.0.2|", "中继台|1|1.0.0.1|",   "控制面板|3|1.0.0.3|",  "无线主机|0|1.0.0.0|",
                         "有线主机|4|1.0.0.4|",    "有线分机|5|1.0.0.5|", "语音转换器|6|1.0.0.6|" };
    // One value past the last named type and one before the first; both must give the name for
    // unknown devices and not reach outside a list of names.
    QTest::newRow("type outside the list") << QStringList { o(12) + ",9,1,10.0.0.1", o(13) + ",-1,2,10.0.0.2" }
                                           << QStringList { "未知设备|1|10.0.0.1|", "未知设备|2|10.0.0.2|" };
    QTest::newRow("a device reporting again keeps its one row, updated")
        << QStringList { named + ",0,5,10.0.0.5", other + ",4,1,10.0.0.4", named + ",0,6,10.0.0.6" }
        << QStringList { "无线主机|6|10.0.0.6|一号演播室主机", "有线主机|1|10.0.0.4|" };
    // Changing type 0 to 5 turns 无线主机 into 有线分机. Against 有线主机 the third character decides, 主
    // U+4E3B before 分 U+5206, so the row moves from first to last.
    QTest::newRow("a device changing type moves to its sorted place")
        << QStringList { named + ",0,5,10.0.0.5", other + ",4,1,10.0.0.4", named + ",5,5,10.0.0.5" }
        << QStringList { "有线主机|1|10.0.0.4|", "有线分机|5|10.0.0.5|一号演播室主机" };
    QTest::newRow("zone is signed") << QStringList { other + ",6,-5,0.0.0.0" }
                                    << QStringList { "语音转换器|-5|0.0.0.0|" };
}

void tst_QBsListDlg::rowsFromReports()
{
    QFETCH(QStringList, reports);
    QFETCH(QStringList, rows);

    // Here the reports all wait for the single flush inside rowsOf, so repeated reports of one
    // serial are merged before it has a row.
    QBsListDlg list(nullptr, &m_link);
    for (const QString &r : reports)
        deliver(list, parseReport(r));
    QCOMPARE(rowsOf(list), rows);

    // Delivered one flush at a time, rows are placed as they come, to the same order.
    QBsListDlg stepwise(nullptr, &m_link);
    for (const QString &r : reports) {
        deliver(stepwise, parseReport(r));
        stepwise.model()->flush();
    }
    QCOMPARE(rowsOf(stepwise), rows);
}

void tst_QBsListDlg::cellsCarryTheSerialAndAreCentred()
{
    QBsListDlg list(nullptr, &m_link);
    deliver(list, parseReport("BBBBBBBBBBBBBBBBBBBBBBBB,4,1,10.0.0.4"));
    deliver(list, parseReport(QString::fromLatin1(NamedSerial) + ",0,2,10.0.0.1"));
    list.model()->flush();
    const QAbstractItemModel *m = list.findChild<QTableView *>("tableBsList")->model();
    // Listed in the expected view order: the base station is delivered second but sorts first.
    const QStringList serials = { QString::fromLatin1(NamedSerial), "BBBBBBBBBBBBBBBBBBBBBBBB" };
    for (int r = 0; r < 2; ++r) {
        // Each column has to answer with the serial, because a click can land on any cell of the
        // row.
        for (int c = 0; c < QBsListModel::ColumnCount; ++c) {
            QCOMPARE(m->index(r, c).data(Qt::UserRole).toString(), serials.at(r));
            QCOMPARE(m->index(r, c).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        }
    }
}

void tst_QBsListDlg::refreshKeepsTheRowsAndSendsDiscovery()
{
    QBsListDlg list(nullptr, &m_link);
    list.findChild<QPushButton *>("btnRefresh")->click();
    QCOMPARE(rowsOf(list), QStringList());
    // The order of the two calls counts: disabling after the discovery could undo the state of a
    // device that has already answered.
    QCOMPARE(m_link.calls, (QStringList { "disableAllBsStatus", "sendAutoDiscovery" }));

    m_link.calls.clear();
    // arg replaces both %1 with the same number, so the serials ending in 0, 1 and 2 have the
    // types 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        deliver(list, parseReport(QStringLiteral("CCCCCCCCCCCCCCCCCCCCCCC%1,%1,1,10.0.0.1").arg(i)));
    list.model()->flush();
    // A report still waiting for its flush is shown after the refresh too.
    deliver(list, parseReport(QStringLiteral("CCCCCCCCCCCCCCCCCCCCCCC9,1,1,10.0.0.9")));
    const QStringList before = rowsOf(list);
    list.findChild<QPushButton *>("btnRefresh")->click();
    QCOMPARE(m_link.calls, (QStringList { "disableAllBsStatus", "sendAutoDiscovery" }));
    QCOMPARE(rowsOf(list), before);
    QCOMPARE(serialsOf(list).size(), 4);
}

void tst_QBsListDlg::doubleClickOpensTheDialogOfTheType_data()
{
    QTest::addColumn<int>("devType");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("sent");

    // The type picks the dialog's class. Pressing set must send one record, closing must send
    // none.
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
    // Types without a configuration dialog: nothing may open although the link does hold their
    // record.
    QTest::newRow("matrix host opens nothing") << 2 << true << "btnSet"
                                               << "" << false;
    QTest::newRow("control panel opens nothing") << 3 << true << "btnSet"
                                                 << "" << false;
    QTest::newRow("unknown type opens nothing") << 7 << true << "btnSet"
                                                << "" << false;
    // getBsConfig returns null for this serial, so a message box comes up in place of the dialog.
    // It has no btnSet, and the driver rejects it.
    QTest::newRow("serial the library no longer holds says so") << 0 << false << "btnSet"
                                                                << "QMessageBox" << false;
}

void tst_QBsListDlg::doubleClickOpensTheDialogOfTheType()
{
    QFETCH(int, devType);
    QFETCH(bool, known);
    QFETCH(QString, button);
    QFETCH(QString, dialog);
    QFETCH(bool, sent);

    QBsListDlg list(nullptr, &m_link);
    list.resize(724, 550);
    list.show();
    // The clicks are aimed at cell rectangles, which need a shown and laid-out window.
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *table = list.findChild<QTableView *>("tableBsList");

    // The row under test sits between two others, so acting on the wrong row shows.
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
    const QStringList before = rowsOf(list);
    // The row depends on the type under test: a repeater lands between the other two devices, a
    // base station after both. So it is looked up and not assumed.
    const int row = serialsOf(list).indexOf(QString::fromLatin1(serial));
    QVERIFY(row >= 0);

    DialogDriver driver(button);
    const QRect cell = cellRect(table, row, QBsListModel::ColAddress);
    // A real double click: press and release, then the second press arrives as the double click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());

    QCOMPARE(driver.opened, dialog);
    // The row stays where it was; after a set it waits for the device to report the values back.
    QCOMPARE(rowsOf(list), before);
    // rowsOf ends at the name column by default, so the comparison above leaves out the state and
    // it is read here by itself.
    QCOMPARE(rowsOf(list, QBsListModel::ColState, QBsListModel::ColState).at(row),
             sent ? QStringLiteral("在线（等待确认）") : QStringLiteral("在线"));
    if (sent) {
        QCOMPARE(m_link.sent.size(), 1);
        QCOMPARE(m_link.sent.first().first, serial);
        QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), row);
    } else {
        QVERIFY(m_link.sent.isEmpty());
    }
}

// The library keeps receiving during the modal run: rows sorted in above the device must not move the
// selection or the waiting mark to a neighbour.
void tst_QBsListDlg::reportsWhileTheDialogIsOpenKeepTheSelectionOnTheDevice()
{
    QBsListDlg list(nullptr, &m_link);
    list.resize(724, 550);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *table = list.findChild<QTableView *>("tableBsList");

    const QByteArray serial = "DDDDDDDDDDDDDDDDDDDDDDDD";
    const Report target = parseReport(QString::fromLatin1(serial) + ",4,3,10.77.0.3");
    m_link.store.insert(serial, target.cfg);
    deliver(list, parseReport("EEEEEEEEEEEEEEEEEEEEEEEE,0,1,10.77.0.1"));
    deliver(list, target);
    deliver(list, parseReport("FFFFFFFFFFFFFFFFFFFFFFFF,6,5,10.77.0.5"));
    // Confirms that the device is in row 1 before the dialog opens, since the click below uses
    // that number.
    QCOMPARE(rowsOf(list).at(1), QStringLiteral("有线主机|3|10.77.0.3|"));

    // Both reports sort above the device, as VEL矩阵主机 and 中继台 come before 无线主机 and 有线主机, so its row
    // goes from 1 to 3.
    DialogDriver driver("btnSet", [&] {
        deliver(list, parseReport("AAAAAAAAAAAAAAAAAAAAAAAA,2,7,10.77.0.7"));
        deliver(list, parseReport("BBBBBBBBBBBBBBBBBBBBBBBB,1,8,10.77.0.8"));
    });
    const QRect cell = cellRect(table, 1, 0);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());

    QCOMPARE(driver.opened, QStringLiteral("QCtCfgDlg"));
    QCOMPARE(m_link.sent.size(), 1);
    QCOMPARE(rowsOf(list, 0, QBsListModel::ColState),
             (QStringList { "VEL矩阵主机|7|10.77.0.7||AAAAAAAAAAAAAAAAAAAAAAAA|在线",
                            "中继台|8|10.77.0.8||BBBBBBBBBBBBBBBBBBBBBBBB|在线",
                            "无线主机|1|10.77.0.1||EEEEEEEEEEEEEEEEEEEEEEEE|在线",
                            "有线主机|3|10.77.0.3||DDDDDDDDDDDDDDDDDDDDDDDD|在线（等待确认）",
                            "语音转换器|5|10.77.0.5||FFFFFFFFFFFFFFFFFFFFFFFF|在线" }));
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    // Compared by serial, because a selection remembered as row 1 would now be on 中继台.
    QCOMPARE(selected.first().data(QBsListModel::SerialRole).toString(), QString::fromLatin1(serial));
}

void tst_QBsListDlg::enterConfiguresTheSelectedRow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("dialog");

    QTest::newRow("Return") << int(Qt::Key_Return) << true << "QBsCfgDlg";
    QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter) << true << "QBsCfgDlg";
    QTest::newRow("no row selected opens nothing") << int(Qt::Key_Return) << false << "";
}

// The keyboard's way to what a double click does: the device of the selected row, not the first or the last.
void tst_QBsListDlg::enterConfiguresTheSelectedRow()
{
    QFETCH(int, key);
    QFETCH(bool, selected);
    QFETCH(QString, dialog);

    QBsListDlg list(nullptr, &m_link);
    list.resize(724, 550);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *table = list.findChild<QTableView *>("tableBsList");
    const QByteArray serial = "DDDDDDDDDDDDDDDDDDDDDDDD";
    // All three devices have a stored record, so acting on a wrong row would open a dialog and
    // send another serial, which the checks below catch.
    for (const char *text : { "AAAAAAAAAAAAAAAAAAAAAAAA,1,1,10.77.0.1", "DDDDDDDDDDDDDDDDDDDDDDDD,0,3,10.77.0.3",
                              "FFFFFFFFFFFFFFFFFFFFFFFF,4,5,10.77.0.5" }) {
        Report r = parseReport(QString::fromLatin1(text));
        r.cfg.Netmask = inet_addr("255.255.255.0");
        m_link.store.insert(r.serial, r.cfg);
        deliver(list, r);
    }
    const int row = serialsOf(list).indexOf(QString::fromLatin1(serial));
    // The type order 中继台, 无线主机, 有线主机 puts the device in the middle, where it is neither the first
    // nor the last row.
    QCOMPARE(row, 1);
    table->setFocus();
    if (selected)
        table->selectRow(row);
    else
        table->clearSelection();

    DialogDriver driver("btnSet");
    QTest::keyClick(table, Qt::Key(key));
    QCOMPARE(driver.opened, dialog);
    if (selected) {
        QCOMPARE(m_link.sent.size(), 1);
        QCOMPARE(m_link.sent.first().first, serial);
        QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), row);
    } else {
        QVERIFY(m_link.sent.isEmpty());
    }
}

void tst_QBsListDlg::escapeClearsTheSearch_data()
{
    // The column holds object names for findChild, so the same test can send Esc to either widget.
    QTest::addColumn<QString>("focus");
    QTest::newRow("in the search field") << "editSearch";
    QTest::newRow("in the table") << "tableBsList";
}

// Esc brings every row back; the row the operator picked among the matches stays selected.
void tst_QBsListDlg::escapeClearsTheSearch()
{
    QFETCH(QString, focus);

    QBsListDlg list(nullptr, &m_link);
    list.resize(724, 550);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    deliver(list, parseReport("AAAA0001,0,1,10.1.0.7"));
    deliver(list, parseReport("BBBB0002,0,2,10.1.0.8"));
    deliver(list, parseReport("CCCC0003,0,3,10.2.0.9"));
    auto *search = list.findChild<QLineEdit *>("editSearch");
    auto *table = list.findChild<QTableView *>("tableBsList");
    search->setText("bbbb");
    QCOMPARE(serialsOf(list), QStringList { "BBBB0002" });
    // Row 0 of the filtered view is BBBB0002, which is row 1 once the search is gone. A selection
    // kept by number would end up on AAAA0001.
    table->selectRow(0);

    QWidget *target = list.findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    QCOMPARE(search->text(), QString());
    QCOMPARE(serialsOf(list), (QStringList { "AAAA0001", "BBBB0002", "CCCC0003" }));
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().data(QBsListModel::SerialRole).toString(), QStringLiteral("BBBB0002"));
}

void tst_QBsListDlg::header()
{
    QBsListDlg list(nullptr, &m_link);
    auto *table = list.findChild<QTableView *>("tableBsList");
    QStringList texts;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        texts << table->model()->headerData(c, Qt::Horizontal).toString();
    // Also pins the column order, on which ranges such as ColSerial to ColLastSeen in other tests
    // depend.
    QCOMPARE(texts, (QStringList { "机器类型", "区域密码", "IP地址", "命名", "序列号", "状态", "最后上报" }));
    QCOMPARE(table->horizontalHeader()->height(), 40);
    QVERIFY(!table->verticalHeader()->isVisible());
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Whole rows, and below one row at a time, so that the selection stands for a single device
    // whichever cell was clicked.
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
}

void tst_QBsListDlg::headerClickSorts_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("serials");

    // A: 有线主机 zone 30 10.0.0.20 silent 5 s; B: 无线主机 zone 4 10.0.0.3 offline silent 40 s;
    // C: 无线主机 zone 200 9.255.0.1 silent 1 s.
    QTest::newRow("offline first by default, then by type")
        << int(QBsListModel::ColState) << 0 << QStringList { "B", "C", "A" };
    // Turning the state order round leaves the type order inside a state alone: C, a 无线主机, stays
    // ahead of A, a 有线主机.
    QTest::newRow("online first, still by type") << int(QBsListModel::ColState) << 1 << QStringList { "C", "A", "B" };
    QTest::newRow("type ascending, ties in arrival order")
        << int(QBsListModel::ColType) << 1 << QStringList { "B", "C", "A" };
    // B and C share a type and stay in arrival order; simply reversing the ascending list would
    // give C before B.
    QTest::newRow("type descending, ties in arrival order")
        << int(QBsListModel::ColType) << 2 << QStringList { "A", "B", "C" };
    // As numbers the zones run 4, 30, 200; as text 200 would come first.
    QTest::newRow("zone by number, not text") << int(QBsListModel::ColZone) << 1 << QStringList { "B", "A", "C" };
    QTest::newRow("address by number, not text") << int(QBsListModel::ColAddress) << 1 << QStringList { "C", "B", "A" };
    // Ascending goes by length of silence: 1 s, 5 s, 40 s.
    QTest::newRow("most recently seen first") << int(QBsListModel::ColLastSeen) << 1 << QStringList { "C", "A", "B" };
    QTest::newRow("longest silent first") << int(QBsListModel::ColLastSeen) << 2 << QStringList { "B", "A", "C" };
}

void tst_QBsListDlg::headerClickSorts()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, serials);

    QBsListDlg list(nullptr, &m_link);
    list.resize(900, 550);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    deliver(list, parseReport("A,4,30,10.0.0.20"));
    deliver(list, parseReport("B,0,4,10.0.0.3"));
    deliver(list, parseReport("C,0,200,9.255.0.1"));
    m_link.silent = { { "A", 5000 }, { "B", 40000 }, { "C", 1000 } };
    m_link.offline = { "B" };
    // The flush turns the reports into rows, and the tick then brings the silence and offline
    // values set above into them.
    list.model()->flush();
    list.model()->tick();

    QHeaderView *header = list.findChild<QTableView *>("tableBsList")->horizontalHeader();
    // Zero clicks leave the order the page starts with. The position is worked out anew for each
    // click.
    for (int i = 0; i < clicks; ++i) {
        // The middle of the section keeps the click off its edges, where a press would start a
        // resize and not a sort.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
    }
    QCOMPARE(serialsOf(list), serials);
}

void tst_QBsListDlg::searchFilters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("serials");

    const QString named = QString::fromLatin1(NamedSerial);
    QTest::newRow("empty shows all") << "" << QStringList { named, "AAAA0001", "BBBB0002" };
    QTest::newRow("by name") << "演播室" << QStringList { named };
    QTest::newRow("by serial, any case") << "bbbb" << QStringList { "BBBB0002" };
    QTest::newRow("by address part") << "10.1." << QStringList { "AAAA0001", "BBBB0002" };
    // The serial matches without the blanks; taken literally, the text would be found in no row.
    QTest::newRow("surrounding blanks ignored") << "  0001 " << QStringList { "AAAA0001" };
    QTest::newRow("nothing matches") << "xyz" << QStringList {};
    // The zone is no search field: 42 appears only there.
    QTest::newRow("not by zone") << "42" << QStringList {};
}

void tst_QBsListDlg::searchFilters()
{
    QFETCH(QString, text);
    QFETCH(QStringList, serials);

    QBsListDlg list(nullptr, &m_link);
    deliver(list, parseReport(QString::fromLatin1(NamedSerial) + ",0,42,10.0.0.5"));
    deliver(list, parseReport("AAAA0001,0,1,10.1.0.7"));
    deliver(list, parseReport("BBBB0002,0,2,10.1.0.8"));
    // The reports are still pending when the search text is set, and serialsOf flushes them
    // afterwards, so the filter also has to apply to rows that arrive later.
    list.findChild<QLineEdit *>("editSearch")->setText(text);
    QCOMPARE(serialsOf(list), serials);

    // A report of a hidden device updates it without showing it.
    deliver(list, parseReport("AAAA0001,0,3,10.2.0.7"));
    QStringList expected = serials;
    if (text == "10.1.")
        expected.removeAll("AAAA0001");
    QCOMPARE(serialsOf(list), expected);
}

void tst_QBsListDlg::stateAndAgeFollowTheRegistry()
{
    QBsListDlg list(nullptr, &m_link);
    deliver(list, parseReport("A,0,1,10.0.0.1"));
    deliver(list, parseReport("B,0,1,10.0.0.2"));
    deliver(list, parseReport("C,0,1,10.0.0.3"));
    list.model()->flush();
    QCOMPARE(rowsOf(list, QBsListModel::ColSerial, QBsListModel::ColLastSeen),
             (QStringList { "A|在线|刚刚", "B|在线|刚刚", "C|在线|刚刚" }));

    // Three different fates: A is silent for 3 s but online, B is offline, and C is dropped, for
    // which silentMs answers -1 whatever the silence says.
    m_link.silent = { { "A", 3000 }, { "B", 125000 }, { "C", 1000 } };
    m_link.offline = { "B" };
    m_link.dropped = { "C" };
    list.model()->tick();
    // Offline first; a stranger the registry dropped leaves the list.
    QCOMPARE(rowsOf(list, QBsListModel::ColSerial, QBsListModel::ColLastSeen),
             (QStringList { "B|离线|2分钟前", "A|在线|3秒前" }));
    QCOMPARE(list.model()->rowOfSerial("C"), -1);
    // rowOfSerial counts in the model's own order, where B stays second by arrival although the
    // view shows it first.
    QCOMPARE(list.model()->rowOfSerial("B"), 1);

    // A dropped station that reports again comes back as a new row.
    m_link.dropped.clear();
    deliver(list, parseReport("C,0,1,10.0.0.3"));
    // Offline B leads; A and C are online and of one type, so C comes last as the newest row.
    QCOMPARE(serialsOf(list), (QStringList { "B", "A", "C" }));
    QCOMPARE(list.model()->rowOfSerial("C"), 2);
}

void tst_QBsListDlg::lastSeenText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");

    // A negative time stands for a device that has not been heard and gives an empty text, not an
    // age.
    QTest::newRow("never heard") << qint64(-1) << "";
    QTest::newRow("just now") << qint64(999) << "刚刚";
    // Ages are cut and not rounded: 59999 / 1000 gives 59 seconds, and 60000 is the first value
    // shown in minutes.
    QTest::newRow("seconds") << qint64(59999) << "59秒前";
    QTest::newRow("minutes") << qint64(60000) << "1分钟前";
    QTest::newRow("hours") << qint64(3 * 3600000 + 5) << "3小时前";
    QTest::newRow("days") << qint64(2 * 86400000LL + 1) << "2天前";
}

void tst_QBsListDlg::lastSeenText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(DevCfg::lastSeenText(ms), text);
}

void tst_QBsListDlg::confirmationAfterSet_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<QStringList>("states");

    // states: right after the answer and its tick, then one tick 4 s later.
    QTest::newRow("report carries the values") << "sent" << qint64(500) << QStringList { "在线（已确认）", "在线" };
    // A report alone is no confirmation, its values have to match. The row still waits 500 + 4000
    // = 4500 ms after the set, well short of the 20001 ms used below.
    QTest::newRow("report with the old values keeps waiting")
        << "old" << qint64(500) << QStringList { "在线（等待确认）", "在线（等待确认）" };
    // The unconfirmed mark does not lapse: it is still there 4 s later, where a confirmed one has
    // gone.
    QTest::newRow("no report in time") << "none" << qint64(20001) << QStringList { "在线（未确认）", "在线（未确认）" };
    // Matching values are accepted after the waiting time has run out as well.
    QTest::newRow("the values arrive late") << "late" << qint64(20001) << QStringList { "在线（已确认）", "在线" };
}

void tst_QBsListDlg::confirmationAfterSet()
{
    QFETCH(QString, answer);
    QFETCH(qint64, after);
    QFETCH(QStringList, states);

    qint64 now = 1000;
    // The model's clock reads now by reference, so adding to the variable moves time on without
    // waiting. The variable is declared before the list and so outlives it.
    QBsListDlg list(nullptr, &m_link, QBsListModel::Timing(), [&now] { return now; });
    Report old = parseReport("DDDD,0,3,10.77.0.3");
    deliver(list, old);
    list.model()->flush();

    // Starts from the reported record and changes two fields, so the old report differs from it in
    // zone and channel.
    BS_CONFIG sent = old.cfg;
    sent.ZoneMagic = 9;
    sent.Channel = 4;
    // Puts the row into the waiting state directly, without a dialog or a record sent through the
    // link.
    list.model()->noteSent("DDDD", sent);
    const auto state = [&] { return rowsOf(list, QBsListModel::ColState, QBsListModel::ColState).value(0); };
    QCOMPARE(state(), QStringLiteral("在线（等待确认）"));

    now += after;
    if (answer == "sent")
        deliver(list, Report { "DDDD", sent });
    else if (answer == "old")
        deliver(list, old);
    // Flush comes before tick, so a report that has just arrived is in the row when the elapsed
    // time is looked at.
    list.model()->flush();
    list.model()->tick();
    // The late case first has to show the unconfirmed state 20001 ms after the set, and is given
    // its answer only then.
    if (answer == "late") {
        QCOMPARE(state(), QStringLiteral("在线（未确认）"));
        deliver(list, Report { "DDDD", sent });
    }
    QCOMPARE(state(), states.at(0));
    // Long enough for a confirmed mark to turn back into the plain online state.
    now += 4000;
    list.model()->tick();
    QCOMPARE(state(), states.at(1));
}

// A flood of reports reaches the view as one batch: the rows appear at the flush, each serial once, with the
// latest report's values.
void tst_QBsListDlg::floodIsCoalesced()
{
    QBsListDlg list(nullptr, &m_link, QBsListModel::Timing { 50, 1000, 20000, 3000 });
    // Both spies are connected before the first report, so no signal of the batch escapes them.
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(list.model(), &QAbstractItemModel::dataChanged);
    // Twenty rounds of 200 serials make 4000 reports. The type follows from i, so a serial keeps
    // it, while the zone is the round and ends at 19.
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 200; ++i)
            deliver(list,
                    parseReport(
                        QStringLiteral("S%1,%2,%3,10.0.0.1").arg(i, 4, 10, QLatin1Char('0')).arg(i % 7).arg(round)));
    }
    // No event loop has run since the first report, so no timer can have flushed. Pending are 200
    // reports, one for each serial, and not 4000.
    QCOMPARE(list.model()->rowCount(), 0);
    QCOMPARE(list.model()->pendingCount(), 200);
    // Waiting here lets the event loop run, and the rows come from the model's own delayed flush;
    // the test does not ask for one.
    QTRY_COMPARE(list.model()->rowCount(), 200);
    // The 200 rows arrive in one insertion. Together with the absence of change signals this shows
    // that earlier rounds did not reach the view.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(rowsOf(list, QBsListModel::ColZone, QBsListModel::ColZone), QVector<QString>(200, "19").toList());
}

void tst_QBsListDlg::linkNotesShowWhatIsIgnored_data()
{
    QTest::addColumn<quint64>("ignored");
    QTest::addColumn<quint64>("unknownVoice");
    QTest::addColumn<quint64>("addressChanges");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing to say") << quint64(0) << quint64(0) << quint64(0) << "";
    QTest::newRow("full registry") << quint64(12) << quint64(0) << quint64(0) << "设备数已达上限，已忽略 12 个上报";
    // Each count that is not zero gives a line of its own, and the lines are joined by a line
    // break.
    QTest::newRow("spoofing signs") << quint64(0) << quint64(3) << quint64(2)
                                    << "未知设备的语音 3 次\n设备地址变化 2 次";
}

void tst_QBsListDlg::linkNotesShowWhatIsIgnored()
{
    QFETCH(quint64, ignored);
    QFETCH(quint64, unknownVoice);
    QFETCH(quint64, addressChanges);
    QFETCH(QString, text);

    m_link.ignored = { ignored, unknownVoice, addressChanges };
    QBsListDlg list(nullptr, &m_link);
    // A child widget is visible only while its window is shown, so without this the visibility
    // check below would fail for the rows with a text.
    list.show();
    list.refreshLinkNotes();
    auto *label = list.findChild<QLabel *>("labelLinkNotes");
    QCOMPARE(label->text(), text);
    QCOMPARE(label->isVisible(), !text.isEmpty());
}

namespace {
// Builds an entry for the link's list of known devices. Online state and silence follow from
// reported: true gives online with silence 0, false gives offline with -1. An empty stored text
// leaves hasConfig as it is by default.
VelKnownDevice knownDevice(const QString &serial, const QString &name, bool reported, const QString &stored = {})
{
    VelKnownDevice k;
    k.serial = serial;
    k.name = name;
    k.reported = reported;
    k.online = reported;
    k.silentMs = reported ? 0 : -1;
    if (!stored.isEmpty()) {
        k.config = parseReport(serial + QLatin1Char(',') + stored).cfg;
        k.hasConfig = true;
    }
    return k;
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor &c)
{
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, so black has luminance 0 and white 1.
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// The order of the arguments does not matter, since the lighter colour goes on top. Results run
// from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}
} // namespace

// A device known from the name table, the map or a stored configuration has a row from the start, offline
// and not reported, and keeps it through a refresh until its report makes it an ordinary row.
void tst_QBsListDlg::knownDevicesAreListedUntilTheyReport()
{
    // K1 comes with a stored configuration and K2 with a name only, so K2's row shows a dash for
    // the type and leaves zone and address empty.
    m_link.known = { knownDevice("K1", QStringLiteral("二号演播室"), false, "4,7,10.0.0.7"),
                     knownDevice("K2", QStringLiteral("地图上的分机"), false) };
    // For both the link now answers a silence of -1, which removes an ordinary row from the list;
    // a known device has to stay all the same.
    m_link.dropped = { "K1", "K2" };
    QBsListDlg list(nullptr, &m_link);
    deliver(list, parseReport("R1,0,3,10.0.0.3"));
    // R1 is now both reported and known, and must not get a second row for that.
    m_link.known.append(knownDevice("R1", QString(), true));
    // The two unreported rows are offline and come first; among them the dash, U+2014, sorts
    // before 有, U+6709.
    const QStringList expected { "—|||地图上的分机|K2|离线|未上报", "有线主机|7|10.0.0.7|二号演播室|K1|离线|未上报",
                                 "无线主机|3|10.0.0.3||R1|在线|刚刚" };
    QCOMPARE(rowsOf(list, 0, QBsListModel::ColLastSeen), expected);

    // Neither the refresh nor the following tick may change the list: the unreported rows stay and
    // R1 is not doubled.
    list.findChild<QPushButton *>("btnRefresh")->click();
    list.model()->tick();
    QCOMPARE(rowsOf(list, 0, QBsListModel::ColLastSeen), expected);

    // Its report brings the live values; the row is the same one.
    const int row = list.model()->rowOfSerial("K1");
    deliver(list, parseReport("K1,4,8,10.0.0.8"));
    // The tick below reads the known list again, so the link's entry has to agree with the report
    // that was just delivered.
    m_link.known[0] = knownDevice("K1", QStringLiteral("二号演播室"), true);
    // Without the marks the link calls K2 online with silence 0 too, yet its row has to stay
    // unreported, because its known entry still says so.
    m_link.dropped.clear();
    list.model()->flush();
    list.model()->tick();
    // The model row stays the same, although in the view K1 moves from second to last now that it
    // is online.
    QCOMPARE(list.model()->rowOfSerial("K1"), row);
    QCOMPARE(rowsOf(list, 0, QBsListModel::ColLastSeen),
             (QStringList { "—|||地图上的分机|K2|离线|未上报", "无线主机|3|10.0.0.3||R1|在线|刚刚",
                            "有线主机|8|10.0.0.8|二号演播室|K1|在线|刚刚" }));
}

// The text of an offline row against the list's own two stripes, as its palette holds them after the style
// sheet applied.
void tst_QBsListDlg::offlineTextIsRedAndReadableOnBothStripes()
{
    QBsListDlg list(nullptr, &m_link);
    list.resize(900, 550);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    deliver(list, parseReport("A,0,1,10.0.0.1"));
    deliver(list, parseReport("B,0,1,10.0.0.2"));
    m_link.offline = { "A", "B" };
    list.model()->flush();
    list.model()->tick();

    auto *table = list.findChild<QTableView *>("tableBsList");
    QVERIFY(table->alternatingRowColors());
    const QColor stripes[]
        = { table->palette().color(QPalette::Base), table->palette().color(QPalette::AlternateBase) };
    // The stripe colours are pinned here, so a changed style sheet shows as such and not just as a
    // contrast failure further down.
    QCOMPARE(stripes[0], QColor(255, 255, 255));
    QCOMPARE(stripes[1], QColor(0xb4, 0xb4, 0xb4));
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < QBsListModel::ColumnCount; ++c) {
            const QVariant fg = table->model()->index(r, c).data(Qt::ForegroundRole);
            QVERIFY2(fg.canConvert<QColor>(),
                     qPrintable(QStringLiteral("row %1 column %2 has no colour").arg(r).arg(c)));
            const QColor colour = fg.value<QColor>();
            // Red has to exceed twice the sum of green and blue: 150, 20, 20 passes because 150 >
            // 80.
            QVERIFY2(colour.red() > 2 * (colour.green() + colour.blue()), qPrintable(colour.name()));
            // The grey stripe is the harder one. Its luminance is about 0.456, so a ratio of 4.5
            // allows the text about 0.0625 at most; pure red with 0.2126 would reach only about
            // 1.9.
            for (const QColor &stripe : stripes) {
                QVERIFY2(contrast(colour, stripe) >= 4.5,
                         qPrintable(QStringLiteral("%1 on %2: %3:1")
                                        .arg(colour.name(), stripe.name())
                                        .arg(contrast(colour, stripe), 0, 'f', 2)));
            }
        }
    }
    // Online rows keep the palette's own text colour.
    m_link.offline.clear();
    list.model()->tick();
    QVERIFY(!table->model()->index(0, 0).data(Qt::ForegroundRole).isValid());
}

void tst_QBsListDlg::countAboveTheList()
{
    m_link.known = { knownDevice("K1", QString(), false) };
    m_link.dropped = { "K1" };
    QBsListDlg list(nullptr, &m_link);
    auto *count = list.findChild<QLabel *>("labelCount");
    // A known device that has not reported counts in the total but not as online.
    QCOMPARE(count->text(), QStringLiteral("在线 0 / 1"));
    deliver(list, parseReport("A,0,1,10.0.0.1"));
    deliver(list, parseReport("B,4,1,10.0.0.2"));
    list.model()->flush();
    // Two online reports and K1 make 2 / 3. When B goes offline below, just the first number
    // falls.
    QCOMPARE(count->text(), QStringLiteral("在线 2 / 3"));
    m_link.offline = { "B" };
    list.model()->tick();
    QCOMPARE(count->text(), QStringLiteral("在线 1 / 3"));
    // The count is of the whole list, whatever the search shows.
    list.findChild<QLineEdit *>("editSearch")->setText("A");
    QCOMPARE(count->text(), QStringLiteral("在线 1 / 3"));
    // Above the table.
    auto *table = list.findChild<QTableView *>("tableBsList");
    list.resize(900, 550);
    // Positions come from the layout, so the page is shown before they are compared.
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QVERIFY(count->geometry().bottom() <= table->geometry().top());
}

void tst_QBsListDlg::emptySearchSaysSo()
{
    QBsListDlg list(nullptr, &m_link);
    list.resize(900, 550);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *note = list.findChild<QLabel *>("labelNoMatch");
    auto *search = list.findChild<QLineEdit *>("editSearch");
    QVERIFY(note);
    QCOMPARE(note->text(), QStringLiteral("没有匹配的设备"));
    // An empty site without a search is no search result.
    QVERIFY(!note->isVisible());
    deliver(list, parseReport("AAAA0001,0,1,10.0.0.1"));
    list.model()->flush();
    search->setText("xyz");
    QVERIFY(note->isVisible());
    // A report that matches takes the note away.
    deliver(list, parseReport("XYZ00002,0,1,10.0.0.2"));
    // The note has to follow the rows and not just edits of the search text, which is unchanged
    // here. The match ignores case, as xyz finds XYZ00002.
    list.model()->flush();
    QVERIFY(!note->isVisible());
    search->setText("nothing");
    QVERIFY(note->isVisible());
    // An empty search matches every row, so the note has to go as soon as the text is cleared.
    search->clear();
    QVERIFY(!note->isVisible());
}

void tst_QBsListDlg::hiddenPageDoesNotPollAndIsCurrentWhenShown()
{
    QBsListDlg list(nullptr, &m_link, QBsListModel::Timing { 50, 20, 20000, 3000 });
    QTRY_VERIFY(m_link.knownAsked >= 3);
    list.setPageShown(false);
    // Later checks count from this value and not from zero, since the link object, and its counter
    // with it, is shared by the tests.
    const int asked = m_link.knownAsked;
    // Runs the event loop long enough for a poll that was not stopped to ask again.
    QTest::qWait(200);
    QCOMPARE(m_link.knownAsked, asked);
    // Named meanwhile: the row is there as soon as the page is shown, not a tick later.
    m_link.known = { knownDevice("EEEE", QStringLiteral("新的"), false) };
    list.setPageShown(true);
    // One question, asked inside setPageShown itself: no event loop has run since, so it cannot
    // come from a timer.
    QCOMPARE(m_link.knownAsked, asked + 1);
    QCOMPARE(list.model()->rowOfSerial("EEEE"), 0);
    // Being shown also starts the regular polling again, beyond that one immediate question.
    QTRY_VERIFY(m_link.knownAsked >= asked + 3);
}

QTEST_MAIN(tst_QBsListDlg)
#include "tst_QBsListDlg.moc"
