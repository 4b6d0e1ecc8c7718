#include "PanoLabelItem.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

namespace {
// Room between the text and the edge of its backing, in screen pixels.
constexpr qreal LabelPadX = 3;
constexpr qreal LabelPadY = 1;
const QColor LabelBacking(255, 255, 255, 215);
const QColor LabelText(32, 32, 32);
}

PanoLabelItem::PanoLabelItem(QGraphicsItem *parent)
    : QGraphicsItem(parent)
{
    // Screen pixels, not map pixels: the label keeps its size when the view scales the map.
    setFlag(QGraphicsItem::ItemIgnoresTransformations);
    // The text is drawn once per zoom and reused while the station's image blinks beneath it.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    // Hover and tooltips belong to the station, not to its name.
    setAcceptedMouseButtons(Qt::NoButton);
    m_staticText.setTextFormat(Qt::PlainText);
}

void PanoLabelItem::setText(const QString &text)
{
    prepareGeometryChange();
    m_text = text;
    m_font = QApplication::font();
    m_staticText.setText(text);
    m_staticText.prepare(QTransform(), m_font);
    if (text.isEmpty()) {
        m_textRect = QRectF();
        m_backing = QRectF();
    } else {
        const QFontMetricsF metrics(m_font);
        // From the baseline start: the full line height, so labels of one map line up whatever their glyphs.
        m_textRect = QRectF(0, -metrics.ascent(), metrics.horizontalAdvance(text), metrics.height());
        m_backing = m_textRect.adjusted(-LabelPadX, -LabelPadY, LabelPadX, LabelPadY);
    }
    update();
}

QRectF PanoLabelItem::boundingRect() const
{
    return m_backing;
}

void PanoLabelItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    if (m_text.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(LabelBacking);
    painter->drawRoundedRect(m_backing, 3, 3);
    painter->setFont(m_font);
    painter->setPen(LabelText);
    painter->drawStaticText(m_textRect.topLeft(), m_staticText);
    painter->restore();
}
