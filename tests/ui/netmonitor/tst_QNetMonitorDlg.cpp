/*
 * Drives a monitor window that draws stations on a map, with ticks called by hand, and checks what
 * it shows, logs and rings. The api, the settings store and a directory of generated images are
 * shared by the tests; init() empties the station list and stores the alarm switch as off. A test
 * adds stations, builds a monitor, gives it a status query, clock or bell player of its own, then
 * calls on_checkStatusTimer(), on_blinkTimer() or on_bellTimerout() and reads back items, pixels,
 * labels or log text. The log is not emptied between tests, so the log tests use serials of their
 * own.
 */
#include "VelHalApi.h"
#include "audio/QPcmPlayer.h"
#include "netmonitor/QNetMonitorDlg.h"
#include "netmonitor/QNetMonitorExtendDlg.h"
#include "netmonitor/QPanoImageCache.h"
#include "netmonitor/QWGraphicsPixmapItem.h"
#include "netmonitor/QWGraphicsView.h"
#include "settings/SettingsStore.h"
#include "support/TestAppDir.h"
#include "support/TestImages.h"

#include "netmonitor/QPanoStationDetailsDlg.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QGraphicsScene>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>

namespace {
// A station image is one flat colour, so a single pixel tells which one is shown. Two of these
// colours differ by 200 in two channels, far beyond the tolerances of 2 and 3 used when matching.
const QColor kOnline(0, 200, 0);
const QColor kOffline(200, 0, 0);
const QColor kMaintenance(0, 0, 200);

// An output that takes everything, so the player feeds without a sound card.
// An audio output that did not start (no sound device).
class DeadOutput : public QPcmOutput
{
public:
    // The null device, with no free bytes, stands for an output that could not start;
    // bellWithoutSoundOutputSaysSoOnce() builds on it.
    QIODevice *device() override { return nullptr; }
    int bytesFree() const override { return 0; }
};

// Takes the samples into a memory buffer and reports the same 65536 free bytes at each call,
// however much was written, so the player does not have to wait for room.
class TestOutput : public QPcmOutput
{
public:
    // The buffer is opened here because a QIODevice refuses writes while it is closed.
    TestOutput() { m_buffer.open(QIODevice::WriteOnly); }
    QIODevice *device() override { return &m_buffer; }
    int bytesFree() const override { return 64 * 1024; }

private:
    QBuffer m_buffer;
};

// Reads the top left pixel. A null pixmap gives an invalid QColor, which equals none of the
// colours compared with, instead of a read outside an empty image.
QColor colourOf(const QGraphicsPixmapItem *item)
{
    const QImage image = item->pixmap().toImage();
    return image.isNull() ? QColor() : image.pixelColor(0, 0);
}

// Which of the test images a station shows, and whether it is faded: "offline", "offline dimmed", ...
QString lookOf(const QGraphicsPixmapItem *item)
{
    // ARGB32 keeps the colour channels apart from alpha, so a faded copy still shows nearly its
    // full colour here and is matched by colour first and by alpha afterwards.
    const QImage image = item->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return QStringLiteral("none");
    const QColor c = image.pixelColor(0, 0);
    QString name = QStringLiteral("other");
    const QList<QPair<QColor, QString>> known { { kOnline, "online" },
                                                { kOffline, "offline" },
                                                { kMaintenance, "maintenance" } };
    for (const auto &k : known) {
        // Fading can cost a little in rounding: with premultiplied alpha 89, a red of 200 is
        // stored as 70 and comes back as 201. Hence the tolerance of 2.
        if (qAbs(c.red() - k.first.red()) <= 2 && qAbs(c.green() - k.first.green()) <= 2
            && qAbs(c.blue() - k.first.blue()) <= 2)
            name = k.second;
    }
    // Alpha 255 is an image as it was loaded. Values from 41 to 199 count as dimmed; 30 or 230
    // would be called faded out, a name that no test expects.
    if (c.alpha() == 255)
        return name;
    // Faded, yet still visible on the map.
    return c.alpha() > 40 && c.alpha() < 200 ? name + QStringLiteral(" dimmed") : name + QStringLiteral(" faded out");
}
}

// A slot ending in _data supplies the rows for the slot named before the suffix, which runs once
// for each row. Qt Test calls init() before every such run, so a row does not see the stations of
// the row before.
class tst_QNetMonitorDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void sceneHoldsMapBeneathStations();
    void imageAndAlarmPerTick_data();
    void imageAndAlarmPerTick();
    void unchangedImagesAreNotDecodedAgain();
    void subPathImageNamesLoadFromTheirFolder();
    void bellTicks_data();
    void bellTicks();
    void alarmButtonTogglesAndBellStopsAtNextTick();
    void sceneRebuiltWhenSerialListChanges();
    void statusChangesAreLogged();
    void logLinesCarryTheItemsOwnSerial();
    void viewFitsTheScene_data();
    void viewFitsTheScene();
    void extendOpensAnIndependentMonitor();
    void alarmCountAndListFollowTheStations();
    void bellWithoutSoundOutputSaysSoOnce();
    void alarmSwitchIsRemembered_data();
    void alarmSwitchIsRemembered();
    void stationTooltipOnHover();
    void screenFollowsBlinkAndStatusAtEveryTick();
    void oversizedImagesShowPlaceholdersAndAreNamed();
    void haloAndRedNameInBothBlinkPhases();
    void labelsNeverOverlap_data();
    void labelsNeverOverlap();
    void blinkPhaseLastsHalfASecond();
    void doubleClickOpensTheStationsDetails();

private:
    void addStation(const QString &serial, int x, int y, int useStatus, const QString &name = QString());
    // The items belong to the monitor's scene. A change of the serial list rebuilds the scene, so
    // the list has to be fetched again after it.
    static QList<QWGraphicsPixmapItem *> stations(const QNetMonitorDlg &monitor);
    static QWGraphicsView *showOnScreen(QNetMonitorDlg &monitor);
    QString logText() const;

    // Raw pointers, because the order matters: the directory must exist before the store is given
    // a path in it, and must outlive the store.
    TestAppDir *m_dir = nullptr;
    VelHalApi *m_api = nullptr;
    SettingsStore *m_settings = nullptr;
};

void tst_QNetMonitorDlg::initTestCase()
{
    m_dir = new TestAppDir();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath("\\panorama\\images")));
    const QList<QPair<QString, QColor>> images { { "on.png", kOnline },
                                                 { "off.png", kOffline },
                                                 { "maint.png", kMaintenance } };
    for (const auto &image : images) {
        // Width and height differ, so the later checks of a pixmap's size would also notice
        // swapped sides. PNG is lossless, so the colours read back exactly.
        QImage img(16, 12, QImage::Format_RGB32);
        img.fill(image.second);
        QVERIFY(img.save(m_dir->filePath("\\panorama\\images\\" + image.first)));
    }
    // The scene is expected to take this size, and the scale factors in viewFitsTheScene_data()
    // are worked out from it. The white ground is what the dimmed image is blended with in the
    // screen test.
    QImage map(1800, 950, QImage::Format_RGB32);
    map.fill(Qt::white);
    QVERIFY(map.save(m_dir->filePath("\\panorama\\Map.png")));

    m_api = new VelHalApi();
    m_settings = new SettingsStore(m_dir->filePath("\\VelMs.ini"));
    // The monitors are given no store, so the one they read the alarm switch from has to be shared
    // before the first of them is built.
    SettingsStore::setShared(m_settings);
}

void tst_QNetMonitorDlg::cleanupTestCase()
{
    // The shared pointer is cleared before its store is deleted, so that it does not dangle. The
    // directory goes last, as the settings file lies in it.
    SettingsStore::setShared(nullptr);
    delete m_settings;
    delete m_api;
    delete m_dir;
}

void tst_QNetMonitorDlg::init()
{
    // The stations live in the api, which is kept for the whole run, so what an earlier test added
    // is taken out here one by one; the check after the loop confirms that nothing is left.
    for (const QString &serial : m_api->getPanoAllBsSrial())
        m_api->DeletePanoBs(serial);
    QVERIFY(m_api->getPanoAllBsSrial().isEmpty());
    // Each test starts with the alarm switched off (the default is on), whatever an earlier one left stored.
    QVERIFY(m_settings->setValue(QNetMonitorDlg::AlarmEnabledKey, false));
}

