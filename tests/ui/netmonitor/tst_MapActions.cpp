/*
 * Exercises two paths from discovery to the user: a discovered device becomes a new placement, and
 * a placed station's details lead to its configuration. initTestCase writes the images, map and
 * name table, starts the simulator and waits until the library knows three devices, and both tests
 * depend on that shared state. Each test adds its own placement and has a scope guard remove it,
 * so neither depends on what the other left. Widgets are found by object name, so renaming one in
 * a form breaks the lookup here.
 */
#include "VelHalApi.h"
#include "netmonitor/QNetMonitorDlg.h"
#include "netmonitor/QPanoDeviceCfgDlg.h"
#include "netmonitor/QPanoMapPicker.h"
#include "netmonitor/QPanoStationDetailsDlg.h"
#include "netmonitor/QWGraphicsPixmapItem.h"
#include "netmonitor/QWGraphicsView.h"
#include "support/LoopbackSim.h"
#include "support/NetNsTestMain.h"
#include "support/TestAppDir.h"

#include <QComboBox>
#include <QDir>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCodec>

#include <memory>

namespace {
// These are filled during static initialisation, before main runs and before the simulator starts,
// so they cannot depend on a running simulator.
const QString BaseStation = LoopbackSim::baseStation();
const QString Repeater = LoopbackSim::repeater();
const QString WiredHost = LoopbackSim::wiredHost();
} // namespace

// Acting on the map with the real library and simulated devices that reported, inside this test's own network
// namespace: a new placement starts from the devices known, and a station's details know its type.
class tst_MapActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void newPlacementStartsFromAKnownDevice();
    void detailsOfAReportedStationOpenItsConfiguration();

private:
    // Members are destroyed in reverse order, so being first keeps the directory alive until the
    // library and the simulator are gone.
    std::unique_ptr<TestAppDir> m_appDir;
    LoopbackSim m_sim;
    std::unique_ptr<VelHalApi> m_api;
};

