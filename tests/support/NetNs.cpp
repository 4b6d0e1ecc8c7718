/*
 * Builds isolated networks by moving the process into its own namespace and running the ip tool as
 * a child for each configuration step. enterPrivate() prepares loopback; addPeer() then joins that
 * namespace to a second, named one through a veth pair. The object remembers the name of the peer
 * namespace, which peerExec() uses as a command prefix and the destructor uses to delete it.
 */
#include "NetNs.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

int NetNs::run(const QStringList &argv)
{
    if (argv.isEmpty())
        return -1;
    // Owns the bytes that args points into, so it has to live until execvp() has run.
    std::vector<QByteArray> store;
    for (const QString &a : argv)
        store.push_back(a.toLocal8Bit());
    std::vector<char *> args;
    for (QByteArray &a : store)
        args.push_back(a.data());
    // execvp() finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execvp(args[0], args.data());
        // Reached only when execvp() fails. _exit() skips the exit handlers and stdio buffers
        // copied from the parent; 127 is the shell's code for a command not found.
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A child ended by a signal has no exit code and gives -1, which callers treat as a failure
    // like any nonzero code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool NetNs::enterPrivate(QString *error)
{
    if (unshare(CLONE_NEWNET) != 0) {
        if (error)
            *error = QStringLiteral("unshare(CLONE_NEWNET) failed: %1 (tests that open sockets must run as root)")
                         .arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (run({"ip", "link", "set", "lo", "up"}) != 0) {
        if (error)
            *error = QStringLiteral("could not bring up loopback in the new namespace (is iproute2 installed?)");
        return false;
    }
    if (run({"ip", "route", "add", "224.0.0.0/4", "dev", "lo", "src", "127.0.0.1"}) != 0) {
        if (error)
            *error = QStringLiteral("could not route multicast on loopback in the new namespace");
        return false;
    }
    return true;
}

bool NetNs::addPeer(const QString &localAddr, const QString &peerAddr, QString *error)
{
    static std::atomic<int> counter { 0 };
    const int n = counter++;
    // The process id and a counter keep names apart between test processes and between calls:
    // process 1234 gets velms-1234x0 and vl1234x0 first, then velms-1234x1 and vl1234x1.
    const QString tag = QStringLiteral("%1x%2").arg(getpid()).arg(n);
    const QString peer = QStringLiteral("velms-%1").arg(tag);
    // Interface names are limited to 15 characters.
    const QString localIf = QStringLiteral("vl%1").arg(tag).left(15);
    const QString peerIf = QStringLiteral("vp%1").arg(tag).left(15);
    auto fail = [&](const QString &what) {
        if (error)
            *error = what;
        return false;
    };
    if (run({"ip", "netns", "add", peer}) != 0)
        return fail(QStringLiteral("ip netns add %1 failed").arg(peer));
    // Set as soon as the namespace exists, so that the destructor deletes it even when a later
    // step fails.
    m_peer = peer;
    if (run({"ip", "link", "add", localIf, "type", "veth", "peer", "name", peerIf, "netns", peer}) != 0)
        return fail(QStringLiteral("could not create the veth pair"));
    m_localIf = localIf;
    const QStringList inPeer = peerExec();
    // The order matters: a route is accepted only on an interface that is up. On the local side it
    // is "replace" because enterPrivate() has already routed the same range to loopback, where
    // "add" would fail; the new peer namespace has no such route yet.
    const QList<QStringList> steps = {
        { "ip", "addr", "add", localAddr + "/24", "dev", localIf },
        { "ip", "link", "set", localIf, "up" },
        { "ip", "route", "replace", "224.0.0.0/4", "dev", localIf },
        inPeer + QStringList { "ip", "link", "set", "lo", "up" },
        inPeer + QStringList { "ip", "addr", "add", peerAddr + "/24", "dev", peerIf },
        inPeer + QStringList { "ip", "link", "set", peerIf, "up" },
        inPeer + QStringList { "ip", "route", "add", "224.0.0.0/4", "dev", peerIf },
    };
    for (const QStringList &step : steps) {
        if (run(step) != 0)
            return fail(QStringLiteral("step failed: %1").arg(step.join(' ')));
    }
    return true;
}

QStringList NetNs::peerExec() const
{
    return { "ip", "netns", "exec", m_peer };
}

NetNs::~NetNs()
{
    if (!m_peer.isEmpty())
        run({ "ip", "netns", "del", m_peer });
}