void tst_QNetMonitorDlg::addStation(const QString &serial, int x, int y, int useStatus, const QString &name)
{
    // All stations get the same three files, in the order online, offline, maintenance. The use
    // status is a plain int so that data rows can carry it: 1 is normal use, 2 is maintenance. A
    // failing QCOMPARE returns from this helper only; it marks the test as failed, but the caller
    // runs on.
    QCOMPARE(m_api->AddPanoBs(serial, x, y, 16, 12, "on.png", "off.png", "maint.png",
                              PANO_DEV_DB_USE_STATUS_TYPE(useStatus), name),
             0);
}

// The monitor at the size the page is designed for, exposed on the screen; its map view, or null when it did
// not come up.
QWGraphicsView *tst_QNetMonitorDlg::showOnScreen(QNetMonitorDlg &monitor)
{
    // Sized before it is shown, so that the view already has its final room when the window
    // appears.
    monitor.resize(1026, 654);
    monitor.show();
    // The caller's QVERIFY on the returned view turns this null into a failure before the view is
    // used.
    if (!QTest::qWaitForWindowExposed(&monitor))
        return nullptr;
    return monitor.findChild<QWGraphicsView *>("graphicsViewMonitor");
}

QList<QWGraphicsPixmapItem *> tst_QNetMonitorDlg::stations(const QNetMonitorDlg &monitor)
{
    // Model order: bottom-most station first.
    QList<QWGraphicsPixmapItem *> out;
    // The items carry their serial under key 256, and the map has none, which is how the two are
    // told apart. The cast rests on this rule: whatever carries a serial must be a
    // QWGraphicsPixmapItem.
    for (QGraphicsItem *item : monitor.scene()->items(Qt::AscendingOrder)) {
        if (!item->data(256).toString().isEmpty())
            out.append(static_cast<QWGraphicsPixmapItem *>(item));
    }
    return out;
}

QString tst_QNetMonitorDlg::logText() const
{
    QString text;
    // Reads the whole log anew at each call. A missing directory or a file that does not open adds
    // nothing, so the function can be polled by QTRY_COMPARE before the first entry has been
    // written.
    QDir dir(m_dir->filePath("\\log"));
    for (const QString &name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

void tst_QNetMonitorDlg::sceneHoldsMapBeneathStations()
{
    addStation("S1", 100, 200, 1, QStringLiteral("一号"));
    // S2 lies higher on the map than S1 (y 40 against 200) and is still expected second: the order
    // follows the adding of the stations and not their place.
    addStation("S2", 300, 40, 2, "two");
    QNetMonitorDlg monitor(m_api);
    QCOMPARE(monitor.scene()->sceneRect(), QRectF(0, 0, 1800, 950));

    const QList<QGraphicsItem *> all = monitor.scene()->items(Qt::AscendingOrder);
    // Two stations and the map make three. Names are therefore no scene items of their own but
    // part of their station's item.
    QCOMPARE(all.size(), 3);
    QVERIFY(all.first()->data(256).toString().isEmpty());
    QCOMPARE(static_cast<QGraphicsPixmapItem *>(all.first())->pixmap().size(), QSize(1800, 950));
    QCOMPARE(all.first()->pos(), QPointF(0, 0));

    const QList<QWGraphicsPixmapItem *> items = stations(monitor);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0)->data(256).toString(), QString("S1"));
    QCOMPARE(items.at(0)->pos(), QPointF(100, 200));
    QCOMPARE(items.at(0)->label(), QStringLiteral("一号"));
    // The name stands above its image when nothing is in the way.
    QVERIFY(items.at(0)->isLabelShown());
    // The position is relative to the item, whose image begins at y = 0, so a negative y lies
    // above the image.
    QVERIFY2(items.at(0)->labelPos().y() < 0, qPrintable(QString::number(items.at(0)->labelPos().y())));
    QCOMPARE(items.at(1)->data(256).toString(), QString("S2"));
    QCOMPARE(items.at(1)->pos(), QPointF(300, 40));
    // Every station starts with its offline image, at the image's own size.
    QCOMPARE(colourOf(items.at(0)), kOffline);
    QCOMPARE(colourOf(items.at(1)), kOffline);
    // The pixmap keeps the 16 × 12 of the file; zooming is left to the view's transform.
    QCOMPARE(items.at(0)->pixmap().size(), QSize(16, 12));
}

void tst_QNetMonitorDlg::imageAndAlarmPerTick_data()
{
    // The station's status is 1 for online and 0 for offline. Despite their names, firstTick and
    // secondTick are the looks in the blink phases false and true; status ticks alone do not lead
    // from one to the other.
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("useStatus");
    QTest::addColumn<QString>("firstTick");
    QTest::addColumn<QString>("secondTick");
    QTest::addColumn<bool>("alarm");
    // The alarm needs both conditions, offline and in normal use. An online station shows its
    // online image whatever its use status, and one offline under maintenance keeps a steady image
    // without an alarm.
    QTest::newRow("online") << 1 << 1 << "online"
                            << "online" << false;
    QTest::newRow("online under maintenance") << 1 << 2 << "online"
                                              << "online" << false;
    // Never the online image: the offline one, then a faded copy of it.
    QTest::newRow("offline in use blinks") << 0 << 1 << "offline"
                                           << "offline dimmed" << true;
    QTest::newRow("offline under maintenance") << 0 << 2 << "maintenance"
                                               << "maintenance" << false;
}

void tst_QNetMonitorDlg::imageAndAlarmPerTick()
{
    QFETCH(int, status);
    QFETCH(int, useStatus);
    QFETCH(QString, firstTick);
    QFETCH(QString, secondTick);
    QFETCH(bool, alarm);

    addStation("S1", 10, 10, useStatus);
    QNetMonitorDlg monitor(m_api);
    QByteArray asked;
    monitor.setStatusQuery([&](char *serial) {
        // The assignment copies the text, so asked can still be read after the query has returned.
        asked = serial;
        return status;
    });
    // One item serves the whole test: the serial list stays the same, so the ticks change the
    // item's pixmap and do not replace the item.
    QWGraphicsPixmapItem *item = stations(monitor).at(0);
    QCOMPARE(monitor.blinkPhase(), false);
    // The event loop does not run in this test, so the monitor's own timers cannot fire between
    // the calls, and the phase changes just where on_blinkTimer() is called.
    monitor.on_checkStatusTimer();
    QCOMPARE(asked, QByteArray("S1"));
    QCOMPARE(lookOf(item), firstTick);
    QCOMPARE(monitor.isAlarmActive(), alarm);
    // The halo marks the alarm in both phases of the blink.
    QCOMPARE(item->isAlarm(), alarm);
    // The status tick does not drive the blink: its phase changes with the blink timer only.
    monitor.on_checkStatusTimer();
    QCOMPARE(monitor.blinkPhase(), false);
    QCOMPARE(lookOf(item), firstTick);
    monitor.on_blinkTimer();
    QCOMPARE(monitor.blinkPhase(), true);
    QCOMPARE(lookOf(item), secondTick);
    QCOMPARE(item->pixmap().size(), QSize(16, 12));
    QCOMPARE(item->isAlarm(), alarm);
    monitor.on_checkStatusTimer();
    QCOMPARE(lookOf(item), secondTick);
    QCOMPARE(monitor.isAlarmActive(), alarm);
    monitor.on_blinkTimer();
    QCOMPARE(lookOf(item), firstTick);
    QCOMPARE(item->isAlarm(), alarm);
    // The faded copy is made once, not at every blink.
    monitor.on_blinkTimer();
    // The phase is true here; the two calls below lead through false to true again. A QPixmap's
    // cache key changes with its contents, so an equal key means that the same copy was shown
    // again.
    const qint64 dimmedKey = item->pixmap().cacheKey();
    monitor.on_blinkTimer();
    monitor.on_blinkTimer();
    QCOMPARE(item->pixmap().cacheKey(), dimmedKey);
}

