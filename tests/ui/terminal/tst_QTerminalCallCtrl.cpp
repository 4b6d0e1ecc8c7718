/*
 * Drives the terminal page with simulated clicks and typing, and checks each outcome in several
 * places: the tile on screen, the status the library reports, the rows in the store and, in one
 * case, the records sent on the network. A test usually writes rows with storeTerminal() or
 * storeRaw() first and calls buildPage() afterwards, since the page is expected to show the stored
 * terminals once it is built. Statuses are numbers here: 1 is neither permission, 2 send only, 3
 * receive only, 4 both, and 0 a terminal the library does not have registered. Dialogs are
 * answered by a handler that whenModalShown() arms before the click that opens them. Widgets are
 * looked up by object name, so renaming one in the page breaks the lookups here.
 */
#include "VelHalApi.h"
#include "history/QSiteHistory.h"
#include "history/QSiteRestore.h"
#include "registry/QTerminalDB.h"
#include "support/LinkPort.h"
#include "support/ModalDriver.h"
#include "support/NetNsTestMain.h"
#include "support/RawTerminalRow.h"
#include "support/TestAppDir.h"
#include "terminal/QTerminalCallCtrl.h"
#include "terminal/QTerminalCallItem.h"
#include "terminal/QTerminalManagerDlg.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUdpSocket>

#include <memory>

namespace {

// What a permission button shows: checked (green, a tick) while the permission is on.
QString shown(const QPushButton *button)
{
    // The data tables hold the same two words, so an expected value compares directly with this
    // result.
    return button->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
}

// One call-control record as it came off the network: a single status and the terminals that share
// it. Terminals with different statuses arrive in different records.
struct CallRecord
{
    // Taken from the datagram's header, not from the record. Records that carry the same number
    // count as one round in the broadcast test.
    quint16 sequence;
    int status;
    // Each number takes one byte on the wire, so nothing above 255 can turn up here.
    QList<int> ids;
};

} // namespace

// The terminal page over the real library inside this test's own network namespace: store, terminal manager
// and the once-a-second broadcast onto the network.
class tst_QTerminalCallCtrl : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void storedTerminalsAppearRegisteredWithSendAndRecv();
    void sendAndRecvSwitchTheLibrarysStatus_data();
    void sendAndRecvSwitchTheLibrarysStatus();
    void statusSetOutsideThePageShowsOnItsTileAtOnce_data();
    void statusSetOutsideThePageShowsOnItsTileAtOnce();
    void terminalAddedOrDeletedElsewhereGetsOrLosesItsTile();
    void restoredTerminalsShowOnTheOpenPageAtOnce();
    void addWithoutAUsableNumberAddsNothing_data();
    void addWithoutAUsableNumberAddsNothing();
    void addStoresRegistersAndShowsATile();
    void duplicateNumberIsRefusedWhateverTheTable_data();
    void duplicateNumberIsRefusedWhateverTheTable();
    void deleteAsksAndOnlyOkRemoves();
    void deleteThatTheStoreRefusesKeepsTheTerminal();
    void tilesFitTheViewportWithoutAHorizontalScrollBar_data();
    void tilesFitTheViewportWithoutAHorizontalScrollBar();
    void broadcastReachesTheNetworkOnceASecond();
    void tilesShowTheStateByColourAndShape_data();
    void tilesShowTheStateByColourAndShape();
    void tooltipsSayTheStateAndTheAction();
    void filterShowsMatchingTilesAndEscapeClearsIt();
    void severalSelectedSwitchTogether();
    void aNewTileScrollsIntoView();
    void sixtyCompactTilesFitThePageAt1366x768();

private:
    // Goes straight to the store and not through m_api, so an open page is not told of the row.
    // Call it before buildPage().
    void storeTerminal(int id, const QString &name);
    // A row written past the store's checks, as an older version could.
    void storeRaw(int id, const QString &name);
    void buildPage();
    QTerminalCallItem *tile(int id) const;
    int storedRows(int id);
    void addThroughDialog(const QString &idText, const QString &name, bool accept = true);
    QList<CallRecord> receive(int ms);

    // Holds the directory with the database file. It has to outlive the library and the page, so
    // cleanup() drops it last.
    std::unique_ptr<TestAppDir> m_app;
    // Owned by hand: made in init(), deleted in cleanup() after the page that was given this
    // pointer.
    VelHalApi *m_api = nullptr;
    std::unique_ptr<QTerminalManagerDlg> m_page;
    // Not owned. It points at the panel inside m_page, or for the viewport test at a panel local
    // to that test, so it must not be used once either is gone.
    QTerminalCallCtrl *m_panel = nullptr;
};

// Qt Test runs this before every data row as well as before every plain test, so each row starts
// with a new directory, a new library object and no terminals left from the row before.
void tst_QTerminalCallCtrl::init()
{
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    m_api = new VelHalApi;
    // Zero means the library came up. The broadcast is started only after that, because a failed
    // comparison leaves init() here.
    QCOMPARE(m_api->VelHalInitial(), 0);
    // As the program does once the library is up.
    m_api->startCallControlBroadcast();
}

// Runs after a failed test too. The order follows who uses whom: the page holds the library's
// pointer, so it goes first; the library goes next; the directory with the database file goes
// last, when the page and the library are gone.
void tst_QTerminalCallCtrl::cleanup()
{
    m_page.reset();
    m_panel = nullptr;
    delete m_api;
    m_api = nullptr;
    m_app.reset();
}

void tst_QTerminalCallCtrl::storeTerminal(int id, const QString &name)
{
    QTerminalDB store(QStringLiteral("test store"));
    QCOMPARE(store.OpenDb(), 0);
    // insert() returns 0 on success. A failed check in a helper like this one is recorded and by
    // default leaves the helper alone, so the calling test carries on to its next line.
    QCOMPARE(store.insert(id, name), 0);
}

void tst_QTerminalCallCtrl::storeRaw(int id, const QString &name)
{
    QString error;
    // The backslash belongs to the file name: on Linux it is an ordinary character and not a
    // separator. The test that rebuilds the table uses the same string, and both must match the
    // file the store opens.
    QVERIFY2(storeRawTerminalRow(m_app->filePath(QStringLiteral("\\VelMs.db")), id, name, &error), qPrintable(error));
}

// Counts rows by reading the table, not by asking the library, so it also notices duplicates: two
// rows with ID 5 give 2. A store that will not open gives -1, which matches neither an expected 0
// nor an expected 1 and so cannot pass as an empty table.
int tst_QTerminalCallCtrl::storedRows(int id)
{
    QTerminalDB store(QStringLiteral("test count"));
    if (store.OpenDb() != 0)
        return -1;
    int n = 0;
    // The comparison adds 1 for a matching row and 0 for any other.
    for (const QSqlRecord &r : store.findAllRecord())
        n += r.value(QStringLiteral("ID")).toInt() == id;
    return n;
}

// Building the page is what loads the stored terminals and registers them with the library, so
// rows written with storeTerminal() afterwards would not be part of that load.
void tst_QTerminalCallCtrl::buildPage()
{
    m_page = std::make_unique<QTerminalManagerDlg>(m_api);
    m_panel = m_page->findChild<QTerminalCallCtrl *>();
    QVERIFY(m_panel);
}

