#pragma once

#include <QGraphicsView>

// The panorama view: dragging with the left button pans the scene so that it follows the mouse.
// Presses, moves and releases stay with the view; scene items never see them.
class QWGraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit QWGraphicsView(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    double m_pressX = 0;
    double m_pressY = 0;
    double m_centreX = 0;
    double m_centreY = 0;
    bool m_dragging = false;
    bool m_dragStarted = false;
};