void tst_QNetMonitorDlg::unchangedImagesAreNotDecodedAgain()
{
    addStation("S1", 10, 10, 1);
    // One station in normal use and one under maintenance, both offline, so that the offline and
    // the maintenance image are both wanted at every tick.
    addStation("S2", 50, 10, 2);
    QNetMonitorDlg monitor(m_api);
    monitor.setStatusQuery([](char *) { return 0; });
    for (int i = 0; i < 20; ++i)
        monitor.on_checkStatusTimer();
    // The map, the offline and the maintenance image, each decoded once; an offline station never needs its
    // online image.
    QCOMPARE(monitor.imageCache()->decodeCount(), 3);

    // An image replaced on disk shows at the next tick.
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(Qt::yellow);
    const QString path = m_dir->filePath("\\panorama\\images\\maint.png");
    QVERIFY(img.save(path));
    QFile f(path);
    // ReadWrite leaves the contents alone, while WriteOnly would empty the image just saved. The
    // file has to be open for setFileTime().
    QVERIFY(f.open(QIODevice::ReadWrite));
    // The old and the new image may be written within one step of the file system's clock. Five
    // seconds ahead makes the two modification times differ for certain.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    monitor.on_checkStatusTimer();
    // Index 1 is S2, the station under maintenance, which is the one that shows the replaced file.
    QCOMPARE(colourOf(stations(monitor).at(1)), QColor(Qt::yellow));

    // The image files are shared by the tests, so the blue maintenance image is put back for those
    // that follow.
    img.fill(kMaintenance);
    QVERIFY(img.save(path));
}

void tst_QNetMonitorDlg::subPathImageNamesLoadFromTheirFolder()
{
    // Image names are typed with "\\" as in the installed layout, whatever the platform's separator.
    QVERIFY(QDir().mkpath(m_dir->filePath("\\panorama\\images\\site")));
    QImage img(16, 12, QImage::Format_RGB32);
    // Cyan differs from the green on.png one folder up, so the check at the end tells which of the
    // two files with that name was loaded.
    img.fill(Qt::cyan);
    QVERIFY(img.save(m_dir->filePath("\\panorama\\images\\site\\on.png")));
    QCOMPARE(m_api->AddPanoBs("S1", 10, 10, 16, 12, "site\\on.png", "off.png", "maint.png", PANO_DEV_USE_NORMAL, ""),
             0);
    QNetMonitorDlg monitor(m_api);
    monitor.setStatusQuery([](char *) { return 1; });
    monitor.on_checkStatusTimer();
    QCOMPARE(colourOf(stations(monitor).at(0)), QColor(Qt::cyan));
}

void tst_QNetMonitorDlg::bellTicks_data()
{
    // A stationStatus of 0 raises the alarm and 1 leaves it quiet. The expected playerStatus is 2
    // while the bell rings and 3 after a reset; position is in milliseconds.
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("stationStatus");
    QTest::addColumn<int>("playerStatus");
    QTest::addColumn<unsigned>("position");
    // A ring in progress at 400 ms when the bell tick comes.
    QTest::newRow("disabled, alarm: reset") << false << 0 << 3 << 0u;
    QTest::newRow("disabled, quiet: reset") << false << 1 << 3 << 0u;
    QTest::newRow("enabled, alarm: ring again from the start") << true << 0 << 2 << 0u;
    // The one row where the bell tick leaves the player alone: a ring that was started is allowed
    // to finish although the alarm is over.
    QTest::newRow("enabled, quiet: the ring runs on") << true << 1 << 2 << 400u;
}

void tst_QNetMonitorDlg::bellTicks()
{
    QFETCH(bool, enabled);
    QFETCH(int, stationStatus);
    QFETCH(int, playerStatus);
    QFETCH(unsigned, position);

    QTemporaryDir dir;
    const QString sound = dir.filePath("bell.snd");
    QFile f(sound);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(640 * 50, '\x10'));
    // Closed before the player gets the path, so that all 640 × 50 = 32000 bytes are in the file
    // and not in this object's buffer.
    f.close();

    addStation("S1", 10, 10, 1);
    QNetMonitorDlg monitor(m_api);
    // The pointer is kept, because the test goes on to read and set the player after handing it to
    // the monitor.
    auto *player = new QPcmPlayer(sound, new TestOutput);
    monitor.setBellPlayer(player);
    monitor.setStatusQuery([=](char *) { return stationStatus; });
    // init() stored the switch as off, so one click turns it on, and without a click it stays off.
    if (enabled)
        monitor.findChild<QPushButton *>("btnAlarm")->click();
    QCOMPARE(monitor.isAlarmEnabled(), enabled);
    // The status tick has to come before the bell tick, which goes by the alarm state found here.
    monitor.on_checkStatusTimer();
    QCOMPARE(monitor.isAlarmActive(), stationStatus == 0);

    player->start();
    // A start away from 0 makes the outcomes tell apart: 0 after a reset or a new ring, 400 if the
    // ring was left alone. The event loop does not run before the check, so no timer moves the
    // position meanwhile.
    player->setCurrentPlayPos(400);
    monitor.on_bellTimerout();
    QCOMPARE(player->getStatus(), playerStatus);
    QCOMPARE(player->getCurMills(), position);
}