// Finds a tile by number among the panel's child widgets, not in the panel's own list from
// tiles(). The two can disagree for a moment after a removal: the list is already shorter while
// the widget still waits to go. Returns null when no tile has the number, and also when the tile
// is hidden, for instance by the filter.
QTerminalCallItem *tst_QTerminalCallCtrl::tile(int id) const
{
    for (QTerminalCallItem *t : m_panel->findChildren<QTerminalCallItem *>()) {
        // isVisibleTo() asks whether the tile would show if the window did, so this works in the
        // many tests that never call show(). isVisible() would be false for every tile there.
        if (t->getID() == id && t->isVisibleTo(m_panel->window()))
            return t;
    }
    return nullptr;
}

// Fills in the add dialog and presses Add, or Close when accept is false. The fields are filled in
// both cases, so closing is tested with a number that could have been added. The dialog is closed
// by the time this returns, whether the number was taken or refused.
void tst_QTerminalCallCtrl::addThroughDialog(const QString &idText, const QString &name, bool accept)
{
    // Armed before the click below, because the dialog runs inside that click and nothing after it
    // executes until the dialog has been answered.
    whenModalShown([=](QWidget *modal) {
        modal->findChild<QLineEdit *>(QStringLiteral("editDevID"))->setText(idText);
        modal->findChild<QLineEdit *>(QStringLiteral("editName"))->setText(name);
        QTest::mouseClick(
            modal->findChild<QPushButton *>(accept ? QStringLiteral("btnAdd") : QStringLiteral("btnClose")),
            Qt::LeftButton);
        // A refused number keeps the dialog open with its reason; the operator then closes it.
        if (modal->isVisible())
            QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    });
    QTest::mouseClick(m_panel->findChild<QPushButton *>(QStringLiteral("btnAddTerminal")), Qt::LeftButton);
}

// Two stored rows must come up as two tiles, both registered with status 4 and both labelled as
// number, colon, name.
void tst_QTerminalCallCtrl::storedTerminalsAppearRegisteredWithSendAndRecv()
{
    storeTerminal(5, QStringLiteral("导播"));
    storeTerminal(7, QStringLiteral("摄像一"));
    buildPage();
    QCOMPARE(m_panel->tiles().size(), 2);
    QCOMPARE(m_api->getTerminalStatusByID(5), 4);
    QCOMPARE(m_api->getTerminalStatusByID(7), 4);
    QCOMPARE(tile(5)->findChild<QLabel *>(QStringLiteral("labName"))->text(), QStringLiteral("5:导播"));
    QCOMPARE(tile(7)->findChild<QLabel *>(QStringLiteral("labName"))->text(), QStringLiteral("7:摄像一"));
    for (int id : { 5, 7 }) {
        QCOMPARE(shown(tile(id)->findChild<QPushButton *>(QStringLiteral("btnSend"))), QStringLiteral("on"));
        QCOMPARE(shown(tile(id)->findChild<QPushButton *>(QStringLiteral("btnRecv"))), QStringLiteral("on"));
    }

    // The page: one hidden-tab page holding the panel; its button cannot be unchecked.
    auto *tabs = m_page->findChild<QTabWidget *>(QStringLiteral("tabTerminalManager"));
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->currentWidget(), m_panel);
    // The page is never shown in this test, so the question is put relative to the page: a tab bar
    // hidden on purpose gives false here, one that merely waits for its window would give true.
    QVERIFY(!tabs->tabBar()->isVisibleTo(m_page.get()));
    auto *callCtrl = m_page->findChild<QToolButton *>(QStringLiteral("tbtnCallCtrl"));
    QVERIFY(callCtrl->isChecked());
    QTest::mouseClick(callCtrl, Qt::LeftButton);
    QVERIFY(callCtrl->isChecked());
}

// Each press flips one permission and leaves the other alone. From 4 (both), Send gives 3 (receive
// only) and Recv gives 2 (send only); from 1 (neither), Send gives 2 and Recv gives 3. The last
// two rows are the exceptions, where the status must stay as it was.
void tst_QTerminalCallCtrl::sendAndRecvSwitchTheLibrarysStatus_data()
{
    // Set through the library before the click. A 0 is not set but reached by removing the
    // terminal from the manager.
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("after");
    // Despite the names, this column and the next hold the words shown() returns, not pictures.
    QTest::addColumn<QString>("sendImage");
    QTest::addColumn<QString>("recvImage");
    QTest::newRow("4 send") << 4 << "btnSend" << 3 << "off"
                            << "on";
    QTest::newRow("4 recv") << 4 << "btnRecv" << 2 << "on"
                            << "off";
    QTest::newRow("1 send") << 1 << "btnSend" << 2 << "on"
                            << "off";
    QTest::newRow("1 recv") << 1 << "btnRecv" << 3 << "off"
                            << "on";
    QTest::newRow("2 send") << 2 << "btnSend" << 1 << "off"
                            << "off";
    QTest::newRow("3 recv") << 3 << "btnRecv" << 1 << "off"
                            << "off";
    QTest::newRow("3 send") << 3 << "btnSend" << 4 << "on"
                            << "on";
    // Not registered: nothing is set, the buttons show status 0 (both off) and cannot be pressed.
    QTest::newRow("unregistered") << 0 << "btnSend" << 0 << "off"
                                  << "off";
    // A status outside 0 ... 4 is left alone, and so are the images (still those of status 4); told too.
    QTest::newRow("unknown status") << 9 << "btnRecv" << 9 << "on"
                                    << "on";
}

void tst_QTerminalCallCtrl::sendAndRecvSwitchTheLibrarysStatus()
{
    QFETCH(int, before);
    QFETCH(QString, button);
    QFETCH(int, after);
    QFETCH(QString, sendImage);
    QFETCH(QString, recvImage);
    storeTerminal(5, QStringLiteral("导播"));
    buildPage();
    // A terminal reports status 0 when it is not registered, so that starting point is made by
    // removing it and not by setting a status.
    if (before == 0)
        m_api->removeTerminalFromManager(5);
    else
        m_api->setTerminalStatusByID(5, TERMINAL_CALL_STATUS(before));
    // An unregistered terminal's buttons are disabled (the tooltip says why); an unknown status leaves the
    // buttons as they were, and a click on one tells the operator.
    const bool tellsWhy = before > 4;
    QCOMPARE(tile(5)->findChild<QPushButton *>(button)->isEnabled(), before != 0);
    QString told;
    // Watches for a dialog while the click runs. Where one is expected the limit is generous;
    // where none may come, 300 ms is the time the test gives an unwanted one to appear.
    const QPointer<QTimer> watch = whenModalShown(
        [&told](QWidget *modal) {
            // A modal that is not a message box is recorded by its class name, so a failure says
            // what came up and a null box is not dereferenced.
            auto *box = qobject_cast<QMessageBox *>(modal);
            told = box ? box->text() : QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        },
        tellsWhy ? 5000 : 300);
    QTest::mouseClick(tile(5)->findChild<QPushButton *>(button), Qt::LeftButton);
    // The pointer turns null when the timer behind the watch is destroyed. Only then is it settled
    // whether a dialog came, so the text is judged after this.
    QTRY_VERIFY(watch.isNull());
    QCOMPARE(!told.isEmpty(), tellsWhy);
    if (tellsWhy)
        QVERIFY2(told.contains(QStringLiteral("终端 5")), qPrintable(told));
    QCOMPARE(m_api->getTerminalStatusByID(5), after);
    // A click flips a checkable button by itself. In the row with status 9 the button must still
    // read "on" although it was enabled and clicked, so the flip has to be undone or prevented.
    QCOMPARE(shown(tile(5)->findChild<QPushButton *>(QStringLiteral("btnSend"))), sendImage);
    QCOMPARE(shown(tile(5)->findChild<QPushButton *>(QStringLiteral("btnRecv"))), recvImage);
}

