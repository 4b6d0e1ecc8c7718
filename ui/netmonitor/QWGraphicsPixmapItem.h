#pragma once

#include <QFont>
#include <QGraphicsPixmapItem>
#include <QPixmap>
#include <QStaticText>
#include <QString>

// One station on the panorama: its image with its name over it. The name is drawn at the same size on the
// screen whatever the map's zoom (the map is fitted into the view, which shrinks it on small windows), on a
// light backing so that it stays readable over any part of the map. The label position, in item
// coordinates, is the bottom-left corner of the backing, so a label at (0, 0) stands just above the image.
class QWGraphicsPixmapItem : public QGraphicsPixmapItem
{
public:
    explicit QWGraphicsPixmapItem(const QPixmap &pixmap, QGraphicsItem *parent = nullptr);

    void setLabel(const QString &text, int x, int y);
    QString label() const { return m_label; }
    QPoint labelPos() const { return QPoint(m_labelX, m_labelY); }
    // The application's font when the label was set: the label's size on the screen follows from it alone.
    QFont labelFont() const { return m_labelFont; }
    // The backing's size in screen pixels.
    QSizeF labelScreenSize() const { return m_labelSize; }
    // The view's scale of the map, so that the item's area covers its label (in map pixels a label is larger
    // the smaller the map is shown).
    void setLabelViewScale(qreal viewScale);
    // The label's area in item coordinates at that scale.
    QRectF labelRect() const { return m_labelRect; }

    QRectF boundingRect() const override;
    // The image and its label: pointing at a station's name points at the station (tooltips, clicks).
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void placeLabel();

    QString m_label;
    QFont m_labelFont;
    // Laid out once: drawn again only when the label changes.
    QStaticText m_labelText;
    // The backing and the text as drawn, in device pixels; made at the first paint after the label changed.
    QPixmap m_labelPicture;
    QSizeF m_labelSize;
    QPointF m_textAt;
    int m_labelX = 0;
    int m_labelY = 0;
    qreal m_viewScale = 1;
    QRectF m_labelRect;
};