void tst_QNetMonitorDlg::alarmButtonTogglesAndBellStopsAtNextTick()
{
    addStation("S1", 10, 10, 1);
    QNetMonitorDlg monitor(m_api);
    QTemporaryDir dir;
    QFile f(dir.filePath("bell.snd"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(640 * 50, '\x10'));
    f.close();
    auto *player = new QPcmPlayer(f.fileName(), new TestOutput);
    monitor.setBellPlayer(player);
    monitor.setStatusQuery([](char *) { return 0; });
    auto *btnAlarm = monitor.findChild<QPushButton *>("btnAlarm");
    // Just the beginning is compared, which names the picture; the style may go on with more
    // properties.
    QVERIFY(btnAlarm->styleSheet().startsWith(
        "QPushButton#btnAlarm {background-image: url(:/images/images/btnAlarmDis.png)"));

    btnAlarm->click();
    QVERIFY(btnAlarm->styleSheet().startsWith(
        "QPushButton#btnAlarm {background-image: url(:/images/images/btnAlarmEn.png)"));
    monitor.on_checkStatusTimer();
    // While the alarm lasts, each bell tick starts the sound again even though it stands at 600
    // ms. Three rounds show that the ringing goes on and is not a single restart.
    for (int ring = 0; ring < 3; ++ring) {
        player->setCurrentPlayPos(600);
        monitor.on_bellTimerout();
        QCOMPARE(player->getStatus(), 2);
        QCOMPARE(player->getCurMills(), 0u);
    }

    btnAlarm->click();
    QVERIFY(!monitor.isAlarmEnabled());
    // Nothing happens until the bell tick.
    QCOMPARE(player->getStatus(), 2);
    // Moved away from 0 first; the last ring left the position there, and the check for 0 below
    // would pass without any reset.
    player->setCurrentPlayPos(600);
    monitor.on_bellTimerout();
    QCOMPARE(player->getStatus(), 3);
    QCOMPARE(player->getCurMills(), 0u);
}

void tst_QNetMonitorDlg::sceneRebuiltWhenSerialListChanges()
{
    addStation("A", 10, 10, 1);
    addStation("B", 20, 10, 1);
    QNetMonitorDlg monitor(m_api);
    monitor.setStatusQuery([](char *) { return 1; });
    monitor.on_checkStatusTimer();
    const QList<QWGraphicsPixmapItem *> before = stations(monitor);
    QCOMPARE(before.size(), 2);

    // Same list: the items stay.
    monitor.on_checkStatusTimer();
    // This compares pointers and not just serials, so it shows that the very same items were kept.
    // The list is not read again after the next change, which rebuilds the scene.
    QCOMPARE(stations(monitor), before);

    // A station added elsewhere.
    addStation("C", 30, 10, 1);
    monitor.on_checkStatusTimer();
    QCOMPARE(monitor.shownSerials(), QStringList({ "A", "B", "C" }));
    QCOMPARE(stations(monitor).size(), 3);

    // The same serials in another order.
    m_api->DeletePanoBs("A");
    addStation("A", 10, 10, 1);
    // Deleting A and adding it again moves it to the end. Length and members are the same as
    // before, so the monitor has to compare the lists in order to notice.
    QCOMPARE(m_api->getPanoAllBsSrial(), QStringList({ "B", "C", "A" }));
    monitor.on_checkStatusTimer();
    QCOMPARE(monitor.shownSerials(), QStringList({ "B", "C", "A" }));
    const QList<QWGraphicsPixmapItem *> after = stations(monitor);
    QCOMPARE(after.size(), 3);
    QCOMPARE(after.at(0)->data(256).toString(), QString("B"));
    QCOMPARE(after.at(2)->data(256).toString(), QString("A"));
    // Rebuilt and updated in the same tick: the stations show their online image.
    QCOMPARE(colourOf(after.at(2)), kOnline);

    // A station deleted.
    m_api->DeletePanoBs("C");
    monitor.on_checkStatusTimer();
    QCOMPARE(stations(monitor).size(), 2);
    // Two stations and the map. Counting all items also shows that the item of the deleted C did
    // not stay behind in the scene.
    QCOMPARE(monitor.scene()->items().size(), 3);
}

void tst_QNetMonitorDlg::statusChangesAreLogged()
{
    addStation("LOGA", 10, 10, 1);
    addStation("LOGB", 20, 10, 1);
    QNetMonitorDlg monitor(m_api);
    int statusA = 1;
    // statusA is captured by reference, so the test switches LOGA between ticks by setting the
    // variable. LOGB stays offline throughout.
    monitor.setStatusQuery([&](char *serial) { return QByteArray(serial) == "LOGA" ? statusA : 0; });
    monitor.on_checkStatusTimer();
    // The second tick finds both states unchanged. The counts of 1 below thus stand for one entry
    // per change and not one per tick.
    monitor.on_checkStatusTimer();
    // The log's own thread writes the entries moments after the calls.
    QTRY_COMPARE(logText().count("LOGA online\n"), 1);
    QTRY_COMPARE(logText().count("LOGB offline\n"), 1);
    QString text = logText();
    // The model's last station is seen first.
    QVERIFY(text.indexOf("LOGB offline") < text.indexOf("LOGA online"));

    // LOGA goes offline and comes back, and the third tick changes nothing: one new entry of each
    // kind, two online entries in all. LOGB keeps its single entry.
    statusA = 0;
    monitor.on_checkStatusTimer();
    statusA = 1;
    monitor.on_checkStatusTimer();
    monitor.on_checkStatusTimer();
    // The second online entry is the last one written, so once it is there the earlier ones can be
    // counted without waiting.
    QTRY_COMPARE(logText().count("LOGA online\n"), 2);
    text = logText();
    QCOMPARE(text.count("LOGA offline\n"), 1);
    QCOMPARE(text.count("LOGB offline\n"), 1);
}

void tst_QNetMonitorDlg::logLinesCarryTheItemsOwnSerial()
{
    // Serials typed with characters the local 8-bit conversion cannot carry: both read back as "?1" for the
    // look-ups, yet each station is logged, and remembered, under its own serial.
    addStation(QStringLiteral("甲1"), 10, 10, 1);
    addStation(QStringLiteral("乙1"), 20, 10, 1);
    QNetMonitorDlg monitor(m_api);
    monitor.setStatusQuery([](char *) { return 0; });
    monitor.on_checkStatusTimer();
    monitor.on_checkStatusTimer();
    // If the last state were kept under the look-up text, the two stations would share the entry
    // "?1": the second one seen would find offline already noted and would not be logged at all.
    QTRY_COMPARE(logText().count(QStringLiteral("甲1 offline\n")), 1);
    QTRY_COMPARE(logText().count(QStringLiteral("乙1 offline\n")), 1);
    const QString text = logText();
    QCOMPARE(text.count(QStringLiteral("?1 offline\n")), 0);
}

void tst_QNetMonitorDlg::viewFitsTheScene_data()
{
    // The map is 1800 × 950 and the smaller factor decides. At 900 × 950 that is the width, 900 /
    // 1800 = 0.5. At 3600 × 950 the width would allow 2, but the height allows just 950 / 950 = 1.
    QTest::addColumn<QSize>("viewSize");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("900 x 950: half size") << QSize(900, 950) << 0.5;
    QTest::newRow("3600 x 950: own size") << QSize(3600, 950) << 1.0;
}

void tst_QNetMonitorDlg::viewFitsTheScene()
{
    QFETCH(QSize, viewSize);
    QFETCH(qreal, scale);
    addStation("S1", 100, 200, 1, QStringLiteral("一号"));
    QNetMonitorDlg monitor(m_api);
    auto *view = monitor.findChild<QWGraphicsView *>("graphicsViewMonitor");
    QVERIFY(view);
    // A fixed size keeps the layout from stretching or shrinking the view, as the expected scale
    // holds for exactly this size. The window is made 40 × 80 larger to leave room for what
    // surrounds the view.
    view->setFixedSize(viewSize);
    monitor.resize(viewSize + QSize(40, 80));
    monitor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&monitor));
    QCOMPARE(view->size(), viewSize);
    // Both directions must have the same factor, or the map would be distorted. QCOMPARE compares
    // qreal values with a small tolerance, so rounding in the fit does no harm.
    QCOMPARE(view->transform().m11(), scale);
    QCOMPARE(view->transform().m22(), scale);
    // The fitted map is the whole map: the frame's two pixels must not bring up scroll bars that eat into it.
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    QVERIFY(!view->verticalScrollBar()->isVisible());
    // The station's area covers its name as drawn on the screen, at the name's own pixel size.
    const QWGraphicsPixmapItem *station = stations(monitor).at(0);
    // The label's rectangle is in item coordinates and is taken through the scene to screen
    // pixels. A name 60 pixels wide must therefore be 120 units wide in the scene at scale 0.5, as
    // 120 × 0.5 = 60.
    const QRectF onScreen = view->viewportTransform().mapRect(station->mapRectToScene(station->labelRect()));
    QCOMPARE(onScreen.size(), station->labelScreenSize());
}

void tst_QNetMonitorDlg::extendOpensAnIndependentMonitor()
{
    addStation("S1", 10, 10, 1);
    QNetMonitorDlg monitor(m_api);
    monitor.findChild<QPushButton *>("btnExtend")->click();
    monitor.findChild<QPushButton *>("btnExtend")->click();
    QList<QNetMonitorExtendDlg *> windows = monitor.findChildren<QNetMonitorExtendDlg *>();
    // Two clicks, two windows: an open window is not reused. Both are found as children of the
    // monitor whose button was clicked.
    QCOMPARE(windows.size(), 2);
    QNetMonitorExtendDlg *window = windows.first();
    QVERIFY(window->isVisible());
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window->isWindow());
    QVERIFY(window->monitor() != &monitor);
    // A scene of its own means that ticks and rebuilds in one monitor do not touch the items of
    // the other.
    QVERIFY(window->monitor()->scene() != monitor.scene());
    QCOMPARE(window->monitor()->shownSerials(), QStringList({ "S1" }));
    QVERIFY(!window->monitor()->isAlarmEnabled());

    auto *btnMax = window->findChild<QPushButton *>("btnMax");
    btnMax->click();
    QVERIFY(window->isMaximized());
    // The button shows what the next click will do, so a maximized window carries the picture for
    // going back to normal size.
    QVERIFY(btnMax->styleSheet().contains("url(:/images/images/btnNormal.png)"));
    btnMax->click();
    QVERIFY(!window->isMaximized());
    QVERIFY(btnMax->styleSheet().contains("url(:/images/images/btnMax.png)"));

    // A QPointer becomes null when its object is deleted, so the end of the window can be watched
    // without touching it. The inner monitor's pointer is taken now, while the window can still be
    // asked for it.
    QPointer<QNetMonitorExtendDlg> closing(window);
    QPointer<QNetMonitorDlg> inner(window->monitor());
    window->findChild<QPushButton *>("btnClose")->click();
    // Polled, because the deletion may have to wait for the event loop.
    QTRY_VERIFY(closing.isNull());
    QVERIFY(inner.isNull());
    QCOMPARE(monitor.findChildren<QNetMonitorExtendDlg *>().size(), 1);
}

