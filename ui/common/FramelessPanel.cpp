#include "FramelessPanel.h"

#include "WindowFit.h"

#include <QColor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

// Places its panel at the first show, before the window is mapped, then goes.
class PanelPlacer : public QObject
{
    Q_OBJECT
public:
    explicit PanelPlacer(QWidget *panel)
        : QObject(panel)
        , m_panel(panel)
    {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_panel)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Show && !m_placed) {
            m_placed = true;
            if (m_panel->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
                done();
            } else {
                place();
                // Under a window manager a late report of the window's position can name the place it had before
                // it was mapped (seen with openbox): for a moment, such a report is answered by the place given.
                m_settle.start();
                QTimer::singleShot(SettleMs, this, &PanelPlacer::done);
            }
        } else if (event->type() == QEvent::Move && m_placed && m_panel->pos() == m_before && m_before != m_target
                   && QGuiApplication::mouseButtons() == Qt::NoButton && m_settle.isValid()
                   && m_settle.elapsed() < SettleMs) {
            QTimer::singleShot(0, this, [this] { m_panel->move(m_target); });
        } else if (event->type() == QEvent::Resize && m_placed && m_settle.isValid() && m_settle.elapsed() < SettleMs
                   && QGuiApplication::mouseButtons() == Qt::NoButton) {
            // Grown as its layout took in what it shows (fonts, texts): placed again when it no longer fits.
            QTimer::singleShot(0, this, [this] {
                const QScreen *screen = m_panel->screen();
                if (screen && !screen->availableGeometry().contains(m_panel->geometry())) {
                    m_panel->setAttribute(Qt::WA_Moved);
                    place();
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void place()
    {
        const QWidget *anchor = m_panel->parentWidget() ? m_panel->parentWidget()->window() : nullptr;
        const QScreen *screen = anchor ? anchor->screen() : m_panel->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        QSize minimum = m_panel->minimumSize();
        if (m_panel->layout())
            minimum = minimum.expandedTo(m_panel->minimumSizeHint());
        // Centred over its window unless the program gave a place before the show, inside the screen and clear
        // of the main window's title bar and alarm bar.
        const QRect anchorRect = anchor && anchor->isVisible() ? anchor->geometry() : QRect();
        const QRect placed
            = WindowFit::place(QRect(m_panel->pos(), m_panel->size()), QMargins(), minimum, area, anchorRect,
                               WindowFit::keepClearArea(m_panel), m_panel->testAttribute(Qt::WA_Moved));
        if (placed.size() != m_panel->size())
            m_panel->resize(placed.size());
        const int x = placed.x();
        const int y = placed.y();
        m_before = m_panel->pos();
        m_target = QPoint(x, y);
        m_panel->move(m_target);
    }

    void done()
    {
        m_panel->removeEventFilter(this);
        deleteLater();
    }

    static constexpr int SettleMs = 1000;
    QWidget *m_panel;
    bool m_placed = false;
    QPoint m_before;
    QPoint m_target;
    QElapsedTimer m_settle;
};

} // namespace

void placeFramelessPanelOnShow(QWidget *panel)
{
    WindowFit::placesItself(panel);
    new PanelPlacer(panel);
}

void paintFramelessPanel(QWidget *widget, bool maximised)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const int w = widget->width();
    const int h = widget->height();
    if (maximised) {
        painter.fillRect(QRect(0, 0, w, h), Qt::white);
        return;
    }
    // Corners inclusive: (5, 5) to (w - 6, h - 6).
    painter.fillRect(QRect(QPoint(5, 5), QPoint(w - 6, h - 6)), Qt::white);
    painter.setBrush(Qt::NoBrush);
    static const int alpha[] = { 50, 40, 30, 20, 10 };
    for (int n = 5; n >= 1; --n) {
        QColor c(0, 0, 0, alpha[5 - n]);
        painter.setPen(QPen(c, 1));
        // Pixel centres, so that the antialiased one-pixel outline covers exactly the pixels n to w - 1 - n.
        painter.drawRect(QRectF(n + 0.5, n + 0.5, w - 1 - 2 * n, h - 1 - 2 * n));
    }
}

void FramelessDrag::press(const QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_lastPos = event->globalPos();
    }
}

void FramelessDrag::move(QWidget *window, const QMouseEvent *event)
{
    if (!m_dragging)
        return;
    window->move(window->pos() + (event->globalPos() - m_lastPos));
    m_lastPos = event->globalPos();
}

void FramelessDrag::release(const QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

#include "FramelessPanel.moc"
