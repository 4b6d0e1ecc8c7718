#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// What the engine tells its service manager (systemd's notification socket; nothing when not started by one):
// READY=1, STATUS= lines, STOPPING=1, RELOADING=1, and the watchdog's keep-alive. The keep-alive is sent from
// a timer of the event loop that made this object, so a stalled loop stops it and the manager restarts the
// engine.
class ServiceNotifier : public QObject
{
    Q_OBJECT
public:
    explicit ServiceNotifier(QObject *parent = nullptr);

    // Whether a service manager listens (NOTIFY_SOCKET is set).
    bool isSupervised() const { return m_supervised; }
    // The manager's watchdog period in ms (0: none asked); the keep-alive goes at a third of it.
    qint64 watchdogMs() const { return m_watchdogMs; }

    void ready(const QString &status);
    void status(const QString &status);
    void reloading();
    void reloaded(const QString &status);
    void stopping();

private:
    void send(const QByteArray &state);
    bool m_supervised = false;
    qint64 m_watchdogMs = 0;
    QTimer m_keepAlive;
};