void tst_QNetMonitorDlg::alarmCountAndListFollowTheStations()
{
    addStation("S-ON", 10, 10, 1, QStringLiteral("在线台"));
    addStation("S-A", 30, 10, 1, QStringLiteral("一号"));
    addStation("S-B", 50, 10, 1, QStringLiteral("二号"));
    addStation("S-MAINT", 70, 10, 2, QStringLiteral("维修台"));
    QNetMonitorDlg monitor(m_api);
    // Captured by reference below, so setting an entry takes effect at the next tick. A serial
    // missing from the hash would read as 0, which is offline.
    QHash<QByteArray, int> status { { "S-ON", 1 }, { "S-A", 0 }, { "S-B", 1 }, { "S-MAINT", 0 } };
    monitor.setStatusQuery([&](char *serial) { return status.value(serial); });
    QDateTime now(QDate(2026, 3, 4), QTime(10, 0, 0));
    // The monitor takes its time from this variable, so start times can be compared exactly and
    // move just when the test moves them.
    monitor.setClock([&] { return now; });
    auto *count = monitor.findChild<QPushButton *>("btnAlarmList");
    QVERIFY(count);
    QCOMPARE(count->text(), QString("0"));

    // S-A is the only station both offline and in normal use. S-MAINT is offline too, but under
    // maintenance and so not counted.
    monitor.on_checkStatusTimer();
    QCOMPARE(count->text(), QString("1"));
    // 10:00:00 plus 65 seconds is 10:01:05, the start expected for S-B below.
    now = now.addSecs(65);
    status["S-B"] = 0;
    monitor.on_checkStatusTimer();
    monitor.on_checkStatusTimer();
    QCOMPARE(count->text(), QString("2"));
    // Oldest first; each keeps the time it started, however many ticks saw it since.
    QList<QNetMonitorDlg::AlarmingStation> alarming = monitor.alarmingStations();
    QCOMPARE(alarming.size(), 2);
    QCOMPARE(alarming.at(0).serial, QString("S-A"));
    QCOMPARE(alarming.at(0).since, QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)));
    QCOMPARE(alarming.at(1).serial, QString("S-B"));
    QCOMPARE(alarming.at(1).since, QDateTime(QDate(2026, 3, 4), QTime(10, 1, 5)));

    monitor.show();
    count->click();
    auto *popup = monitor.findChild<QFrame *>("alarmListPopup");
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    auto *table = popup->findChild<QTableWidget *>("alarmListTable");
    // The table has a row for each alarming station, with the name, the serial and the start time
    // in columns 0, 1 and 2.
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("一号"));
    QCOMPARE(table->item(0, 1)->text(), QString("S-A"));
    QCOMPARE(table->item(0, 2)->text(), QString("2026年3月4日 10:00:00"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("二号"));

    // Back online: off the count and off the open list at the next tick; offline again: a new start.
    status["S-A"] = 1;
    monitor.on_checkStatusTimer();
    QCOMPARE(count->text(), QString("1"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 1)->text(), QString("S-B"));
    // Another 60 seconds make 10:02:05. S-A drops its first start time when it comes back online,
    // so it now ranks behind S-B, at index 1.
    now = now.addSecs(60);
    status["S-A"] = 0;
    monitor.on_checkStatusTimer();
    alarming = monitor.alarmingStations();
    QCOMPARE(alarming.size(), 2);
    QCOMPARE(alarming.at(1).serial, QString("S-A"));
    QCOMPARE(alarming.at(1).since, QDateTime(QDate(2026, 3, 4), QTime(10, 2, 5)));

    // Taken off the map: no longer counted.
    m_api->DeletePanoBs("S-B");
    monitor.on_checkStatusTimer();
    QCOMPARE(count->text(), QString("1"));
    QCOMPARE(monitor.alarmingStations().size(), 1);

    status["S-A"] = 1;
    monitor.on_checkStatusTimer();
    QCOMPARE(count->text(), QString("0"));
    // The empty list still has one row, which holds the notice. A row count of 1 therefore does
    // not mean one alarm; the text has to be looked at.
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("没有告警中的基站"));
}

void tst_QNetMonitorDlg::bellWithoutSoundOutputSaysSoOnce()
{
    addStation("S1", 10, 10, 1);
    // Stored before the monitor is built, since it takes the state of its switch from the store at
    // its start.
    QVERIFY(m_settings->setValue(QNetMonitorDlg::AlarmEnabledKey, true));
    QNetMonitorDlg monitor(m_api);
    QTemporaryDir dir;
    QFile f(dir.filePath("bell.snd"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(640 * 50, '\x10'));
    f.close();
    monitor.setBellPlayer(new QPcmPlayer(f.fileName(), new DeadOutput));
    monitor.setStatusQuery([](char *) { return 0; });
    auto *btnAlarm = monitor.findChild<QPushButton *>("btnAlarm");
    // On, and not known yet to be silent: the bell as it is, hovered or not.
    QCOMPARE(
        btnAlarm->styleSheet(),
        QStringLiteral("QPushButton#btnAlarm {background-image: url(:/images/images/btnAlarmEn.png);border: none; }"));
    // Set up before the first tick, because a QSignalSpy records just the signals sent after it
    // was made.
    QSignalSpy said(&monitor, &QNetMonitorDlg::soundOutputUnavailable);
    monitor.on_checkStatusTimer();
    QVERIFY(monitor.isAlarmActive());
    for (int ring = 0; ring < 3; ++ring)
        monitor.on_bellTimerout();
    // All three rings fail on the same output, but the signal comes once, so the user is not told
    // again at every bell tick.
    QCOMPARE(said.size(), 1);
    QVERIFY2(monitor.noSoundReason().contains(QStringLiteral("声音输出无法启动")), qPrintable(monitor.noSoundReason()));
    // The numbers are looked for as plain text in the style sheet. They appear there while the
    // alarm is on and its output has failed, and go away when it is switched off.
    QVERIFY2(btnAlarm->styleSheet().contains("192, 32, 32"), qPrintable(btnAlarm->styleSheet()));
    QVERIFY2(btnAlarm->toolTip().contains(monitor.noSoundReason()), qPrintable(btnAlarm->toolTip()));
    // A failed output does not turn the switch off: what the user chose and what the sound device
    // can do are kept apart.
    QVERIFY(monitor.isAlarmEnabled());
    // Off: plainly off, whatever the output.
    btnAlarm->click();
    QVERIFY(btnAlarm->styleSheet().contains("btnAlarmDis.png"));
    QVERIFY(!btnAlarm->styleSheet().contains("192, 32, 32"));
    QCOMPARE(btnAlarm->toolTip(), QStringLiteral("告警声音已关闭，点击开启"));
}

void tst_QNetMonitorDlg::alarmSwitchIsRemembered_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("enabled");
    // An invalid QVariant stands for a missing key; the test removes the key for this row. The
    // last row shows that a value which is no boolean falls back to on, like a missing one.
    QTest::newRow("nothing stored: on") << QVariant() << true;
    QTest::newRow("stored on") << QVariant(true) << true;
    QTest::newRow("stored off") << QVariant(false) << false;
    QTest::newRow("hand-edited nonsense: on") << QVariant("maybe") << true;
}

void tst_QNetMonitorDlg::alarmSwitchIsRemembered()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, enabled);
    if (stored.isValid())
        QVERIFY(m_settings->setValue(QNetMonitorDlg::AlarmEnabledKey, stored));
    else
        m_settings->remove(QNetMonitorDlg::AlarmEnabledKey);
    {
        // The first monitor lives in a block, so that it is gone before the next one is built, as
        // at a restart of the program.
        QNetMonitorDlg monitor(m_api);
        QCOMPARE(monitor.isAlarmEnabled(), enabled);
        auto *btnAlarm = monitor.findChild<QPushButton *>("btnAlarm");
        // The result is compared with the expected state and not just verified, so the row with
        // the switch off also checks that the picture for on is not shown.
        QCOMPARE(btnAlarm->styleSheet().startsWith(
                     "QPushButton#btnAlarm {background-image: url(:/images/images/btnAlarmEn.png)"),
                 enabled);
        btnAlarm->click();
    }
    // What the switch was turned to is what the next start shows.
    SettingsStore reread(m_settings->fileName());
    // The default handed over is the state before the click. A missing or unreadable value would
    // come back as that old state and fail the check. For the row "stored off", enabled is false
    // and the file must now say true.
    QCOMPARE(reread.boolValue(QNetMonitorDlg::AlarmEnabledKey, enabled), !enabled);
    QNetMonitorDlg next(m_api);
    QCOMPARE(next.isAlarmEnabled(), !enabled);
}

