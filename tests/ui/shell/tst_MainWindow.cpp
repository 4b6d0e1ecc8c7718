/*
 * Drives a real MainWindow with clicks, key presses, mouse events and emitted signals, then reads
 * back the page, the checked button, the alarm bar, the recording indicator and the window state.
 * One library object serves the whole run, while each test function and data row gets a new window
 * on top of it. The name table has to be on disk before that object is made. Alarms and recordings
 * are started on the library, not on the window, so cleanup has to end them there or the next test
 * would begin with them.
 */
#include "VelHalApi.h"
#include "alarms/QAlarmModel.h"
#include "alarms/QRecordingOffAlarm.h"
#include "common/QAlarmBar.h"
#include "common/QAlarmListDlg.h"
#include "common/QSettingsSection.h"
#include "devcfg/QBsListModel.h"
#include "netmonitor/QNetManagerDlg.h"
#include "netmonitor/QNetMonitorDlg.h"
#include "netmonitor/QPanoStationDetailsDlg.h"
#include "settings/QSystemSettingsDlg.h"
#include "settings/SettingsStore.h"
#include "shell/MainWindow.h"
#include "shell/QRecordIndicator.h"
#include "shell/QWTitle.h"
#include "support/FakeClock.h"
#include "support/NetNsTestMain.h"
#include "support/TestAppDir.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGraphicsDropShadowEffect>
#include <QPointer>
#include <QScopeGuard>
#include <QTableWidget>
#include <QVBoxLayout>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <memory>

namespace {
// The order is that of the pages: the index of a name here is the index of its tab, and index + 1
// is its Ctrl digit. For example tbtnTerminalManager at 3 is tab 3 and Ctrl+4.
const QStringList NavButtons = { "btnBsManager", "btnNetCtrl", "btnVoiceManager", "tbtnTerminalManager" };
// Known by the name table alone: listed before it ever reports.
const char KnownSerial[] = "0A0B0C0D0E0F101112131401";
}

// The main window with the real library behind it (the pages talk to it while they are built).
class tst_MainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls init and cleanup around every data row too, not just around every function, so
    // a row cannot depend on the row before it.
    void init();
    void cleanup();

    void startsOnTheDeviceList();
    void shadowIsTheEffectsShadowDrawnIntoTheMargin_data();
    void shadowIsTheEffectsShadowDrawnIntoTheMargin();
    void navigationLeavesExactlyOneButtonChecked_data();
    void navigationLeavesExactlyOneButtonChecked();
    void titleBar();
    void tabReachesTheDeviceTable();
    void ctrlDigitShowsThePage_data();
    void ctrlDigitShowsThePage();
    void settingsButtonOpensTheSystemSettings();
    void maximiseAndRestore_data();
    void maximiseAndRestore();
    void draggingAMaximisedWindowRestoresAndMovesIt();
    void closeButtonClosesTheWindow();
    void closeAsksWhenSomethingWouldStop_data();
    void closeAsksWhenSomethingWouldStop();
    void closeButtonIsNotInTheTabChain();
    void alarmRaisedOnTheTerminalPageShowsInTheBarWithinASecond();
    void alarmBarOpensTheListAndAStationAlarmShowsTheMap();
    void titleBarShowsTheRecordingState();
    void noSoundOutputIsSaidInTheBar();
    void recordingOffTooLongIsAnAlarm_data();
    void recordingOffTooLongIsAnAlarm();
    void reopensWhereItWasLeft();
    void mapStationActionsOpenTheDeviceList();

private:
    // Returns a list instead of one name, so that no button or two buttons checked shows up as a
    // failed comparison.
    QStringList checkedButtons() const;
    QTabWidget *tabs() const { return m_window->findChild<QTabWidget *>("tabMain"); }
    bool maximised() const;

    // Members are destroyed from the last to the first: the window goes before the library it
    // holds a plain pointer to, and the directory goes last.
    std::unique_ptr<TestAppDir> m_appDir;
    std::unique_ptr<VelHalApi> m_api;
    std::unique_ptr<MainWindow> m_window;
};

