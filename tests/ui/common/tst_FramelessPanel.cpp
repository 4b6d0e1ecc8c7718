#include "common/FramelessPanel.h"

#include <QImage>
#include <QWidget>
#include <QtTest>

namespace {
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
        QVERIFY2(qAbs(c.alpha() - alpha) <= 2 && c.red() == 0,
                 qPrintable(QString("(%1, %2): %3").arg(p.x()).arg(p.y()).arg(c.name(QColor::HexArgb))));
    }
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(w - 1, h / 2).alpha(), 0);
    // The innermost ring (alpha 50) lies over the white panel's edge; the inside is white.
    QVERIFY(qAbs(image.pixelColor(5, 5).red() - 205) <= 3);
    QCOMPARE(image.pixelColor(6, 6), QColor(Qt::white));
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

QTEST_MAIN(tst_FramelessPanel)
#include "tst_FramelessPanel.moc"
