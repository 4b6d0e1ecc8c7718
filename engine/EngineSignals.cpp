/*
 * Carries process signals into the event loop through a pipe: onSignal() writes the number, the
 * notifier wakes drain(), and drain() emits the matching Qt signal. The pipe is file-wide because
 * a signal handler receives no object pointer.
 */
#include "EngineSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = { -1, -1 };

void onSignal(int number)
{
    // Only async-signal-safe work here: the signal's number to the event loop.
    const unsigned char byte = static_cast<unsigned char>(number);
    (void)!::write(g_pipe[1], &byte, 1);
}
} // namespace

EngineSignals::EngineSignals(QObject *parent)
    : QObject(parent)
{
    // A pipe that already exists belongs to another object; this one then stays without a
    // notifier, and its destructor leaves pipe and handlers alone. Non-blocking ends keep the
    // handler from hanging on a full pipe and let drain() finish on an empty one.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EngineSignals::drain);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : { SIGTERM, SIGINT, SIGHUP })
        sigaction(s, &sa, nullptr);
}

EngineSignals::~EngineSignals()
{
    if (!m_notifier)
        return;
    // Default actions come back before the pipe closes, so no later signal makes the handler write
    // to a closed descriptor.
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int s : { SIGTERM, SIGINT, SIGHUP })
        sigaction(s, &sa, nullptr);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void EngineSignals::drain()
{
    unsigned char bytes[64];
    ssize_t n;
    while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == SIGHUP)
                emit reloadRequested();
            else
                emit stopRequested(bytes[i]);
        }
    }
}
