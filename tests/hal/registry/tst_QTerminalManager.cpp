/*
 * Checks how QTerminalManager registers terminals, keeps a status for each and broadcasts them as
 * call-control records. The helper joins the manager to a real QDataProcess, so the expected hex
 * strings cover the grouping by status as well as the type and length bytes in front. Statuses
 * reach a terminal by two ways: setTerminalStatus, which decides what is broadcast, and
 * on_reportTerminalCallStatus, whose value is kept apart and must not change the broadcast.
 */
#include "VelHalDef.h"
#include "registry/QDataProcess.h"
#include "registry/QTerminalManager.h"

#include <QtTest>

using Terminals = QVector<QPair<int, int>>; // (ID, status) in registration order

namespace {
// What one broadcast put on the wire as records: type and length bytes, then the value, in hex.
QStringList broadcast(QTerminalManager &manager)
{
    QStringList records;
    // A local object, so its connections end with the call. A test can broadcast several times on
    // one manager without collecting the same record twice.
    QDataProcess routing;
    QObject::connect(&manager, &QTerminalManager::sendTlvData, &routing, &QDataProcess::on_sendTlvData);
    // Copied during the emission: the buffers are reused afterwards.
    QObject::connect(&routing, &QDataProcess::sendDataRelay, [&records](void *pData, uint len) {
        records << QByteArray(static_cast<const char *>(pData), int(len)).toHex(' ').toUpper();
    });
    manager.on_TerminalCallCtrlSend();
    return records;
}

// Consecutive IDs as two-digit hex: idsHex(21, 5) gives "15 16 17 18 19".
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
    // The first record reads: type 0A, 5 value bytes, FF, status 2, 2 terminals, IDs 5 and 7.
    // Terminal 9 has another status and gets its own record. Statuses 1 and 3 have no terminal and
    // send nothing.
    QTest::newRow("three terminals, two statuses")
        << Terminals { { 5, 2 }, { 7, 2 }, { 9, 4 } } << QStringList { "0A 05 FF 02 02 05 07", "0A 04 FF 04 01 09" };
    // The order is fixed by status, not by registration. Within a status the IDs follow
    // registration, as with 03 and 05.
    QTest::newRow("statuses go out as 1, 3, 2, 4")
        << Terminals { { 1, 4 }, { 2, 2 }, { 3, 3 }, { 4, 1 }, { 5, 3 } }
        << QStringList { "0A 04 FF 01 01 04", "0A 05 FF 03 02 03 05", "0A 04 FF 02 01 02", "0A 04 FF 04 01 01" };
    // One byte per terminal: a larger ID would switch the terminal of its low 8 bits (300 would be 44).
    QTest::newRow("IDs outside 1-255 are never sent")
        << Terminals { { 300, 2 }, { 5, 2 }, { 256, 2 }, { 0, 2 }, { 258, 2 } } << QStringList { "0A 04 FF 02 01 05" };
    QTest::newRow("ID 255 is the last one sent") << Terminals { { 255, 2 } } << QStringList { "0A 04 FF 02 01 FF" };
    QTest::newRow("ID 200 keeps its high bit") << Terminals { { 200, 2 } } << QStringList { "0A 04 FF 02 01 C8" };
    QTest::newRow("statuses outside 1-4 are not sent") << Terminals { { 1, 0 }, { 2, 5 }, { 3, -1 } } << QStringList {};

    Terminals twentyFive;
    for (int id = 1; id <= 25; ++id)
        twentyFive.append({ id, 1 });
    // A record names at most 20 terminals. The first has 3 + 20 = 23 value bytes (17) with the
    // count 14, the second 3 + 5 = 8 with the count 05.
    QTest::newRow("25 terminals: 20 then 5")
        << twentyFive << QStringList { "0A 17 FF 01 14 " + idsHex(1, 20), "0A 08 FF 01 05 " + idsHex(21, 5) };

    // The edge of the split: the twentieth ID fills the record, and no second one with the count 0
    // may follow.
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
        // Registered first, because a status for an unknown ID is ignored. For IDs such as 300
        // neither call has an effect.
        manager.addTerminal(t.first);
        manager.setTerminalStatus(t.first, t.second);
    }
    // The :: is needed: inside the class the plain name would find this test slot instead of the
    // helper.
    QCOMPARE(::broadcast(manager), records);
}

void tst_QTerminalManager::registrationKeepsOneEntryPerId()
{
    QTerminalManager manager;
    manager.addTerminal(5);
    QCOMPARE(manager.getTerminalStatus(5), int(TERMINAL_CALL_SEND_RECV));
    manager.setTerminalStatus(5, TERMINAL_CALL_NONE);
    manager.addTerminal(5);
    // A repeated addTerminal keeps the chosen status and does not go back to the initial one.
    QCOMPARE(manager.getTerminalStatus(5), int(TERMINAL_CALL_NONE));
    // The count 01 shows that the second registration made no second entry.
    QCOMPARE(::broadcast(manager), QStringList { "0A 04 FF 01 01 05" });

    manager.removeTerminal(5);
    QCOMPARE(manager.getTerminalStatus(5), int(TERMINAL_CALL_UNREGISTERED));
    QCOMPARE(::broadcast(manager), QStringList {});
    manager.addTerminal(5);
    // Removing forgets the status: the terminal starts again with send and receive, not with the
    // earlier setting.
    QCOMPARE(manager.getTerminalStatus(5), int(TERMINAL_CALL_SEND_RECV));
}

