/*
 * Checks that a window's position, size and maximised state survive being closed and made again,
 * and that a place that no longer fits is moved or shrunk into a screen. The fit rows test the
 * geometry rule alone, with made-up screens, while the other tests run a real widget on the
 * primary screen. Those tests share one store: a first window or direct writes fill it, and
 * makeWindow() then builds a window that reads it back.
 */
#include "settings/SettingsStore.h"
#include "shell/QWindowPlacement.h"
#include "support/TestAppDir.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <memory>

// Lets the screen lists travel through QVariant, which the addColumn() and QFETCH() calls below
// rely on.
Q_DECLARE_METATYPE(QVector<QRect>)

// The main window's placement: kept in the settings store as this PC's own, put back inside the screens there are.
class tst_QWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fit_data();
    void fit();
    void movedAndResizedWindowOpensThereAgain();
    void maximisedWindowOpensMaximisedAndRestoresToItsSize();
    void storedPlaceOffTheScreenOpensOnIt();
    void nothingStoredCentresTheWindowWithinTheScreen();
    void badValueFallsBackAndIsReported();

private:
    QRect screenArea() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    std::unique_ptr<QWidget> makeWindow();

    // Declared before the store, so that even without cleanup() the store is destroyed first.
    std::unique_ptr<TestAppDir> m_appDir;
    std::unique_ptr<SettingsStore> m_store;
};

void tst_QWindowPlacement::init()
{
    m_appDir = std::make_unique<TestAppDir>(TestAppDir::WithoutDatabase);
    QVERIFY(m_appDir->isValid());
    m_store = std::make_unique<SettingsStore>(m_appDir->filePath("\\VelMs.ini"));
}

// Qt Test runs init() and cleanup() around each test function and each data row, so no stored
// place leaks into the next. The store goes first because its file lies in the directory.
void tst_QWindowPlacement::cleanup()
{
    m_store.reset();
    m_appDir.reset();
}

std::unique_ptr<QWidget> tst_QWindowPlacement::makeWindow()
{
    auto window = std::make_unique<QWidget>();
    // Without a frame, move() and setGeometry() mean the same corner, so the tests can compare
    // geometry() exactly.
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Must come before restore(): this is the size the window keeps when nothing usable is stored.
    window->resize(400, 300);
    (new QWindowPlacement(window.get(), m_store.get()))->restore();
    return window;
}

void tst_QWindowPlacement::fit_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QVector<QRect>>("screens");
    // An index into the row's screens, used when the wanted place touches none of them.
    QTest::addColumn<int>("primary");
    QTest::addColumn<QRect>("placed");

    // 1366×768 with a 40-pixel panel at the bottom; a 1920×1080 screen to its right.
    const QRect laptop(0, 0, 1366, 728);
    const QRect right(1366, 0, 1920, 1040);
    const QVector<QRect> one { laptop };
    const QVector<QRect> two { laptop, right };

    QTest::newRow("inside stays") << QRect(100, 50, 800, 600) << one << 0 << QRect(100, 50, 800, 600);
    // The size is kept and only the position gives way: 1366 - 800 = 566.
    QTest::newRow("past the right edge comes back")
        << QRect(1000, 50, 800, 600) << one << 0 << QRect(566, 50, 800, 600);
    QTest::newRow("above the top comes down") << QRect(100, -200, 800, 600) << one << 0 << QRect(100, 0, 800, 600);
    QTest::newRow("under the panel comes up") << QRect(100, 500, 800, 600) << one << 0 << QRect(100, 128, 800, 600);
    QTest::newRow("larger than the screen shrinks to it") << QRect(-50, -50, 1920, 1080) << one << 0 << laptop;
    QTest::newRow("on the second screen stays there")
        << QRect(2000, 100, 1200, 800) << two << 0 << QRect(2000, 100, 1200, 800);
    // 266 pixels of the width lie on the left screen and 934 on the right one, so the right one
    // wins and x moves up to its left edge, 1366.
    QTest::newRow("across both goes to the one holding most")
        << QRect(1100, 100, 1200, 800) << two << 0 << QRect(1366, 100, 1200, 800);
    // Both rules at once: x becomes 1366 - 1200 = 166, and the height of 800 is cut to 728, which
    // leaves only 0 for y.
    QTest::newRow("on a screen no longer attached goes to the primary")
        << QRect(2000, 100, 1200, 800) << one << 0 << QRect(166, 0, 1200, 728);
    QTest::newRow("nowhere goes to the primary one")
        << QRect(-5000, -5000, 800, 600) << two << 1 << QRect(1366, 0, 800, 600);
    QTest::newRow("a screen left of the primary")
        << QRect(-1500, 10, 800, 600) << QVector<QRect> { QRect(-1280, 0, 1280, 1024), laptop } << 1
        << QRect(-1280, 10, 800, 600);
    QTest::newRow("no screens leaves it") << QRect(5, 5, 10, 10) << QVector<QRect> {} << 0 << QRect(5, 5, 10, 10);
}

void tst_QWindowPlacement::fit()
{
    QFETCH(QRect, wanted);
    QFETCH(QVector<QRect>, screens);
    QFETCH(int, primary);
    QFETCH(QRect, placed);
    QCOMPARE(QWindowPlacement::fit(wanted, screens, primary), placed);
}

