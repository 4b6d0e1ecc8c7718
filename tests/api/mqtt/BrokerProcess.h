#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Debian's mosquitto broker as a child process of the test, on 127.0.0.1 of the test's own network namespace,
// from a configuration file the test writes. Ended by its process id.
class BrokerProcess
{
public:
    ~BrokerProcess();

    // persistent: sessions and their queued messages (and the retained ones) survive a restart.
    bool start(int port, bool persistent, QString *error);
    // SIGTERM (a persistent broker writes its store), then waits for the end.
    void stop();
    bool isRunning() const { return m_proc.state() != QProcess::NotRunning; }
    QString output();

    // A TCP port free now on 127.0.0.1.
    static int freePort();

private:
    QProcess m_proc;
    QTemporaryDir m_dir;
    QByteArray m_output;
};
