/*
 * Checks the arithmetic that places a window and the wrapping of a nested layout in a scroll area.
 * Placement is a calculation on rectangles, so its cases run from a table without opening a
 * window, and the result is compared to the pixel. The scrolling test builds a real form, has its
 * grid moved into a scroll area, and checks position, ownership and sizes before the dialog is
 * shown and scrolled.
 */
#include "common/WindowFit.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <QtTest>

// Lets the frame column travel in a QVariant, as the test data requires.
Q_DECLARE_METATYPE(QMargins)

// Where a window opens: inside the screen's available area, below the main window's title bar and alarm bar
// while it fits there, centred over the window it opens over; and the long form that scrolls on a short screen.
class tst_WindowFit : public QObject
{
    Q_OBJECT
private slots:
    void place_data();
    void place();
    void scrolledFormKeepsItsFieldsAndWidth();
};

void tst_WindowFit::place_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QRect>("keepClear");
    QTest::addColumn<bool>("keepPlace");
    QTest::addColumn<QRect>("placed");

    // 1366x768 with a 66-pixel title and alarm bar at the top of a maximised main window.
    const QRect main(0, 0, 1366, 768);
    const QRect header(0, 0, 1366, 66);
    const QMargins none;
    // QMargins takes left, top, right, bottom, so this frame adds 22 pixels above and 1 on each
    // other side.
    const QMargins framed(1, 22, 1, 1);
    const QRect wide(0, 0, 1366, 768);
    // 1920x1080 at twice the scale.
    const QRect small(0, 0, 960, 540);
    // Centring gives x = (1366 - 400) / 2 = 483 and y = (768 - 200) / 2 = 284. That is already
    // below 66, so nothing moves.
    QTest::newRow("small dialog centred over the main window")
        << wide << QRect(0, 0, 400, 200) << none << QSize(100, 100) << main << header << false
        << QRect(483, 284, 400, 200);
    // Below the bars remain 768 - 66 = 702 pixels. The height of 745 is cut to that because the
    // least height of 300 still fits.
    QTest::newRow("tall dialog shortened to the room below the bars")
        << wide << QRect(0, 0, 733, 745) << none << QSize(592, 300) << main << header << false
        << QRect(316, 66, 733, 702);
    // The rectangles exclude the frame: the top is 66 + 22 = 88 and the height 702 - 22 - 1 = 679,
    // so the frame's outer edges lie at 66 and 768.
    QTest::newRow("its frame counted: shorter still, the frame's top below the bars")
        << wide << QRect(0, 0, 733, 745) << framed << QSize(592, 300) << main << header << false
        << QRect(316, 88, 733, 679);
    // The least height of 720 exceeds the 702 below the bars, so they are given up. The wanted 745
    // is kept and y = (768 - 745) / 2 = 11, rounded down.
    QTest::newRow("too tall to fit below even at its least: the whole area, over the bars")
        << wide << QRect(0, 0, 600, 745) << none << QSize(400, 720) << main << header << false
        << QRect(383, 11, 600, 745);
    // The anchor is as high as the window, so centring gives y = 0. The window is then moved down
    // to 66 without being shortened.
    QTest::newRow("centred over the bars: pushed below them")
        << wide << QRect(0, 0, 400, 100) << none << QSize(100, 50) << QRect(0, 0, 1366, 100) << header << false
        << QRect(483, 66, 400, 100);
    // With keepPlace the anchor has no say; centring would have given 483, 284.
    QTest::newRow("a place the program gave is kept") << wide << QRect(50, 200, 400, 200) << none << QSize(100, 100)
                                                      << main << header << true << QRect(50, 200, 400, 200);
    // Moved just far enough: 1366 - 400 = 966 and 768 - 200 = 568 put the far edges on those of
    // the area.
    QTest::newRow("a place the program gave, off the screen, is brought inside")
        << wide << QRect(1200, 700, 400, 200) << none << QSize(100, 100) << main << header << true
        << QRect(966, 568, 400, 200);
    // The width of 1100 is cut to 960 and the height of 680 to 540 - 66 = 474; both stay above the
    // minimum of 826 by 209.
    QTest::newRow("wider than the screen at twice the scale: as wide as the area")
        << small << QRect(0, 0, 1100, 680) << none << QSize(826, 209) << small << QRect(0, 0, 960, 66) << false
        << QRect(0, 66, 960, 474);
    // An empty anchor falls back to the area, which gives the same place as the first row.
    QTest::newRow("no bars to keep clear: centred on the area")
        << wide << QRect(0, 0, 400, 200) << none << QSize(100, 100) << QRect() << QRect() << false
        << QRect(483, 284, 400, 200);
    // These bars start at x = 2000, past the area's right edge at 1366, so they reserve no room.
    QTest::newRow("bars on another screen are not in the way")
        << wide << QRect(0, 0, 400, 200) << none << QSize(100, 100) << QRect() << QRect(2000, 0, 1366, 66) << false
        << QRect(483, 284, 400, 200);
}

