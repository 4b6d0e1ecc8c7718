/*
 * Two independent checks of the network the process runs in: one lists its interfaces, the other
 * sends a datagram to a multicast group and receives it on a second socket.
 */
#include "NetNsTestMain.h"

#include <QNetworkInterface>
#include <QUdpSocket>

// The harness itself: the test process sees only its own namespace's interfaces, and group traffic
// loops back on it.
class tst_NetNs : public QObject
{
    Q_OBJECT
private slots:
    void onlyPrivateInterfacesAreVisible();
    void multicastLoopsBackInsideTheNamespace();
};

void tst_NetNs::onlyPrivateInterfacesAreVisible()
{
    QStringList names;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        names << i.name();
    QCOMPARE(names, QStringList { "lo" });
}

void tst_NetNs::multicastLoopsBackInsideTheNamespace()
{
    QUdpSocket rx;
    QVERIFY(rx.bind(QHostAddress::AnyIPv4, 23499, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    // Joining needs a bound socket, so bind() comes first.
    QVERIFY(rx.joinMulticastGroup(QHostAddress("224.0.0.100")));
    QUdpSocket tx;
    QCOMPARE(tx.writeDatagram("ping", QHostAddress("224.0.0.100"), 23499), qint64(4));
    QTRY_VERIFY(rx.hasPendingDatagrams());
    QHostAddress from;
    QByteArray buf(16, 0);
    const qint64 n = rx.readDatagram(buf.data(), buf.size(), &from);
    // Only the 4 bytes received are compared; the other 12 of the buffer are still zeros.
    QCOMPARE(buf.left(int(n)), QByteArray("ping"));
    // A loopback source address shows that the datagram went out through lo.
    QCOMPARE(from.toString(), QStringLiteral("127.0.0.1"));
}

VELMS_NETNS_TEST_MAIN(tst_NetNs)
#include "tst_NetNs.moc"