void tst_QWindowPlacement::movedAndResizedWindowOpensThereAgain()
{
    const QRect where(screenArea().topLeft() + QPoint(30, 40), QSize(350, 250));
    {
        std::unique_ptr<QWidget> window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->setGeometry(where);
        // Saving is delayed, so the test waits for the width; the other three values are then
        // compared without waiting, which expects them to be saved along with it.
        QTRY_COMPARE(m_store->intValue("window/width", 0, 0, 100000), 350);
        QCOMPARE(m_store->intValue("window/x", 0, -100000, 100000), where.x());
        QCOMPARE(m_store->intValue("window/y", 0, -100000, 100000), where.y());
        QCOMPARE(m_store->intValue("window/height", 0, 0, 100000), 250);
        // A move just before the window closes is kept too.
        window->move(where.topLeft() + QPoint(5, 6));
        // No wait between the move and the close, so the delayed save can't be relied on here.
        window->close();
    }
    // This PC's own: never carried to another PC nor recorded in the trail.
    QVERIFY(SettingsStore::isLocalKey("window/x"));
    QVERIFY(SettingsStore::isLocalKey("window/maximised"));
    std::unique_ptr<QWidget> again = makeWindow();
    QCOMPARE(again->geometry(), where.translated(5, 6));
    QVERIFY(m_store->problems().isEmpty());
}

void tst_QWindowPlacement::maximisedWindowOpensMaximisedAndRestoresToItsSize()
{
    const QRect where(screenArea().topLeft() + QPoint(20, 20), QSize(360, 260));
    {
        std::unique_ptr<QWidget> window = makeWindow();
        window->setGeometry(where);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->showMaximized();
        QTRY_COMPARE(m_store->boolValue("window/maximised", false), true);
        // While maximised, the stored width must stay the normal 360, or there would be nothing to
        // restore to.
        QCOMPARE(m_store->intValue("window/width", 0, 0, 100000), 360);
        window->close();
    }
    std::unique_ptr<QWidget> again = makeWindow();
    again->show();
    QVERIFY(QTest::qWaitForWindowExposed(again.get()));
    QVERIFY(again->windowState() & Qt::WindowMaximized);
    again->showNormal();
    QTRY_COMPARE(again->geometry(), where);
    // The fallback is the opposite of the expected value, so a missing key can't pass.
    QTRY_COMPARE(m_store->boolValue("window/maximised", true), false);
}

void tst_QWindowPlacement::storedPlaceOffTheScreenOpensOnIt()
{
    const QRect screen = screenArea();
    m_store->setValue("window/x", screen.right() + 3000);
    m_store->setValue("window/y", screen.bottom() + 3000);
    m_store->setValue("window/width", screen.width() * 2);
    m_store->setValue("window/height", 200);
    std::unique_ptr<QWidget> window = makeWindow();
    // QRect::bottom() is the last row inside, hence the + 1: for an area 728 high starting at 0, y
    // is 727 + 1 - 200 = 528.
    QCOMPARE(window->geometry(), QRect(screen.left(), screen.bottom() + 1 - 200, screen.width(), 200));
    QVERIFY(screen.contains(window->geometry()));
}

void tst_QWindowPlacement::nothingStoredCentresTheWindowWithinTheScreen()
{
    std::unique_ptr<QWidget> window = makeWindow();
    QCOMPARE(window->size(), QSize(400, 300).boundedTo(screenArea().size()));
    QVERIFY(screenArea().contains(window->geometry()));
    // One pixel of tolerance for integer rounding when the two widths are not both odd or both
    // even.
    QVERIFY(qAbs(window->geometry().center().x() - screenArea().center().x()) <= 1);
    QVERIFY(!(window->windowState() & Qt::WindowMaximized));
    // Showing it and doing nothing writes nothing.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Outlasts the save delay, so a pending write would have landed before the check.
    QTest::qWait(QWindowPlacement::SaveDelayMs + 100);
    QVERIFY2(!m_store->contains("window/x") || m_store->intValue("window/x", -1, -100000, 100000) == window->x(),
             "a window left alone moved in the store");
}

void tst_QWindowPlacement::badValueFallsBackAndIsReported()
{
    m_store->setValue("window/x", "left");
    m_store->setValue("window/y", 10);
    m_store->setValue("window/width", 0);
    m_store->setValue("window/height", 200);
    m_store->setValue("window/maximised", "perhaps");
    std::unique_ptr<QWidget> window = makeWindow();
    // The stored height of 200 is valid, yet 300 is expected: one bad value discards the stored
    // size as a whole.
    QCOMPARE(window->size(), QSize(400, 300).boundedTo(screenArea().size()));
    QVERIFY(screenArea().contains(window->geometry()));
    QVERIFY(!(window->windowState() & Qt::WindowMaximized));
    const QString problems = m_store->problems().join('\n');
    QVERIFY2(problems.contains("window/x") && problems.contains("window/width")
                 && problems.contains("window/maximised"),
             qPrintable(problems));
}

QTEST_MAIN(tst_QWindowPlacement)
#include "tst_QWindowPlacement.moc"