// Status 4 has no row because a terminal starts with it when the page registers it, so setting it
// would change nothing on the tile.
void tst_QTerminalCallCtrl::statusSetOutsideThePageShowsOnItsTileAtOnce_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("sendImage");
    QTest::addColumn<QString>("recvImage");
    QTest::newRow("none") << 1 << "off"
                          << "off";
    QTest::newRow("send") << 2 << "on"
                          << "off";
    QTest::newRow("recv") << 3 << "off"
                          << "on";
    QTest::newRow("removed from the manager") << 0 << "off"
                                              << "off";
}

// The control API and other callers change a terminal through the facade only; the tile must follow without
// a click, and the neighbouring tile must stay as it was.
void tst_QTerminalCallCtrl::statusSetOutsideThePageShowsOnItsTileAtOnce()
{
    QFETCH(int, status);
    QFETCH(QString, sendImage);
    QFETCH(QString, recvImage);
    storeTerminal(5, QStringLiteral("导播"));
    storeTerminal(7, QStringLiteral("摄像一"));
    buildPage();
    if (status == 0)
        m_api->removeTerminalFromManager(5);
    else
        m_api->setTerminalStatusByID(5, TERMINAL_CALL_STATUS(status));
    // No event processing happens between the library call and this check, so the tile has to be
    // updated before the call returns. An update left in the event queue would fail here.
    QCOMPARE(shown(tile(5)->findChild<QPushButton *>(QStringLiteral("btnSend"))), sendImage);
    QCOMPARE(shown(tile(5)->findChild<QPushButton *>(QStringLiteral("btnRecv"))), recvImage);
    // Tile 7 was not touched and still shows the status 4 it got when the page was built.
    QCOMPARE(shown(tile(7)->findChild<QPushButton *>(QStringLiteral("btnSend"))), QStringLiteral("on"));
    QCOMPARE(shown(tile(7)->findChild<QPushButton *>(QStringLiteral("btnRecv"))), QStringLiteral("on"));
}

// What the control API does: store and register, or delete and unregister, through the facade alone.
void tst_QTerminalCallCtrl::terminalAddedOrDeletedElsewhereGetsOrLosesItsTile()
{
    storeTerminal(5, QStringLiteral("导播"));
    buildPage();
    // The name is stored first and the number registered second. The tile is looked up right
    // after, without running events, so it must exist with its label by the time both calls have
    // returned.
    m_api->saveTerminalInfoToDB(9, QStringLiteral("九号"));
    m_api->addTerminalToManager(9);
    QVERIFY(tile(9));
    QCOMPARE(tile(9)->findChild<QLabel *>(QStringLiteral("labName"))->text(), QStringLiteral("9:九号"));
    QCOMPARE(shown(tile(9)->findChild<QPushButton *>(QStringLiteral("btnSend"))), QStringLiteral("on"));
    QCOMPARE(m_panel->tiles().size(), 2);

    QCOMPARE(m_api->deleteTerminalInfoFromDB(9), 0);
    m_api->removeTerminalFromManager(9);
    // The panel's list must be shorter at once, while the next line allows the widget itself some
    // time to disappear.
    QCOMPARE(m_panel->tiles().size(), 1);
    QTRY_VERIFY(!tile(9));
    QVERIFY(tile(5));
}

// A site file restored while the page is open: a terminal renamed and switched, one added, one removed.
void tst_QTerminalCallCtrl::restoredTerminalsShowOnTheOpenPageAtOnce()
{
    storeTerminal(5, QStringLiteral("导播"));
    storeTerminal(7, QStringLiteral("摄像一"));
    buildPage();
    // Compared with the store, the file renames 5 and switches it to send only, adds 9 as receive
    // only and does not list 7, which therefore has to go.
    SiteSnapshot file;
    file.terminals
        = { { 5, QStringLiteral("导播台"), TERMINAL_CALL_SEND }, { 9, QStringLiteral("九号"), TERMINAL_CALL_RECV } };
    const QList<RestoreItem> plan = SiteRestorePlan::plan(m_api->siteSnapshot(), {}, file);
    // One step per terminal, not per change: the new name and the new status of 5 are one item,
    // the added 9 is the second and the removed 7 the third.
    QCOMPARE(plan.size(), 3);
    QSiteRestore restore(m_api);
    QVERIFY2(restore.start(plan, QStringLiteral("site.json")), qPrintable(restore.lastError()));
    // The restore is finished when start() returns, so the tiles can be checked without waiting
    // for a signal.
    QVERIFY(!restore.isRunning());

    QVERIFY(tile(5));
    QCOMPARE(tile(5)->findChild<QLabel *>(QStringLiteral("labName"))->text(), QStringLiteral("5:导播台"));
    QCOMPARE(shown(tile(5)->findChild<QPushButton *>(QStringLiteral("btnSend"))), QStringLiteral("on"));
    QCOMPARE(shown(tile(5)->findChild<QPushButton *>(QStringLiteral("btnRecv"))), QStringLiteral("off"));
    QVERIFY(tile(9));
    QCOMPARE(tile(9)->findChild<QLabel *>(QStringLiteral("labName"))->text(), QStringLiteral("9:九号"));
    QCOMPARE(shown(tile(9)->findChild<QPushButton *>(QStringLiteral("btnSend"))), QStringLiteral("off"));
    QCOMPARE(shown(tile(9)->findChild<QPushButton *>(QStringLiteral("btnRecv"))), QStringLiteral("on"));
    QTRY_VERIFY(!tile(7));
    QCOMPARE(m_panel->tiles().size(), 2);
    // The store holds what the tiles show, one row per terminal.
    QCOMPARE(m_api->findNameById(5), QStringLiteral("导播台"));
    // A rename has to change the existing row. Had it inserted a second one, this count would be
    // 2.
    QCOMPARE(storedRows(5), 1);
    QCOMPARE(storedRows(7), 0);
}

// Texts that name no usable number, and one good number whose dialog is closed without adding it.
// A usable number lies between 1 and 255, since it has to fit one byte and 0 is refused.
void tst_QTerminalCallCtrl::addWithoutAUsableNumberAddsNothing_data()
{
    QTest::addColumn<QString>("idText");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("id"); // the number the text names, and its low 8 bits, must stay unknown
    QTest::newRow("ID 0") << "0" << true << 0;
    // The text must be refused as a whole. Reading only its leading digits would add terminal 12,
    // which is why 12 is checked for.
    QTest::newRow("12a is refused") << "12a" << true << 12;
    QTest::newRow("empty") << "" << true << 0;
    QTest::newRow("closed") << "12" << false << 12;
    // The call-control record would carry 300 as 44 and switch that handheld.
    QTest::newRow("300 is out of range") << "300" << true << 300;
    // The first number too large for one byte; its low 8 bits are 0.
    QTest::newRow("256 is out of range") << "256" << true << 256;
}

void tst_QTerminalCallCtrl::addWithoutAUsableNumberAddsNothing()
{
    QFETCH(QString, idText);
    QFETCH(bool, accept);
    QFETCH(int, id);
    buildPage();
    addThroughDialog(idText, QStringLiteral("名字"), accept);
    // Even a refusal leaves no dialog behind, because addThroughDialog() closes one that stayed
    // open.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(m_panel->tiles().isEmpty());
    // Looks for the full number and for what would be left of it in one byte. For 300 that is 300
    // and 44, for 256 it is 256 and 0, and for 12 the same number twice.
    for (int n : { id, id & 0xFF }) {
        QCOMPARE(storedRows(n), 0);
        QCOMPARE(m_api->getTerminalStatusByID(unsigned(n)), 0);
    }
}

