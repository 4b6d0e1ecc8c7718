#include "WindowFit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace {

const char KeepClearProperty[] = "velmsKeepClear";
const char PlacesItselfProperty[] = "velmsPlacesItself";
// How long after a window is shown a window manager's framing or placing of it is answered.
constexpr int SettleMs = 1500;

QScreen *screenOf(const QWidget *w)
{
    QScreen *s = w->screen();
    return s ? s : QGuiApplication::primaryScreen();
}

bool isFitted(const QWidget *w)
{
    if (!w->isWindow() || w->testAttribute(Qt::WA_DontShowOnScreen) || w->property(PlacesItselfProperty).toBool())
        return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Tool:
        break;
    default:
        return false;
    }
    // Maximised and full-screen windows are the window manager's.
    return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

QMargins frameOf(const QWidget *w)
{
    const QRect f = w->frameGeometry();
    const QRect g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

// Places the window and returns the corner it was moved to (as move() takes it: the frame's).
QPoint fit(QWidget *w, bool keepPlace)
{
    const QRect area = screenOf(w)->availableGeometry();
    const QWidget *parent = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    const QRect anchor = parent && parent->isVisible() ? parent->frameGeometry() : QRect();
    QSize minimum = w->minimumSize();
    if (w->layout())
        minimum = minimum.expandedTo(w->minimumSizeHint());
    const QMargins frame = frameOf(w);
    const QRect placed
        = WindowFit::place(w->geometry(), frame, minimum, area, anchor, WindowFit::keepClearArea(w), keepPlace);
    if (placed.size() != w->size())
        w->resize(placed.size());
    const QPoint corner = placed.topLeft() - QPoint(frame.left(), frame.top());
    if (corner != w->pos())
        w->move(corner);
    return corner;
}

// Fits each window as it is shown, then, for a moment, answers the window manager: once it has framed the window
// (the frame was not known before), the window is fitted again with its frame; a late report of the place the
// window had before it was mapped (seen with openbox) is answered by the place given, so that Qt and the server
// agree on where it is (combo pop-ups open at their combo).
class Fitter : public QObject
{
public:
    explicit Fitter(QObject *parent)
        : QObject(parent)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && isFitted(w)) {
            Settling s;
            s.before = w->pos();
            // A place the program gave is kept (QDialog's own centring leaves the flag clear).
            s.target = fit(w, w->testAttribute(Qt::WA_Moved));
            s.frame = frameOf(w);
            s.since.start();
            m_settling.insert(w, s);
            // The frame may come without a move of the window itself (the manager keeps the window where it
            // was put and puts its frame around it): looked at again a little later.
            for (int ms : { 200, 600 })
                QTimer::singleShot(ms, this, [this, guard = QPointer<QWidget>(w)] { settle(guard); });
        } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_settling.contains(w)) {
            const Settling s = m_settling.value(w);
            if (s.since.elapsed() > SettleMs || QGuiApplication::mouseButtons() != Qt::NoButton || !isFitted(w)) {
                m_settling.remove(w);
                return false;
            }
            QTimer::singleShot(0, this, [this, guard = QPointer<QWidget>(w)] { settle(guard); });
        } else if (event->type() == QEvent::Hide || event->type() == QEvent::Destroy) {
            m_settling.remove(w);
        }
        return false;
    }

private:
    void settle(QWidget *w)
    {
        if (!w || !w->isVisible() || !m_settling.contains(w) || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        Settling &s = m_settling[w];
        if (frameOf(w) != s.frame) {
            s.frame = frameOf(w);
            w->move(s.target);
            s.target = fit(w, true);
        } else if (w->pos() == s.before && s.before != s.target) {
            w->move(s.target);
        } else if (!screenOf(w)->availableGeometry().contains(w->frameGeometry())) {
            // Grown as its layout took in what it shows: placed again, inside.
            s.target = fit(w, true);
        }
    }

    struct Settling
    {
        QPoint before;
        QPoint target;
        QMargins frame;
        QElapsedTimer since;
    };
    QHash<QWidget *, Settling> m_settling;
};