void tst_QTerminalManager::unknownIdsAreIgnored()
{
    QTerminalManager manager;
    QSignalSpy announced(&manager, &QTerminalManager::terminalStatusChanged);
    for (int id : { 0, 256, 300, -1 })
        manager.addTerminal(id);
    QCOMPARE(announced.count(), 0);
    QCOMPARE(manager.getTerminalStatus(300), int(TERMINAL_CALL_UNREGISTERED));
    // The pure record builder refuses them as well, whoever hands them in.
    QCOMPARE(buildCallCtrlRecords({ { 300, 4 }, { 44, 4 } }).size(), 1);
    // 2c is 44. Cut to a byte, 300 would be 2c as well and would appear here as a second ID. The
    // builder gives only the value; type and length are added when it is sent.
    QCOMPARE(buildCallCtrlRecords({ { 300, 4 }, { 44, 4 } }).first().toHex(' '), QByteArray("ff 04 01 2c"));
    manager.addTerminal(1);
    manager.removeTerminal(2);
    // Setting a status does not register a terminal, so ID 2 stays unregistered.
    manager.setTerminalStatus(2, TERMINAL_CALL_NONE);
    QCOMPARE(manager.getTerminalStatus(2), int(TERMINAL_CALL_UNREGISTERED));
    QCOMPARE(manager.getTerminalStatus(1), int(TERMINAL_CALL_SEND_RECV));
}

void tst_QTerminalManager::statusReport_data()
{
    QTest::addColumn<QByteArray>("value");
    // The status last reported by terminal 2, with 0 for no report; the next column holds the same
    // for terminal 200.
    QTest::addColumn<int>("reportedOf2");
    QTest::addColumn<int>("reportedOf200");
    // Announced as "id:status".
    QTest::addColumn<QStringList>("announced");

    QTest::newRow("ID 2 reports for 2") << QByteArray("\x02\x01", 2) << 1 << 0 << QStringList { "2:1" };
    // 200 is C8 and would be -56 as a signed char, so the byte must be read as unsigned to find
    // the terminal.
    QTest::newRow("ID 200 with its high bit") << QByteArray("\xC8\x02", 2) << 0 << 2 << QStringList { "200:2" };
    QTest::newRow("longer value uses the first two bytes")
        << QByteArray("\x02\x03\x09", 3) << 3 << 0 << QStringList { "2:3" };
    QTest::newRow("a repeated status is announced again")
        << QByteArray("\x02\x04\x02\x04", 4) << 4 << 0 << QStringList { "2:4" };
    QTest::newRow("status 0 is no report") << QByteArray("\x02\x00", 2) << 0 << 0 << QStringList {};
    QTest::newRow("status 5 is no report") << QByteArray("\x02\x05", 2) << 0 << 0 << QStringList {};
    QTest::newRow("one byte carries no status") << QByteArray("\x02", 1) << 0 << 0 << QStringList {};
    QTest::newRow("empty value") << QByteArray() << 0 << 0 << QStringList {};
    // Only 200 and 2 are registered in the test, so a report from 7 is neither kept nor announced.
    QTest::newRow("unregistered ID") << QByteArray("\x07\x01", 2) << 0 << 0 << QStringList {};
}

// A terminal's report is kept beside the operator's decision: it is announced and readable, but the status
// that is broadcast stays the operator's (a terminal cannot lift its own mute).
void tst_QTerminalManager::statusReport()
{
    QFETCH(QByteArray, value);
    QFETCH(int, reportedOf2);
    QFETCH(int, reportedOf200);
    QFETCH(QStringList, announced);
    QTerminalManager manager;
    // 200 goes in before 2, which is why C8 stands before 02 in the broadcast at the end.
    manager.addTerminal(200);
    manager.addTerminal(2);
    QStringList seen;
    // Created after the registrations, so the count below can come only from the report.
    QSignalSpy changed(&manager, &QTerminalManager::terminalStatusChanged);
    connect(&manager, &QTerminalManager::terminalStatusReported, this,
            [&](int id, int status) { seen << QStringLiteral("%1:%2").arg(id).arg(status); });
    // The value is handed over with its exact length: a short one must not be read beyond.
    QByteArray exact = value;
    // An empty value is handed over as a null pointer with length 0, so the length has to be
    // checked before the first byte is read.
    manager.on_reportTerminalCallStatus(QDataProcess::TlvTerminalCallStatus, uint(exact.size()),
                                        exact.isEmpty() ? nullptr : exact.data());
    QCOMPARE(manager.getReportedStatus(2), reportedOf2);
    QCOMPARE(manager.getReportedStatus(200), reportedOf200);
    QCOMPARE(seen, announced);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(manager.getTerminalStatus(2), int(TERMINAL_CALL_SEND_RECV));
    QCOMPARE(manager.getTerminalStatus(200), int(TERMINAL_CALL_SEND_RECV));
    // Both terminals go out with status 4, their initial send and receive, whatever the report
    // said.
    QCOMPARE(::broadcast(manager), QStringList { "0A 05 FF 04 02 C8 02" });
}

QTEST_GUILESS_MAIN(tst_QTerminalManager)
#include "tst_QTerminalManager.moc"