void tst_MainWindow::initTestCase()
{
    m_appDir.reset(new TestAppDir);
    QVERIFY(m_appDir->isValid());
    // QFile::open does not create missing directories, so the path has to be there first.
    QVERIFY(QDir().mkpath(m_appDir->path() + "/config"));
    QFile names(m_appDir->path() + "/config/NameTable.txt");
    QVERIFY(names.open(QIODevice::WriteOnly));
    // One station per line, serial and name parted by a comma. The name "known" is what the alarm
    // bar and the alarm list are later expected to show for this serial.
    names.write(QByteArray(KnownSerial) + ",known\r\n");
    // Closing flushes the line to disk before the library is created.
    names.close();
    m_api = std::make_unique<VelHalApi>();
    m_api->VelHalInitial();
}

void tst_MainWindow::init()
{
    m_window.reset(new MainWindow(m_api.get()));
    m_window->show();
    // The tests grab, move and focus the window right away, which needs it to be on the screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Runs after a failed test as well, so a recording or an alarm left by a check that returned early
// does not reach the next one.
void tst_MainWindow::cleanup()
{
    // The window goes first, so it is no longer there to react while recording and alarms are
    // taken back.
    m_window.reset();
    if (m_api->getReocrdStatus() != 0)
        m_api->closeRecord();
    // These are the two kinds the tests raise. Clearing ends the alarms but leaves them in the
    // list as past ones, so later tests must not expect an empty list.
    m_api->alarms()->clearKind(VelAlarmKind::Generic);
    m_api->alarms()->clearKind(VelAlarmKind::StationOffline);
}

QStringList tst_MainWindow::checkedButtons() const
{
    QStringList checked;
    for (const QString &name : NavButtons) {
        if (m_window->findChild<QToolButton *>(name)->isChecked())
            checked << name;
    }
    return checked;
}

bool tst_MainWindow::maximised() const
{
    // The state is a set of flags: testing the one bit still works when others, such as the active
    // flag, are set with it.
    return m_window->windowState() & Qt::WindowMaximized;
}

void tst_MainWindow::startsOnTheDeviceList()
{
    QCOMPARE(checkedButtons(), QStringList { "btnBsManager" });
    QCOMPARE(tabs()->count(), 4);
    QCOMPARE(tabs()->currentIndex(), 0);
    // Comparing the class name from the meta object needs no header of the page and demands the
    // exact class.
    QCOMPARE(tabs()->currentWidget()->metaObject()->className(), "QBsListDlg");
    QCOMPARE(tabs()->widget(1)->metaObject()->className(), "QNetManagerDlg");
    QCOMPARE(tabs()->widget(2)->metaObject()->className(), "QVoiceManagerDlg");
    QCOMPARE(tabs()->widget(3)->metaObject()->className(), "QTerminalManagerDlg");
    for (int i = 0; i < 4; ++i)
        QCOMPARE(tabs()->widget(i)->parent() != nullptr, true);
    // With the tab bar hidden, pages are changed by the navigation buttons and the shortcuts.
    QVERIFY(!tabs()->tabBar()->isVisible());
    QVERIFY(m_window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(m_window->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("VelMs管理软件"));
}

void tst_MainWindow::shadowIsTheEffectsShadowDrawnIntoTheMargin_data()
{
    QTest::addColumn<QSize>("grow");
    // The effect blurs a half-scaled copy: a side one pixel longer or shorter puts the far edge elsewhere in it.
    QTest::newRow("as opened") << QSize(0, 0);
    // Both sides change by one, so each switches between even and odd: 1000 x 700 would become
    // 1001 x 699.
    QTest::newRow("one pixel wider and lower") << QSize(1, -1);
}

// Renders the same shadow a second time with Qt's own effect in a scratch widget of equal size,
// then compares the 5 pixel frame around the content. The inside is skipped, because there the
// window shows its pages and the scratch widget a plain fill.
void tst_MainWindow::shadowIsTheEffectsShadowDrawnIntoTheMargin()
{
    QFETCH(QSize, grow);
    // No effect on the content: it would render and blur the whole window at every repaint of the map.
    QVERIFY(!m_window->centralWidget()->graphicsEffect());
    // A maximised window has no margin, so there would be no shadow to compare.
    QVERIFY(!maximised());
    const QSize opened = m_window->size();
    const QSize size = opened + grow;
    // A failing check returns from the function at once; the guard puts the size back on that way
    // out too.
    auto restore = qScopeGuard([&] { m_window->resize(opened); });
    m_window->resize(size);
    QTRY_COMPARE(m_window->size(), size);
    // Both pictures are brought to one pixel format, so that a difference can only come from the
    // drawing.
    const QImage shot = m_window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);

    // What the window looked like with the effect: an opaque content 5 pixels inside, shadowed by the effect.
    QWidget holder;
    // Without a translucent holder the shadow would be blended over the palette's background, and
    // its alpha could not be compared.
    holder.setAttribute(Qt::WA_TranslucentBackground);
    holder.resize(size);
    auto *shadowed = new QWidget(&holder);
    // The holder has no layout, so this widget has to be sized by hand.
    shadowed->resize(size);
    auto *layout = new QVBoxLayout(shadowed);
    layout->setContentsMargins(5, 5, 5, 5);
    auto *content = new QWidget;
    // A plain QWidget paints nothing as a child; the fill makes it opaque and gives the effect a
    // shape to shadow.
    content->setAutoFillBackground(true);
    layout->addWidget(content);
    // Colour, offset and blur radius here are the reference the window's own shadow is held to.
    // Changing the look of the window's shadow means changing them as well.
    auto *effect = new QGraphicsDropShadowEffect;
    effect->setOffset(0, 0);
    effect->setColor(Qt::black);
    effect->setBlurRadius(8);
    // The effect sits on the outer widget, whose margin gives the blur room. The widget takes
    // ownership of it, and the holder on the stack deletes the whole tree.
    shadowed->setGraphicsEffect(effect);
    const QImage expected = holder.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);

    QCOMPARE(shot.size(), expected.size());
    int compared = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // For a width of 100 this takes the columns 0 to 4 and 95 to 99, and the rows
            // likewise.
            const bool inMargin = x < 5 || y < 5 || x >= shot.width() - 5 || y >= shot.height() - 5;
            if (!inMargin)
                continue;
            ++compared;
            // The match is exact, with no tolerance; the message gives both values as eight hex
            // digits, alpha first.
            if (shot.pixel(x, y) != expected.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("margin pixel %1,%2: %3, the effect gave %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(shot.pixel(x, y), 8, 16, QLatin1Char('0'))
                                     .arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'))));
        }
    }
    // Not all transparent: the shadow is there next to the content.
    QVERIFY(qAlpha(shot.pixel(size.width() / 2, 4)) > 64);
    // Guards against a loop that compared nothing and so passed.
    QVERIFY(compared > 0);
}

