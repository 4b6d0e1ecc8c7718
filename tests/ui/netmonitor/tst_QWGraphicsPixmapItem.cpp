#include "netmonitor/QWGraphicsPixmapItem.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QtTest>

// The label is kept drawn between repaints; what reaches the screen must be what drawing it afresh gives,
// also after the scale, the font, the pen or the text changed since the last repaint.
class tst_QWGraphicsPixmapItem : public QObject
{
    Q_OBJECT
private slots:
    void labelLooksAsDrawnAfresh_data();
    void labelLooksAsDrawnAfresh();
};

namespace {
struct Look
{
    qreal scale = 1;
    int pointSize = 10;
    QColor pen = Qt::black;
    QString text = QStringLiteral("基站12");
    QPointF offset = QPointF(0, 0); // a fractional position shifts the glyphs by less than a pixel
};

// The scene as a view would paint it: background, then the items with the painter's font and pen.
QImage render(QGraphicsScene &scene, const Look &look)
{
    QImage image(240, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font = p.font();
    font.setPointSize(look.pointSize);
    p.setFont(font);
    p.setPen(look.pen);
    p.translate(look.offset);
    p.scale(look.scale, look.scale);
    scene.render(&p, QRectF(0, 0, 240 / look.scale, 160 / look.scale),
                 QRectF(0, 0, 240 / look.scale, 160 / look.scale));
    return image;
}

// The item's picture drawn by hand, the text straight from its glyphs.
QImage directRender(const Look &look)
{
    QImage image(240, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font = p.font();
    font.setPointSize(look.pointSize);
    p.setFont(font);
    p.setPen(look.pen);
    p.translate(look.offset);
    p.scale(look.scale, look.scale);
    p.translate(20, 40);
    QPixmap picture(16, 12);
    picture.fill(Qt::green);
    p.drawPixmap(0, 0, picture);
    p.drawText(QPointF(0, 0), look.text);
    return image;
}

// Pixels whose colour differs by more than `tolerance` in some channel.
int differing(const QImage &a, const QImage &b, int tolerance = 0)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            n += qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance
                || qAbs(qBlue(p) - qBlue(q)) > tolerance;
        }
    return n;
}

QImage freshRender(const Look &look)
{
    QGraphicsScene scene(0, 0, 400, 300);
    QPixmap image(16, 12);
    image.fill(Qt::green);
    auto *item = new QWGraphicsPixmapItem(image);
    item->setPos(20, 40);
    item->setLabel(look.text, 0, 0);
    scene.addItem(item);
    return render(scene, look);
}
}

void tst_QWGraphicsPixmapItem::labelLooksAsDrawnAfresh_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<QColor>("pen");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPointF>("offset");
    const Look first;
    QTest::newRow("unchanged") << first.scale << first.pointSize << first.pen << first.text << first.offset;
    QTest::newRow("view scaled down") << 0.66 << first.pointSize << first.pen << first.text << first.offset;
    QTest::newRow("view scaled up") << 1.5 << first.pointSize << first.pen << first.text << first.offset;
    QTest::newRow("view moved by a fraction")
        << first.scale << first.pointSize << first.pen << first.text << QPointF(0.4, 0.7);
    QTest::newRow("font changed") << first.scale << 14 << first.pen << first.text << first.offset;
    QTest::newRow("pen changed") << first.scale << first.pointSize << QColor(Qt::red) << first.text << first.offset;
    QTest::newRow("label changed") << first.scale << first.pointSize << first.pen << QStringLiteral("导播台")
                                   << first.offset;
}

void tst_QWGraphicsPixmapItem::labelLooksAsDrawnAfresh()
{
    QFETCH(qreal, scale);
    QFETCH(int, pointSize);
    QFETCH(QColor, pen);
    QFETCH(QString, text);
    QFETCH(QPointF, offset);

    QGraphicsScene scene(0, 0, 400, 300);
    QPixmap image(16, 12);
    image.fill(Qt::green);
    auto *item = new QWGraphicsPixmapItem(image);
    item->setPos(20, 40);
    item->setLabel(QStringLiteral("基站12"), 0, 0);
    scene.addItem(item);
    // Painted once with the first look, so whatever is kept from that paint is there.
    const QImage firstPaint = render(scene, Look());
    QCOMPARE(firstPaint, freshRender(Look()));

    Look second;
    second.scale = scale;
    second.pointSize = pointSize;
    second.pen = pen;
    second.text = text;
    second.offset = offset;
    if (text != item->label())
        item->setLabel(text, 0, 0);
    const QImage secondPaint = render(scene, second);
    QCOMPARE(differing(secondPaint, freshRender(second)), 0);
    // And it is the text itself: compositing the kept drawing may round a channel by one.
    QCOMPARE(differing(secondPaint, directRender(second), 1), 0);
}

QTEST_MAIN(tst_QWGraphicsPixmapItem)
#include "tst_QWGraphicsPixmapItem.moc"
