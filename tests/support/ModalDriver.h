#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on the next modal window as soon as it is up, so that a test can drive a dialog or message box that
// the code under test runs with exec(). Gives up after `timeoutMs`, closing nothing. The returned watcher is
// null once it acted or gave up: a test that expects no window waits for that before showing one of its own,
// so a watcher still waiting on a loaded machine cannot take the next window.
inline QPointer<QTimer> whenModalShown(std::function<void(QWidget *)> act, int timeoutMs = 5000)
{
    auto *poll = new QTimer;
    auto remaining = std::make_shared<int>(timeoutMs / 10);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, remaining, act] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        } else if (--*remaining <= 0) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
    return QPointer<QTimer>(poll);
}