void tst_MainWindow::navigationLeavesExactlyOneButtonChecked_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("page");

    QTest::newRow("network") << QStringList { "btnNetCtrl" } << 1;
    QTest::newRow("voice") << QStringList { "btnVoiceManager" } << 2;
    QTest::newRow("terminal") << QStringList { "tbtnTerminalManager" } << 3;
    QTest::newRow("back to the devices") << QStringList { "tbtnTerminalManager", "btnBsManager" } << 0;
    // A plain checkable button would be unchecked by a second click, leaving none checked.
    QTest::newRow("the checked button again stays checked") << QStringList { "btnBsManager" } << 0;
    QTest::newRow("twice the same") << QStringList { "btnVoiceManager", "btnVoiceManager" } << 2;
    QTest::newRow("all in turn") << QStringList { "btnNetCtrl", "btnVoiceManager", "tbtnTerminalManager", "btnNetCtrl" }
                                 << 1;
}

void tst_MainWindow::navigationLeavesExactlyOneButtonChecked()
{
    QFETCH(QStringList, clicks);
    QFETCH(int, page);

    for (const QString &name : clicks) {
        // The buttons are checked after every click, not just after the last, so a wrong state
        // halfway through a sequence is caught too.
        m_window->findChild<QToolButton *>(name)->click();
        QCOMPARE(checkedButtons(), QStringList { name });
    }
    QCOMPARE(tabs()->currentIndex(), page);
}

// From the window's start, Tab alone gets to the device table, which then shows a selected row to act on.
void tst_MainWindow::tabReachesTheDeviceTable()
{
    // Key events move the focus only in the active window.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto *table = tabs()->widget(0)->findChild<QTableView *>("tableBsList");
    QVERIFY(table);
    QStringList visited;
    // The limit of 30 steps turns a focus chain that never reaches the table into a failure
    // instead of an endless loop.
    for (int i = 0; i < 30 && QApplication::focusWidget() != table; ++i) {
        // Nothing may have the focus at first; the key then goes to the window itself.
        QWidget *from = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
        QTest::keyClick(from, Qt::Key_Tab);
        if (QApplication::focusWidget())
            visited << QApplication::focusWidget()->objectName();
    }
    QVERIFY2(QApplication::focusWidget() == table, qPrintable("Tab went through: " + visited.join(", ")));
    // No row was selected by the test, so the selection comes from the table receiving the focus.
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().data(QBsListModel::SerialRole).toString(), QString::fromLatin1(KnownSerial));
}

