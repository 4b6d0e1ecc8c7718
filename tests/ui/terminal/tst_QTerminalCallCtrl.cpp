#include "VelHalApi.h"
#include "history/QSiteRestore.h"
#include "registry/QTerminalDB.h"
#include "support/LinkPort.h"
#include "support/ModalDriver.h"
#include "support/NetNsTestMain.h"
#include "support/TestAppDir.h"
#include "terminal/QTerminalCallCtrl.h"
#include "terminal/QTerminalCallItem.h"
#include "terminal/QTerminalManagerDlg.h"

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
    return button->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
}

struct CallRecord
{
    quint16 sequence;
    int status;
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

private:
    void storeTerminal(int id, const QString &name);
    // A row written past the store's checks, as an older version could.
    void storeRaw(int id, const QString &name);
    void buildPage();
    QTerminalCallItem *tile(int id) const;
    int storedRows(int id);
    void addThroughDialog(const QString &idText, const QString &name, bool accept = true);
    QList<CallRecord> receive(int ms);

    std::unique_ptr<TestAppDir> m_app;
    VelHalApi *m_api = nullptr;
    std::unique_ptr<QTerminalManagerDlg> m_page;
    QTerminalCallCtrl *m_panel = nullptr;
};

void tst_QTerminalCallCtrl::init()
{
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    m_api = new VelHalApi;
    QCOMPARE(m_api->VelHalInitial(), 0);
}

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
    QCOMPARE(store.insert(id, name), 0);
}

void tst_QTerminalCallCtrl::storeRaw(int id, const QString &name)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw store"));
        db.setDatabaseName(m_app->filePath(QStringLiteral("\\VelMs.db")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into Terminal values (:id, :name)"));
        q.bindValue(QStringLiteral(":id"), id);
        q.bindValue(QStringLiteral(":name"), name);
        QVERIFY(q.exec());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw store"));
}

int tst_QTerminalCallCtrl::storedRows(int id)
{
    QTerminalDB store(QStringLiteral("test count"));
    if (store.OpenDb() != 0)
        return -1;
    int n = 0;
    for (const QSqlRecord &r : store.findAllRecord())
        n += r.value(QStringLiteral("ID")).toInt() == id;
    return n;
}

void tst_QTerminalCallCtrl::buildPage()
{
    m_page = std::make_unique<QTerminalManagerDlg>(m_api);
    m_panel = m_page->findChild<QTerminalCallCtrl *>();
    QVERIFY(m_panel);
}

QTerminalCallItem *tst_QTerminalCallCtrl::tile(int id) const
{
    for (QTerminalCallItem *t : m_panel->findChildren<QTerminalCallItem *>()) {
        if (t->getID() == id && t->isVisibleTo(m_panel->window()))
            return t;
    }
    return nullptr;
}

void tst_QTerminalCallCtrl::addThroughDialog(const QString &idText, const QString &name, bool accept)
{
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
    QVERIFY(!tabs->tabBar()->isVisibleTo(m_page.get()));
    auto *callCtrl = m_page->findChild<QToolButton *>(QStringLiteral("tbtnCallCtrl"));
    QVERIFY(callCtrl->isChecked());
    QTest::mouseClick(callCtrl, Qt::LeftButton);
    QVERIFY(callCtrl->isChecked());
}

void tst_QTerminalCallCtrl::sendAndRecvSwitchTheLibrarysStatus_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("after");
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
    if (before == 0)
        m_api->removeTerminalFromManager(5);
    else
        m_api->setTerminalStatusByID(5, TERMINAL_CALL_STATUS(before));
    // An unregistered terminal's buttons are disabled (the tooltip says why); an unknown status leaves the
    // buttons as they were, and a click on one tells the operator.
    const bool tellsWhy = before > 4;
    QCOMPARE(tile(5)->findChild<QPushButton *>(button)->isEnabled(), before != 0);
    QString told;
    const QPointer<QTimer> watch = whenModalShown(
        [&told](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            told = box ? box->text() : QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        },
        tellsWhy ? 5000 : 300);
    QTest::mouseClick(tile(5)->findChild<QPushButton *>(button), Qt::LeftButton);
    QTRY_VERIFY(watch.isNull());
    QCOMPARE(!told.isEmpty(), tellsWhy);
    if (tellsWhy)
        QVERIFY2(told.contains(QStringLiteral("终端 5")), qPrintable(told));
    QCOMPARE(m_api->getTerminalStatusByID(5), after);
    QCOMPARE(shown(tile(5)->findChild<QPushButton *>(QStringLiteral("btnSend"))), sendImage);
    QCOMPARE(shown(tile(5)->findChild<QPushButton *>(QStringLiteral("btnRecv"))), recvImage);
}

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
    QCOMPARE(shown(tile(5)->findChild<QPushButton *>(QStringLiteral("btnSend"))), sendImage);
    QCOMPARE(shown(tile(5)->findChild<QPushButton *>(QStringLiteral("btnRecv"))), recvImage);
    QCOMPARE(shown(tile(7)->findChild<QPushButton *>(QStringLiteral("btnSend"))), QStringLiteral("on"));
    QCOMPARE(shown(tile(7)->findChild<QPushButton *>(QStringLiteral("btnRecv"))), QStringLiteral("on"));
}

