#include "VelHalDef.h"
#include "terminal/TerminalCallState.h"

#include <QtTest>

// Permission switching of the tiles, one at a time and several together, the filter, and the tile grid.
class tst_TerminalCallState : public QObject
{
    Q_OBJECT
private slots:
    void sendAndRecvToggleOnePermission_data();
    void sendAndRecvToggleOnePermission();
    void batchSwitchSetsOnePermissionAndKeepsTheOther_data();
    void batchSwitchSetsOnePermissionAndKeepsTheOther();
    void filterMatchesNameOrNumber_data();
    void filterMatchesNameOrNumber();
    void gridColumnsFollowTheWidth_data();
    void gridColumnsFollowTheWidth();
};

void tst_TerminalCallState::sendAndRecvToggleOnePermission_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("switchable");
    QTest::addColumn<int>("afterSend");
    QTest::addColumn<int>("afterRecv");
    QTest::newRow("none") << 1 << true << 2 << 3;
    QTest::newRow("send") << 2 << true << 1 << 4;
    QTest::newRow("recv") << 3 << true << 4 << 1;
    QTest::newRow("send+recv") << 4 << true << 3 << 2;
    QTest::newRow("unregistered") << 0 << false << 0 << 0;
    QTest::newRow("unknown") << 7 << false << 7 << 7;
}

void tst_TerminalCallState::sendAndRecvToggleOnePermission()
{
    QFETCH(int, status);
    QFETCH(bool, switchable);
    QFETCH(int, afterSend);
    QFETCH(int, afterRecv);
    QCOMPARE(TerminalCallState::isSwitchable(status), switchable);
    QCOMPARE(TerminalCallState::statusAfterSend(status), afterSend);
    QCOMPARE(TerminalCallState::statusAfterRecv(status), afterRecv);
    // Two clicks on the same button give the status back.
    QCOMPARE(TerminalCallState::statusAfterSend(afterSend), status);
    QCOMPARE(TerminalCallState::statusAfterRecv(afterRecv), status);
}

void tst_TerminalCallState::batchSwitchSetsOnePermissionAndKeepsTheOther_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("sendOn");
    QTest::addColumn<int>("sendOff");
    QTest::addColumn<int>("recvOn");
    QTest::addColumn<int>("recvOff");
    QTest::newRow("neither") << 1 << 2 << 1 << 3 << 1;
    QTest::newRow("send only") << 2 << 2 << 1 << 4 << 2;
    QTest::newRow("receive only") << 3 << 4 << 3 << 3 << 1;
    QTest::newRow("both") << 4 << 4 << 3 << 4 << 2;
    QTest::newRow("unregistered stays") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("unknown stays") << 7 << 7 << 7 << 7 << 7;
}

// Switching several terminals together sets a permission (it does not toggle it): a tile already in the
// wanted state stays as it is.
void tst_TerminalCallState::batchSwitchSetsOnePermissionAndKeepsTheOther()
{
    QFETCH(int, status);
    QFETCH(int, sendOn);
    QFETCH(int, sendOff);
    QFETCH(int, recvOn);
    QFETCH(int, recvOff);
    QCOMPARE(TerminalCallState::statusWithSend(status, true), sendOn);
    QCOMPARE(TerminalCallState::statusWithSend(status, false), sendOff);
    QCOMPARE(TerminalCallState::statusWithRecv(status, true), recvOn);
    QCOMPARE(TerminalCallState::statusWithRecv(status, false), recvOff);
}

void tst_TerminalCallState::filterMatchesNameOrNumber_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("shown");
    QTest::newRow("empty shows all") << 5 << QStringLiteral("导播") << QString() << true;
    QTest::newRow("blanks show all") << 5 << QStringLiteral("导播") << QStringLiteral("  ") << true;
    QTest::newRow("part of the name") << 5 << QStringLiteral("摄像一号") << QStringLiteral("摄像") << true;
    QTest::newRow("case ignored") << 5 << QStringLiteral("Cam A") << QStringLiteral("cam a") << true;
    QTest::newRow("number") << 123 << QStringLiteral("x") << QStringLiteral("12") << true;
    QTest::newRow("number, trimmed") << 12 << QStringLiteral("x") << QStringLiteral(" 12 ") << true;
    QTest::newRow("neither") << 7 << QStringLiteral("音频") << QStringLiteral("8") << false;
    QTest::newRow("name does not hold it") << 7 << QStringLiteral("音频") << QStringLiteral("导") << false;
}

void tst_TerminalCallState::filterMatchesNameOrNumber()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(bool, shown);
    QCOMPARE(TerminalCallState::matchesFilter(id, name, filter), shown);
}

void tst_TerminalCallState::gridColumnsFollowTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("margins");
    QTest::addColumn<int>("count");
    QTest::addColumn<QVector<QPoint>>("cells");
    QTest::newRow("300 px: 2 columns") << 300 << 0 << 0 << 5
                                       << QVector<QPoint> { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, { 0, 2 } };
    QTest::newRow("260 px: exactly 2") << 260 << 0 << 0 << 3 << QVector<QPoint> { { 0, 0 }, { 1, 0 }, { 0, 1 } };
    // 2 tiles with 6 px between them and 9 px either side take 284 px.
    QTest::newRow("284 px with spacing and margins: 2")
        << 284 << 6 << 18 << 3 << QVector<QPoint> { { 0, 0 }, { 1, 0 }, { 0, 1 } };
    QTest::newRow("283 px with spacing and margins: 1")
        << 283 << 6 << 18 << 2 << QVector<QPoint> { { 0, 0 }, { 0, 1 } };
    QTest::newRow("margins alone tip 260 px to 1") << 260 << 0 << 2 << 2 << QVector<QPoint> { { 0, 0 }, { 0, 1 } };
    QTest::newRow("narrower than a tile: still 1 column")
        << 100 << 6 << 18 << 2 << QVector<QPoint> { { 0, 0 }, { 0, 1 } };
    QTest::newRow("0 px") << 0 << 6 << 18 << 1 << QVector<QPoint> { { 0, 0 } };
    QTest::newRow("no tiles") << 500 << 6 << 18 << 0 << QVector<QPoint> {};
}

void tst_TerminalCallState::gridColumnsFollowTheWidth()
{
    QFETCH(int, width);
    QFETCH(int, spacing);
    QFETCH(int, margins);
    QFETCH(int, count);
    QFETCH(QVector<QPoint>, cells);
    QCOMPARE(TerminalCallState::gridCells(count, width, spacing, margins), cells);
}

QTEST_APPLESS_MAIN(tst_TerminalCallState)
#include "tst_TerminalCallState.moc"