void tst_MainWindow::ctrlDigitShowsThePage_data()
{
    QTest::addColumn<int>("start");
    // The column holds an int, and the type of each value must match its column exactly, hence the
    // int() around the keys in the rows.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("page");

    QTest::newRow("Ctrl+2 network") << 0 << int(Qt::Key_2) << 1;
    QTest::newRow("Ctrl+3 voice") << 0 << int(Qt::Key_3) << 2;
    QTest::newRow("Ctrl+4 terminals") << 0 << int(Qt::Key_4) << 3;
    QTest::newRow("Ctrl+1 back to the devices") << 3 << int(Qt::Key_1) << 0;
    // Start and page are both 2: a digit beyond the last page has to leave everything as it is.
    QTest::newRow("Ctrl+5 is no page") << 2 << int(Qt::Key_5) << 2;
}

// The shortcuts act like the buttons, whichever widget of the window has the focus; the tooltips name them.
void tst_MainWindow::ctrlDigitShowsThePage()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, page);

    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->findChild<QToolButton *>(NavButtons.at(start))->click();
    // Takes whichever widget follows the page in the focus chain. If it does not accept the focus,
    // the key goes to the widget that has it, or else to the window.
    QWidget *focus = tabs()->currentWidget()->nextInFocusChain();
    focus->setFocus();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(), Qt::Key(key),
                    Qt::ControlModifier);
    QCOMPARE(tabs()->currentIndex(), page);
    QCOMPARE(checkedButtons(), QStringList { NavButtons.at(page) });
    for (int i = 0; i < NavButtons.size(); ++i) {
        const QString tip = m_window->findChild<QToolButton *>(NavButtons.at(i))->toolTip();
        QVERIFY2(tip.endsWith(QStringLiteral("(Ctrl+%1)").arg(i + 1)), qPrintable(tip));
    }
}

void tst_MainWindow::titleBar()
{
    auto *title = m_window->findChild<QWTitle *>("widgetTitle");
    QVERIFY(title);
    // The version is the build's (project() in CMake), the text around it fixed.
    QCOMPARE(title->findChild<QLabel *>("labTitle")->text(), QStringLiteral(" VelMs管理软件 v" VELMS_VERSION));
    // This overload returns the pixmap itself, a null one if the label has none, where the older
    // one returns a pointer.
    const QPixmap logo = title->findChild<QLabel *>("labTitle_2")->pixmap(Qt::ReturnByValue);
    QVERIFY(!logo.isNull());
    QCOMPARE(logo.size(), QSize(120, 40));
}

void tst_MainWindow::settingsButtonOpensTheSystemSettings()
{
    SettingsStore store(m_appDir->filePath("\\VelMs.ini"));
    SettingsStore::setShared(&store);
    auto *button = m_window->findChild<QPushButton *>("btnSettings");
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // Reaching this line shows that the click handler returned: a dialog run with exec() would
    // hold the click until it was closed.
    auto *dlg = m_window->findChild<QSystemSettingsDlg *>();
    QVERIFY2(dlg, "no settings dialog opened");
    QTRY_VERIFY(dlg->isVisible());
    QVERIFY(!dlg->sections().isEmpty());
    QCOMPARE(dlg->sections().first()->title(), QStringLiteral("常规"));
    QStringList titles;
    for (const QSettingsSection *section : dlg->sections())
        titles << section->title();
    QVERIFY2(titles.contains(QStringLiteral("录音保留")), qPrintable(titles.join(',')));
    // The figure the link obtained is shown; the library's own link is up in this test.
    QVERIFY(m_api->receiveBufferGranted() > 0);
    QVERIFY(m_api->receiveBufferGranted() <= m_api->receiveBufferWanted());
    // QPointer turns null when the dialog is deleted, so the wait below proves that closing it
    // destroys it and does not merely hide it.
    QPointer<QSystemSettingsDlg> alive(dlg);
    dlg->reject();
    QTRY_VERIFY(alive.isNull());
    SettingsStore::setShared(nullptr);
}

void tst_MainWindow::maximiseAndRestore_data()
{
    QTest::addColumn<bool>("byDoubleClick");
    QTest::newRow("max button") << false;
    QTest::newRow("double click on the title") << true;
}

