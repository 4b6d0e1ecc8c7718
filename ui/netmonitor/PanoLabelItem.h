#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QStaticText>
#include <QString>

// A station's name on the panorama, drawn at the same size on the screen whatever the map's zoom (the map
// is fitted into the view, which shrinks it on small windows), on a light backing so that it stays
// readable over any part of the map. Its position is the start of the text's baseline in its parent's
// coordinates; the backing reaches a few pixels around the text.
class PanoLabelItem : public QGraphicsItem
{
public:
    explicit PanoLabelItem(QGraphicsItem *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    // The application's font at the time the text was set.
    QFont font() const { return m_font; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString m_text;
    QFont m_font;
    // Laid out once: the label is drawn again whenever its station's image changes.
    QStaticText m_staticText;
    QRectF m_textRect;
    QRectF m_backing;
};
