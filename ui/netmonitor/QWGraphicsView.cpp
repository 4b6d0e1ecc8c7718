#include "QWGraphicsView.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The blink's two phases.
constexpr int KeptPictures = 2;

qint64 bitsOf(qreal value)
{
    qint64 bits = 0;
    static_assert(sizeof(bits) == sizeof(double), "a double fits in 64 bits");
    const double d = value;
    std::memcpy(&bits, &d, sizeof(bits));
    return bits;
}
}

QWGraphicsView::QWGraphicsView(QWidget *parent)
    : QGraphicsView(parent)
{
}

void QWGraphicsView::setPictureKey(PictureKey key)
{
    m_pictureKey = std::move(key);
    m_kept.clear();
}

QVector<qint64> QWGraphicsView::currentKey() const
{
    QVector<qint64> key = m_pictureKey();
    // Where the scene lands in the viewport: zoom, scroll position and the centring of a fitted scene.
    const QTransform t = viewportTransform();
    for (qreal v : { t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33() })
        key << bitsOf(v);
    key << viewport()->width() << viewport()->height() << qint64(quintptr(scene()));
    return key;
}

void QWGraphicsView::paintEvent(QPaintEvent *event)
{
    if (!m_pictureKey || !scene()) {
        QGraphicsView::paintEvent(event);
        return;
    }
    const QVector<qint64> key = currentKey();
    const QRegion region = event->region();
    for (int i = 0; i < m_kept.size(); ++i) {
        if (m_kept.at(i).key != key)
            continue;
        if (!(region - m_kept.at(i).valid).isEmpty())
            break;
        if (i > 0)
            m_kept.move(i, 0);
        QPainter painter(viewport());
        // The kept pixels replace whatever lies beneath (the background fill), alpha included.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &r : region)
            painter.drawImage(r.topLeft(), m_kept.first().image, r);
        ++m_picturesCopied;
        return;
    }
    QGraphicsView::paintEvent(event);
    ++m_picturesDrawn;
    keep(key, region);
}

// Copies what was just painted from the paint device. Only a plain image (the raster backing store) at one
// device pixel per viewport pixel is kept; anything else is painted afresh every time.
void QWGraphicsView::keep(const QVector<qint64> &key, const QRegion &region)
{
    QPainter probe(viewport());
    QPaintDevice *device = probe.paintEngine() ? probe.paintEngine()->paintDevice() : nullptr;
    const QTransform toDevice = probe.deviceTransform();
    probe.end();
    if (!device || device->devType() != QInternal::Image || device->devicePixelRatioF() != 1
        || toDevice.type() > QTransform::TxTranslate || toDevice.dx() != qRound(toDevice.dx())
        || toDevice.dy() != qRound(toDevice.dy()))
        return;
    const QImage &painted = *static_cast<const QImage *>(device);
    const QPoint offset(qRound(toDevice.dx()), qRound(toDevice.dy()));

    int at = -1;
    for (int i = 0; i < m_kept.size(); ++i)
        if (m_kept.at(i).key == key)
            at = i;
    if (at < 0 || m_kept.at(at).image.format() != painted.format()
        || m_kept.at(at).image.size() != viewport()->size()) {
        if (at >= 0)
            m_kept.remove(at);
        if (m_kept.size() >= KeptPictures)
            m_kept.removeLast();
        m_kept.prepend({ key, QImage(viewport()->size(), painted.format()), QRegion() });
    } else if (at > 0) {
        m_kept.move(at, 0);
    }
    KeptPicture &kept = m_kept.first();
    QPainter copy(&kept.image);
    copy.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &r : region)
        copy.drawImage(r.topLeft(), painted, r.translated(offset));
    kept.valid += region;
}

bool QWGraphicsView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
        // The background and the items' looks may follow these.
        m_kept.clear();
        break;
    default:
        break;
    }
    return QGraphicsView::viewportEvent(event);
}

void QWGraphicsView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->localPos().toPoint();
    m_pressX = pos.x();
    m_pressY = pos.y();
    const QPointF scenePos = mapToScene(pos);
    const double s = transform().m11();
    // Remember the scene point at the middle of the view, so every move can re-centre from the press.
    m_centreX = scenePos.x() + (width() / 2 - m_pressX) / s;
    m_centreY = scenePos.y() + (height() / 2 - m_pressY) / s;
    m_dragging = true;
}

void QWGraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    m_dragging = false;
    m_dragStarted = false;
}

void QWGraphicsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QGraphicsView::mouseDoubleClickEvent(event);
}

void QWGraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // The first move after a press only arms the drag: a click with a little jitter does not pan.
    if (!m_dragStarted) {
        m_dragStarted = true;
        return;
    }
    const QPoint pos = event->localPos().toPoint();
    const double s = transform().m11();
    centerOn(m_centreX - (pos.x() - m_pressX) / s, m_centreY - (pos.y() - m_pressY) / s);
}

void QWGraphicsView::setFitScale(qreal scale)
{
    m_fitScale = scale > 0 ? scale : 1;
    applyScale();
}

void QWGraphicsView::applyScale()
{
    const qreal s = m_fitScale * m_zoom;
    if (transform() == QTransform::fromScale(s, s))
        return;
    setTransform(QTransform::fromScale(s, s));
    emit scaleChanged(s);
}

void QWGraphicsView::zoomAt(qreal factor, const QPoint &at)
{
    const qreal zoom = std::min(MaxZoom, std::max(qreal(1), factor));
    if (zoom == m_zoom)
        return;
    const QPointF fixed = mapToScene(at);
    m_zoom = zoom;
    applyScale();
    const qreal s = m_fitScale * m_zoom;
    const QPointF middle(viewport()->width() / 2.0, viewport()->height() / 2.0);
    centerOn(fixed + (middle - QPointF(at)) / s);
}

void QWGraphicsView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    // Notches of 120; a touchpad sends fractions of one.
    zoomAt(m_zoom * std::pow(ZoomStep, delta / 120.0), event->position().toPoint());
    event->accept();
}