void tst_MainWindow::maximiseAndRestore()
{
    QFETCH(bool, byDoubleClick);
    auto *title = m_window->findChild<QWTitle *>("widgetTitle");
    auto *btnMax = title->findChild<QPushButton *>("btnMax");
    // The outer margin is the room for the shadow: 5 pixels normally, none when maximised.
    QLayout *outer = m_window->centralWidget()->layout();
    auto toggle = [&] {
        if (byDoubleClick)
            QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
        else
            btnMax->click();
    };

    QCOMPARE(outer->contentsMargins(), QMargins(5, 5, 5, 5));
    toggle();
    // The window state changes through the window system, so it is polled and not read once.
    QTRY_VERIFY(maximised());
    QTRY_COMPARE(outer->contentsMargins(), QMargins(0, 0, 0, 0));
    QVERIFY(btnMax->styleSheet().contains("btnNormal.png"));

    toggle();
    QTRY_VERIFY(!maximised());
    QTRY_COMPARE(outer->contentsMargins(), QMargins(5, 5, 5, 5));
    QVERIFY(btnMax->styleSheet().contains("btnMax.png"));
    // The old picture must be gone: a style sheet that was only added to would still contain both
    // names.
    QVERIFY(!btnMax->styleSheet().contains("btnNormal.png"));
}