void tst_QNetMonitorDlg::stationTooltipOnHover()
{
    addStation("SER-1", 200, 300, 1, QStringLiteral("导播间"));
    QNetMonitorDlg monitor(m_api);
    monitor.setStatusQuery([](char *) { return 1; });
    QByteArray askedSilent;
    monitor.setSilentQuery([&](const QByteArray &serial) {
        askedSilent = serial;
        // In milliseconds; the expected tooltip gives it as 7 seconds.
        return qint64(7000);
    });
    auto *view = showOnScreen(monitor);
    QVERIFY(view);
    monitor.on_checkStatusTimer();
    QWGraphicsPixmapItem *station = stations(monitor).at(0);

    const QString expected
        = QStringLiteral("名字：导播间\n序列号：SER-1\n状态：在线\n最后上报：7秒前\n使用状态：正常使用");
    QCOMPARE(monitor.stationToolTip("SER-1"), expected);
    QCOMPARE(askedSilent, QByteArray("SER-1"));

    // Sends the help event straight to the viewport, so the test needs neither a real pointer nor
    // the wait before a tooltip appears. The result is empty when no tooltip is up.
    auto hover = [&](const QPoint &at) {
        QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // On the image, on its name above it, and on the bare map.
    QCOMPARE(hover(view->mapFromScene(station->mapToScene(QRectF(station->pixmap().rect()).center()))), expected);
    // The label lies outside the image, so its area is worked out separately, from the item
    // through the scene to viewport pixels.
    const QRectF labelArea = view->viewportTransform().mapRect(station->mapRectToScene(station->labelRect()));
    QCOMPARE(hover(labelArea.center().toPoint()), expected);
    hover(view->mapFromScene(QPointF(1500, 800)));
    // Qt hides a tooltip after a short delay, so the test waits for it and does not use the value
    // hover() returned.
    QTRY_VERIFY(!QToolTip::isVisible());
}

// What the operator sees, read back from the screen: the view copies the blink's two pictures once it has
// painted them, and a copy must never show an old state.
void tst_QNetMonitorDlg::screenFollowsBlinkAndStatusAtEveryTick()
{
    // One station for each kind of picture: steady online, blinking offline, and steady
    // maintenance.
    addStation("STILL", 100, 200, 1, QStringLiteral("在线台"));
    addStation("BLINK", 300, 200, 1, QStringLiteral("闪烁台"));
    addStation("MAINT", 500, 200, 2, QStringLiteral("维修台"));
    QHash<QByteArray, int> online { { "STILL", 1 }, { "BLINK", 0 }, { "MAINT", 0 } };
    QNetMonitorDlg monitor(m_api);
    monitor.setStatusQuery([&](char *serial) { return online.value(serial); });
    auto *view = showOnScreen(monitor);
    QVERIFY(view);
    // A repaint either draws the picture or copies a kept one, so the sum grows in both cases and
    // tells that a repaint took place.
    const auto paints = [view] { return view->picturesDrawn() + view->picturesCopied(); };
    // Each tick after the first is in the other phase of the blink.
    int ticks = 0;
    // The count is taken before the timer calls, so a repaint they cause at once is noticed too.
    // The wait at the end makes sure that the window was painted before it is grabbed.
    const auto tick = [&] {
        const int before = paints();
        // The blink call is left out of the first tick. The calls thus put ticks 0, 1, 2 and 3 in
        // the phases false, true, false and true, which the loop below reads from i % 2.
        if (ticks++ > 0)
            monitor.on_blinkTimer();
        monitor.on_checkStatusTimer();
        QTRY_VERIFY(paints() > before);
    };
    const auto screen = [&] {
        QCoreApplication::processEvents();
        // Grabs the window as it stands on the screen. Rendering the widget would paint it anew
        // and would not show what the copies put there.
        const QImage window = monitor.screen()->grabWindow(monitor.winId()).toImage();
        // Cut down to the viewport, so that a point from mapFromScene() can be used as a pixel
        // position as it is. This supposes one image pixel per widget unit.
        return window.copy(QRect(view->viewport()->mapTo(&monitor, QPoint()), view->viewport()->size()));
    };
    // The colour at the middle of a station's image, named as lookOf() names images.
    const auto seen = [&](const QImage &shown, const QString &serial) {
        // Looked up by serial at each call, so the lambda also works after a rebuild. The serial
        // must belong to a station on the map.
        QGraphicsPixmapItem *item = nullptr;
        for (QWGraphicsPixmapItem *station : stations(monitor))
            if (station->data(256).toString() == serial)
                item = station;
        const QPoint at = view->mapFromScene(item->mapToScene(QRectF(item->pixmap().rect()).center()));
        const QColor c = shown.pixelColor(at);
        // Over the white map the dimmed image reads 0.35 of the red blended with 0.65 of white.
        const QList<QPair<QColor, QString>> known { { kOnline, "online" },
                                                    { kOffline, "offline" },
                                                    { kMaintenance, "maintenance" },
                                                    { QColor(236, 166, 166), "offline dimmed" } };
        for (const auto &k : known)
            if (qAbs(c.red() - k.first.red()) <= 3 && qAbs(c.green() - k.first.green()) <= 3
                && qAbs(c.blue() - k.first.blue()) <= 3)
                return k.second;
        // An unknown colour is returned by its own name, so a failed comparison shows what stood
        // on the screen.
        return c.name();
    };

    QList<QImage> shown;
    for (int i = 0; i < 4; ++i) {
        tick();
        shown << screen();
        QCOMPARE(seen(shown.last(), "STILL"), QString("online"));
        QCOMPARE(seen(shown.last(), "BLINK"), QString(i % 2 ? "offline dimmed" : "offline"));
        QCOMPARE(seen(shown.last(), "MAINT"), QString("maintenance"));
    }
    // The second round of the blink was copied, and looks as it did when drawn.
    QVERIFY2(view->picturesCopied() >= 2, qPrintable(QString::number(view->picturesCopied())));
    // Pictures of the same phase are compared whole, the third with the first and here the
    // fourth's partner below, so a stale spot anywhere in the view would be found, not just at a
    // station's middle.
    QVERIFY(shown.at(2) == shown.at(0));
    QVERIFY(shown.at(3) == shown.at(1));

    // A status change shows at the very next tick, in either phase.
    online["BLINK"] = 1;
    tick();
    QCOMPARE(seen(screen(), "BLINK"), QString("online"));
    online["STILL"] = 0;
    // The sixth tick, with five blink calls behind it, is in phase true. STILL has just gone
    // offline and so appears dimmed first; the seventh tick brings the plain offline image.
    tick();
    QCOMPARE(seen(screen(), "STILL"), QString("offline dimmed"));
    QCOMPARE(seen(screen(), "BLINK"), QString("online"));
    tick();
    QCOMPARE(seen(screen(), "STILL"), QString("offline"));

    // Another zoom is another picture: the stations are found at their new places.
    const qreal scale = view->transform().m11();
    const int painted = paints();
    monitor.resize(700, 450);
    QTRY_VERIFY(paints() > painted);
    // Makes sure that the zoom did change; at the old scale the checks below would look at the
    // same picture again.
    QVERIFY(view->transform().m11() < scale);
    QCOMPARE(seen(screen(), "STILL"), QString("offline"));
    QCOMPARE(seen(screen(), "BLINK"), QString("online"));
    QCOMPARE(seen(screen(), "MAINT"), QString("maintenance"));
}

void tst_QNetMonitorDlg::oversizedImagesShowPlaceholdersAndAreNamed()
{
    // A map and a station image that declare far more pixels than their bounds, in a few bytes each.
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        // True just when the file opened and every byte was accepted, so the caller can put the
        // whole step into a QVERIFY.
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const QString mapPath = m_dir->filePath("\\panorama\\Map.png");
    QFile::copy(mapPath, mapPath + ".kept");
    // Runs whenever the test is left, also through a failed QVERIFY, which returns from the
    // function. The other tests need the plain map.
    const auto restoreMap = qScopeGuard([mapPath] {
        // QFile::rename() does not overwrite an existing file, so the replaced map has to go
        // first.
        QFile::remove(mapPath);
        QFile::rename(mapPath + ".kept", mapPath);
    });
    QVERIFY(write(mapPath, TestImages::hugePng(20000, 20000)));
    QVERIFY(write(m_dir->filePath("\\panorama\\images\\bomb.png"), TestImages::hugePng(5000, 5000)));
    // Added directly and not through addStation(), which fixes the image names. The offline image
    // is the oversized one, and it is the image a station starts with.
    QCOMPARE(m_api->AddPanoBs("S1", 10, 10, 16, 12, "on.png", "bomb.png", "maint.png", PANO_DEV_USE_NORMAL, "一号"), 0);

    QNetMonitorDlg monitor(m_api);
    monitor.setStatusQuery([](char *) { return 0; });
    const QList<QGraphicsItem *> all = monitor.scene()->items(Qt::AscendingOrder);
    const auto *map = static_cast<QGraphicsPixmapItem *>(all.first());
    // The placeholder keeps the scene's ground; the station stays where it is, marked.
    QCOMPARE(map->pixmap().size(), QSize(1800, 950));
    // The placeholder has a size of its own, 32 × 32, and not the 16 × 12 given for the station.
    QCOMPARE(stations(monitor).at(0)->pixmap().size(), QSize(32, 32));
    QCOMPARE(stations(monitor).at(0)->pos(), QPointF(10, 10));
    const QStringList refused = monitor.refusedImages();
    QCOMPARE(refused.size(), 2);
    // An entry names the file and the size it declares. The map comes first, ahead of the
    // station's image.
    QVERIFY2(refused.at(0).contains("Map.png") && refused.at(0).contains("20000×20000"), qPrintable(refused.at(0)));
    QVERIFY2(refused.at(1).contains("bomb.png") && refused.at(1).contains("5000×5000"), qPrintable(refused.at(1)));
    const auto *label = monitor.findChild<QLabel *>("labImageRefused");
    QVERIFY(label && !label->isHidden());
    QVERIFY2(label->text().contains("Map.png"), qPrintable(label->text()));
    QVERIFY2(label->toolTip().contains("bomb.png"), qPrintable(label->toolTip()));

    // The ticks alternate between the good online image and the refused offline one without decoding it.
    const int decodes = monitor.imageCache()->decodeCount();
    for (int i = 0; i < 4; ++i)
        monitor.on_checkStatusTimer();
    // An unchanged count means that a refusal is remembered as a loaded image is, and the file is
    // not decoded at every tick. The list of refused images does not grow either.
    QCOMPARE(monitor.imageCache()->decodeCount(), decodes);
    QCOMPARE(monitor.refusedImages().size(), 2);
}

namespace {
// The offline image's own colour, (200, 0, 0), passes this test as well. Pixels therefore have to
// be counted beside the image, in the halo or the name, and not on it.
bool isAlarmRed(const QColor &c)
{
    return c.red() > 180 && c.green() < 60 && c.blue() < 60;
}

// Pixels of the alarm's red inside rect of the image.
int redPixels(const QImage &image, const QRect &rect)
{
    int n = 0;
    // Clipped, so a strip reaching past the edge loses its outer part instead of reading outside
    // the image.
    const QRect r = rect.intersected(image.rect());
    // bottom() and right() are the last row and column inside a QRect, hence the <=. An empty
    // intersection ends before it begins, and the count stays 0.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += isAlarmRed(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}
}

// Read back from the screen: the halo and the red name stay while the image blinks; a station online has
// neither.
void tst_QNetMonitorDlg::haloAndRedNameInBothBlinkPhases()
{
    addStation("DOWN", 300, 200, 1, QStringLiteral("掉线台"));
    addStation("UP", 700, 200, 1, QStringLiteral("在线台"));
    QNetMonitorDlg monitor(m_api);
    monitor.setStatusQuery([](char *serial) { return QByteArray(serial) == "UP" ? 1 : 0; });
    auto *view = showOnScreen(monitor);
    QVERIFY(view);
    const auto screen = [&] {
        QCoreApplication::processEvents();
        const QImage window = monitor.screen()->grabWindow(monitor.winId()).toImage();
        return window.copy(QRect(view->viewport()->mapTo(&monitor, QPoint()), view->viewport()->size()));
    };
    const auto item = [&](const QString &serial) {
        for (QWGraphicsPixmapItem *station : stations(monitor))
            if (station->data(256).toString() == serial)
                return station;
        // The cast gives both returns the same type, which a lambda without a stated return type
        // needs.
        return static_cast<QWGraphicsPixmapItem *>(nullptr);
    };
    // The ring around the image (the halo's reach less the image) and the name's area, on the screen.
    const auto ringOf = [&](QWGraphicsPixmapItem *station) {
        const QRect image
            = view->mapFromScene(station->mapRectToScene(QRectF(station->pixmap().rect()))).boundingRect();
        // The extent is added after the mapping to the screen, so it is in screen pixels: the halo
        // keeps its width at every zoom.
        return image.adjusted(-QWGraphicsPixmapItem::HaloExtent, -QWGraphicsPixmapItem::HaloExtent,
                              QWGraphicsPixmapItem::HaloExtent, QWGraphicsPixmapItem::HaloExtent);
    };
    const auto nameOf = [&](QWGraphicsPixmapItem *station) {
        return view->mapFromScene(station->mapRectToScene(station->labelRect())).boundingRect();
    };

    monitor.on_checkStatusTimer();
    for (int phase = 0; phase < 2; ++phase) {
        // Polled, as the monitor's own blink timer may also flip the phase while events are
        // handled. The call at the end of the first pass leads on to phase true.
        QTRY_COMPARE(monitor.blinkPhase(), phase == 1);
        const QImage shown = screen();
        QWGraphicsPixmapItem *down = item("DOWN");
        QWGraphicsPixmapItem *up = item("UP");
        QVERIFY(down->isAlarm());
        QVERIFY(!up->isAlarm());
        // The strips checked below are three pixels deep. As bottom() is the last row inside,
        // bottom() - 2 covers rows 48, 49 and 50 when bottom() is 50. A quarter of the pixels must
        // be red: 45 of the 180 in a strip of 60 × 3.
        const QRect ring = ringOf(down);
        // All four sides of the ring are red, whatever the image shows.
        for (const QRect &side :
             { QRect(ring.left(), ring.top(), ring.width(), 3), QRect(ring.left(), ring.bottom() - 2, ring.width(), 3),
               QRect(ring.left(), ring.top(), 3, ring.height()),
               QRect(ring.right() - 2, ring.top(), 3, ring.height()) })
            QVERIFY2(redPixels(shown, side) >= side.width() * side.height() / 4,
                     qPrintable(QString("phase %1: %2 red of %3 at %4,%5")
                                    .arg(phase)
                                    .arg(redPixels(shown, side))
                                    .arg(side.width() * side.height())
                                    .arg(side.x())
                                    .arg(side.y())));
        // Letters fill just a part of the name's area and their smoothed edges are paler, so a
        // small number of red pixels is enough.
        QVERIFY2(redPixels(shown, nameOf(down)) > 10, qPrintable(QString::number(redPixels(shown, nameOf(down)))));
        QCOMPARE(redPixels(shown, ringOf(up)), 0);
        QCOMPARE(redPixels(shown, nameOf(up)), 0);
        monitor.on_blinkTimer();
    }
}

void tst_QNetMonitorDlg::labelsNeverOverlap_data()
{
    // notches is the number of wheel steps taken to zoom in after the window was fitted.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("notches");
    QTest::newRow("fitted, 1026 x 654") << QSize(1026, 654) << 0;
    QTest::newRow("small window") << QSize(700, 450) << 0;
    QTest::newRow("zoomed in") << QSize(1026, 654) << 3;
}

// A crowded map with a room name written on it: every name shown keeps off the other names, the stations and
// the room name; a name that fits nowhere shows while the pointer is on its station.
void tst_QNetMonitorDlg::labelsNeverOverlap()
{
    QFETCH(QSize, size);
    QFETCH(int, notches);
    const QString mapPath = m_dir->filePath("\\panorama\\Map.png");
    QFile::copy(mapPath, mapPath + ".kept");
    const auto restoreMap = qScopeGuard([mapPath] {
        QFile::remove(mapPath);
        QFile::rename(mapPath + ".kept", mapPath);
    });
    // In map pixels, which are also scene coordinates. The monitor is told nothing of this block
    // and can know of it just from the map's picture.
    const QRect roomName(600, 300, 260, 40);
    QImage map(1800, 950, QImage::Format_RGB32);
    map.fill(QColor(220, 230, 240));
    {
        QPainter p(&map);
        p.fillRect(roomName, QColor(60, 66, 80));
    }
    QVERIFY(map.save(mapPath));
    // Rows of stations closer than their names are long, some right under the room name.
    for (int i = 0; i < 60; ++i)
        addStation(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')), 500 + (i % 10) * 40, 250 + (i / 10) * 30, 1,
                   QStringLiteral("演播室基站%1").arg(i));

    // The stations stand at x 500 to 860 in steps of 40 and y 250 to 400 in steps of 30. Number
    // 25, for example, is at 500 + 5 × 40 = 700 and 250 + 2 × 30 = 310, inside the room name's
    // block.
    QNetMonitorDlg monitor(m_api);
    monitor.setStatusQuery([](char *) { return 1; });
    monitor.resize(size);
    monitor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&monitor));
    auto *view = monitor.findChild<QWGraphicsView *>("graphicsViewMonitor");
    const auto hiddenCount = [&] {
        int n = 0;
        for (QWGraphicsPixmapItem *item : stations(monitor))
            n += item->isLabelVisible() ? 0 : 1;
        return n;
    };
    // Counted before the zoom, as the figure that the zoomed view has to fall below.
    const int hiddenFitted = hiddenCount();
    for (int i = 0; i < notches; ++i) {
        // Worked out again for every notch, since the scale has changed. The point lies within the
        // crowd of stations, and an angle of 120 is one step of a common wheel.
        const QPoint at = view->mapFromScene(QPointF(700, 320));
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
    }
    monitor.on_checkStatusTimer();

    const QList<QWGraphicsPixmapItem *> items = stations(monitor);
    // The rectangles are kept in scene coordinates, so that they can be compared with each other,
    // with the stations and with the room name.
    QList<QPair<QString, QRectF>> names;
    QList<QWGraphicsPixmapItem *> hidden;
    for (QWGraphicsPixmapItem *item : items) {
        if (item->isLabelVisible())
            names.append({ item->label(), item->mapRectToScene(item->labelRect()) });
        else
            hidden.append(item);
    }
    // Without this check, a map that hides all its names would pass the loops below with nothing
    // compared.
    QVERIFY2(!names.isEmpty(), "no name shown at all");
    for (int a = 0; a < names.size(); ++a) {
        const QRectF &rect = names.at(a).second;
        QVERIFY2(!rect.intersects(QRectF(roomName)), qPrintable(names.at(a).first + " covers the room name"));
        for (int b = a + 1; b < names.size(); ++b)
            QVERIFY2(!rect.intersects(names.at(b).second),
                     qPrintable(names.at(a).first + " overlaps " + names.at(b).first));
        // The bounding rectangle can reach past the image, so it is cut down to the image. The
        // loop includes the name's own station: a name must not cover its own image either.
        for (QWGraphicsPixmapItem *item : items)
            QVERIFY2(!rect.intersects(
                         item->sceneBoundingRect().intersected(item->mapRectToScene(QRectF(item->pixmap().rect())))),
                     qPrintable(names.at(a).first + " covers station " + item->label()));
    }
    // More zoom, more room: zoomed in, more names fit than fitted.
    if (notches > 0)
        QVERIFY2(hidden.size() < hiddenFitted, qPrintable(QString("%1 of %2").arg(hidden.size()).arg(hiddenFitted)));

    // The pointer on a station whose name is hidden shows its name; off it, the name goes again.
    if (!hidden.isEmpty()) {
        QWGraphicsPixmapItem *item = hidden.first();
        const QPoint at = view->mapFromScene(item->mapToScene(QRectF(item->pixmap().rect()).center()));
        QTest::mouseMove(view->viewport(), at);
        QTRY_VERIFY(item->isLabelVisible());
        // A point well away from the stations, which end at x 860 and y 400, so the pointer leaves
        // this one without entering another.
        QTest::mouseMove(view->viewport(), view->mapFromScene(QPointF(1700, 900)));
        QTRY_VERIFY(!item->isLabelVisible());
    }
}