void tst_MapActions::initTestCase()
{
    m_appDir.reset(new TestAppDir);
    QVERIFY(m_appDir->isValid());
    QVERIFY(QDir().mkpath(m_appDir->filePath("\\panorama\\images")));
    QVERIFY(QDir().mkpath(m_appDir->filePath("\\config")));
    // The repeater's images are deliberately not square: 36 and 30 show up separately in the
    // form's width and height. There is no set for the wired host, which is what makes it fall
    // back to the bs_ images.
    const QList<QPair<QString, QSize>> images {
        { "bs_online.png", QSize(40, 40) },      { "bs_offline.png", QSize(40, 40) },
        { "bs_maintenance.png", QSize(40, 40) }, { "rp_online.png", QSize(36, 30) },
        { "rp_offline.png", QSize(36, 30) },     { "rp_maintenance.png", QSize(36, 30) }
    };
    for (const auto &image : images) {
        QImage img(image.second, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        QVERIFY(img.save(m_appDir->filePath("\\panorama\\images\\" + image.first)));
    }
    // The click in the placement test aims at (900, 475), the middle of these 1800 x 950 pixels.
    QImage map(1800, 950, QImage::Format_RGB32);
    map.fill(Qt::white);
    QVERIFY(map.save(m_appDir->filePath("\\panorama\\Map.png")));
    QFile names(m_appDir->filePath("\\config\\NameTable.txt"));
    QVERIFY(names.open(QIODevice::WriteOnly));
    // One line is a serial, a comma and a name, stored as GB2312 bytes and not UTF-8. Only the
    // repeater is named here, and that name is expected later in the device list and in the form.
    names.write(QTextCodec::codecForName("GB2312")->fromUnicode(Repeater + QStringLiteral(",二楼中继\r\n")));
    // Closing flushes the buffered bytes, so the table is complete on disk before the library is
    // created.
    names.close();

    m_api = std::make_unique<VelHalApi>();
    m_api->VelHalInitial();
    // Devices that only answer discovery: they are known once asked.
    QString error;
    QVERIFY2(m_sim.start(&error), qPrintable(error));
    QCOMPARE(m_sim.state(), QProcess::Running);
    // The simulator must already be running, because its devices speak only when asked.
    m_api->sendAutoDiscovery();
    // Replies arrive asynchronously, so this keeps the event loop turning and polls for up to 10
    // seconds. The tests need all three devices: one is placed and the other two are offered.
    QTRY_COMPARE_WITH_TIMEOUT(m_api->getAllBsSerial().size(), 3, 10000);
}

void tst_MapActions::cleanupTestCase()
{
    // The library goes first, while the simulated devices still run.
    m_api.reset();
    m_sim.stop();
}

void tst_MapActions::newPlacementStartsFromAKnownDevice()
{
    QCOMPARE(m_api->AddPanoBs(BaseStation, 10, 10, 40, 40, "bs_online.png", "bs_offline.png", "bs_maintenance.png",
                              PANO_DEV_USE_NORMAL, "主机"),
             0);
    // The guard also runs when a failed check returns early. It clears every placement, since the
    // form adds the repeater beside the base station. Being declared before the form, it runs
    // after the form is destroyed.
    const auto cleanup = qScopeGuard([this] {
        for (const QString &serial : m_api->getPanoAllBsSrial())
            m_api->DeletePanoBs(serial);
    });
    QPanoDeviceCfgDlg form(m_api.get(), QString(), nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *known = form.findChild<QComboBox *>("m_comKnownDevice");
    QVERIFY(known);
    // The station already on the map is not offered again; the others are, by name and type.
    QStringList offered;
    // Entry 0 is not a device, so counting starts at 1: three known devices less the one already
    // placed leaves two.
    for (int i = 1; i < known->count(); ++i)
        offered << known->itemText(i);
    QCOMPARE(offered.size(), 2);
    // The lookup goes by the serial kept as item data. A result of -1 means not found and 0 is the
    // entry without a device, so only a positive index will do.
    const int repeater = known->findData(Repeater);
    QVERIFY(repeater > 0);
    QCOMPARE(known->itemText(repeater), QStringLiteral("二楼中继（%1）· 中继台").arg(Repeater));
    QVERIFY2(known->itemText(known->findData(WiredHost)).contains(QStringLiteral("有线主机")),
             qPrintable(offered.join('|')));
    QCOMPARE(known->findData(BaseStation), -1);

    const auto field = [&](const char *name) { return form.findChild<QLineEdit *>(name); };
    known->setCurrentIndex(repeater);
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the test emits it itself.
    emit known->activated(repeater);
    QCOMPARE(field("m_editSerial")->text(), Repeater);
    QCOMPARE(field("m_editName")->text(), QStringLiteral("二楼中继"));
    QCOMPARE(field("m_editOnlineImg")->text(), QStringLiteral("rp_online.png"));
    QCOMPARE(field("m_editOfflineImg")->text(), QStringLiteral("rp_offline.png"));
    QCOMPARE(field("m_editMaintenanceImg")->text(), QStringLiteral("rp_maintenance.png"));
    QCOMPARE(field("m_editWidth")->text(), QStringLiteral("36"));
    QCOMPARE(field("m_editHeight")->text(), QStringLiteral("30"));
    // Another device, of a type without images of its own: the images the pick filled follow it, the rest
    // stays as typed.
    field("m_editMaintenanceImg")->setText("bs_maintenance.png");
    const int wired = known->findData(WiredHost);
    known->setCurrentIndex(wired);
    emit known->activated(wired);
    QCOMPARE(field("m_editSerial")->text(), WiredHost);
    QCOMPARE(field("m_editOnlineImg")->text(), QStringLiteral("bs_online.png"));
    QCOMPARE(field("m_editMaintenanceImg")->text(), QStringLiteral("bs_maintenance.png"));
    // Back to the repeater, because the halves subtracted below, 18 and 15, belong to its 36 x 30
    // image.
    known->setCurrentIndex(repeater);
    emit known->activated(repeater);

    // A click on the map places the image's middle there.
    auto *picker = form.findChild<QPanoMapPicker *>("m_mapPicker");
    QVERIFY(picker && picker->isVisible());
    const QPoint at = picker->fromMap(QPoint(900, 475));
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, at);
    // A widget pixel may stand for several map units, so the point is converted back and the
    // fields are compared with what the pixel really means. If it comes back as (900, 475), the
    // fields read 882 and 460. The tolerance of 5 below allows for this rounding.
    const QPoint picked = picker->toMap(at);
    QCOMPARE(field("m_editX")->text(), QString::number(picked.x() - 18));
    QCOMPARE(field("m_editY")->text(), QString::number(picked.y() - 15));
    QVERIFY(qAbs(picked.x() - 900) <= 5 && qAbs(picked.y() - 475) <= 5);

    form.findChild<QPushButton *>("m_btnSet")->click();
    QVERIFY(!form.isVisible());
    QVERIFY(m_api->getPanoAllBsSrial().contains(Repeater));
    QCOMPARE(m_api->getPanoBsRx(Repeater), picked.x() - 18);
    QCOMPARE(m_api->getPanoBsName(Repeater), QStringLiteral("二楼中继"));
    QVERIFY(m_api->getPanoBsOnlineImagePath(Repeater).endsWith("rp_online.png"));
}

void tst_MapActions::detailsOfAReportedStationOpenItsConfiguration()
{
    QCOMPARE(m_api->AddPanoBs(Repeater, 300, 300, 36, 30, "rp_online.png", "rp_offline.png", "rp_maintenance.png",
                              PANO_DEV_USE_NORMAL, "二楼中继"),
             0);
    const auto cleanup = qScopeGuard([this] { m_api->DeletePanoBs(Repeater); });
    QNetMonitorDlg monitor(m_api.get());
    monitor.resize(1026, 654);
    monitor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&monitor));
    // Called directly, so the test does not have to wait for a timer.
    monitor.on_checkStatusTimer();
    auto *view = monitor.findChild<QWGraphicsView *>("graphicsViewMonitor");
    QWGraphicsPixmapItem *station = nullptr;
    // A station's item carries its serial under data key 256. The cast is unchecked, so only items
    // of this class may hold a station's serial there.
    for (QGraphicsItem *item : monitor.scene()->items())
        if (item->data(256).toString() == Repeater)
            station = static_cast<QWGraphicsPixmapItem *>(item);
    QVERIFY(station);
    // The view receives its mouse events through the viewport, so the point goes from item to
    // scene to viewport coordinates. The middle of the image is used, (18, 15) in the item, to
    // land on the station at whatever scale the view has.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       view->mapFromScene(station->mapToScene(QRectF(station->pixmap().rect()).center())));
    QPanoStationDetailsDlg *details = monitor.detailsDialog();
    QVERIFY(details);
    QTRY_VERIFY(details->isVisible());
    const auto text = [details](const char *name) { return details->findChild<QLabel *>(name)->text(); };
    QCOMPARE(text("labType"), QStringLiteral("中继台"));
    QCOMPARE(text("labState"), QStringLiteral("在线"));
    // Both wordings are accepted because the time since the last report depends on how fast the
    // test runs.
    QVERIFY2(text("labLastReport").contains(QStringLiteral("秒前")) || text("labLastReport").contains("刚刚"),
             qPrintable(text("labLastReport")));

    // The spy records only what is emitted after it is created, so it has to exist before the
    // click.
    QSignalSpy configure(&monitor, &QNetMonitorDlg::configureStationRequested);
    auto *button = details->findChild<QPushButton *>("btnConfigure");
    QVERIFY(button->isEnabled());
    button->click();
    QCOMPARE(configure.size(), 1);
    QCOMPARE(configure.at(0).at(0).toString(), Repeater);
}

VELMS_NETNS_TEST_MAIN(tst_MapActions)
#include "tst_MapActions.moc"