void tst_MainWindow::draggingAMaximisedWindowRestoresAndMovesIt()
{
    auto *title = m_window->findChild<QWTitle *>("widgetTitle");
    m_window->move(100, 80);
    QTRY_COMPARE(m_window->pos(), QPoint(100, 80));

    // A plain drag moves by the mouse's way.
    const QPoint grab(300, 20);
    QTest::mousePress(title, Qt::LeftButton, Qt::NoModifier, grab);
    // Built by hand, so that the event carries the left button as held and a global position
    // shifted by the same 30,15 as the local one.
    QMouseEvent move(QEvent::MouseMove, grab + QPoint(30, 15), title->mapToGlobal(grab) + QPoint(30, 15), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(title, &move);
    QTest::mouseRelease(title, Qt::LeftButton, Qt::NoModifier, grab + QPoint(30, 15));
    // The start 100,80 plus the way 30,15 gives 130,95.
    QTRY_COMPARE(m_window->pos(), QPoint(130, 95));

    // Moving without a press does nothing.
    QMouseEvent stray(QEvent::MouseMove, grab, title->mapToGlobal(grab) + QPoint(50, 50), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    // The event is delivered before sendEvent returns, so the position can be compared without
    // waiting.
    QApplication::sendEvent(title, &stray);
    QCOMPARE(m_window->pos(), QPoint(130, 95));

    title->findChild<QPushButton *>("btnMax")->click();
    QTRY_VERIFY(maximised());
    QTest::mousePress(title, Qt::LeftButton, Qt::NoModifier, grab);
    // A way of 10,10 is enough to restore the window. Only the state and the margins are checked
    // afterwards, not where it ends up.
    QMouseEvent drag(QEvent::MouseMove, grab + QPoint(10, 10), title->mapToGlobal(grab) + QPoint(10, 10), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(title, &drag);
    QTest::mouseRelease(title, Qt::LeftButton, Qt::NoModifier, grab + QPoint(10, 10));
    QTRY_VERIFY(!maximised());
    QTRY_COMPARE(m_window->centralWidget()->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
}

void tst_MainWindow::closeButtonClosesTheWindow()
{
    auto *title = m_window->findChild<QWTitle *>("widgetTitle");
    title->findChild<QPushButton *>("btnClose")->click();
    // Nothing is recording and no alarm is active, so the window closes within the click, without
    // a question.
    QVERIFY(!m_window->isVisible());
}

void tst_MainWindow::closeAsksWhenSomethingWouldStop_data()
{
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<bool>("answer");
    // The columns are what is running, what the operator replies, and the words the question must
    // contain; an empty list means that no question may come.
    QTest::addColumn<QStringList>("named");
    QTest::newRow("recording, No") << true << false << false << QStringList { "录音将停止" };
    QTest::newRow("recording, Yes") << true << false << true << QStringList { "录音将停止" };
    QTest::newRow("alarm, Yes") << false << true << true << QStringList { "当前有 1 条告警" };
    QTest::newRow("both, No") << true << true << false << QStringList { "录音将停止", "当前有 1 条告警" };
    // The answer is never asked for here; true only makes the check below expect a closed window.
    QTest::newRow("nothing: no question") << false << false << true << QStringList();
}

void tst_MainWindow::closeAsksWhenSomethingWouldStop()
{
    QFETCH(bool, recording);
    QFETCH(bool, alarm);
    QFETCH(bool, answer);
    QFETCH(QStringList, named);
    if (recording)
        m_api->openRecord();
    if (alarm)
        m_api->alarms()->raise(VelAlarmKind::Generic, QStringLiteral("close test"), QStringLiteral("test alarm"));
    QStringList questions;
    // Stands in for the message box: it notes the text and answers at once, so the result can be
    // read right after the click. It refers to local variables, so the window must not be asked to
    // close after this function returns; cleanup destroys it without a close event.
    m_window->setCloseConfirm([&](QWidget *, const QString &, const QString &text, Confirm::Answer a) {
        questions << text;
        a(answer);
    });
    auto *close = m_window->findChild<QWTitle *>("widgetTitle")->findChild<QPushButton *>("btnClose");
    close->click();
    // One question covers everything that would stop, even with a recording and an alarm together.
    QCOMPARE(questions.size(), named.isEmpty() ? 0 : 1);
    for (const QString &words : named)
        QVERIFY2(questions.first().contains(words), qPrintable(questions.first()));
    if (!named.isEmpty() && !recording)
        QVERIFY2(!questions.first().contains(QStringLiteral("录音")), qPrintable(questions.first()));
    QCOMPARE(m_window->isVisible(), !answer);

    // The window manager's close asks the same way.
    if (!answer) {
        QVERIFY(m_window->windowHandle());
        // QWindow::close returns false when the window refused the close event.
        QVERIFY(!m_window->windowHandle()->close());
        QCOMPARE(questions.size(), 2);
        QVERIFY(m_window->isVisible());
    }
}

void tst_MainWindow::closeButtonIsNotInTheTabChain()
{
    auto *close = m_window->findChild<QWTitle *>("widgetTitle")->findChild<QPushButton *>("btnClose");
    QCOMPARE(close->focusPolicy(), Qt::NoFocus);
    // Around the whole chain, Tab never lands on it.
    QWidget *start = m_window->focusWidget() ? m_window->focusWidget() : m_window.get();
    QWidget *w = start;
    // The chain is a ring that normally ends the loop at its start; 500 is only the upper bound.
    for (int i = 0; i < 500; ++i) {
        w = w->nextInFocusChain();
        // The chain links widgets of every focus policy, so meeting the button is fine as long as
        // it does not take Tab.
        QVERIFY(w != close || !(w->focusPolicy() & Qt::TabFocus));
        if (w == start)
            break;
    }
}

// The operator is on another page when a station drops: the bar under the title shows it within a second.
void tst_MainWindow::alarmRaisedOnTheTerminalPageShowsInTheBarWithinASecond()
{
    m_window->findChild<QToolButton *>("tbtnTerminalManager")->click();
    QCOMPARE(tabs()->currentIndex(), 3);
    QAlarmBar *bar = m_window->alarmBar();
    QVERIFY(bar && bar->isVisible());
    // Under the title bar, above the pages.
    QVERIFY(bar->mapTo(m_window.get(), QPoint(0, 0)).y()
            >= m_window->findChild<QWTitle *>("widgetTitle")->geometry().bottom());
    // Both positions are mapped to the window, since the widgets may have different parents.
    QVERIFY(bar->mapTo(m_window.get(), QPoint(0, 0)).y() < tabs()->mapTo(m_window.get(), QPoint(0, 0)).y());
    // This relies on cleanup having cleared the alarms of earlier tests.
    QCOMPARE(bar->level(), QAlarmBar::Quiet);

    QElapsedTimer since;
    since.start();
    // The way the facade raises it for a placed station gone silent; the name comes from the name table.
    m_api->alarms()->raise(VelAlarmKind::StationOffline, QString::fromLatin1(KnownSerial), QStringLiteral("offline"));
    QTRY_VERIFY_WITH_TIMEOUT(bar->text().contains(QStringLiteral("known (%1)").arg(QLatin1String(KnownSerial))), 1000);
    // The timer holds the one second limit by itself, apart from how the polling macro counts its
    // timeout.
    QVERIFY(since.elapsed() < 1000);
    QCOMPARE(bar->level(), QAlarmBar::Unacknowledged);
    QVERIFY(bar->isVisible());
    // The alarm must not take the operator away from the page in use.
    QCOMPARE(tabs()->currentIndex(), 3);
}

void tst_MainWindow::alarmBarOpensTheListAndAStationAlarmShowsTheMap()
{
    m_api->alarms()->raise(VelAlarmKind::StationOffline, QString::fromLatin1(KnownSerial), QStringLiteral("offline"));
    QTest::mouseClick(m_window->alarmBar()->findChild<QPushButton *>("btnAlarmBar"), Qt::LeftButton);
    auto *list = m_window->findChild<QAlarmListDlg *>();
    QVERIFY(list);
    QTRY_VERIFY(list->isVisible());
    // Active first (the earlier tests' cleared alarms follow, greyed).
    QVERIFY(list->table()->rowCount() >= 1);
    QCOMPARE(list->table()->item(0, QAlarmListDlg::ColName)->text(), QStringLiteral("known"));
    QCOMPARE(list->table()->item(0, QAlarmListDlg::ColState)->text(), QStringLiteral("告警中"));
    // A second click brings up the same list.
    QTest::mouseClick(m_window->alarmBar()->findChild<QPushButton *>("btnAlarmBar"), Qt::LeftButton);
    QCOMPARE(m_window->findChildren<QAlarmListDlg *>().size(), 1);

    // Emitted directly, in place of the operator's action in the list.
    emit list->stationRequested(QString::fromLatin1(KnownSerial));
    QTRY_COMPARE(tabs()->currentIndex(), 1);
    QCOMPARE(checkedButtons(), QStringList { "btnNetCtrl" });
}

void tst_MainWindow::titleBarShowsTheRecordingState()
{
    QRecordIndicator *indicator = m_window->recordIndicator();
    QVERIFY(indicator && indicator->isVisible());
    QVERIFY(m_window->findChild<QWTitle *>("widgetTitle")->isAncestorOf(indicator));
    QCOMPARE(indicator->text(), QStringLiteral("未录音"));
    m_api->openRecord();
    // No waiting here: the indicator has to change within the openRecord call.
    QVERIFY(indicator->isRecording());
    // The last digit is left open, so the check holds if a second passes before the text is read.
    QVERIFY2(indicator->text().startsWith(QStringLiteral("录音中 00:00:0")), qPrintable(indicator->text()));
    // Proves that the time counts on by itself while recording.
    QTRY_COMPARE_WITH_TIMEOUT(indicator->text(), QStringLiteral("录音中 00:00:01"), 3000);
    m_api->closeRecord();
    QCOMPARE(indicator->text(), QStringLiteral("未录音"));
}

void tst_MainWindow::noSoundOutputIsSaidInTheBar()
{
    QNetMonitorDlg *monitor = m_window->findChild<QNetManagerDlg *>()->monitor();
    // Emitted by hand, so the test does not depend on the sound devices of the machine.
    emit monitor->soundOutputUnavailable(QStringLiteral("no device"));
    QVERIFY2(m_window->alarmBar()->text().contains(QStringLiteral("没有声音输出")),
             qPrintable(m_window->alarmBar()->text()));
    // The signal's text becomes the reason of the alarm, which is found under a fixed subject.
    const VelAlarm alarm = m_api->alarms()->activeAlarm(VelAlarmKind::Generic, QStringLiteral("sound-output"));
    QCOMPARE(alarm.reason, QStringLiteral("no device"));
}

void tst_MainWindow::recordingOffTooLongIsAnAlarm_data()
{
    // An invalid QVariant means that the key is absent, which is a different case from a stored 0.
    QTest::addColumn<QVariant>("minutes");
    QTest::addColumn<bool>("alarms");
    QTest::newRow("not set: never") << QVariant() << false;
    QTest::newRow("0: never") << QVariant(0) << false;
    QTest::newRow("5 minutes") << QVariant(5) << true;
}

void tst_MainWindow::recordingOffTooLongIsAnAlarm()
{
    QFETCH(QVariant, minutes);
    QFETCH(bool, alarms);
    SettingsStore store(m_appDir->filePath("\\VelMs.ini"));
    // The rows share one file, so a value stored by an earlier run has to go first.
    store.remove(QStringLiteral("recording/offAlarmMinutes"));
    if (minutes.isValid())
        QVERIFY(store.setValue(QStringLiteral("recording/offAlarmMinutes"), minutes));
    SettingsStore::setShared(&store);
    FakeClock clock;
    // The library watches the time off (the engine has no window); the window shows what it raises.
    QRecordingOffAlarm *watch = m_api->recordingOffAlarm();
    watch->setClock(&clock);
    // The watch belongs to the library and outlives this function, the fake clock does not. The
    // guard is declared after the clock and so runs before the clock is destroyed.
    const auto systemClock = qScopeGuard([watch] { watch->setClock(Clock::system()); });
    const QString subject = QStringLiteral("recording-off");
    // Opening and closing once starts the time off at the fake clock's present time.
    m_api->openRecord();
    m_api->closeRecord();
    // 299000 ms, one second short of five minutes.
    clock.advance(5 * 60 * 1000 - 1000);
    // Called directly, so the check does not depend on whether the tick has run yet.
    watch->review();
    QVERIFY(!m_api->alarms()->isActive(VelAlarmKind::Generic, subject));
    // Now exactly 300000 ms: the limit itself already counts as too long.
    clock.advance(1000);
    // The half-second tick sees it by itself.
    if (alarms) {
        QTRY_VERIFY_WITH_TIMEOUT(m_api->alarms()->isActive(VelAlarmKind::Generic, subject), 2000);
        QVERIFY2(m_window->alarmBar()->text().contains(QStringLiteral("录音已关闭超过 5 分钟")),
                 qPrintable(m_window->alarmBar()->text()));
        // Recording again ends the alarm at once, with no tick needed.
        m_api->openRecord();
        QVERIFY(!m_api->alarms()->isActive(VelAlarmKind::Generic, subject));
    } else {
        clock.advance(24 * 60 * 60 * 1000LL);
        // Longer than the half-second tick, so at least one review sees the day that has passed.
        QTest::qWait(700);
        QVERIFY(!m_api->alarms()->isActive(VelAlarmKind::Generic, subject));
    }
    SettingsStore::setShared(nullptr);
}

// The window's own placement is read from the settings store before it is first shown, and written as it changes.
// (The offscreen screen is narrower than the window's least width, so the stored state is what is looked at.)
void tst_MainWindow::reopensWhereItWasLeft()
{
    // The window made by init goes before the store is shared, so it cannot write its own
    // placement into it.
    m_window.reset();
    // A file of its own, so no placement comes from the settings the other tests use.
    SettingsStore store(m_appDir->filePath("\\placement.ini"));
    SettingsStore::setShared(&store);
    // Declared after the store and before the windows: on the way out the windows go first, then
    // the sharing ends, then the store is destroyed.
    const auto unshare = qScopeGuard([] { SettingsStore::setShared(nullptr); });
    {
        MainWindow window(m_api.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.findChild<QWTitle *>("widgetTitle")->findChild<QPushButton *>("btnMax")->click();
        QTRY_VERIFY(window.windowState() & Qt::WindowMaximized);
        window.close();
    }
    // Read after the block, when the first window has been closed and destroyed.
    QCOMPARE(store.boolValue("window/maximised", false), true);
    MainWindow again(m_api.get());
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QVERIFY(again.windowState() & Qt::WindowMaximized);
}

// The map's station details ask for the device list; the shell shows it with the station's row selected, a search
// that would hide the row cleared.
void tst_MainWindow::mapStationActionsOpenTheDeviceList()
{
    // Starts on the map page, so that the later change to page 0 is a real one.
    m_window->findChild<QToolButton *>("btnNetCtrl")->click();
    QCOMPARE(tabs()->currentIndex(), 1);
    auto *search = tabs()->widget(0)->findChild<QLineEdit *>("editSearch");
    auto *table = tabs()->widget(0)->findChild<QTableView *>("tableBsList");
    QVERIFY(search && table);
    // A text that no station matches hides the known row; it could not be selected unless the
    // search were cleared.
    search->setText(QStringLiteral("nothing matches this"));
    QNetMonitorDlg *monitor = m_window->findChild<QNetManagerDlg *>()->monitor();
    // Emitted on the monitor in place of the button in the station details.
    emit monitor->showStationInDeviceListRequested(QString::fromLatin1(KnownSerial));
    QTRY_COMPARE(tabs()->currentIndex(), 0);
    QCOMPARE(checkedButtons(), QStringList { "btnBsManager" });
    QVERIFY(search->text().isEmpty());
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().data(QBsListModel::SerialRole).toString(), QString::fromLatin1(KnownSerial));
}

// The test class with Q_OBJECT is declared in a .cpp, so its moc output has to be included below.
VELMS_NETNS_TEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