// The good path of the dialog: one click has to produce a row in the store, a registration with
// status 4 and a tile.
void tst_QTerminalCallCtrl::addStoresRegistersAndShowsATile()
{
    buildPage();
    addThroughDialog(QStringLiteral("12"), QStringLiteral("演播室 A"));
    QCOMPARE(m_panel->tiles().size(), 1);
    QVERIFY(tile(12));
    QCOMPARE(tile(12)->findChild<QLabel *>(QStringLiteral("labName"))->text(), QStringLiteral("12:演播室 A"));
    QCOMPARE(storedRows(12), 1);
    QCOMPARE(m_api->getTerminalStatusByID(12), 4);
    QCOMPARE(shown(tile(12)->findChild<QPushButton *>(QStringLiteral("btnSend"))), QStringLiteral("on"));

    // The new tile is wired like the stored ones: its delete reaches the panel.
    whenModalShown([](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click(); });
    // The row count is read directly after this click, so the question must have been answered and
    // the row deleted before the click returns.
    QTest::mouseClick(tile(12)->findChild<QPushButton *>(QStringLiteral("btnDelete")), Qt::LeftButton);
    QCOMPARE(storedRows(12), 0);
}

void tst_QTerminalCallCtrl::duplicateNumberIsRefusedWhateverTheTable_data()
{
    QTest::addColumn<bool>("uniqueIds");
    QTest::addColumn<int>("tiles");
    // The dialog refuses a number a tile already has, before the table is asked.
    QTest::newRow("table with unique IDs") << true << 1;
    QTest::newRow("table allowing duplicates") << false << 1;
}

// Adds number 5 a second time, once with the table as the library made it and once with a table
// that would accept the duplicate. The outcome must be the same, so the refusal cannot depend on
// the database.
void tst_QTerminalCallCtrl::duplicateNumberIsRefusedWhateverTheTable()
{
    QFETCH(bool, uniqueIds);
    QFETCH(int, tiles);
    if (!uniqueIds) {
        // Uses a connection of its own name, so the connections the library and the store opened
        // are not replaced.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema change"));
        db.setDatabaseName(m_app->filePath(QStringLiteral("\\VelMs.db")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("drop table Terminal")));
        // ID is a plain column here, without a key or a unique constraint, so the database itself
        // would take two rows with ID 5.
        QVERIFY(q.exec(QStringLiteral("create table Terminal (ID INTEGER, Name TEXT)")));
        q.finish();
        db.close();
        // The handle is emptied before the connection is removed, because Qt warns that a
        // connection is still in use while a QSqlDatabase copy refers to it.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("schema change"));
    }
    // Stored after the table was rebuilt, since dropping the table drops its rows as well.
    storeTerminal(5, QStringLiteral("导播"));
    buildPage();
    addThroughDialog(QStringLiteral("5"), QStringLiteral("again"));
    QCOMPARE(m_panel->tiles().size(), tiles);
    // Tiles and rows must agree on the same count. A second row that got in without a tile would
    // show up here as 2.
    QCOMPARE(storedRows(5), tiles);
    QCOMPARE(m_api->getTerminalStatusByID(5), 4);
}

