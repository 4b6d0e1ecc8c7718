/*
 * Drives the device list page against the real library while simulated devices answer on the
 * loopback network. The setup builds directory, library, link, simulator and page once, and both
 * tests use them. They depend on their order: the second works on the rows that the first one's
 * refresh brought in. A set travels from the dialog through the library to the device, and comes
 * back as a report that changes the row's state.
 */
#include "VelHalApi.h"
#include "devcfg/QBsListDlg.h"
#include "devcfg/QDevCfgLink.h"
#include "support/LoopbackSim.h"
#include "support/NetNsTestMain.h"
#include "support/TestAppDir.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <memory>

namespace {
const QString BaseStation = LoopbackSim::baseStation();
const QString Repeater = LoopbackSim::repeater();
const QString WiredHost = LoopbackSim::wiredHost();
} // namespace

// The whole road of a configuration with the real library and simulated devices, inside this test's own
// network namespace: refresh, rows, double click, edit, set, and the device applying the new value.
class tst_DeviceConfigRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void refreshShowsTheDevices();
    void setReachesTheDevice();

private:
    int rowOf(const QString &serial) const;
    QString cell(int row, int column) const;

    // Members are destroyed in reverse order, so the directory outlives the page, the link and the
    // library.
    std::unique_ptr<TestAppDir> m_appDir;
    LoopbackSim m_sim;
    std::unique_ptr<VelHalApi> m_api;
    std::unique_ptr<FacadeDevCfgLink> m_link;
    std::unique_ptr<QBsListDlg> m_list;
    // A child of the page: it is deleted with m_list and must not be used after that.
    QTableView *m_table = nullptr;
};

void tst_DeviceConfigRoad::initTestCase()
{
    m_appDir.reset(new TestAppDir);
    QVERIFY(m_appDir->isValid());
    m_api = std::make_unique<VelHalApi>();
    m_api->VelHalInitial();
    m_link = std::make_unique<FacadeDevCfgLink>(m_api.get());

    // Devices that only answer discovery, so rows can only come from the refresh.
    QString error;
    QVERIFY2(m_sim.start(&error), qPrintable(error));

    m_list.reset(new QBsListDlg(nullptr, m_link.get()));
    m_list->show();
    m_table = m_list->findChild<QTableView *>("tableBsList");
}

// Taken down from user to used: the page holds a pointer to the link and the link one to the
// library, so each goes before what it points to.
void tst_DeviceConfigRoad::cleanupTestCase()
{
    m_list.reset();
    m_link.reset();
    m_api.reset();
    m_sim.stop();
}

QString tst_DeviceConfigRoad::cell(int row, int column) const
{
    return m_table->model()->index(row, column).data().toString();
}

// Searches the model behind the view, so the number fits visualRect, but a row inserted or sorted
// later can make it stale. Gives -1 when the serial has no row.
int tst_DeviceConfigRoad::rowOf(const QString &serial) const
{
    const QAbstractItemModel *m = m_table->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->index(r, 0).data(Qt::UserRole).toString() == serial)
            return r;
    }
    return -1;
}

void tst_DeviceConfigRoad::refreshShowsTheDevices()
{
    // Gives rows that would come without a refresh the time to appear, so the zero below means
    // that the refresh fills the list.
    QTest::qWait(300);
    QCOMPARE(m_table->model()->rowCount(), 0);
    m_list->findChild<QPushButton *>("btnRefresh")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_table->model()->rowCount(), 3, 10000);
    // The order is that of the type names by character code: 中 U+4E2D, 无 U+65E0, 有 U+6709.
    QCOMPARE(cell(0, QBsListModel::ColType), QStringLiteral("中继台"));
    QCOMPARE(cell(1, QBsListModel::ColType), QStringLiteral("无线主机"));
    QCOMPARE(cell(2, QBsListModel::ColType), QStringLiteral("有线主机"));
    QCOMPARE(cell(1, QBsListModel::ColAddress), QStringLiteral("127.0.0.1"));
    QCOMPARE(cell(1, QBsListModel::ColSerial), BaseStation);
    QCOMPARE(cell(1, QBsListModel::ColState), QStringLiteral("在线"));
}

void tst_DeviceConfigRoad::setReachesTheDevice()
{
    const int row = rowOf(Repeater);
    QVERIFY(row >= 0);

    bool edited = false;
    QTimer driver;
    // The double click below does not return until the modal dialog is closed, so the editing is
    // done by a timer that fires inside the dialog's own event loop.
    connect(&driver, &QTimer::timeout, this, [&] {
        QWidget *dlg = QApplication::activeModalWidget();
        if (!dlg || edited)
            return;
        // Set before the clicks, so a further tick does not edit the dialog a second time.
        edited = true;
        auto *channel = dlg->findChild<QLineEdit *>("editChannel");
        // Typing replaces the selection; without it the 9 would be added to the digits already
        // there.
        channel->selectAll();
        QTest::keyClicks(channel, "9");
        dlg->findChild<QPushButton *>("btnSet")->click();
    });
    driver.start(10);

    const QRect rect = m_table->visualRect(m_table->model()->index(row, 1));
    QTest::mouseClick(m_table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(m_table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    driver.stop();
    QVERIFY(edited);
    // The row stays, selected, and waits for the device to report what was sent.
    QCOMPARE(rowOf(Repeater), row);
    QCOMPARE(m_table->model()->rowCount(), 3);
    QCOMPARE(m_table->selectionModel()->selectedRows().value(0).row(), row);
    QCOMPARE(cell(row, QBsListModel::ColState), QStringLiteral("在线（等待确认）"));

    // The simulator's own log shows that the device took the value; the row's state further down
    // shows that its answer came back to the page.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.said("applied serial=" + Repeater + " changed=Channel=9"), 10000);

    // The device answers the set with a report of its own, carrying the new value: the row confirms it.
    QTRY_COMPARE_WITH_TIMEOUT(cell(row, QBsListModel::ColState), QStringLiteral("在线（已确认）"), 10000);
    QVERIFY(m_sim.said("tx report serial=" + Repeater + " type=1 reason=set"));
    QCOMPARE(m_table->model()->rowCount(), 3);
    QByteArray serial = Repeater.toLatin1();
    // The library's stored record has to carry the new channel too, not just the page's row.
    const PBS_CONFIG cfg = m_api->getBsConfig(serial.data());
    QVERIFY(cfg);
    QCOMPARE(cfg->Channel, 9);
}

VELMS_NETNS_TEST_MAIN(tst_DeviceConfigRoad)
#include "tst_DeviceConfigRoad.moc"
