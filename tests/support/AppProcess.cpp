/*
 * Runs a program as a child process and gathers its standard error in a buffer that the waiting
 * methods and output() share. start() comes first. The destructor kills a child that is still
 * running.
 */
#include "AppProcess.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <csignal>

AppProcess::~AppProcess()
{
    if (m_proc.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_proc.processId()), SIGKILL);
        m_proc.waitForFinished(5000);
    }
}

bool AppProcess::start(const QString &dataDir, const QStringList &arguments, const QStringList &extraEnv,
                       const QString &program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("VELMS_DATA_DIR"));
    for (const QString &e : extraEnv) {
        const int eq = e.indexOf(QLatin1Char('='));
        // An entry without '=' also removes the variable, since left(-1) is the whole string. "A="
        // has eq 1 and size 2, so A is removed; "A=b" sets it.
        if (eq < 0 || eq == e.size() - 1)
            env.remove(e.left(eq));
        else
            env.insert(e.left(eq), e.mid(eq + 1));
    }
    m_proc.setProcessEnvironment(env);
    m_proc.setProcessChannelMode(QProcess::SeparateChannels);
    m_proc.setStandardOutputFile(QProcess::nullDevice());
    m_proc.start(QStringLiteral(VELMS_APP_BIN_DIR "/") + program,
                 QStringList { QStringLiteral("--data-dir"), dataDir } + arguments);
    return m_proc.waitForStarted(5000);
}

void AppProcess::signal(int sig)
{
    // After the child ends processId() is 0, and kill(0, sig) would signal the test's own process
    // group.
    if (m_proc.state() != QProcess::NotRunning)
        ::kill(pid_t(m_proc.processId()), sig);
}

bool AppProcess::waitForExit(int timeoutMs)
{
    const bool ended = m_proc.state() == QProcess::NotRunning || m_proc.waitForFinished(timeoutMs);
    m_output += m_proc.readAllStandardError();
    return ended;
}

bool AppProcess::waitForOutput(const QString &text, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        m_output += m_proc.readAllStandardError();
        // Searching the whole buffer also finds text split between two reads or gathered before
        // this call.
        if (QString::fromUtf8(m_output).contains(text))
            return true;
        if (t.elapsed() >= timeoutMs || m_proc.state() == QProcess::NotRunning)
            return QString::fromUtf8(m_output + m_proc.readAllStandardError()).contains(text);
        // Short waits let the deadline and the child's end be checked again.
        m_proc.waitForReadyRead(50);
    }
}

QString AppProcess::output()
{
    m_output += m_proc.readAllStandardError();
    return QString::fromUtf8(m_output);
}
