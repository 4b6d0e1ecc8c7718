#include "netmonitor/QWGraphicsPixmapItem.h"
#include "netmonitor/QWGraphicsView.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPair>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

namespace {
// Records presses that reach the scene.
class PressCountingItem : public QGraphicsRectItem
{
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    int presses = 0;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

// A map that shows any shift or scaling error: a different colour at every pixel.
QPixmap noisyMap(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(21);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
    return QPixmap::fromImage(image);
}

QPixmap filled(const QColor &colour)
{
    QPixmap image(20, 14);
    image.fill(colour);
    return image;
}

// The first pixel where two images differ, for the failure message.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QString("sizes %1x%2 and %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QString("at %1,%2: %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(b.pixel(x, y), 8, 16, QLatin1Char('0'));
    return QString();
}
}

class tst_QWGraphicsView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstMoveAfterPressNeverPans_data();
    void firstMoveAfterPressNeverPans();
    void rightButtonDoesNothingButReleaseEndsDrag();
    void pressesDoNotReachTheScene();
    void wheelZoomsAroundThePointer_data();
    void wheelZoomsAroundThePointer();
    void labelAtOriginStandsAboveTheImage();
    void keptPicturesLookAsDrawnAfresh_data();
    void keptPicturesLookAsDrawnAfresh();

private:
    QPointF centre() const { return m_view->mapToScene(m_view->viewport()->rect().center()); }
    void move(const QPoint &pos, Qt::MouseButtons buttons = Qt::LeftButton);

    QGraphicsScene *m_scene = nullptr;
    QWGraphicsView *m_view = nullptr;
};

void tst_QWGraphicsView::init()
{
    m_scene = new QGraphicsScene(0, 0, 1800, 950);
    m_view = new QWGraphicsView;
    m_view->setScene(m_scene);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->resize(400, 300);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void tst_QWGraphicsView::cleanup()
{
    delete m_view;
    delete m_scene;
}

void tst_QWGraphicsView::move(const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(QEvent::MouseMove, pos, m_view->viewport()->mapToGlobal(pos), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &event);
}

void tst_QWGraphicsView::firstMoveAfterPressNeverPans_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::newRow("own size") << 1.0;
    QTest::newRow("half size") << 0.5;
    QTest::newRow("double size") << 2.0;
}

void tst_QWGraphicsView::firstMoveAfterPressNeverPans()
{
    QFETCH(qreal, scale);
    m_view->scale(scale, scale);
    m_view->centerOn(900, 475);
    const QPointF start = centre();

    const QPoint press(200, 150);
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, press);
    move(press + QPoint(-60, -40));
    QCOMPARE(centre(), start);

    // The second move pans by the full distance from the press point, the scene following the mouse.
    move(press + QPoint(-60, -40));
    QVERIFY2(qAbs(centre().x() - (start.x() + 60 / scale)) <= 1.0 / scale + 0.01,
             qPrintable(QString::number(centre().x())));
    QVERIFY2(qAbs(centre().y() - (start.y() + 40 / scale)) <= 1.0 / scale + 0.01,
             qPrintable(QString::number(centre().y())));
    move(press + QPoint(20, 10));
    QVERIFY(qAbs(centre().x() - (start.x() - 20 / scale)) <= 1.0 / scale + 0.01);
    QVERIFY(qAbs(centre().y() - (start.y() - 10 / scale)) <= 1.0 / scale + 0.01);

    // After the release, moves change nothing.
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, press + QPoint(20, 10));
    const QPointF released = centre();
    move(press + QPoint(-100, -100), Qt::NoButton);
    move(press + QPoint(-120, -100), Qt::NoButton);
    QCOMPARE(centre(), released);
}

void tst_QWGraphicsView::rightButtonDoesNothingButReleaseEndsDrag()
{
    m_view->centerOn(900, 475);
    const QPointF start = centre();
    QTest::mousePress(m_view->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(200, 150));
    move(QPoint(100, 100), Qt::RightButton);
    move(QPoint(50, 50), Qt::RightButton);
    QCOMPARE(centre(), start);

    // A left drag ended by a right release.
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    QTest::mouseRelease(m_view->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(200, 150));
    move(QPoint(100, 100));
    move(QPoint(50, 50));
    QCOMPARE(centre(), start);
}

