#pragma once

#include <QString>
#include <QStringList>

// Network namespaces for tests that open sockets: nothing a test sends may reach the machine's real
// interfaces. Linux only; a test that cannot create its namespace must fail, never fall back.
class NetNs
{
public:
    // Moves the calling process (call it before any thread exists) into a fresh network namespace
    // with loopback up and the multicast range routed on it (source 127.0.0.1).
    static bool enterPrivate(QString *error);

    NetNs() = default;
    ~NetNs();
    NetNs(const NetNs &) = delete;
    NetNs &operator=(const NetNs &) = delete;

    // A veth pair: one end (localIf) in the caller's namespace with localAddr/24, the other in a new named
    // namespace with peerAddr/24; the multicast range is routed on both ends. For a device on its own address.
    bool addPeer(const QString &localAddr, const QString &peerAddr, QString *error);

    QString peerName() const { return m_peer; }
    QString localInterface() const { return m_localIf; }
    // Prefix that runs a command inside the peer namespace: {"ip", "netns", "exec", name}.
    QStringList peerExec() const;

    // Runs a command (argv form) and returns its exit code; output goes to the test's stderr.
    static int run(const QStringList &argv);

private:
    QString m_peer;
    QString m_localIf;
};
