#pragma once

#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

class NetNs;

// The device simulator as a child process inside a peer network namespace: its output lines are collected
// so that a test can wait for what the devices saw, and it takes commands on its standard input.
class SimProcess : public QObject
{
    Q_OBJECT
public:
    explicit SimProcess(QObject *parent = nullptr);
    ~SimProcess() override;

    // Starts velsim (from the application binary directory) inside the peer namespace of `ns`.
    bool start(const NetNs &ns, const QStringList &arguments);
    void command(const QByteArray &line);
    // Ends the simulator by its process id (SIGTERM, then SIGKILL when it does not end).
    void stop();

    QStringList lines() const { return m_lines; }
    // Lines matching `re` are counted but not kept (a flood makes the simulator print one per datagram it
    // hears, its own included; keeping them would grow the test's memory, not the library's).
    void dropLines(const QRegularExpression &re) { m_dropped = re; }
    int droppedLines() const { return m_droppedCount; }
    // Index of the first line from `from` on that matches, waiting up to timeoutMs; -1 when none came.
    int waitFor(const QRegularExpression &re, int timeoutMs, int from = 0);
    // All matches from line `from` on.
    QList<QRegularExpressionMatch> matches(const QRegularExpression &re, int from = 0) const;
    // Seconds since the simulator started, as it prints at the start of line `index`.
    double timeOf(int index) const;

private:
    void readOutput();

    QProcess m_proc;
    QByteArray m_pending;
    QStringList m_lines;
    QRegularExpression m_dropped;
    int m_droppedCount = 0;
};
