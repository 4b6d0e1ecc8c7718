#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP as Qt signals on the thread that made the object: the handlers only write a
// byte to a pipe, the event loop does the work. One object per process.
class EngineSignals : public QObject
{
    Q_OBJECT
public:
    explicit EngineSignals(QObject *parent = nullptr);
    ~EngineSignals() override;
    // False when the pipe or the handlers could not be set up (the engine then cannot be stopped cleanly).
    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void stopRequested(int signalNumber);
    void reloadRequested();

private:
    void drain();
    QSocketNotifier *m_notifier = nullptr;
};