// Closes the database connection behind the page and then confirms a delete. The terminal has to
// survive in all three places: tile, row and registration. The connection is looked up with its
// open flag false, so that fetching it does not open it again. storedRows() opens a store of its
// own and can still count.
void tst_QTerminalCallCtrl::deleteThatTheStoreRefusesKeepsTheTerminal()
{
    storeTerminal(5, QStringLiteral("导播"));
    buildPage();
    // The page's own connection to the database goes away under it.
    QSqlDatabase::database(QStringLiteral("TerminalCallCtrl"), false).close();
    QString warning;
    // Two dialogs follow each other: the question, then the warning. The handler for the warning
    // is armed inside the first one, before Ok is pressed, so it is ready when the delete fails.
    whenModalShown([&warning](QWidget *question) {
        whenModalShown([&warning](QWidget *next) {
            // Another kind of dialog is closed as well but leaves the text empty, and the wait for
            // a warning below then fails.
            if (auto *box = qobject_cast<QMessageBox *>(next))
                warning = box->text();
            next->close();
        });
        qobject_cast<QMessageBox *>(question)->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(tile(5)->findChild<QPushButton *>(QStringLiteral("btnDelete")), Qt::LeftButton);
    QTRY_VERIFY(!warning.isEmpty());
    QVERIFY2(warning.contains(QStringLiteral("终端 5")), qPrintable(warning));
    // Runs whatever the failed delete may have queued, so a tile that was going to vanish a moment
    // later is caught by the checks that follow.
    QCoreApplication::processEvents();
    QVERIFY(tile(5));
    QCOMPARE(m_panel->tiles().size(), 1);
    QCOMPARE(storedRows(5), 1);
    QCOMPARE(m_api->getTerminalStatusByID(5), 4);
}

// Goes through the delete question twice on the same tile: Cancel must change nothing, Ok must
// remove the tile, the row and the registration of 5 and leave 7 alone.
void tst_QTerminalCallCtrl::deleteAsksAndOnlyOkRemoves()
{
    storeTerminal(5, QStringLiteral("导播"));
    storeTerminal(7, QStringLiteral("摄像一"));
    buildPage();
    // Turns null by itself when the tile is destroyed, so it can be tested afterwards where a
    // plain pointer would dangle.
    QPointer<QTerminalCallItem> doomed = tile(5);

    QString text;
    bool cancelIsDefault = false;
    whenModalShown([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        text = box->text();
        // With Cancel as the default button, pressing Enter on the question does not delete. The
        // result is stored and checked outside the handler, where a failed comparison leaves the
        // test function.
        cancelIsDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
        box->button(QMessageBox::Cancel)->click();
    });
    QTest::mouseClick(doomed->findChild<QPushButton *>(QStringLiteral("btnDelete")), Qt::LeftButton);
    // The question names the terminal: with 60 tiles a slip of the mouse must show before it costs one.
    QCOMPARE(text, QStringLiteral("是否确认要删除终端“导播”（编号 5）？"));
    QVERIFY(cancelIsDefault);
    QCoreApplication::processEvents();
    QVERIFY(doomed);
    QCOMPARE(m_panel->tiles().size(), 2);
    QCOMPARE(storedRows(5), 1);
    QCOMPARE(m_api->getTerminalStatusByID(5), 4);

    whenModalShown([](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click(); });
    QTest::mouseClick(doomed->findChild<QPushButton *>(QStringLiteral("btnDelete")), Qt::LeftButton);
    // The widget may be destroyed only after the click has returned, so its end is waited for.
    // Everything below is then checked at once.
    QTRY_VERIFY(doomed.isNull());
    QCOMPARE(m_panel->tiles().size(), 1);
    QCOMPARE(m_panel->tiles().first()->getID(), 7);
    QCOMPARE(storedRows(5), 0);
    QCOMPARE(m_api->getTerminalStatusByID(5), 0);
    QCOMPARE(storedRows(7), 1);
}

// A row asks for a width measured in whole tiles and then shifts it by a few pixels. The widths
// themselves are not fixed here: the test takes them from the tiles as drawn, so the rows hold for
// whatever font and style are in use.
void tst_QTerminalCallCtrl::tilesFitTheViewportWithoutAHorizontalScrollBar_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns"); // whole tiles the panel is sized for, spacing and margins counted
    QTest::addColumn<int>("slack"); // pixels added to (or taken from) that exact width
    QTest::addColumn<QString>("name");
    QTest::newRow("3 fit exactly") << 5 << 3 << 0 << QStringLiteral("T");
    QTest::newRow("a pixel short of 3") << 5 << 3 << -1 << QStringLiteral("T");
    // Five tiles need four gaps between them. With 3 pixels missing, a count that left the gaps
    // out could still arrive at five columns, but only four fit.
    QTest::newRow("just under 5, spacing would tip it") << 12 << 5 << -3 << QStringLiteral("T");
    QTest::newRow("wide panel") << 12 << 8 << 40 << QStringLiteral("T");
    // Enough tiles for a vertical scroll bar, which takes its width from an exact fit.
    QTest::newRow("scroll bar takes room from 4") << 60 << 4 << 0 << QStringLiteral("T");
    // The 30 spare pixels have to cover the vertical scroll bar, so all six columns stay, unlike
    // in the exact fit above.
    QTest::newRow("scroll bar, 6 with room to spare") << 60 << 6 << 30 << QStringLiteral("T");
    QTest::newRow("long names") << 7 << 3 << 0 << QStringLiteral("舞台监督与灯光总控（很长很长的名字）");
}

// Whatever the width, every tile is whole inside the viewport, the grid takes as many columns as fit,
// tiles share one width, and a name too long for its tile is elided with the whole name as tooltip.
void tst_QTerminalCallCtrl::tilesFitTheViewportWithoutAHorizontalScrollBar()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(int, slack);
    QFETCH(QString, name);
    for (int id = 1; id <= count; ++id)
        storeTerminal(id, name + QString::number(id));
    // The panel stands alone, without the page around it, so the test sets its width directly.
    auto panel = std::make_unique<QTerminalCallCtrl>(m_api);
    m_panel = panel.get();
    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    auto *grid = qobject_cast<QGridLayout *>(panel->findChild<QWidget *>(QStringLiteral("scrollAreaWidget"))->layout());
    QVERIFY(scroll && grid);
    panel->resize(600, 400);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));

    const QMargins m = grid->contentsMargins();
    const int spacing = grid->horizontalSpacing();
    // Measured after the window is on screen, when the layout has given the tiles their real size.
    const int tileWidth = panel->tiles().first()->width();
    // For three columns this is both margins, three tile widths and two gaps: there is one gap
    // fewer than there are columns.
    const int exact = m.left() + m.right() + columns * tileWidth + (columns - 1) * spacing;
    // The part of the panel's width that the viewport never gets: what lies beside the scroll
    // area, plus the scroll area's frame on both sides. Added to the wanted width, it gives the
    // width the panel must have.
    const int besideViewport = panel->width() - scroll->width() + 2 * scroll->frameWidth();
    panel->resize(besideViewport + exact + slack, 400);

    const QList<QTerminalCallItem *> tiles = panel->tiles();
    QCOMPARE(tiles.size(), count);
    QWidget *viewport = scroll->viewport();
    // Tiles in one column share an x, so the number of different x values is the number of
    // columns.
    auto columnsShown = [&] {
        QSet<int> xs;
        for (QTerminalCallItem *t : tiles)
            xs.insert(t->x());
        return xs.size();
    };
    auto rightmost = [&] {
        int right = 0;
        // Maps the point just past the tile's right edge into viewport coordinates. A tile that
        // ends exactly at the edge gives the viewport's width and still counts as whole.
        for (QTerminalCallItem *t : tiles)
            right = qMax(right, t->mapTo(viewport, QPoint(t->width(), 0)).x());
        return right;
    };
    // The data has either 12 tiles or fewer, which fit the height of 400, or 60, which do not. The
    // limit of 30 merely separates the two groups.
    const bool scrollBarCame = count > 30;
    // The scroll bar comes or goes when the layout has settled, so this waits. The column checks
    // below depend on it, because the bar takes width from the viewport.
    QTRY_COMPARE(scroll->verticalScrollBar()->isVisible(), scrollBarCame);
    QTRY_VERIFY2(
        rightmost() <= viewport->width(),
        qPrintable(QStringLiteral("a tile ends at %1 in a %2 px viewport").arg(rightmost()).arg(viewport->width())));
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    // Dense: one more column would not fit.
    QVERIFY2(rightmost() + spacing + tileWidth + m.right() > viewport->width(),
             qPrintable(QStringLiteral("%1 columns in %2 px").arg(columnsShown()).arg(viewport->width())));
    // One column less when pixels are missing, and one less when the scroll bar eats into an exact
    // fit. For example 5 columns with slack -3 give 4, 4 columns with 60 tiles and slack 0 give 3,
    // and 6 columns with 60 tiles and slack 30 stay 6.
    const int expectColumns = columns - (slack < 0 ? 1 : 0) - (scrollBarCame && slack == 0 ? 1 : 0);
    QCOMPARE(columnsShown(), expectColumns);
    // Display order runs along the rows.
    for (int j = 1; j < tiles.size(); ++j) {
        // With three columns, tiles 3, 6 and so on start a row and must lie lower than the tile
        // before them; the others must not.
        const bool newRow = j % expectColumns == 0;
        QCOMPARE(tiles.at(j)->y() > tiles.at(j - 1)->y(), newRow);
    }
    for (QTerminalCallItem *t : tiles) {
        QCOMPARE(t->width(), tileWidth);
        auto *label = t->findChild<QLabel *>(QStringLiteral("labName"));
        QVERIFY2(label->toolTip().startsWith(t->fullName() + QLatin1Char('\n')), qPrintable(label->toolTip()));
        // Measured with the label's own font and the room inside its frame. The name must be shown
        // in full exactly when it fits, so shortening one that had room is a failure as well.
        const bool fits = label->fontMetrics().horizontalAdvance(t->fullName()) <= label->contentsRect().width();
        QCOMPARE(label->text() == t->fullName(), fits);
        if (!fits)
            QVERIFY2(label->text().endsWith(QChar(0x2026)), qPrintable(label->text()));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
    }
    // The short name in the data is one character and the long one is well over ten. This makes
    // sure the long row really does get shortened names; otherwise the checks in the loop could
    // pass without any.
    const bool longNames = name.size() > 10;
    QCOMPARE(tiles.first()->findChild<QLabel *>(QStringLiteral("labName"))->text() != tiles.first()->fullName(),
             longNames);
    // The local panel is destroyed at the end of this function, so the member must not keep
    // pointing at it.
    m_panel = nullptr;
}

