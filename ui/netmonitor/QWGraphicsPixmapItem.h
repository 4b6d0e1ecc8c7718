#pragma once

#include <QFont>
#include <QGraphicsPixmapItem>
#include <QPen>
#include <QPixmap>
#include <QStaticText>
#include <QString>
#include <QTransform>

// One station on the panorama: its image with its name drawn over it. The label position is the start of
// the text's baseline in item coordinates, so a label at (0, 0) stands just above the image.
class QWGraphicsPixmapItem : public QGraphicsPixmapItem
{
public:
    explicit QWGraphicsPixmapItem(const QPixmap &pixmap, QGraphicsItem *parent = nullptr);

    void setLabel(const QString &text, int x, int y);
    QString label() const { return m_label; }
    QPoint labelPos() const { return QPoint(m_labelX, m_labelY); }

    // The label may lie outside the image; it belongs to the item's area so that it is repainted with it.
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QString m_label;
    // Laid out once: blinking stations repaint five times a second, and shaping the text each time shows.
    QStaticText m_labelText;
    // The label as drawn at the painter's last device transform, font and pen: a blinking station repaints
    // its label with its image, and drawing the glyphs each time costs more than the image itself.
    QPixmap m_labelCache;
    QRect m_cacheTarget;
    QTransform m_cacheTransform;
    QFont m_cacheFont;
    QPen m_cachePen;
    int m_labelX = 0;
    int m_labelY = 0;
    // The label's area in item coordinates, computed when it is set (the scene asks for it often).
    QRectF m_labelRect;
};
