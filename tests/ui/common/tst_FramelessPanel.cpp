/*
 * Renders a small widget painted by paintFramelessPanel() into an image and reads single pixels
 * back, then shows another one through placeFramelessPanelOnShow() and reads its geometry. The
 * painting tests share the Panel widget and render(), and show no window. The placement test does
 * need the screen: it shows a parent, installs the placement, sets size and position, and checks
 * the result once the panel is exposed.
 */
#include "common/FramelessPanel.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QtTest>

namespace {
// Leaves its look to paintFramelessPanel(), so the pixels checked come from that function. The
// flag is read at paint time, so it has to be set before render().
class Panel : public QWidget
{
public:
    bool maximised = false;

protected:
    void paintEvent(QPaintEvent *) override { paintFramelessPanel(this, maximised); }
};

QImage render(Panel &panel)
{
    QImage image(panel.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Without DrawWindowBackground the widget's own background stays out, and what is left
    // unpainted keeps the image's alpha of 0. With it, the shadow's alpha could not be read.
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
}

class tst_FramelessPanel : public QObject
{
    Q_OBJECT
private slots:
    void shadowRingsAroundWhitePanel_data();
    void shadowRingsAroundWhitePanel();
    void maximisedIsPlainWhite();
    void placedAtFirstShow_data();
    void placedAtFirstShow();
};

void tst_FramelessPanel::shadowRingsAroundWhitePanel_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("alpha");
    QTest::newRow("outermost ring") << 1 << 10;
    QTest::newRow("ring 2") << 2 << 20;
    QTest::newRow("ring 3") << 3 << 30;
    QTest::newRow("ring 4") << 4 << 40;
}

void tst_FramelessPanel::shadowRingsAroundWhitePanel()
{
    QFETCH(int, n);
    QFETCH(int, alpha);
    Panel panel;
    panel.resize(60, 40);
    const QImage image = render(panel);
    const int w = 60, h = 40;
    // Each ring lies on the pixels n and w - 1 - n (h - 1 - n), corners included.
    for (const QPoint p : { QPoint(n, n), QPoint(w - 1 - n, n), QPoint(n, h - 1 - n), QPoint(w - 1 - n, h - 1 - n),
                            QPoint(w / 2, n), QPoint(n, h / 2) }) {
        const QColor c = image.pixelColor(p);
        // Black shows as red 0; the alpha may be off by 2 for rounding. For n = 2 the corners are
        // (2, 2), (57, 2), (2, 37) and (57, 37), each with alpha near 20.
        QVERIFY2(qAbs(c.alpha() - alpha) <= 2 && c.red() == 0,
                 qPrintable(QString("(%1, %2): %3").arg(p.x()).arg(p.y()).arg(c.name(QColor::HexArgb))));
    }
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(w - 1, h / 2).alpha(), 0);
    // The innermost ring (alpha 50) lies over the white panel's edge; the inside is white.
    QVERIFY(qAbs(image.pixelColor(5, 5).red() - 205) <= 3);
    QCOMPARE(image.pixelColor(6, 6), QColor(Qt::white));
    // The mirror of pixel (6, 6): 60 - 1 - 6 = 53 and 40 - 1 - 6 = 33.
    QCOMPARE(image.pixelColor(w - 7, h - 7), QColor(Qt::white));
}

void tst_FramelessPanel::maximisedIsPlainWhite()
{
    Panel panel;
    panel.maximised = true;
    panel.resize(60, 40);
    const QImage image = render(panel);
    for (const QPoint p : { QPoint(0, 0), QPoint(3, 3), QPoint(59, 39), QPoint(30, 20) })
        QCOMPARE(image.pixelColor(p), QColor(Qt::white));
}

void tst_FramelessPanel::placedAtFirstShow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("movedTo"); // null: not placed by the program
    QTest::addColumn<QString>("expected"); // "centred", "screen", "kept"

    QTest::newRow("centred over the parent") << QSize(300, 200) << QPoint() << "centred";
    QTest::newRow("larger than the screen fills it") << QSize(5000, 3000) << QPoint() << "screen";
    QTest::newRow("a place given is kept") << QSize(300, 200) << QPoint(20, 30) << "kept";
    // "inside" has no branch of its own in the test: lying within the available area is all that
    // is asked.
    QTest::newRow("a place off the screen comes in") << QSize(300, 200) << QPoint(-900, 5000) << "inside";
}

void tst_FramelessPanel::placedAtFirstShow()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, movedTo);
    QFETCH(QString, expected);

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget parent;
    parent.setGeometry(QRect(area.topLeft() + QPoint(40, 30), QSize(500, 400)).intersected(area));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    Panel panel;
    // The window flag keeps the panel a top-level window although it has a parent. As a plain
    // child its geometry would be relative to the parent and could not be compared with the
    // screen's.
    panel.setParent(&parent, Qt::Window | Qt::FramelessWindowHint);
    // Installed before size and position are set, so the placement has to work from what holds at
    // show time.
    placeFramelessPanelOnShow(&panel);
    panel.resize(size);
    if (!movedTo.isNull())
        panel.move(movedTo);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    QVERIFY2(
        area.contains(panel.geometry()),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(panel.x()).arg(panel.y()).arg(panel.width()).arg(panel.height())));
    // The centres may differ by 1, since QRect::center() rounds to whole pixels.
    if (expected == "centred")
        QVERIFY(qAbs(panel.geometry().center().x() - parent.geometry().center().x()) <= 1
                && qAbs(panel.geometry().center().y() - parent.geometry().center().y()) <= 1);
    else if (expected == "screen")
        QCOMPARE(panel.geometry(), area);
    else if (expected == "kept")
        QCOMPARE(panel.pos(), movedTo);
}

QTEST_MAIN(tst_FramelessPanel)
#include "tst_FramelessPanel.moc"