// Listens for the given time and returns the call-control records that arrived, in order and with
// repeated copies included. If the port cannot be bound or the group not joined, the list is
// empty, and the caller's checks for at least one record then fail.
QList<CallRecord> tst_QTerminalCallCtrl::receive(int ms)
{
    QList<CallRecord> records;
    QUdpSocket rx;
    if (!bindBesideLink(rx, QHostAddress(QHostAddress::AnyIPv4), 23458)
        || !rx.joinMulticastGroup(QHostAddress(QStringLiteral("224.0.0.100"))))
        return records;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        // Waits by running the event loop and not by sleeping, because the sender lives in this
        // same process.
        QTest::qWait(20);
        while (rx.hasPendingDatagrams()) {
            // The buffer is as large as the datagram, so nothing is cut off. The length test below
            // then makes sure that the fixed fields up to byte 36 exist before one of them is
            // read.
            QByteArray d(int(rx.pendingDatagramSize()), '\0');
            rx.readDatagram(d.data(), d.size());
            // Header 12 bytes, relay header 20, then one record: type 10, length, FF status count ids...
            if (d.size() < 12 + 20 + 5 || uchar(d[5]) != 0xA5 || uchar(d[32]) != 10)
                continue;
            // Counts the bytes after the length byte, so the record runs from byte 34 up to 34 +
            // len. Ids 5 and 7 make a length of 5: the FF, the status, the count and two ids.
            // Fewer than 3 would lack one of the fixed fields. The cast to uchar keeps values
            // above 127 from turning negative.
            const int len = uchar(d[33]);
            if (d.size() < 34 + len || len < 3 || uchar(d[34]) != 0xFF)
                continue;
            // The sequence number has its low byte first: bytes 2C 01 read as 0x012C, which is
            // 300.
            CallRecord r { quint16(uchar(d[8]) | (uchar(d[9]) << 8)), uchar(d[35]), {} };
            // Stops at the stated count or at the end of the record, whichever comes first, so a
            // count larger than the record cannot read past it. With length 5 and count 2, ids are
            // read at 37 and 38, and 39 is already outside.
            for (int k = 0; k < uchar(d[36]) && 37 + k < 34 + len; ++k)
                r.ids << uchar(d[37 + k]);
            records << r;
        }
    }
    return records;
}

// Listens twice, before and after one click. First there must be a single status listing 5 and 7
// together; once 5 has lost send, it must travel in a record of its own with status 3 while 7
// stays under 4.
void tst_QTerminalCallCtrl::broadcastReachesTheNetworkOnceASecond()
{
    storeTerminal(5, QStringLiteral("导播"));
    storeTerminal(7, QStringLiteral("摄像一"));
    // Stored by an older version, which took any number: shown flagged, never broadcast (it would be 44).
    storeRaw(300, QStringLiteral("高位"));
    buildPage();
    QVERIFY(tile(300));
    QVERIFY(!tile(300)->isAddressable());
    QCOMPARE(m_api->getTerminalStatusByID(300), 0);

    // Every round is one send of one record per status in use (each send reaches the group twice).
    QList<CallRecord> got = receive(2300);
    // A set of sequence numbers, so the copies of one send count once.
    QSet<quint16> rounds;
    for (const CallRecord &r : got) {
        QCOMPARE(r.status, 4);
        // The exact list also proves that the oversized 300 is left out, both as itself and cut
        // down to 44.
        QCOMPARE(r.ids, (QList<int> { 5, 7 }));
        rounds << r.sequence;
    }
    // 2300 ms at one round a second hold two or three rounds. One is accepted too, for a slow
    // machine; more than three would mean the broadcast runs too fast.
    QVERIFY2(rounds.size() >= 1 && rounds.size() <= 3, qPrintable(QString::number(rounds.size())));

    QTest::mouseClick(tile(5)->findChild<QPushButton *>(QStringLiteral("btnSend")), Qt::LeftButton);
    // Longer than one period, so at least one complete round with the new statuses falls inside
    // it.
    got = receive(1300);
    bool sawStatus3 = false, sawStatus4 = false;
    for (const CallRecord &r : got) {
        if (r.status == 3) {
            QCOMPARE(r.ids, QList<int> { 5 });
            sawStatus3 = true;
        } else {
            QCOMPARE(r.status, 4);
            QCOMPARE(r.ids, (QList<int> { 7 }));
            sawStatus4 = true;
        }
    }
    // Without this an empty result would pass, since the checks in the loop run only for records
    // that arrived.
    QVERIFY(sawStatus3 && sawStatus4);
}

namespace {
// Mean colour of a widget as drawn.
QColor meanColour(QWidget *w)
{
    // Converted to plain 32-bit RGB, so the pixels read below are colours without an alpha part to
    // consider.
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    qint64 r = 0, g = 0, b = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            r += qRed(px);
            g += qGreen(px);
            b += qBlue(px);
        }
    }
    // At least 1, so a widget without any area gives black and not a division by zero.
    const qint64 n = qMax(1, img.width() * img.height());
    return QColor(int(r / n), int(g / n), int(b / n));
}

// The tile's own colour, at its left edge halfway down (inside the margin, beside no child widget).
QColor tileColour(QWidget *tile)
{
    return tile->grab().toImage().pixelColor(2, tile->height() / 2);
}
} // namespace

// Each row has a status of its own, because the test remembers one colour per status. The 0
// belongs to the flagged terminal, which is not given a status.
void tst_QTerminalCallCtrl::tilesShowTheStateByColourAndShape_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("status");
    QTest::newRow("send and receive") << 5 << 4;
    QTest::newRow("receive only") << 5 << 3;
    QTest::newRow("send only") << 5 << 2;
    QTest::newRow("neither") << 5 << 1;
    QTest::newRow("outside 1-255") << 300 << 0;
}

// Read at a glance: an off button is saturated red (never pale like the delete button's image) and carries
// another symbol than an on button; the tile's colour tells the four states and the flagged one apart.
void tst_QTerminalCallCtrl::tilesShowTheStateByColourAndShape()
{
    QFETCH(int, id);
    QFETCH(int, status);
    // Terminal 9 stays at status 4 in every row and serves as the colour to compare with.
    storeTerminal(9, QStringLiteral("参照"));
    if (id == 300)
        storeRaw(300, QStringLiteral("高位"));
    else
        storeTerminal(id, QStringLiteral("导播"));
    buildPage();
    m_page->resize(900, 500);
    m_page->show();
    // The colours are taken from the drawn widgets, so the page must really be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    if (status > 0)
        m_api->setTerminalStatusByID(unsigned(id), TERMINAL_CALL_STATUS(status));
    QTerminalCallItem *t = tile(id);
    QVERIFY(t);
    QCOMPARE(t->shownStatus(), status);
    auto *send = t->findChild<QPushButton *>(QStringLiteral("btnSend"));
    auto *recv = t->findChild<QPushButton *>(QStringLiteral("btnRecv"));
    auto *del = t->findChild<QPushButton *>(QStringLiteral("btnDelete"));
    const QColor deleteColour = meanColour(del);
    for (QPushButton *b : { send, recv }) {
        // Send is on in 2 and 4, receive in 3 and 4. With status 3 the Send button must therefore
        // be unchecked and the Recv button checked.
        const bool on = b == send ? (status == 2 || status == 4) : (status == 3 || status == 4);
        QCOMPARE(b->isChecked(), on);
        const QColor c = meanColour(b);
        // The buttons of the flagged terminal are disabled, and the colour rules below are meant
        // for buttons that can be pressed. For this tile they end here.
        if (id == 300) {
            QVERIFY(!b->isEnabled());
            continue;
        }
        if (on)
            QVERIFY2(c.green() > c.red() + 40, qPrintable(c.name()));
        else
            QVERIFY2(c.red() > c.green() + 60, qPrintable(c.name()));
        // Lightness runs from 0 to 1, so a permission button has to be darker than the delete
        // button by a fifth of the whole range.
        QVERIFY2(c.lightnessF() < deleteColour.lightnessF() - 0.2,
                 qPrintable(QStringLiteral("%1 beside the delete button's %2").arg(c.name(), deleteColour.name())));
        // Drawn with its white edge, symbol and text, an on button still reads green; an off one stays deep red.
        QVERIFY2(c.hsvSaturationF() > (on ? 0.35 : 0.5), qPrintable(c.name()));
        // The symbol differs with the state, not only the colour.
        const QImage onIcon = b->icon().pixmap(14, QIcon::Normal, QIcon::On).toImage();
        const QImage offIcon = b->icon().pixmap(14, QIcon::Normal, QIcon::Off).toImage();
        // Both pictures must exist before they are compared: a missing one differs from any real
        // one and would pass the next check.
        QVERIFY(!onIcon.isNull() && !offIcon.isNull());
        QVERIFY(onIcon != offIcon);
    }

    // Each state has a colour of its own: the reference tile keeps the colour of send and receive.
    const QColor mine = tileColour(t);
    const QColor reference = tileColour(tile(9));
    // The differences of the three channels added up, from 0 for the same colour to 765 for black
    // against white. Below 30 counts as the same colour, above 90 as clearly another.
    const int distance = qAbs(mine.red() - reference.red()) + qAbs(mine.green() - reference.green())
        + qAbs(mine.blue() - reference.blue());
    if (status == 4)
        QVERIFY2(distance < 30, qPrintable(mine.name() + QLatin1Char(' ') + reference.name()));
    else
        QVERIFY2(distance > 90, qPrintable(mine.name() + QLatin1Char(' ') + reference.name()));
    // Static, so it outlives the single row: the function runs once for each row, and each
    // compares its tile with the colours of the rows before it. The first row finds the map empty,
    // the fifth compares with four colours. A row run on its own has nothing to compare with here.
    static QMap<int, QColor> seen;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (it.key() == status)
            continue;
        const QColor o = it.value();
        const int d = qAbs(mine.red() - o.red()) + qAbs(mine.green() - o.green()) + qAbs(mine.blue() - o.blue());
        // The limit is lower than the 90 used against the reference tile: two other states may lie
        // closer to each other than to the state with both permissions.
        QVERIFY2(d > 60, qPrintable(QStringLiteral("state %1 looks like state %2").arg(status).arg(it.key())));
    }
    seen.insert(status, mine);
}

