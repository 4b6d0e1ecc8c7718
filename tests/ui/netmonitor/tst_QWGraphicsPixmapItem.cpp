#include "netmonitor/QWGraphicsPixmapItem.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QtTest>

// A station's name must stay readable however far the map is scaled down to fit the view: it keeps its pixel
// size at every zoom, and its light backing stands out even over a dark map.
class tst_QWGraphicsPixmapItem : public QObject
{
    Q_OBJECT
private slots:
    void labelKeepsItsScreenSize_data();
    void labelKeepsItsScreenSize();
    void changedLabelLooksAsDrawnAfresh_data();
    void changedLabelLooksAsDrawnAfresh();
    void labelAndHaloGrowWithTheScreenScale_data();
    void labelAndHaloGrowWithTheScreenScale();
};

namespace {
const QSize Canvas(400, 240);

// The scene as a view would paint it at the given scale, over a black map.
QImage render(QGraphicsScene &scene, qreal scale, const QPointF &offset = QPointF())
{
    QImage image(Canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    p.translate(offset);
    p.scale(scale, scale);
    const QRectF area(0, 0, Canvas.width() / scale, Canvas.height() / scale);
    scene.render(&p, area, area);
    return image;
}

// The scene at the map's own size on a screen of the given device pixel ratio (QT_SCALE_FACTOR=2 gives 2): the
// image is in device pixels, as the view's paint device is.
QImage renderAtRatio(QGraphicsScene &scene, qreal ratio)
{
    QImage image(Canvas * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    QPainter p(&image);
    const QRectF area(QPointF(0, 0), QSizeF(Canvas));
    scene.render(&p, area, area);
    return image;
}

// The smallest rectangle holding the label, border included: what is neither the black map nor the green station.
QRect labelArea(const QImage &image)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c != Qt::black && c != Qt::green)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

// The smallest rectangle holding the pixels of the alarm's red (the halo and the label's border and text).
QRect redArea(const QImage &image)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 60 && c.blue() < 60)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

// The smallest rectangle holding the light pixels: the label's backing (the station image is green).
QRect lightArea(const QImage &image)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.blue() > 200)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

QWGraphicsPixmapItem *addStation(QGraphicsScene &scene, const QString &label)
{
    QPixmap image(16, 12);
    image.fill(Qt::green);
    auto *item = new QWGraphicsPixmapItem(image);
    item->setPos(40, 80);
    item->setLabel(label, 0, 0);
    scene.addItem(item);
    return item;
}
}

void tst_QWGraphicsPixmapItem::labelKeepsItsScreenSize_data()
{
    QTest::addColumn<qreal>("scale");
    // The map fitted into a small window, the page's usual size, an enlarged monitor.
    QTest::newRow("a quarter") << 0.25;
    QTest::newRow("half") << 0.5;
    QTest::newRow("own size") << 1.0;
    QTest::newRow("double") << 2.0;
}

void tst_QWGraphicsPixmapItem::labelKeepsItsScreenSize()
{
    QFETCH(qreal, scale);
    QGraphicsScene scene(0, 0, 1800, 950);
    QWGraphicsPixmapItem *item = addStation(scene, QStringLiteral("基站12"));
    const QRect atOwnSize = lightArea(render(scene, 1.0));
    const QFontMetrics metrics(item->labelFont());
    // The whole line fits on the backing.
    QVERIFY2(atOwnSize.height() >= metrics.height() && atOwnSize.width() > metrics.horizontalAdvance("基站12"),
             qPrintable(QString("%1x%2").arg(atOwnSize.width()).arg(atOwnSize.height())));

    item->setLabelViewScale(scale);
    const QImage image = render(scene, scale);
    const QRect area = lightArea(image);
    // Within the pixel a fractional position may add or take at an edge.
    QVERIFY2(qAbs(area.width() - atOwnSize.width()) <= 1 && qAbs(area.height() - atOwnSize.height()) <= 1,
             qPrintable(QString("%1x%2 on screen, %3x%4 at the map's own size")
                            .arg(area.width())
                            .arg(area.height())
                            .arg(atOwnSize.width())
                            .arg(atOwnSize.height())));
    // It stands on the station's top-left corner, where the map puts the station, just above the image.
    const QPoint corner = (QPointF(40, 80) * scale).toPoint();
    QVERIFY2(qAbs(area.left() - corner.x()) <= 4 && area.bottom() >= corner.y() - 2 && area.bottom() <= corner.y(),
             qPrintable(QString("label at %1,%2..%3 for corner %4,%5")
                            .arg(area.left())
                            .arg(area.top())
                            .arg(area.bottom())
                            .arg(corner.x())
                            .arg(corner.y())));
    // Dark text on the backing.
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    QVERIFY(dark > 10);
}

