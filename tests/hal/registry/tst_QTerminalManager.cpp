#include "registry/QDataProcess.h"
#include "registry/QTerminalManager.h"
#include "VelHalDef.h"

#include <QtTest>

using Terminals = QVector<QPair<int, int>>; // (ID, status) in registration order

namespace {
// What one broadcast put on the wire as records: type and length bytes, then the value, in hex.
QStringList broadcast(QTerminalManager &manager)
{
    QStringList records;
    QDataProcess routing;
    QObject::connect(&manager, &QTerminalManager::sendTlvData, &routing, &QDataProcess::on_sendTlvData);
    // Copied during the emission: the buffers are reused afterwards.
    QObject::connect(&routing, &QDataProcess::sendDataRelay, [&records](void *pData, uint len) {
        records << QByteArray(static_cast<const char *>(pData), int(len)).toHex(' ').toUpper();
    });
    manager.on_TerminalCallCtrlSend();
    return records;
}

QString idsHex(int first, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("%1").arg(first + i, 2, 16, QLatin1Char('0')).toUpper();
    return out.join(QLatin1Char(' '));
}
}

class tst_QTerminalManager : public QObject
{
    Q_OBJECT
private slots:
    void broadcast_data();
    void broadcast();
    void registrationKeepsOneEntryPerId();
    void unknownIdsAreIgnored();
    void statusReport_data();
    void statusReport();
};

void tst_QTerminalManager::broadcast_data()
{
    QTest::addColumn<Terminals>("terminals");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("none") << Terminals {} << QStringList {};
    QTest::newRow("three terminals, two statuses")
        << Terminals { { 5, 2 }, { 7, 2 }, { 9, 4 } } << QStringList { "0A 05 FF 02 02 05 07", "0A 04 FF 04 01 09" };
    QTest::newRow("statuses go out as 1, 3, 2, 4")
        << Terminals { { 1, 4 }, { 2, 2 }, { 3, 3 }, { 4, 1 }, { 5, 3 } }
        << QStringList { "0A 04 FF 01 01 04", "0A 05 FF 03 02 03 05", "0A 04 FF 02 01 02", "0A 04 FF 04 01 01" };
    QTest::newRow("ID 258 is sent as 2") << Terminals { { 258, 2 } } << QStringList { "0A 04 FF 02 01 02" };
    QTest::newRow("ID 200 keeps its high bit") << Terminals { { 200, 2 } } << QStringList { "0A 04 FF 02 01 C8" };
    QTest::newRow("statuses outside 1-4 are not sent") << Terminals { { 1, 0 }, { 2, 5 }, { 3, -1 } } << QStringList {};

    Terminals twentyFive;
    for (int id = 1; id <= 25; ++id)
        twentyFive.append({ id, 1 });
    QTest::newRow("25 terminals: 20 then 5")
        << twentyFive << QStringList { "0A 17 FF 01 14 " + idsHex(1, 20), "0A 08 FF 01 05 " + idsHex(21, 5) };

    Terminals twenty;
    for (int id = 101; id <= 120; ++id)
        twenty.append({ id, 3 });
    QTest::newRow("exactly 20: one full record, no empty one")
        << twenty << QStringList { "0A 17 FF 03 14 " + idsHex(101, 20) };
}

void tst_QTerminalManager::broadcast()
{
    QFETCH(Terminals, terminals);
    QFETCH(QStringList, records);
    QTerminalManager manager;
    for (const auto &t : terminals) {
        manager.addTerminal(t.first);
        manager.setTerminalStatus(t.first, t.second);
    }
    QCOMPARE(::broadcast(manager), records);
}

void tst_QTerminalManager::registrationKeepsOneEntryPerId()
{
    QTerminalManager manager;
    manager.addTerminal(5);
    QCOMPARE(manager.getTerminalStatus(5), int(TERMINAL_CALL_SEND_RECV));
    manager.setTerminalStatus(5, TERMINAL_CALL_NONE);
    manager.addTerminal(5);
    QCOMPARE(manager.getTerminalStatus(5), int(TERMINAL_CALL_NONE));
    QCOMPARE(::broadcast(manager), QStringList { "0A 04 FF 01 01 05" });

    manager.removeTerminal(5);
    QCOMPARE(manager.getTerminalStatus(5), int(TERMINAL_CALL_UNREGISTERED));
    QCOMPARE(::broadcast(manager), QStringList {});
    manager.addTerminal(5);
    QCOMPARE(manager.getTerminalStatus(5), int(TERMINAL_CALL_SEND_RECV));
}

void tst_QTerminalManager::unknownIdsAreIgnored()
{
    QTerminalManager manager;
    manager.addTerminal(1);
    manager.removeTerminal(2);
    manager.setTerminalStatus(2, TERMINAL_CALL_NONE);
    QCOMPARE(manager.getTerminalStatus(2), int(TERMINAL_CALL_UNREGISTERED));
    QCOMPARE(manager.getTerminalStatus(1), int(TERMINAL_CALL_SEND_RECV));
}

void tst_QTerminalManager::statusReport_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("statusOf2");
    QTest::addColumn<int>("statusOf258");
    // Announced as "id:status": a report that changes a status is announced like the operator's change.
    QTest::addColumn<QStringList>("announced");

    QTest::newRow("ID 2 updates 2, not 258") << QByteArray("\x02\x01", 2) << 1 << 4 << QStringList { "2:1" };
    QTest::newRow("longer value uses the first two bytes")
        << QByteArray("\x02\x03\x09", 3) << 3 << 4 << QStringList { "2:3" };
    QTest::newRow("same status is no change") << QByteArray("\x02\x04", 2) << 4 << 4 << QStringList {};
    QTest::newRow("one byte carries no status") << QByteArray("\x02", 1) << 4 << 4 << QStringList {};
    QTest::newRow("empty value") << QByteArray() << 4 << 4 << QStringList {};
    QTest::newRow("unregistered ID") << QByteArray("\x07\x01", 2) << 4 << 4 << QStringList {};
}

void tst_QTerminalManager::statusReport()
{
    QFETCH(QByteArray, value);
    QFETCH(int, statusOf2);
    QFETCH(int, statusOf258);
    QFETCH(QStringList, announced);
    QTerminalManager manager;
    manager.addTerminal(258);
    manager.addTerminal(2);
    QStringList seen;
    connect(&manager, &QTerminalManager::terminalStatusChanged, this,
            [&](int id, int status) { seen << QStringLiteral("%1:%2").arg(id).arg(status); });
    // The value is handed over with its exact length: a short one must not be read beyond.
    QByteArray exact = value;
    manager.on_reportTerminalCallStatus(QDataProcess::TlvTerminalCallStatus, uint(exact.size()),
                                        exact.isEmpty() ? nullptr : exact.data());
    QCOMPARE(manager.getTerminalStatus(2), statusOf2);
    QCOMPARE(manager.getTerminalStatus(258), statusOf258);
    QCOMPARE(seen, announced);
}

QTEST_GUILESS_MAIN(tst_QTerminalManager)
#include "tst_QTerminalManager.moc"