// A button's tooltip has two lines: the present state, then what a click would do and what that
// means for the terminal. After the click on Send both of its lines must turn round while those of
// Recv stay.
void tst_QTerminalCallCtrl::tooltipsSayTheStateAndTheAction()
{
    storeTerminal(5, QStringLiteral("导播"));
    storeRaw(300, QStringLiteral("高位"));
    buildPage();
    auto *send = tile(5)->findChild<QPushButton *>(QStringLiteral("btnSend"));
    auto *recv = tile(5)->findChild<QPushButton *>(QStringLiteral("btnRecv"));
    QCOMPARE(send->toolTip(), QStringLiteral("发送：开\n单击关闭发送（终端不能讲话）"));
    QCOMPARE(recv->toolTip(), QStringLiteral("接收：开\n单击关闭接收（终端听不到）"));
    QTest::mouseClick(send, Qt::LeftButton);
    // The pointer fetched before the click is used again, so a switch has to update the tile in
    // place and not build a new one.
    QCOMPARE(send->toolTip(), QStringLiteral("发送：关\n单击打开发送（终端可以讲话）"));
    QCOMPARE(recv->toolTip(), QStringLiteral("接收：开\n单击关闭接收（终端听不到）"));
    QVERIFY(tile(5)->findChild<QLabel *>(QStringLiteral("labName"))->toolTip().contains(QStringLiteral("发送：关")));
    QCOMPARE(tile(5)->findChild<QPushButton *>(QStringLiteral("btnDelete"))->toolTip(),
             QStringLiteral("删除终端 5:导播"));
    // The flagged tile says why it cannot be switched, with the range.
    const QString why = tile(300)->findChild<QPushButton *>(QStringLiteral("btnSend"))->toolTip();
    // Checks for the permitted range and for the words saying that the number is not broadcast,
    // and leaves the rest of the sentence free.
    QVERIFY2(why.contains(QStringLiteral("1 到 255")) && why.contains(QStringLiteral("不会广播")), qPrintable(why));
    QCOMPARE(tile(300)->findChild<QLabel *>(QStringLiteral("labReported"))->toolTip(),
             QStringLiteral("编号超范围，不广播"));
}

// The filter matches the name or the number, ignores letter case and is cleared with Escape. Each
// step names the exact tiles that must be left.
void tst_QTerminalCallCtrl::filterShowsMatchingTilesAndEscapeClearsIt()
{
    storeTerminal(5, QStringLiteral("导播"));
    storeTerminal(12, QStringLiteral("摄像一"));
    storeTerminal(21, QStringLiteral("摄像二"));
    storeTerminal(33, QStringLiteral("Audio"));
    buildPage();
    m_page->resize(900, 500);
    // Needed here because visibleIds() asks isVisible(), which is false for every widget of a
    // window that is not on screen.
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    auto *filter = m_panel->findChild<QLineEdit *>(QStringLiteral("editFilter"));
    auto *count = m_panel->findChild<QLabel *>(QStringLiteral("labCount"));
    QVERIFY(filter && count);
    // The panel's own account of what the filter lets through. visibleIds() asks the widgets
    // instead, and comparing both catches a tile that is listed but hidden, or the other way
    // round.
    auto ids = [this] {
        QList<int> out;
        for (QTerminalCallItem *t : m_panel->shownTiles())
            out << t->getID();
        return out;
    };
    auto visibleIds = [this] {
        QList<int> out;
        for (QTerminalCallItem *t : m_panel->tiles()) {
            if (t->isVisible())
                out << t->getID();
        }
        return out;
    };
    filter->setText(QStringLiteral("摄像"));
    QCOMPARE(ids(), (QList<int> { 12, 21 }));
    QCOMPARE(visibleIds(), (QList<int> { 12, 21 }));
    // The matching tiles close up from the top left.
    QCOMPARE(
        tile(12)->pos(),
        m_panel->findChild<QWidget *>(QStringLiteral("scrollAreaWidget"))->layout()->itemAt(0)->geometry().topLeft());
    QCOMPARE(count->text(), QStringLiteral("显示 2 / 4，已选 0"));
    // Matches by number: 12 and 21 contain a 2, while 5 and 33 do not, and no name has that digit.
    filter->setText(QStringLiteral("2"));
    QCOMPARE(ids(), (QList<int> { 12, 21 }));
    filter->clear();
    // Typed in small letters although the stored name starts with a capital, so the match must
    // ignore case. The keys also go through the field as an operator's would, not through
    // setText().
    QTest::keyClicks(filter, QStringLiteral("audio"));
    QCOMPARE(ids(), QList<int> { 33 });
    filter->setText(QStringLiteral("无此终端"));
    QVERIFY(ids().isEmpty());
    QCOMPARE(count->text(), QStringLiteral("没有匹配的终端"));
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Escape);
    QCOMPARE(filter->text(), QString());
    QCOMPARE(visibleIds(), (QList<int> { 5, 12, 21, 33 }));
}