void tst_QWGraphicsPixmapItem::changedLabelLooksAsDrawnAfresh_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("unchanged") << 1.0 << QStringLiteral("基站12") << QPointF();
    QTest::newRow("view scaled") << 0.66 << QStringLiteral("基站12") << QPointF();
    QTest::newRow("view moved by a fraction") << 1.0 << QStringLiteral("基站12") << QPointF(0.4, 0.7);
    QTest::newRow("label changed, longer") << 1.0 << QStringLiteral("导播台二号机") << QPointF();
    QTest::newRow("label changed, shorter") << 1.0 << QStringLiteral("台") << QPointF();
    QTest::newRow("label removed") << 1.0 << QString() << QPointF();
}

void tst_QWGraphicsPixmapItem::changedLabelLooksAsDrawnAfresh()
{
    QFETCH(qreal, scale);
    QFETCH(QString, text);
    QFETCH(QPointF, offset);

    QGraphicsScene scene(0, 0, 1800, 950);
    QWGraphicsPixmapItem *item = addStation(scene, QStringLiteral("基站12"));
    // Painted once first, so whatever is kept from that paint is there.
    render(scene, 1.0);
    if (text != item->label())
        item->setLabel(text, 0, 0);
    item->setLabelViewScale(scale);
    const QImage kept = render(scene, scale, offset);

    QGraphicsScene fresh(0, 0, 1800, 950);
    addStation(fresh, text)->setLabelViewScale(scale);
    QCOMPARE(kept, render(fresh, scale, offset));
    QCOMPARE(lightArea(kept).isEmpty(), text.isEmpty());
}

void tst_QWGraphicsPixmapItem::labelAndHaloGrowWithTheScreenScale_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("ordinary screen") << 1.0;
    QTest::newRow("one and a half") << 1.5;
    QTest::newRow("twice the scale") << 2.0;
}

void tst_QWGraphicsPixmapItem::labelAndHaloGrowWithTheScreenScale()
{
    QFETCH(qreal, ratio);
    QGraphicsScene scene(0, 0, 1800, 950);
    QWGraphicsPixmapItem *item = addStation(scene, QStringLiteral("基站12"));
    const QRect plain = labelArea(renderAtRatio(scene, 1.0));
    const QRect scaled = labelArea(renderAtRatio(scene, ratio));
    // The name is as large beside the window's other texts as on an ordinary screen: its backing covers the
    // ratio's share more device pixels, within a pixel of rounding at each edge.
    QVERIFY2(qAbs(scaled.width() - plain.width() * ratio) <= 2 && qAbs(scaled.height() - plain.height() * ratio) <= 2,
             qPrintable(QString("%1x%2 device pixels at %3, %4x%5 at 1")
                            .arg(scaled.width())
                            .arg(scaled.height())
                            .arg(ratio)
                            .arg(plain.width())
                            .arg(plain.height())));
    // Still just above the station's corner, in device pixels.
    const QPoint corner = (QPointF(40, 80) * ratio).toPoint();
    QVERIFY2(qAbs(scaled.left() - corner.x()) <= 2 * ratio && qAbs(scaled.bottom() + 1 - corner.y()) <= 2 * ratio,
             qPrintable(QString("label at %1,%2 for corner %3,%4")
                            .arg(scaled.left())
                            .arg(scaled.bottom())
                            .arg(corner.x())
                            .arg(corner.y())));

    // The halo: its reach beyond the 16x12 image grows with the ratio too.
    item->setLabel(QString(), 0, 0);
    item->setAlarm(true);
    const QRect halo = redArea(renderAtRatio(scene, ratio));
    const QRect image = QRectF(QPointF(40, 80) * ratio, QSizeF(16, 12) * ratio).toAlignedRect();
    const qreal reach = QWGraphicsPixmapItem::HaloExtent * ratio;
    QVERIFY2(qAbs((image.left() - halo.left()) - reach) <= 1 && qAbs((halo.right() - image.right()) - reach) <= 1,
             qPrintable(QString("halo %1..%2 around image %3..%4, reach %5")
                            .arg(halo.left())
                            .arg(halo.right())
                            .arg(image.left())
                            .arg(image.right())
                            .arg(reach)));
}

QTEST_MAIN(tst_QWGraphicsPixmapItem)
#include "tst_QWGraphicsPixmapItem.moc"
