#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The real program (VelMsUi, or another executable, from the application binary directory) as a child process on a data
// directory of the test's, on the offscreen platform unless the test says otherwise; it inherits the test's network
// namespace. Its standard error is collected.
class AppProcess
{
public:
    ~AppProcess();

    // Starts it with --data-dir and `arguments`; extraEnv entries are NAME=VALUE (an empty value removes it).
    // program: an executable of the application directory (the engine "velmsd" instead of the window).
    bool start(const QString &dataDir, const QStringList &arguments = {}, const QStringList &extraEnv = {},
               const QString &program = QStringLiteral("VelMsUi"));
    // Sends a signal by the process id.
    void signal(int sig);
    // Waits for the end; false when it did not end within timeoutMs.
    bool waitForExit(int timeoutMs);
    // Waits until standard error holds `text`; false after timeoutMs.
    bool waitForOutput(const QString &text, int timeoutMs);
    int exitCode() const { return m_proc.exitCode(); }
    bool crashed() const { return m_proc.exitStatus() != QProcess::NormalExit; }
    QString output();
    QProcess &process() { return m_proc; }

private:
    QProcess m_proc;
    QByteArray m_output;
};