void tst_QWGraphicsView::pressesDoNotReachTheScene()
{
    auto *item = new PressCountingItem(0, 0, 1800, 950);
    m_scene->addItem(item);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseClick(m_view->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    QCOMPARE(item->presses, 0);
}

void tst_QWGraphicsView::wheelZoomsAroundThePointer_data()
{
    QTest::addColumn<QList<int>>("notches");
    QTest::addColumn<double>("zoom");
    QTest::newRow("one notch in") << QList<int> { 1 } << 1.25;
    QTest::newRow("in and back out") << QList<int> { 1, 1, -1, -1 } << 1.0;
    QTest::newRow("never below the fitted scene") << QList<int> { -1, -3 } << 1.0;
    QTest::newRow("never beyond the most") << QList<int> { 5, 5, 5 } << 8.0;
}

void tst_QWGraphicsView::wheelZoomsAroundThePointer()
{
    QFETCH(QList<int>, notches);
    QFETCH(double, zoom);
    m_view->setFitScale(0.5);
    QSignalSpy scales(m_view, &QWGraphicsView::scaleChanged);
    const QPoint pos(200, 150);
    const QPointF under = m_view->mapToScene(pos);
    for (int notch : notches) {
        QWheelEvent wheel(pos, m_view->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notch), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view->viewport(), &wheel);
    }
    QCOMPARE(m_view->zoom(), zoom);
    QCOMPARE(m_view->transform().m11(), 0.5 * zoom);
    QCOMPARE(m_view->transform().m22(), 0.5 * zoom);
    if (zoom > 1) {
        // The point under the pointer stays there (to a pixel of rounding of the scroll position).
        const QPointF now = m_view->mapToScene(pos);
        QVERIFY2(qAbs(now.x() - under.x()) * m_view->transform().m11() <= 1.0
                     && qAbs(now.y() - under.y()) * m_view->transform().m11() <= 1.0,
                 qPrintable(QString("%1,%2 against %3,%4").arg(now.x()).arg(now.y()).arg(under.x()).arg(under.y())));
        QVERIFY(!scales.isEmpty());
        QCOMPARE(scales.last().at(0).toDouble(), 0.5 * zoom);
    }
}

void tst_QWGraphicsView::labelAtOriginStandsAboveTheImage()
{
    QPixmap transparent(60, 30);
    transparent.fill(Qt::transparent);
    QGraphicsScene scene(0, 0, 200, 100);
    auto *item = new QWGraphicsPixmapItem(transparent);
    item->setLabel("HHHH", 0, 0);
    item->setPos(20, 50);
    scene.addItem(item);
    QVERIFY(item->labelRect().top() < 0 && item->boundingRect().top() < 0);

    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(0, 0, 200, 100), QRectF(0, 0, 200, 100));
    painter.end();

    int top = 100, bottom = -1, left = 200;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                top = qMin(top, y);
                bottom = qMax(bottom, y);
                left = qMin(left, x);
            }
        }
    }
    // Capital letters sit on the baseline, the backing's bottom on the image's top edge (y = 50): all ink lies
    // just above it.
    QVERIFY2(bottom >= 0, "no label drawn");
    const QFontMetrics metrics(item->labelFont());
    QVERIFY2(bottom < 50 && bottom >= 50 - metrics.descent() - 4, qPrintable(QString("ink bottom %1").arg(bottom)));
    QVERIFY2(top > 30, qPrintable(QString("ink top %1").arg(top)));
    QVERIFY2(left >= 20 && left <= 27, qPrintable(QString("ink left %1").arg(left)));
}

void tst_QWGraphicsView::keptPicturesLookAsDrawnAfresh_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("scrolled");
    QTest::addColumn<bool>("translucent");
    QTest::newRow("own size") << 1.0 << false << false;
    QTest::newRow("fitted, smaller") << 0.57 << false << false;
    QTest::newRow("enlarged, scrolled") << 1.7 << true << false;
    // A translucent window paints into an image with alpha.
    QTest::newRow("translucent window") << 0.57 << false << true;
}

