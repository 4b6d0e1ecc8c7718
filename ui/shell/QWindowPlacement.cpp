#include "QWindowPlacement.h"

#include "settings/SettingsStore.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <limits>

namespace {

const QString KeyX = QStringLiteral("window/x");
const QString KeyY = QStringLiteral("window/y");
const QString KeyWidth = QStringLiteral("window/width");
const QString KeyHeight = QStringLiteral("window/height");
const QString KeyMaximised = QStringLiteral("window/maximised");
// Far beyond any desktop, small enough that sums of them cannot overflow.
constexpr int MaxCoordinate = 1000000;
constexpr int Unset = std::numeric_limits<int>::min();

qint64 area(const QRect &r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

} // namespace

QWindowPlacement::QWindowPlacement(QWidget *window, SettingsStore *store)
    : QObject(window)
    , m_window(window)
    , m_store(store)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(SaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &QWindowPlacement::save);
    m_window->installEventFilter(this);
}

QWindowPlacement::~QWindowPlacement() = default;

QRect QWindowPlacement::fit(const QRect &wanted, const QVector<QRect> &available, int primary)
{
    if (available.isEmpty())
        return wanted;
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < available.size(); ++i) {
        const qint64 a = area(available.at(i).intersected(wanted));
        if (a > bestArea) {
            bestArea = a;
            best = i;
        }
    }
    if (best < 0)
        best = qBound(0, primary, available.size() - 1);
    const QRect screen = available.at(best);
    const QSize size = wanted.size().boundedTo(screen.size());
    const int x = qBound(screen.left(), wanted.left(), screen.left() + screen.width() - size.width());
    const int y = qBound(screen.top(), wanted.top(), screen.top() + screen.height() - size.height());
    return QRect(QPoint(x, y), size);
}

void QWindowPlacement::restore()
{
    QVector<QRect> available;
    int primary = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen == QGuiApplication::primaryScreen())
            primary = available.size();
        available << screen->availableGeometry();
    }
    const int x = m_store->intValue(KeyX, Unset, -MaxCoordinate, MaxCoordinate);
    const int y = m_store->intValue(KeyY, Unset, -MaxCoordinate, MaxCoordinate);
    const int width = m_store->intValue(KeyWidth, Unset, 1, MaxCoordinate);
    const int height = m_store->intValue(KeyHeight, Unset, 1, MaxCoordinate);
    const bool maximised = m_store->boolValue(KeyMaximised, false);
    const bool stored = x != Unset && y != Unset && width != Unset && height != Unset;
    QRect wanted;
    if (stored) {
        wanted = QRect(x, y, width, height);
    } else {
        // Its own size, or what its texts ask for when that is more (English is wider), within the screen.
        wanted = QRect(QPoint(), m_window->size().expandedTo(m_window->sizeHint()));
        if (!available.isEmpty())
            wanted.moveCenter(available.at(primary).center());
    }
    const QRect placed = fit(wanted, available, primary);
    m_window->setGeometry(placed);
    if (maximised)
        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    m_written = stored ? wanted : QRect();
    m_writtenMaximised = maximised;
}

bool QWindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            if (m_window->isVisible())
                m_saveTimer.start();
            break;
        case QEvent::Hide:
            // Closing hides the window first: what was changed in the last moments is kept too.
            if (m_saveTimer.isActive())
                save();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void QWindowPlacement::save()
{
    m_saveTimer.stop();
    const Qt::WindowStates state = m_window->windowState();
    // A minimised or full-screen window is not a place to come back to; its state before is kept as written.
    if (state & (Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    const bool maximised = state & Qt::WindowMaximized;
    const QRect normal = maximised ? m_window->normalGeometry() : m_window->geometry();
    if (maximised == m_writtenMaximised && (!normal.isValid() || normal == m_written))
        return;
    if (normal.isValid() && normal != m_written) {
        m_store->setValue(KeyX, normal.x());
        m_store->setValue(KeyY, normal.y());
        m_store->setValue(KeyWidth, normal.width());
        m_store->setValue(KeyHeight, normal.height());
        m_written = normal;
    }
    if (maximised != m_writtenMaximised) {
        m_store->setValue(KeyMaximised, maximised);
        m_writtenMaximised = maximised;
    }
}
