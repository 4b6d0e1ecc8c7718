#include "support/NetNsTestMain.h"

#include <QProcess>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The simulator's start on a host where it cannot work: it ends at once and its message names the system's
// reason, not Qt's "Unknown error".
class tst_SimEngine : public QObject
{
    Q_OBJECT
private slots:
    void startFailureNamesTheSystemsReason_data();
    void startFailureNamesTheSystemsReason();
};

void tst_SimEngine::startFailureNamesTheSystemsReason_data()
{
    QTest::addColumn<QStringList>("prefix");
    QTest::addColumn<bool>("holdPort");
    QTest::addColumn<QString>("message");

    // A namespace of its own with loopback down: no route for the groups, so the join fails with ENODEV.
    QTest::newRow("join without a multicast route")
        << QStringList { "unshare", "-n" } << false
        << QStringLiteral("velsim: cannot join group 224.0.0.100: ") + QString::fromLocal8Bit(std::strerror(ENODEV));
    // The test's namespace, where a socket that allows no sharing holds the port.
    QTest::newRow("bind on a port held without sharing")
        << QStringList() << true
        << QStringLiteral("velsim: cannot bind port 23458: ") + QString::fromLocal8Bit(std::strerror(EADDRINUSE));
}

void tst_SimEngine::startFailureNamesTheSystemsReason()
{
    QFETCH(QStringList, prefix);
    QFETCH(bool, holdPort);
    QFETCH(QString, message);

    int holder = -1;
    if (holdPort) {
        holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        QVERIFY(holder >= 0);
        sockaddr_in sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sin_family = AF_INET;
        sa.sin_port = htons(23458);
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
        QVERIFY2(::bind(holder, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0, std::strerror(errno));
    }
    QStringList argv = prefix;
    argv << QStringLiteral(VELMS_APP_BIN_DIR "/velsim") << "--no-stdin"
         << "--quiet"
         << "--exit-after"
         << "5"
         << "--devices"
         << "0";
    QProcess sim;
    sim.start(argv.takeFirst(), argv);
    const bool ended = sim.waitForFinished(10000);
    if (holder >= 0)
        ::close(holder);
    if (!ended) {
        sim.kill();
        sim.waitForFinished();
        QFAIL("velsim did not end at once");
    }
    QCOMPARE(sim.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(sim.readAllStandardError()).trimmed(), message);
}

VELMS_NETNS_TEST_MAIN(tst_SimEngine)
#include "tst_SimEngine.moc"