// Selects 2, 3 and 5 out of six and switches them with the buttons for the whole selection, then
// repeats it with a filter and with everything selected.
void tst_QTerminalCallCtrl::severalSelectedSwitchTogether()
{
    for (int id = 1; id <= 6; ++id)
        storeTerminal(id, QStringLiteral("台%1").arg(id));
    buildPage();
    m_page->resize(900, 500);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    // Gives 3 a different start from the others, receive only, so that switching send off finds
    // one selected terminal with nothing to change.
    m_api->setTerminalStatusByID(3, TERMINAL_CALL_RECV);
    auto *sendOff = m_panel->findChild<QPushButton *>(QStringLiteral("btnSelSendOff"));
    auto *recvOn = m_panel->findChild<QPushButton *>(QStringLiteral("btnSelRecvOn"));
    auto *recvOff = m_panel->findChild<QPushButton *>(QStringLiteral("btnSelRecvOff"));
    QVERIFY(sendOff && recvOn && recvOff);
    // Nothing is selected yet, so there is nothing the button could act on.
    QVERIFY(!sendOff->isEnabled());
    for (int id : { 2, 3, 5 })
        QTest::mouseClick(tile(id)->findChild<QCheckBox *>(QStringLiteral("chkSelect")), Qt::LeftButton);
    QVERIFY(sendOff->isEnabled());
    QCOMPARE(m_panel->findChild<QLabel *>(QStringLiteral("labCount"))->text(), QStringLiteral("显示 6 / 6，已选 3"));

    // Created after the preparation, so the status set for terminal 3 above is not counted.
    QSignalSpy recorded(m_api->history(), &QSiteHistory::entryRecorded);
    QTest::mouseClick(sendOff, Qt::LeftButton);
    // Set, not toggled: 3 had send off already and keeps it; the others lose only their send.
    const QList<int> after = { 4, 3, 3, 4, 3, 4 };
    // The list starts at 0 and the numbers at 1, hence id - 1. Terminals 2 and 5 go from 4 to 3, 3
    // stays at 3, and the unselected ones stay at 4.
    for (int id = 1; id <= 6; ++id) {
        QCOMPARE(m_api->getTerminalStatusByID(unsigned(id)), after.at(id - 1));
        QCOMPARE(tile(id)->shownStatus(), after.at(id - 1));
    }
    // One history entry for each terminal that really changed, 2 and 5. Terminal 3 was selected
    // but already had send off, so it adds none.
    QCOMPARE(recorded.count(), 2);

    // A selected tile the filter hides is not switched: only what the operator sees changes.
    m_panel->findChild<QLineEdit *>(QStringLiteral("editFilter"))->setText(QStringLiteral("台5"));
    // All three are still selected but only 5 is visible. It goes from 3 to 1, while 2 and 3 keep
    // their receive permission.
    QTest::mouseClick(recvOff, Qt::LeftButton);
    QCOMPARE(m_api->getTerminalStatusByID(5), 1);
    QCOMPARE(m_api->getTerminalStatusByID(2), 3);
    QCOMPARE(m_api->getTerminalStatusByID(3), 3);
    m_panel->findChild<QLineEdit *>(QStringLiteral("editFilter"))->clear();
    QTest::mouseClick(m_panel->findChild<QPushButton *>(QStringLiteral("btnSelectNone")), Qt::LeftButton);
    QVERIFY(m_panel->selectedTiles().isEmpty());
    QVERIFY(!recvOn->isEnabled());
    QTest::mouseClick(m_panel->findChild<QPushButton *>(QStringLiteral("btnSelectAll")), Qt::LeftButton);
    QCOMPARE(m_panel->selectedTiles().size(), 6);
    QTest::mouseClick(recvOn, Qt::LeftButton);
    // Terminal 5 had neither permission and gains receive only, which is 3. Terminal 1 already had
    // both and stays at 4, so the button sets the permission and does not flip it.
    QCOMPARE(m_api->getTerminalStatusByID(5), 3);
    QCOMPARE(m_api->getTerminalStatusByID(1), 4);
}

void tst_QTerminalCallCtrl::aNewTileScrollsIntoView()
{
    for (int id = 1; id <= 60; ++id)
        storeTerminal(id, QStringLiteral("台%1").arg(id));
    buildPage();
    // Small enough that 60 tiles need scrolling; the next check waits until the layout shows that
    // they do.
    m_page->resize(700, 400);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    auto *scroll = m_panel->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    // A filter that would hide it is cleared: the operator sees what was added.
    m_panel->findChild<QLineEdit *>(QStringLiteral("editFilter"))->setText(QStringLiteral("台1"));
    // The new number and name do not contain the filter text, so the tile would stay hidden if the
    // filter were left in place, and tile(200) would return null.
    addThroughDialog(QStringLiteral("200"), QStringLiteral("新加"));
    QTerminalCallItem *added = tile(200);
    QVERIFY(added);
    QCOMPARE(m_panel->findChild<QLineEdit *>(QStringLiteral("editFilter"))->text(), QString());
    QWidget *viewport = scroll->viewport();
    // The last of 61 tiles, far below the first screenful.
    QTRY_VERIFY(added->y() > viewport->height());
    // The tile's y() is its place in the scrolled content and does not change with scrolling;
    // mapTo() gives its place in the viewport. Its whole rectangle must end up inside, and that
    // may take a moment, as the layout has to place the tile before it can be scrolled to.
    QTRY_VERIFY2(
        QRect(QPoint(0, 0), viewport->size()).contains(QRect(added->mapTo(viewport, QPoint(0, 0)), added->size())),
        qPrintable(QStringLiteral("tile at %1 in a %2 px high viewport")
                       .arg(added->mapTo(viewport, QPoint(0, 0)).y())
                       .arg(viewport->height())));
    QVERIFY(scroll->verticalScrollBar()->value() > 0);
}

// The page's room in the main window at 1366x768 (maximised, the left page bar, the title bar and a bar
// beneath it taken off): 60 compact tiles all show, without scrolling.
void tst_QTerminalCallCtrl::sixtyCompactTilesFitThePageAt1366x768()
{
    for (int id = 1; id <= 60; ++id)
        storeTerminal(id, QStringLiteral("摄像机位%1").arg(id));
    buildPage();
    // Leaves 1236 by 672 pixels for the page.
    m_page->resize(1366 - 130, 768 - 60 - 36);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    auto *scroll = m_panel->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    QTest::mouseClick(m_panel->findChild<QPushButton *>(QStringLiteral("btnCompact")), Qt::LeftButton);
    QVERIFY(m_panel->isCompact());
    // Switching to compact lays the grid out anew, so the scroll bar is given time to go before
    // positions are measured.
    QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
    QWidget *viewport = scroll->viewport();
    for (QTerminalCallItem *t : m_panel->tiles()) {
        QVERIFY(t->isCompact());
        const QRect r(t->mapTo(viewport, QPoint(0, 0)), t->size());
        // Checks each tile's rectangle and not only the missing scroll bar, since a tile could be
        // cut off without one appearing.
        QVERIFY2(QRect(QPoint(0, 0), viewport->size()).contains(r), qPrintable(t->fullName()));
    }
    // Compact keeps every part: the name, both permissions, delete and the report line.
    QTerminalCallItem *first = m_panel->tiles().first();
    for (const char *name : { "labName", "btnSend", "btnRecv", "btnDelete", "labReported", "chkSelect" }) {
        QWidget *part = first->findChild<QWidget *>(QLatin1String(name));
        // isVisible() is meaningful here because the page is on screen. The part must also lie
        // inside the tile's own area, and the message names the part that does not.
        QVERIFY2(part && part->isVisible() && first->rect().contains(part->geometry()), name);
    }
}

// Stands in place of main(). The moc file is included after it because the class with Q_OBJECT is
// defined in this .cpp and not in a header.
VELMS_NETNS_TEST_MAIN(tst_QTerminalCallCtrl)
#include "tst_QTerminalCallCtrl.moc"
