#include "terminal/TerminalCallState.h"
#include "VelHalDef.h"

#include <QtTest>

// Permission switching of the tiles, the images it leads to, and the tile grid.
class tst_TerminalCallState : public QObject
{
    Q_OBJECT
private slots:
    void sendAndRecvToggleOnePermission_data();
    void sendAndRecvToggleOnePermission();
    void buttonsShowTheirPermission_data();
    void buttonsShowTheirPermission();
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

static QString style(const char *pressed, const char *normal)
{
    return QStringLiteral("QPushButton::pressed{\tbackground-image: url(:/images/images/") + QLatin1String(pressed)
        + QStringLiteral(".png);\tborder:0;\tcolor:black;}QPushButton{\tbackground-image: url(:/images/images/")
        + QLatin1String(normal) + QStringLiteral(".png);\tborder:0;\tcolor:black;}");
}

void tst_TerminalCallState::buttonsShowTheirPermission_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("send");
    QTest::addColumn<QString>("recv");
    const QString sendOff = style("TerminalSendEn", "TerminalSendDis");
    const QString sendOn = style("TerminalSendDis", "TerminalSendEn");
    const QString recvOff = style("TerminalRecvEn", "TerminalRecvDis");
    const QString recvOn = style("TerminalRecvDis", "TerminalRecvEn");
    QTest::newRow("0") << 0 << sendOff << recvOff;
    QTest::newRow("1") << 1 << sendOff << recvOff;
    QTest::newRow("2") << 2 << sendOn << recvOff;
    QTest::newRow("3") << 3 << sendOff << recvOn;
    QTest::newRow("4") << 4 << sendOn << recvOn;
    QTest::newRow("5 leaves the style") << 5 << QString() << QString();
    QTest::newRow("-1 leaves the style") << -1 << QString() << QString();
}

void tst_TerminalCallState::buttonsShowTheirPermission()
{
    QFETCH(int, status);
    QFETCH(QString, send);
    QFETCH(QString, recv);
    QCOMPARE(TerminalCallState::sendStyleSheet(status), send);
    QCOMPARE(TerminalCallState::recvStyleSheet(status), recv);
    QCOMPARE(TerminalCallState::sendStyleSheet(status).isNull(), send.isNull());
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
    QTest::newRow("284 px with spacing and margins: 2") << 284 << 6 << 18 << 3
                                                         << QVector<QPoint> { { 0, 0 }, { 1, 0 }, { 0, 1 } };
    QTest::newRow("283 px with spacing and margins: 1") << 283 << 6 << 18 << 2
                                                         << QVector<QPoint> { { 0, 0 }, { 0, 1 } };
    QTest::newRow("margins alone tip 260 px to 1") << 260 << 0 << 2 << 2 << QVector<QPoint> { { 0, 0 }, { 0, 1 } };
    QTest::newRow("narrower than a tile: still 1 column") << 100 << 6 << 18 << 2
                                                           << QVector<QPoint> { { 0, 0 }, { 0, 1 } };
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
