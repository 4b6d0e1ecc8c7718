#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>
#include <QVector>

class QWidget;
class SettingsStore;

// Keeps a top-level window's maximised state, size and position in the settings store (section "window", this
// PC's own: never in a site file nor in the trail) and puts the window back where it was left, inside what the
// screens offer now, so that a window never opens off-screen or larger than its screen.
class QWindowPlacement : public QObject
{
    Q_OBJECT
public:
    // window: the one placed, which also owns this object; store: not owned, outlives the window.
    QWindowPlacement(QWidget *window, SettingsStore *store);
    ~QWindowPlacement() override;

    // Before the window is first shown: its normal geometry as last left (or its own size, centred on the
    // primary screen, when nothing usable is stored) fitted to the screens, and maximised when it was.
    void restore();

    // Where a window of normal geometry `wanted` opens: on the screen whose available area holds most of it (the
    // primary one when it lies on none, say on a screen no longer attached), no larger than that area and wholly
    // inside it. An empty `available` leaves `wanted` as it is.
    static QRect fit(const QRect &wanted, const QVector<QRect> &available, int primary);

    // How long the placement waits after the last move or resize before it writes, so that a drag writes once.
    static constexpr int SaveDelayMs = 500;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Writes the window's normal geometry and maximised state when they differ from what was last written.
    void save();

    QWidget *m_window;
    SettingsStore *m_store;
    QTimer m_saveTimer;
    QRect m_written;
    bool m_writtenMaximised = false;
};