// Timed on the monitor's own timers: each phase of the blink lasts half a second.
void tst_QNetMonitorDlg::blinkPhaseLastsHalfASecond()
{
    QVERIFY(PANO_BLINK_PHASE_MS >= 500);
    addStation("DOWN", 300, 200, 1);
    QNetMonitorDlg monitor(m_api);
    monitor.setStatusQuery([](char *) { return 0; });
    monitor.on_checkStatusTimer();
    QElapsedTimer clock;
    clock.start();
    // Three flips enclose two whole phases, which are what is measured. The time up to the first
    // flip is not used, as the blink timer was already running when the clock started.
    QList<qint64> flips;
    bool phase = monitor.blinkPhase();
    // Three phases of 500 ms take about 1500, which leaves some 300 ms to spare. With phases of
    // 600 ms or more the third flip would miss this limit, so the two have to be changed together.
    while (clock.elapsed() < 1800 && flips.size() < 3) {
        // qWait() runs the event loop, without which the monitor's timers would not fire.
        QTest::qWait(5);
        if (monitor.blinkPhase() != phase) {
            phase = monitor.blinkPhase();
            flips << clock.elapsed();
        }
    }
    QVERIFY2(flips.size() >= 3, qPrintable(QString::number(flips.size())));
    for (int i = 1; i < flips.size(); ++i) {
        const qint64 gap = flips.at(i) - flips.at(i - 1);
        // Within the polling's own few milliseconds; the status ticks between never flip it.
        QVERIFY2(gap >= PANO_BLINK_PHASE_MS - 10 && gap < PANO_BLINK_PHASE_MS + 150, qPrintable(QString::number(gap)));
    }
}

