#include "SimPlatform.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace SimPlatform {

#ifdef Q_OS_UNIX
// Self-pipe: the signal handler may only write a byte; the event loop reads it and quits.
static int s_quitPipe[2] = { -1, -1 };

static void onSignal(int)
{
    const char b = 1;
    const ssize_t ignored = ::write(s_quitPipe[1], &b, 1);
    (void)ignored;
}

bool installQuitHandler()
{
    if (::pipe(s_quitPipe) != 0)
        return false;
    ::fcntl(s_quitPipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(s_quitPipe[1], F_SETFL, O_NONBLOCK);
    auto *n = new QSocketNotifier(s_quitPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(n, &QSocketNotifier::activated, n, [n]() {
        char buf[16];
        while (::read(s_quitPipe[0], buf, sizeof buf) > 0) { }
        n->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &sa, nullptr) == 0 && ::sigaction(SIGTERM, &sa, nullptr) == 0;
}

bool watchStdin(QObject *context, std::function<void(const QByteArray &)> onLine, std::function<void()> onEnd)
{
    auto *n = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, context);
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(n, &QSocketNotifier::activated, context, [n, pending, onLine, onEnd]() {
        char buf[4096];
        const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
        if (got <= 0) {
            n->setEnabled(false);
            if (!pending->isEmpty())
                onLine(*pending);
            pending->clear();
            onEnd();
            return;
        }
        pending->append(buf, int(got));
        int nl;
        while ((nl = pending->indexOf('\n')) >= 0) {
            QByteArray line = pending->left(nl);
            pending->remove(0, nl + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            onLine(line);
        }
    });
    return true;
}
#else
bool installQuitHandler()
{
    return false;
}

bool watchStdin(QObject *, std::function<void(const QByteArray &)>, std::function<void()>)
{
    return false;
}
#endif

} // namespace SimPlatform
