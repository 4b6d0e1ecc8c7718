/*
 * Sends state lines to the service manager through send(), which drops them when NOTIFY_SOCKET was
 * unset or empty at construction.
 */
#include "ServiceNotifier.h"

#include <systemd/sd-daemon.h>

#include <cstdint>

ServiceNotifier::ServiceNotifier(QObject *parent)
    : QObject(parent)
{
    m_supervised = !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET");
    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
        m_watchdogMs = qint64(usec / 1000);
        // A 30 s watchdog gives 30000 ms and a keep-alive every 10000 ms. The lower bound matters
        // below 3 ms, where the division yields 0 and the timer would fire on every pass of the
        // loop.
        m_keepAlive.setInterval(int(qMax<qint64>(1, m_watchdogMs / 3)));
        connect(&m_keepAlive, &QTimer::timeout, this, [this] { send("WATCHDOG=1"); });
        m_keepAlive.start();
    }
}

void ServiceNotifier::ready(const QString &text)
{
    send("READY=1\nSTATUS=" + text.toUtf8());
}

void ServiceNotifier::status(const QString &text)
{
    send("STATUS=" + text.toUtf8());
}

void ServiceNotifier::reloading()
{
    send("RELOADING=1");
}

void ServiceNotifier::reloaded(const QString &text)
{
    // The repeated READY=1 ends the reload that RELOADING=1 announced.
    send("READY=1\nSTATUS=" + text.toUtf8());
}

void ServiceNotifier::stopping()
{
    m_keepAlive.stop();
    send("STOPPING=1");
}

void ServiceNotifier::send(const QByteArray &state)
{
    if (m_supervised)
        sd_notify(0, state.constData());
}
