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
// A label may be hidden (the monitor hides those that fit nowhere without covering another) and is then drawn
// only while the station is hovered. A station in alarm has a red halo around its image, drawn whatever the
// image shows, and its label in red.
class QWGraphicsPixmapItem : public QGraphicsPixmapItem
{
public:
    // How far the halo reaches beyond the image, in screen pixels.
    static constexpr qreal HaloExtent = 5;

    explicit QWGraphicsPixmapItem(const QPixmap &pixmap, QGraphicsItem *parent = nullptr);

    void setLabel(const QString &text, qreal x, qreal y);
    QString label() const { return m_label; }
    QPointF labelPos() const { return QPointF(m_labelX, m_labelY); }
    // Moves the label (its backing's bottom-left corner, in item coordinates) without laying it out again.
    void setLabelPos(const QPointF &pos);
    void setLabelShown(bool shown);
    bool isLabelShown() const { return m_labelShown; }
    // Shows a hidden label while the pointer is on the station.
    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }
    // Whether the label is drawn now.
    bool isLabelVisible() const { return !m_label.isEmpty() && (m_labelShown || m_hovered); }
    void setAlarm(bool alarm);
    bool isAlarm() const { return m_alarm; }
    // The halo's outer rectangle in item coordinates at the view's scale; null without alarm.
    QRectF haloRect() const;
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
    // The backing and the text as drawn, in device pixels, plain and in alarm; each made at the first paint
    // that needs it after the label changed.
    QPixmap m_labelPicture[2];
    QSizeF m_labelSize;
    QPointF m_textAt;
    qreal m_labelX = 0;
    qreal m_labelY = 0;
    bool m_labelShown = true;
    bool m_hovered = false;
    bool m_alarm = false;
    qreal m_viewScale = 1;
    QRectF m_labelRect;
};