void tst_QNetMonitorDlg::doubleClickOpensTheStationsDetails()
{
    addStation("SER-7", 400, 300, 1, QStringLiteral("导播间"));
    QNetMonitorDlg monitor(m_api);
    monitor.setStatusQuery([](char *) { return 0; });
    // 12000 ms before the fixed clock's 18:30:12 is 18:30:00, the last report expected in the
    // dialog below.
    monitor.setSilentQuery([](const QByteArray &) { return qint64(12000); });
    const QDateTime now(QDate(2027, 1, 3), QTime(18, 30, 12));
    monitor.setClock([now] { return now; });
    auto *view = showOnScreen(monitor);
    QVERIFY(view);
    monitor.on_checkStatusTimer();
    QWGraphicsPixmapItem *station = stations(monitor).at(0);

    // On the bare map nothing opens.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(QPointF(1500, 800)));
    QVERIFY(!monitor.detailsDialog());

    const QPoint at = view->mapFromScene(station->mapToScene(QRectF(station->pixmap().rect()).center()));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QPanoStationDetailsDlg *details = monitor.detailsDialog();
    QVERIFY(details);
    QTRY_VERIFY(details->isVisible());
    // Finds a label by its object name; the name must exist in the dialog, since the result is
    // used at once.
    const auto text = [details](const char *name) { return details->findChild<QLabel *>(name)->text(); };
    QCOMPARE(text("labName"), QStringLiteral("导播间"));
    QCOMPARE(text("labSerial"), QStringLiteral("SER-7"));
    // Never reported since start: no type known, nothing to configure.
    QCOMPARE(text("labType"), QStringLiteral("未上报"));
    QCOMPARE(text("labState"), QStringLiteral("离线"));
    QCOMPARE(text("labLastReport"), QStringLiteral("2027年1月3日 18:30:00（12秒前）"));
    QCOMPARE(text("labUse"), QStringLiteral("正常使用"));
    QVERIFY(!details->findChild<QPushButton *>("btnConfigure")->isEnabled());

    QSignalSpy inList(&monitor, &QNetMonitorDlg::showStationInDeviceListRequested);
    details->findChild<QPushButton *>("btnShowInList")->click();
    QCOMPARE(inList.size(), 1);
    QCOMPARE(inList.at(0).at(0).toString(), QStringLiteral("SER-7"));

    // Into maintenance and out again: stored, shown at once, and the alarm follows.
    auto *maintenance = details->findChild<QPushButton *>("btnMaintenance");
    // The button's text names what the click will do and not the present state, which labUse
    // gives.
    QCOMPARE(maintenance->text(), QStringLiteral("设为维护"));
    QVERIFY(monitor.isAlarmActive());
    maintenance->click();
    QCOMPARE(m_api->getPanoUseStatus("SER-7"), int(PANO_DEV_USE_MAINTENANCE));
    QCOMPARE(text("labUse"), QStringLiteral("维护中"));
    QCOMPARE(maintenance->text(), QStringLiteral("恢复正常使用"));
    // No status tick is called since the click: changing the use status brings the alarm and the
    // station's image up to date by itself.
    QVERIFY(!monitor.isAlarmActive());
    QCOMPARE(lookOf(stations(monitor).at(0)), QString("maintenance"));
    maintenance->click();
    QCOMPARE(m_api->getPanoUseStatus("SER-7"), int(PANO_DEV_USE_NORMAL));
    // The station is still offline, so the alarm returns as soon as it is back in normal use.
    QVERIFY(monitor.isAlarmActive());
    QCOMPARE(text("labUse"), QStringLiteral("正常使用"));
}

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_QNetMonitorDlg)
#include "tst_QNetMonitorDlg.moc"