void tst_WindowFit::place()
{
    QFETCH(QRect, area);
    QFETCH(QRect, wanted);
    QFETCH(QMargins, frame);
    QFETCH(QSize, minimum);
    QFETCH(QRect, anchor);
    QFETCH(QRect, keepClear);
    QFETCH(bool, keepPlace);
    QFETCH(QRect, placed);
    QCOMPARE(WindowFit::place(wanted, frame, minimum, area, anchor, keepClear, keepPlace), placed);
}

void tst_WindowFit::scrolledFormKeepsItsFieldsAndWidth()
{
    QWidget dialog;
    auto *box = new QVBoxLayout(&dialog);
    box->addWidget(new QLabel(QStringLiteral("标题")));
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    QList<QLineEdit *> fields;
    for (int row = 0; row < 40; ++row) {
        grid->addWidget(new QLabel(QStringLiteral("字段 %1").arg(row)), row, 0);
        fields << new QLineEdit;
        // Makes the grid wide, so that a scroll area with a small width of its own is caught by
        // the width checks below.
        fields.last()->setMinimumWidth(300);
        grid->addWidget(fields.last(), row, 1);
    }
    // The stretch of 1 belongs to the layout item, so the scroll area that replaces it has to take
    // it over.
    box->addLayout(grid, 1);
    auto *buttons = new QLabel(QStringLiteral("按钮"));
    box->addWidget(buttons);
    // Measured before the grid moves, because afterwards the dialog's minimum height no longer
    // contains the whole form.
    const int formHeight = dialog.minimumSizeHint().height();

    QScrollArea *scroll = WindowFit::scrollLayoutItem(box, 1);
    QVERIFY(scroll);
    QCOMPARE(box->indexOf(scroll), 1);
    QCOMPARE(box->stretch(1), 1);
    QCOMPARE(box->indexOf(buttons), 2);
    // The fields are in the area, still laid out by their own grid.
    for (QLineEdit *f : fields)
        QVERIFY(scroll->widget()->isAncestorOf(f));
    // The grid object itself is reused as the content's layout, so pointers to it held elsewhere
    // in a form stay valid.
    QCOMPARE(scroll->widget()->layout(), grid);
    // Shorter than the form, never narrower than it.
    QVERIFY2(dialog.minimumSizeHint().height() < formHeight / 2,
             qPrintable(QString("%1 at least, the form %2").arg(dialog.minimumSizeHint().height()).arg(formHeight)));
    // Strictly wider than the grid, which leaves room beside the fields for the vertical scroll
    // bar.
    QVERIFY(scroll->minimumSizeHint().width() > grid->minimumSize().width());
    QVERIFY(dialog.minimumSizeHint().width() > grid->minimumSize().width());
    // A field that takes the focus is brought into view.
    dialog.resize(500, 300);
    dialog.show();
    // The scroll range comes from the laid-out sizes, so the window has to be up first. At a
    // height of 300 the forty rows do not fit.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    scroll->ensureWidgetVisible(fields.last());
    QVERIFY(scroll->verticalScrollBar()->value() > 0);
    // Nothing that is not a nested layout is moved.
    QVERIFY(!WindowFit::scrollLayoutItem(box, 0));
}

QTEST_MAIN(tst_WindowFit)
#include "tst_WindowFit.moc"
