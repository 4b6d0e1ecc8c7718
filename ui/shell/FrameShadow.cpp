#include "FrameShadow.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QtMath>

FrameShadow::FrameShadow(int margin, qreal blurRadius)
    : m_margin(margin)
    , m_blurRadius(blurRadius)
    , m_corner(margin + qCeil(3 * blurRadius))
{
}

void FrameShadow::render(qreal dpr, const QSize &parity)
{
    // A small opaque rectangle shadowed by the same effect the window had on its content: the blur and its
    // falloff are Qt's own, the edges away from the corners are the same along their length. Its width and
    // height have the window's parity, for the same reason as the margin below.
    const int sideW = 2 * m_corner + 2 - parity.width();
    const int sideH = 2 * m_corner + 2 - parity.height();
    QImage tile(QSize(sideW, sideH) * dpr, QImage::Format_ARGB32_Premultiplied);
    tile.setDevicePixelRatio(dpr);
    tile.fill(Qt::transparent);
    {
        // The picture shadowed holds the margin too, transparent, as the window's content widget did: the blur
        // works on a half-scaled copy, so where the opaque edge lies in it changes the result.
        const QRect inner(m_margin, m_margin, sideW - 2 * m_margin, sideH - 2 * m_margin);
        QImage source(sideW, sideH, QImage::Format_ARGB32_Premultiplied);
        source.fill(Qt::transparent);
        QPainter(&source).fillRect(inner, Qt::black);
        QGraphicsScene scene(0, 0, sideW, sideH);
        QGraphicsPixmapItem *content = scene.addPixmap(QPixmap::fromImage(source));
        auto *effect = new QGraphicsDropShadowEffect;
        effect->setOffset(0, 0);
        effect->setColor(Qt::black);
        effect->setBlurRadius(m_blurRadius);
        content->setGraphicsEffect(effect);
        QPainter p(&tile);
        scene.render(&p, QRectF(0, 0, sideW, sideH), QRectF(0, 0, sideW, sideH));
        // Under the content the shadow never shows.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(inner, Qt::transparent);
    }
    m_tile = QPixmap::fromImage(tile);
    m_tile.setDevicePixelRatio(dpr);
    m_dpr = dpr;
    m_parity = parity;
}

void FrameShadow::paint(QPainter &painter, const QRect &window, const QRegion &clip)
{
    if (m_margin <= 0 || window.width() < 2 * m_corner || window.height() < 2 * m_corner)
        return;
    const qreal dpr = painter.device()->devicePixelRatioF();
    const QSize parity(qRound(window.width() * dpr) % 2, qRound(window.height() * dpr) % 2);
    if (m_tile.isNull() || !qFuzzyCompare(dpr, m_dpr) || parity != m_parity)
        render(dpr, parity);
    const QRegion ring = QRegion(window) - QRegion(window.adjusted(m_margin, m_margin, -m_margin, -m_margin));
    const QRegion area = ring & clip;
    if (area.isEmpty())
        return;
    painter.save();
    painter.setClipRegion(area);
    const int c = m_corner;
    const int l = window.left();
    const int t = window.top();
    const int r = window.right() + 1;
    const int b = window.bottom() + 1;
    const int midW = window.width() - 2 * c;
    const int midH = window.height() - 2 * c;
    // Source rectangles in the tile's logical pixels; drawPixmap scales by its device pixel ratio.
    const int tr = m_tile.width() / m_dpr - c;
    const int tb = m_tile.height() / m_dpr - c;
    auto part = [&](const QRect &target, const QRect &source) {
        painter.drawPixmap(target, m_tile, QRectF(source.topLeft() * m_dpr, source.size() * m_dpr));
    };
    part(QRect(l, t, c, c), QRect(0, 0, c, c));
    part(QRect(r - c, t, c, c), QRect(tr, 0, c, c));
    part(QRect(l, b - c, c, c), QRect(0, tb, c, c));
    part(QRect(r - c, b - c, c, c), QRect(tr, tb, c, c));
    part(QRect(l + c, t, midW, c), QRect(c, 0, 1, c));
    part(QRect(l + c, b - c, midW, c), QRect(c, tb, 1, c));
    part(QRect(l, t + c, c, midH), QRect(0, c, c, 1));
    part(QRect(r - c, t + c, c, midH), QRect(tr, c, c, 1));
    painter.restore();
}