// A form's scroll area that asks for the whole form: a dialog opens with all of it where the screen has room, and
// only a short screen makes it scroll. (A plain scroll area asks for no more than 24 lines.)
class FormScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const int f = 2 * frameWidth();
        return widget()->sizeHint() + QSize(bar + f, f);
    }

    // The form's own changes (texts filled in after it was put here) change what the area asks for; a plain
    // scroll area does not pass them on.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            // A hidden area (a page of a stack not shown) passes nothing on by itself.
            if (isHidden() && parentWidget() && parentWidget()->layout())
                parentWidget()->layout()->invalidate();
        }
        return QScrollArea::eventFilter(watched, event);
    }

    // As wide as the form with room for the bar, so that only a short screen makes it scroll (vertically).
    QSize minimumSizeHint() const override
    {
        const QSize least = QScrollArea::minimumSizeHint();
        if (!widget())
            return least;
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        return QSize(widget()->minimumSizeHint().width() + bar + 2 * frameWidth(), least.height());
    }
};

} // namespace

namespace WindowFit {

QRect place(const QRect &wanted, const QMargins &frame, const QSize &minimum, const QRect &area, const QRect &anchor,
            const QRect &keepClear, bool keepPlace)
{
    if (area.isEmpty())
        return wanted;
    const QSize frameExtra(frame.left() + frame.right(), frame.top() + frame.bottom());
    QRect room = area;
    if (keepClear.isValid() && keepClear.intersects(area)) {
        QRect below = area;
        below.setTop(keepClear.bottom() + 1);
        // Below what stays in sight, when the window fits there at its least; else over it, on the whole area.
        if (below.height() - frameExtra.height() >= minimum.height())
            room = below;
    }
    const QSize most = room.size() - frameExtra;
    const QSize size = wanted.size().boundedTo(most).expandedTo(minimum);
    QRect outer(wanted.topLeft() - QPoint(frame.left(), frame.top()), size + frameExtra);
    if (!keepPlace)
        outer.moveCenter(anchor.isValid() ? anchor.center() : room.center());
    const int x = qBound(room.left(), outer.left(), qMax(room.left(), room.left() + room.width() - outer.width()));
    const int y = qBound(room.top(), outer.top(), qMax(room.top(), room.top() + room.height() - outer.height()));
    outer.moveTopLeft(QPoint(x, y));
    return outer.marginsRemoved(frame);
}

void markKeepClear(QWidget *widget)
{
    widget->setProperty(KeepClearProperty, true);
}

QRect keepClearArea(const QWidget *except)
{
    QRect r;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == except || !top->isVisible() || top->isMinimized())
            continue;
        for (QWidget *w : top->findChildren<QWidget *>()) {
            if (w->property(KeepClearProperty).toBool() && w->isVisible())
                r |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
        }
    }
    return r;
}

void placesItself(QWidget *window)
{
    window->setProperty(PlacesItselfProperty, true);
}

void fitEveryWindow(QWidget *owner)
{
    new Fitter(owner);
}

QScrollArea *scrollWidget(QWidget *content, QWidget *parent)
{
    auto *scroll = new FormScrollArea(parent);
    scroll->setObjectName(content->objectName() + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Tab goes through the form itself; the area brings the field that has the focus into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The form keeps its own look: the host's background shows through.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // Its fonts and styles applied now, so that what it asks for is known before its window is laid out.
    content->ensurePolished();
    scroll->setWidget(content);
    return scroll;
}

QScrollArea *scrollLayoutItem(QBoxLayout *box, int index)
{
    QLayoutItem *item = box->itemAt(index);
    QLayout *inner = item ? item->layout() : nullptr;
    QWidget *host = box->parentWidget();
    if (!inner || !host)
        return nullptr;
    const int stretch = box->stretch(index);
    box->takeAt(index);
    auto *content = new QWidget;
    content->setObjectName(inner->objectName() + QStringLiteral("Page"));
    content->setLayout(inner);
    QScrollArea *scroll = scrollWidget(content, host);
    scroll->setObjectName(inner->objectName() + QStringLiteral("Scroll"));
    box->insertWidget(index, scroll, stretch);
    return scroll;
}

} // namespace WindowFit

#include "WindowFit.moc"
