#pragma once

#include "StartTiming.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

// Installed on the application of a started child: prints the time since `spawnedNs` at the first paint of a
// main window, then ends the event loop half a second later (what start-up left for later still runs before the
// process ends, as it would on screen).
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(qint64 spawnedNs)
        : m_spawnedNs(spawnedNs)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint && qobject_cast<QMainWindow *>(watched)) {
            m_done = true;
            std::printf("painted %.1f\n", (StartTiming::monotonicNs() - m_spawnedNs) / 1e6);
            std::fflush(stdout);
            QTimer::singleShot(500, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    qint64 m_spawnedNs;
    bool m_done = false;
};
