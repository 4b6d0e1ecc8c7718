#include "VelHalApi.h"
#include "support/ModalDriver.h"
#include "support/NetNsTestMain.h"
#include "support/RawTerminalRow.h"
#include "support/SimProcess.h"
#include "support/TestAppDir.h"
#include "terminal/QTerminalCallCtrl.h"
#include "terminal/QTerminalCallItem.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

// The terminal page against simulated devices: the library and the page in this process on 10.77.0.1,
// the simulator in a peer namespace on 10.77.0.2. What the devices print is what went over the wire.
class tst_E2eTerminals : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void terminal300IsRefusedAndNothingWith44IsBroadcast();
    void aReportFromTheNetworkShowsOnItsTile();

private:
    void storeRaw(int id, const QString &name);
    QTerminalCallItem *tile(int id) const;
    QStringList callCtrlSince(int from) const;

    std::unique_ptr<TestAppDir> m_appDir;
    std::unique_ptr<NetNs> m_ns;
    std::unique_ptr<VelHalApi> m_api;
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<QTerminalCallCtrl> m_panel;
};

namespace {
const char LibAddr[] = "10.77.0.1";
const char SimAddr[] = "10.77.0.2";
const QRegularExpression
    CallCtrl(QStringLiteral("rx callctrl zone=\\d+ status=(\\d+) count=\\d+ ids=([\\d,]*) form=(\\w+)"));
} // namespace

void tst_E2eTerminals::init()
{
    m_appDir.reset(new TestAppDir);
    QVERIFY(m_appDir->isValid());
    m_ns.reset(new NetNs);
    QString err;
    QVERIFY2(m_ns->addPeer(LibAddr, SimAddr, &err), qPrintable(err));
    m_api.reset(new VelHalApi);
    QCOMPARE(m_api->VelHalInitial(), 0);
    // As the program does once the library is up.
    m_api->startCallControlBroadcast();
    m_sim.reset(new SimProcess);
    QVERIFY(m_sim->start(*m_ns, { "--ip", SimAddr, "--devices", "0", "--heartbeat", "1" }));
}

void tst_E2eTerminals::cleanup()
{
    m_panel.reset();
    if (m_sim)
        m_sim->stop();
    m_sim.reset();
    m_api.reset();
    m_ns.reset();
    m_appDir.reset();
}

void tst_E2eTerminals::storeRaw(int id, const QString &name)
{
    QString error;
    QVERIFY2(storeRawTerminalRow(m_appDir->filePath(QStringLiteral("\\VelMs.db")), id, name, &error),
             qPrintable(error));
}

QTerminalCallItem *tst_E2eTerminals::tile(int id) const
{
    for (QTerminalCallItem *t : m_panel->tiles()) {
        if (t->getID() == id)
            return t;
    }
    return nullptr;
}

// "status:ids" of each call-control record the devices received from line `from` on; all well formed.
QStringList tst_E2eTerminals::callCtrlSince(int from) const
{
    QStringList out;
    for (const QRegularExpressionMatch &m : m_sim->matches(CallCtrl, from)) {
        if (m.captured(3) != QLatin1String("ok"))
            out << QStringLiteral("bad form: ") + m.captured(0);
        out << m.captured(1) + QLatin1Char(':') + m.captured(2);
    }
    return out;
}