// Blinking items flip between two pictures, which the view copies from what it kept; a plain graphics view
// beside it on the same scene draws every repaint afresh. On the screen both must be the same to the pixel,
// at every phase, after a change to a third picture and after scrolling.
void tst_QWGraphicsView::keptPicturesLookAsDrawnAfresh()
{
    QFETCH(qreal, scale);
    QFETCH(bool, scrolled);
    QFETCH(bool, translucent);

    QGraphicsScene scene(0, 0, 1800, 950);
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    auto *map = scene.addPixmap(noisyMap(QSize(1800, 950)));
    map->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    const QPixmap lit = filled(QColor(0, 200, 0));
    const QPixmap dark = filled(QColor(200, 0, 0));
    QPixmap faded(dark.size());
    faded.fill(QColor(200, 0, 0, 90));
    QList<QWGraphicsPixmapItem *> items;
    for (int i = 0; i < 40; ++i) {
        auto *item = new QWGraphicsPixmapItem(i % 2 ? lit : dark);
        // Neighbours overlap, so a copied picture must keep their stacking.
        item->setPos(30 + (i % 8) * 90 + (i / 8) * 7, 60 + (i / 8) * 70);
        item->setLabel(QStringLiteral("站%1").arg(i), 0, 0);
        item->setLabelViewScale(scale);
        scene.addItem(item);
        items << item;
    }

    // Each view in a window of its own at the same place in it: a scaled image's edges are rounded at device
    // pixels, so only views at the same device position paint alike.
    QWidget plainWindow;
    QWidget keptWindow;
    QGraphicsView plain(&scene);
    QWGraphicsView kept;
    kept.setScene(&scene);
    kept.setPictureKey([&] {
        QVector<qint64> key;
        for (const QGraphicsPixmapItem *item : qAsConst(items))
            key << item->pixmap().cacheKey();
        return key;
    });
    const QList<QPair<QWidget *, QGraphicsView *>> shown { { &plainWindow, &plain }, { &keptWindow, &kept } };
    for (const auto &w : shown) {
        if (translucent) {
            w.first->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
            w.first->setAttribute(Qt::WA_TranslucentBackground);
        }
        auto *layout = new QHBoxLayout(w.first);
        w.second->setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
        w.second->setFixedSize(360, 280);
        w.second->scale(scale, scale);
        layout->addWidget(w.second);
        w.first->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.first));
    }
    const auto paints = [&] { return kept.picturesDrawn() + kept.picturesCopied(); };
    QTRY_VERIFY(paints() > 0);
    // Once laid out, so that both viewports have their final size.
    int painted = paints();
    plain.centerOn(330, 250);
    kept.centerOn(330, 250);
    QCOMPARE(kept.viewportTransform(), plain.viewportTransform());
    QTRY_VERIFY(paints() > painted);
    // Scrolling moved pixels and painted only the uncovered strip; the count below starts from a whole picture.
    painted = paints();
    plain.viewport()->update();
    kept.viewport()->update();
    QTRY_VERIFY(paints() > painted);

    const auto onScreen = [](QWidget &window, QGraphicsView &view) {
        // The plain view is repainted in its own window's update, which may come after the kept one's.
        QCoreApplication::processEvents();
        const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
        return screen.copy(QRect(view.viewport()->mapTo(&window, QPoint()), view.viewport()->size()));
    };
    const auto paintedAlike = [&](const char *when) {
        const QString difference = firstDifference(onScreen(plainWindow, plain), onScreen(keptWindow, kept));
        QVERIFY2(difference.isEmpty(), qPrintable(QString("%1: %2").arg(when, difference)));
    };
    paintedAlike("first paint");

    const int drawnAtStart = kept.picturesDrawn();
    for (int tick = 0; tick < 6; ++tick) {
        painted = paints();
        for (int i = 0; i < items.size(); i += 2)
            items.at(i)->setPixmap(tick % 2 ? dark : faded);
        // A still item changes for good: two new pictures, one per phase.
        if (tick == 4)
            items.at(7)->setPixmap(dark);
        QTRY_VERIFY(paints() > painted);
        paintedAlike(qPrintable(QString("tick %1").arg(tick)));
    }
    // The first paint kept one phase; the other phase and the two after the change were drawn, the rest copied.
    QCOMPARE(kept.picturesDrawn() - drawnAtStart, 3);
    QVERIFY(kept.picturesCopied() >= 2);

    if (scrolled) {
        for (QGraphicsView *view : { static_cast<QGraphicsView *>(&plain), static_cast<QGraphicsView *>(&kept) })
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + 37);
        QVERIFY(kept.horizontalScrollBar()->value() > 0);
        painted = paints();
        QTRY_VERIFY(paints() > painted);
        paintedAlike("scrolled");
    }
}

QTEST_MAIN(tst_QWGraphicsView)
#include "tst_QWGraphicsView.moc"