// What the control API does: store and register, or delete and unregister, through the facade alone.
void tst_QTerminalCallCtrl::terminalAddedOrDeletedElsewhereGetsOrLosesItsTile()
{
    storeTerminal(5, QStringLiteral("导播"));
    buildPage();
    m_api->saveTerminalInfoToDB(9, QStringLiteral("九号"));
    m_api->addTerminalToManager(9);
    QVERIFY(tile(9));
    QCOMPARE(tile(9)->findChild<QLabel *>(QStringLiteral("labName"))->text(), QStringLiteral("9:九号"));
    QCOMPARE(shown(tile(9)->findChild<QPushButton *>(QStringLiteral("btnSend"))), QStringLiteral("on"));
    QCOMPARE(m_panel->tiles().size(), 2);

    QCOMPARE(m_api->deleteTerminalInfoFromDB(9), 0);
    m_api->removeTerminalFromManager(9);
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
    SiteSnapshot file;
    file.terminals
        = { { 5, QStringLiteral("导播台"), TERMINAL_CALL_SEND }, { 9, QStringLiteral("九号"), TERMINAL_CALL_RECV } };
    const QList<RestoreItem> plan = SiteRestorePlan::plan(m_api->siteSnapshot(), {}, file);
    QCOMPARE(plan.size(), 3);
    QSiteRestore restore(m_api);
    QVERIFY2(restore.start(plan, QStringLiteral("site.json")), qPrintable(restore.lastError()));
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
    QCOMPARE(storedRows(5), 1);
    QCOMPARE(storedRows(7), 0);
}

void tst_QTerminalCallCtrl::addWithoutAUsableNumberAddsNothing_data()
{
    QTest::addColumn<QString>("idText");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("id"); // the number the text names, and its low 8 bits, must stay unknown
    QTest::newRow("ID 0") << "0" << true << 0;
    QTest::newRow("12a is refused") << "12a" << true << 12;
    QTest::newRow("empty") << "" << true << 0;
    QTest::newRow("closed") << "12" << false << 12;
    // The call-control record would carry 300 as 44 and switch that handheld.
    QTest::newRow("300 is out of range") << "300" << true << 300;
    QTest::newRow("256 is out of range") << "256" << true << 256;
}

void tst_QTerminalCallCtrl::addWithoutAUsableNumberAddsNothing()
{
    QFETCH(QString, idText);
    QFETCH(bool, accept);
    QFETCH(int, id);
    buildPage();
    addThroughDialog(idText, QStringLiteral("名字"), accept);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(m_panel->tiles().isEmpty());
    for (int n : { id, id & 0xFF }) {
        QCOMPARE(storedRows(n), 0);
        QCOMPARE(m_api->getTerminalStatusByID(unsigned(n)), 0);
    }
}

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