// Terminal 44 is a real handheld; 300 would be broadcast as 44 and switch it. The add dialog refuses 300
// with the range, and a 300 an older version stored is shown flagged and never goes out.
void tst_E2eTerminals::terminal300IsRefusedAndNothingWith44IsBroadcast()
{
    m_api->saveTerminalInfoToDB(5, QStringLiteral("导播"));
    storeRaw(300, QStringLiteral("旧高位"));
    m_panel = std::make_unique<QTerminalCallCtrl>(m_api.get());
    QVERIFY(tile(5) && tile(300));
    QVERIFY(!tile(300)->isAddressable());
    QVERIFY(
        tile(300)->findChild<QLabel *>(QStringLiteral("labReported"))->toolTip().contains(QStringLiteral("不广播")));

    QString refused;
    whenModalShown([&refused](QWidget *modal) {
        modal->findChild<QLineEdit *>(QStringLiteral("editDevID"))->setText(QStringLiteral("300"));
        modal->findChild<QLineEdit *>(QStringLiteral("editName"))->setText(QStringLiteral("新高位"));
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("btnAdd")), Qt::LeftButton);
        if (auto *label = modal->findChild<QLabel *>(QStringLiteral("labelError")))
            refused = label->isVisible() ? label->text() : QString();
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    });
    QTest::mouseClick(m_panel->findChild<QPushButton *>(QStringLiteral("btnAddTerminal")), Qt::LeftButton);
    QCOMPARE(refused, QStringLiteral("设备编号 300 超出范围：终端编号为 1 到 255。"));
    QCOMPARE(m_panel->tiles().size(), 2);
    // Nor through the facade, which the control API and a restore use.
    m_api->saveTerminalInfoToDB(300, QStringLiteral("新高位"));
    QCOMPARE(m_api->findNameById(300), QStringLiteral("旧高位"));
    m_api->addTerminalToManager(300);
    QCOMPARE(m_api->getTerminalStatusByID(300), 0);

    // The once-a-second broadcast, as the devices hear it.
    const int from = m_sim->lines().size();
    QTRY_VERIFY_WITH_TIMEOUT(callCtrlSince(from).size() >= 3, 5000);
    for (const QString &record : callCtrlSince(from)) {
        QCOMPARE(record, QStringLiteral("4:5"));
        QVERIFY2(!record.split(QRegularExpression("[:,]")).contains(QStringLiteral("44")), qPrintable(record));
    }
}

// velsim's "status" command sends a terminal status record (type 11) as a terminal would: the tile shows
// the reported state within a second, beside the operator's decision, which keeps being broadcast.
void tst_E2eTerminals::aReportFromTheNetworkShowsOnItsTile()
{
    m_api->saveTerminalInfoToDB(5, QStringLiteral("导播"));
    m_api->saveTerminalInfoToDB(7, QStringLiteral("摄像"));
    m_panel = std::make_unique<QTerminalCallCtrl>(m_api.get());
    auto *line = tile(5)->findChild<QLabel *>(QStringLiteral("labReported"));
    QCOMPARE(tile(5)->reportedStatus(), 0);
    QCOMPARE(line->toolTip(), QStringLiteral("终端未上报"));

    QElapsedTimer clock;
    clock.start();
    m_sim->command("status 5 2");
    QTRY_COMPARE_WITH_TIMEOUT(tile(5)->reportedStatus(), 2, 1000);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_api->getTerminalReportedStatusByID(5), 2);
    // It differs from the decision (send and receive), so it is marked.
    QCOMPARE(line->toolTip(), QStringLiteral("≠ 上报 发开 收关"));
    QVERIFY(tile(5)->findChild<QLabel *>(QStringLiteral("labName"))->toolTip().contains(QStringLiteral("终端上报")));
    QCOMPARE(tile(5)->shownStatus(), 4);
    QCOMPARE(m_api->getTerminalStatusByID(5), 4);
    QCOMPARE(tile(7)->reportedStatus(), 0);

    // A report agreeing with the decision is shown plainly.
    m_sim->command("status 7 4");
    QTRY_COMPARE_WITH_TIMEOUT(tile(7)->reportedStatus(), 4, 1000);
    QCOMPARE(tile(7)->findChild<QLabel *>(QStringLiteral("labReported"))->toolTip(), QStringLiteral("上报 发开 收开"));

    // The decision, not the report, is what goes out next.
    const int from = m_sim->lines().size();
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim->matches(CallCtrl, from).isEmpty(), 3000);
    const QRegularExpressionMatch first = m_sim->matches(CallCtrl, from).first();
    QCOMPARE(first.captured(1) + ':' + first.captured(2), QStringLiteral("4:5,7"));
}

VELMS_NETNS_TEST_MAIN(tst_E2eTerminals)
#include "tst_E2eTerminals.moc"
