#pragma once

#include <QProcess>
#include <QString>

// The device simulator as a child process in the test's own network namespace, on 127.0.0.1, playing three
// devices of different types that send no heartbeat and only answer discovery: the library knows them once it
// asks, and a device list has rows only after a refresh. Its output is kept for said().
class LoopbackSim
{
public:
    LoopbackSim() = default;
    LoopbackSim(const LoopbackSim &) = delete;
    LoopbackSim &operator=(const LoopbackSim &) = delete;
    ~LoopbackSim();

    // The serials of the devices it plays.
    static QString baseStation();
    static QString repeater();
    static QString wiredHost();

    // Starts it and waits up to 10 s until it says it is ready; false with the reason otherwise.
    bool start(QString *error);
    // Whether it printed `text` since it started.
    bool said(const QString &text);
    QProcess::ProcessState state() const { return m_proc.state(); }
    // Ends it by its process id.
    void stop();

private:
    QProcess m_proc;
    QString m_output;
};
