#include "netmonitor/QWGraphicsPixmapItem.h"
#include "netmonitor/QWGraphicsView.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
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
    void wheelScrollsWithoutZoom();
    void labelAtOriginStandsAboveTheImage();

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

void tst_QWGraphicsView::wheelScrollsWithoutZoom()
{
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->centerOn(900, 475);
    const QPointF start = centre();
    const QPoint pos(200, 150);
    QWheelEvent wheel(pos, m_view->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view->viewport(), &wheel);
    QVERIFY(centre().y() > start.y());
    QCOMPARE(m_view->transform().m11(), 1.0);
    QCOMPARE(m_view->transform().m22(), 1.0);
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

QTEST_MAIN(tst_QWGraphicsView)
#include "tst_QWGraphicsView.moc"
