/*
 * Runs velsim inside a peer namespace and turns its standard output into a list of lines that
 * tests search by index. Output is read both on the process's signal and by waitFor() itself; both
 * go through readOutput(), which splits lines and filters out the dropped ones. A test can pass an
 * index from waitFor() to timeOf(), or use it as the start of a later search.
 */
#include "SimProcess.h"

#include "NetNs.h"

#include <QElapsedTimer>
#include <QTest>

#include <csignal>
#include <cstdio>

SimProcess::SimProcess(QObject *parent)
    : QObject(parent)
{
    // Only standard output is parsed; errors go straight to the test's own stderr.
    m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_proc, &QProcess::readyReadStandardOutput, this, &SimProcess::readOutput);
}

SimProcess::~SimProcess()
{
    stop();
}

bool SimProcess::start(const NetNs &ns, const QStringList &arguments)
{
    QStringList argv = ns.peerExec();
    argv << QStringLiteral(VELMS_APP_BIN_DIR "/velsim") << arguments;
    // "ip netns exec" enters the namespace and executes the program in its own process: the pid is velsim's.
    m_proc.start(argv.takeFirst(), argv);
    if (!m_proc.waitForStarted(5000))
        return false;
    // Expects a time stamp before the word, as in "0.012 ready ", so a "ready" elsewhere in a line
    // does not count.
    return waitFor(QRegularExpression(QStringLiteral("^\\s*[\\d.]+ ready ")), 5000) >= 0;
}

void SimProcess::command(const QByteArray &line)
{
    m_proc.write(line + '\n');
}

void SimProcess::stop()
{
    if (m_proc.state() == QProcess::NotRunning)
        return;
    const qint64 pid = m_proc.processId();
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
    if (!m_proc.waitForFinished(3000)) {
        m_proc.kill();
        m_proc.waitForFinished(3000);
    }
    // Collects what the simulator printed while it was ending.
    readOutput();
}

void SimProcess::readOutput()
{
    m_pending += m_proc.readAllStandardOutput();
    int nl;
    // Takes complete lines only; an unfinished one stays in m_pending until its newline arrives.
    while ((nl = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(m_pending.left(nl));
        m_pending.remove(0, nl + 1);
        // An empty pattern would match every line, so the default expression has to mean "drop
        // nothing". Dropped lines get no index.
        if (!m_dropped.pattern().isEmpty() && m_dropped.match(line).hasMatch()) {
            ++m_droppedCount;
            continue;
        }
        m_lines << line;
        if (qEnvironmentVariableIsSet("VELSIM_ECHO"))
            std::fprintf(stderr, "velsim| %s\n", qPrintable(line));
    }
}

int SimProcess::waitFor(const QRegularExpression &re, int timeoutMs, int from)
{
    QElapsedTimer t;
    t.start();
    // Kept across rounds, so each stored line is tested once.
    int next = from;
    for (;;) {
        readOutput();
        for (; next < m_lines.size(); ++next) {
            if (re.match(m_lines.at(next)).hasMatch())
                return next;
        }
        // Tested after the scan, so lines already collected are found even with a timeout of 0 or
        // after the process has ended.
        if (t.elapsed() > timeoutMs || m_proc.state() == QProcess::NotRunning)
            return -1;
        QTest::qWait(10);
    }
}

QList<QRegularExpressionMatch> SimProcess::matches(const QRegularExpression &re, int from) const
{
    QList<QRegularExpressionMatch> out;
    for (int i = from; i < m_lines.size(); ++i) {
        const QRegularExpressionMatch m = re.match(m_lines.at(i));
        if (m.hasMatch())
            out << m;
    }
    return out;
}

double SimProcess::timeOf(int index) const
{
    if (index < 0 || index >= m_lines.size())
        return -1;
    // The first space-separated field is the time: "12.5 ready" gives 12.5. A -1 from a failed
    // waitFor() gives -1 here too.
    return m_lines.at(index).trimmed().section(' ', 0, 0).toDouble();
}
