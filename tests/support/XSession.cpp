/*
 * Runs a private X server as a child process and points DISPLAY at it. start() checks the tools,
 * forks Xvfb, reads the display number it picked through a pipe, and can then fork openbox and
 * poll until it answers. The pids kept in the members let the destructor end both children, also
 * after a start() that failed halfway.
 */
#include "XSession.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

bool XSession::start(const QSize &screen, bool windowManager)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || (windowManager && openbox.isEmpty())
        || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) {
        m_why = QStringLiteral("needs Xvfb, openbox, xwininfo and xprop (packages xvfb openbox x11-utils)");
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        m_why = QStringLiteral("no pipe for Xvfb's display number");
        return false;
    }
    const QByteArray size = QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height()) + "x24";
    m_xvfb = fork();
    if (m_xvfb == 0) {
        close(fds[0]);
        // The write end stays open across the exec because pipe() sets no close-on-exec flag.
        const QByteArray fd = QByteArray::number(fds[1]);
        execl(qPrintable(xvfb), "Xvfb", "-displayfd", fd.constData(), "-nolisten", "tcp", "-screen", "0",
              size.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    // With the parent's copy closed, read() returns 0 if Xvfb exits without writing or fork()
    // failed, instead of blocking.
    close(fds[1]);
    char buf[16] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n <= 0) {
        m_why = QStringLiteral("Xvfb named no display");
        return false;
    }
    // A reply of 99 and a newline gives :99.
    const QByteArray display = ":" + QByteArray(buf, int(n)).trimmed();
    qputenv("DISPLAY", display);
    if (!windowManager)
        return true;
    m_wm = fork();
    if (m_wm == 0) {
        execl(qPrintable(openbox), "openbox", "--sm-disable", static_cast<char *>(nullptr));
        _exit(127);
    }
    // The manager is up once it has named itself on the root window.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        QProcess p;
        p.start(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
        p.waitForFinished(2000);
        if (p.readAllStandardOutput().contains("window id"))
            return true;
        usleep(100 * 1000);
    }
    m_why = QStringLiteral("openbox did not start");
    return false;
}

XSession::~XSession()
{
    // The window manager goes first, while its server still runs. The check below keeps out -1,
    // which kill() takes as every process it may signal.
    for (pid_t pid : { m_wm, m_xvfb }) {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
}