void tst_QTerminalCallCtrl::duplicateNumberIsRefusedWhateverTheTable()
{
    QFETCH(bool, uniqueIds);
    QFETCH(int, tiles);
    if (!uniqueIds) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema change"));
        db.setDatabaseName(m_app->filePath(QStringLiteral("\\VelMs.db")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("drop table Terminal")));
        QVERIFY(q.exec(QStringLiteral("create table Terminal (ID INTEGER, Name TEXT)")));
        q.finish();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("schema change"));
    }
    storeTerminal(5, QStringLiteral("导播"));
    buildPage();
    addThroughDialog(QStringLiteral("5"), QStringLiteral("again"));
    QCOMPARE(m_panel->tiles().size(), tiles);
    QCOMPARE(storedRows(5), tiles);
    QCOMPARE(m_api->getTerminalStatusByID(5), 4);
}

void tst_QTerminalCallCtrl::deleteThatTheStoreRefusesKeepsTheTerminal()
{
    storeTerminal(5, QStringLiteral("导播"));
    buildPage();
    // The page's own connection to the database goes away under it.
    QSqlDatabase::database(QStringLiteral("TerminalCallCtrl"), false).close();
    QString warning;
    whenModalShown([&warning](QWidget *question) {
        whenModalShown([&warning](QWidget *next) {
            if (auto *box = qobject_cast<QMessageBox *>(next))
                warning = box->text();
            next->close();
        });
        qobject_cast<QMessageBox *>(question)->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(tile(5)->findChild<QPushButton *>(QStringLiteral("btnDelete")), Qt::LeftButton);
    QTRY_VERIFY(!warning.isEmpty());
    QVERIFY2(warning.contains(QStringLiteral("终端 5")), qPrintable(warning));
    QCoreApplication::processEvents();
    QVERIFY(tile(5));
    QCOMPARE(m_panel->tiles().size(), 1);
    QCOMPARE(storedRows(5), 1);
    QCOMPARE(m_api->getTerminalStatusByID(5), 4);
}

void tst_QTerminalCallCtrl::deleteAsksAndOnlyOkRemoves()
{
    storeTerminal(5, QStringLiteral("导播"));
    storeTerminal(7, QStringLiteral("摄像一"));
    buildPage();
    QPointer<QTerminalCallItem> doomed = tile(5);

    QString text;
    bool cancelIsDefault = false;
    whenModalShown([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        text = box->text();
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
    QTRY_VERIFY(doomed.isNull());
    QCOMPARE(m_panel->tiles().size(), 1);
    QCOMPARE(m_panel->tiles().first()->getID(), 7);
    QCOMPARE(storedRows(5), 0);
    QCOMPARE(m_api->getTerminalStatusByID(5), 0);
    QCOMPARE(storedRows(7), 1);
}

void tst_QTerminalCallCtrl::tilesFitTheViewportWithoutAHorizontalScrollBar_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns"); // whole tiles the panel is sized for, spacing and margins counted
    QTest::addColumn<int>("slack"); // pixels added to (or taken from) that exact width
    QTest::addColumn<QString>("name");
    QTest::newRow("3 fit exactly") << 5 << 3 << 0 << QStringLiteral("T");
    QTest::newRow("a pixel short of 3") << 5 << 3 << -1 << QStringLiteral("T");
    QTest::newRow("just under 5, spacing would tip it") << 12 << 5 << -3 << QStringLiteral("T");
    QTest::newRow("wide panel") << 12 << 8 << 40 << QStringLiteral("T");
    // Enough tiles for a vertical scroll bar, which takes its width from an exact fit.
    QTest::newRow("scroll bar takes room from 4") << 60 << 4 << 0 << QStringLiteral("T");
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
    const int tileWidth = panel->tiles().first()->width();
    const int exact = m.left() + m.right() + columns * tileWidth + (columns - 1) * spacing;
    const int besideViewport = panel->width() - scroll->width() + 2 * scroll->frameWidth();
    panel->resize(besideViewport + exact + slack, 400);

    const QList<QTerminalCallItem *> tiles = panel->tiles();
    QCOMPARE(tiles.size(), count);
    QWidget *viewport = scroll->viewport();
    auto columnsShown = [&] {
        QSet<int> xs;
        for (QTerminalCallItem *t : tiles)
            xs.insert(t->x());
        return xs.size();
    };
    auto rightmost = [&] {
        int right = 0;
        for (QTerminalCallItem *t : tiles)
            right = qMax(right, t->mapTo(viewport, QPoint(t->width(), 0)).x());
        return right;
    };
    const bool scrollBarCame = count > 30;
    QTRY_COMPARE(scroll->verticalScrollBar()->isVisible(), scrollBarCame);
    QTRY_VERIFY2(
        rightmost() <= viewport->width(),
        qPrintable(QStringLiteral("a tile ends at %1 in a %2 px viewport").arg(rightmost()).arg(viewport->width())));
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    // Dense: one more column would not fit.
    QVERIFY2(rightmost() + spacing + tileWidth + m.right() > viewport->width(),
             qPrintable(QStringLiteral("%1 columns in %2 px").arg(columnsShown()).arg(viewport->width())));
    const int expectColumns = columns - (slack < 0 ? 1 : 0) - (scrollBarCame && slack == 0 ? 1 : 0);
    QCOMPARE(columnsShown(), expectColumns);
    // Display order runs along the rows.
    for (int j = 1; j < tiles.size(); ++j) {
        const bool newRow = j % expectColumns == 0;
        QCOMPARE(tiles.at(j)->y() > tiles.at(j - 1)->y(), newRow);
    }
    for (QTerminalCallItem *t : tiles) {
        QCOMPARE(t->width(), tileWidth);
        auto *label = t->findChild<QLabel *>(QStringLiteral("labName"));
        QVERIFY2(label->toolTip().startsWith(t->fullName() + QLatin1Char('\n')), qPrintable(label->toolTip()));
        const bool fits = label->fontMetrics().horizontalAdvance(t->fullName()) <= label->contentsRect().width();
        QCOMPARE(label->text() == t->fullName(), fits);
        if (!fits)
            QVERIFY2(label->text().endsWith(QChar(0x2026)), qPrintable(label->text()));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
    }
    const bool longNames = name.size() > 10;
    QCOMPARE(tiles.first()->findChild<QLabel *>(QStringLiteral("labName"))->text() != tiles.first()->fullName(),
             longNames);
    m_panel = nullptr;
}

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
        QTest::qWait(20);
        while (rx.hasPendingDatagrams()) {
            QByteArray d(int(rx.pendingDatagramSize()), '\0');
            rx.readDatagram(d.data(), d.size());
            // Header 12 bytes, relay header 20, then one record: type 10, length, FF status count ids...
            if (d.size() < 12 + 20 + 5 || uchar(d[5]) != 0xA5 || uchar(d[32]) != 10)
                continue;
            const int len = uchar(d[33]);
            if (d.size() < 34 + len || len < 3 || uchar(d[34]) != 0xFF)
                continue;
            CallRecord r { quint16(uchar(d[8]) | (uchar(d[9]) << 8)), uchar(d[35]), {} };
            for (int k = 0; k < uchar(d[36]) && 37 + k < 34 + len; ++k)
                r.ids << uchar(d[37 + k]);
            records << r;
        }
    }
    return records;
}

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
    QSet<quint16> rounds;
    for (const CallRecord &r : got) {
        QCOMPARE(r.status, 4);
        QCOMPARE(r.ids, (QList<int> { 5, 7 }));
        rounds << r.sequence;
    }
    QVERIFY2(rounds.size() >= 1 && rounds.size() <= 3, qPrintable(QString::number(rounds.size())));

    QTest::mouseClick(tile(5)->findChild<QPushButton *>(QStringLiteral("btnSend")), Qt::LeftButton);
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
    QVERIFY(sawStatus3 && sawStatus4);
}

VELMS_NETNS_TEST_MAIN(tst_QTerminalCallCtrl)
#include "tst_QTerminalCallCtrl.moc"
