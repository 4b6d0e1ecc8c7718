/*
 * Checks the map's decisions as plain functions over values, from the image and alarm of a station
 * to the place of its label. Most tests come in pairs: the _data slot fills a table and the slot
 * of the same name runs once for each row, so a new case is usually just a new row. The status log
 * test is instead one ordered sequence over a shared memory. The label tests chain two steps,
 * where panoInkMask marks the dark cells of a map and placePanoLabels keeps names off them. The
 * program has no application object, so code tested here must not need widgets or an event loop.
 */
#include "VelHalDef.h"
#include "netmonitor/NetMonitorLogic.h"

#include <QDir>
#include <QPainter>
#include <QtTest>

// Table columns keep their values as variants, so these types must be declared before a column or
// QFETCH uses them.
Q_DECLARE_METATYPE(PanoImage)
Q_DECLARE_METATYPE(BellAction)
Q_DECLARE_METATYPE(QList<QRectF>)

class tst_NetMonitorLogic : public QObject
{
    Q_OBJECT
private slots:
    void imageChoice_data();
    void imageChoice();
    void bell_data();
    void bell();
    void statusLogLinesForFirstSightingAndChanges();
    void fitScale_data();
    void fitScale();
    void imageFileName_data();
    void imageFileName();
    void lastSeenText_data();
    void lastSeenText();
    void stationToolTip_data();
    void stationToolTip();
    void imageNamesListFolderAndSubFolders();
    void typeImages_data();
    void typeImages();
    void labelPlaces_data();
    void labelPlaces();
    void topEdgeStationsNameGoesBelow();
    void inkMaskFindsDarkWriting();
};

void tst_NetMonitorLogic::imageChoice_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("useStatus");
    QTest::addColumn<bool>("blink");
    QTest::addColumn<PanoImage>("image");
    QTest::addColumn<bool>("alarm");

    // An online station shows the online image without an alarm, in either blink phase and also
    // under maintenance.
    QTest::newRow("online, in use") << 1 << 1 << false << PanoImage::Online << false;
    QTest::newRow("online, in use, other phase") << 1 << 1 << true << PanoImage::Online << false;
    QTest::newRow("online, maintenance") << 1 << 2 << false << PanoImage::Online << false;
    QTest::newRow("offline, in use, phase off") << 0 << 1 << false << PanoImage::Offline << true;
    // The blink's other phase fades the offline image: an offline station never shows the online one.
    QTest::newRow("offline, in use, phase on") << 0 << 1 << true << PanoImage::OfflineDimmed << true;
    // Maintenance silences an offline station: the image stays the same in both phases and no
    // alarm is raised.
    QTest::newRow("offline, maintenance, phase off") << 0 << 2 << false << PanoImage::Maintenance << false;
    QTest::newRow("offline, maintenance, phase on") << 0 << 2 << true << PanoImage::Maintenance << false;
    // A use status outside 1 and 2 is not maintenance: the station blinks and alarms.
    QTest::newRow("offline, not on the map") << 0 << 0 << false << PanoImage::Offline << true;
    // Only status 1 counts as online for the image. The status log below differs: there everything
    // but 0 is online.
    QTest::newRow("unknown status counts as offline") << 7 << 1 << true << PanoImage::OfflineDimmed << true;
}

void tst_NetMonitorLogic::imageChoice()
{
    QFETCH(int, status);
    QFETCH(int, useStatus);
    QFETCH(bool, blink);
    QFETCH(PanoImage, image);
    QFETCH(bool, alarm);
    const PanoImageChoice choice = choosePanoImage(status, useStatus, blink);
    // The enum is compared as int so that a failure can print both values.
    QCOMPARE(int(choice.image), int(image));
    QCOMPARE(choice.alarm, alarm);
}

void tst_NetMonitorLogic::bell_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("active");
    QTest::addColumn<BellAction>("action");
    // Switching the bell off wins over an alarm: both rows with it disabled give Reset.
    QTest::newRow("off, quiet") << false << false << BellAction::Reset;
    QTest::newRow("off, alarm") << false << true << BellAction::Reset;
    QTest::newRow("on, alarm") << true << true << BellAction::Restart;
    QTest::newRow("on, quiet: a ring runs out") << true << false << BellAction::None;
}

void tst_NetMonitorLogic::bell()
{
    QFETCH(bool, enabled);
    QFETCH(bool, active);
    QFETCH(BellAction, action);
    QCOMPARE(int(bellAction(enabled, active)), int(action));
}

void tst_NetMonitorLogic::statusLogLinesForFirstSightingAndChanges()
{
    BsStatusMemory memory;
    // An empty serial yields no line and leaves no entry behind.
    QCOMPARE(recordBsStatus(memory, QString(), 1), QString());
    QVERIFY(memory.isEmpty());

    // A first sighting is logged even when the station is offline. From here on the order matters,
    // as each call is judged against the status the one before it stored.
    QCOMPARE(recordBsStatus(memory, "A", 0), QString("A offline\n"));
    QCOMPARE(recordBsStatus(memory, "B", 1), QString("B online\n"));
    QCOMPARE(recordBsStatus(memory, "A", 0), QString());
    QCOMPARE(recordBsStatus(memory, "B", 1), QString());
    QCOMPARE(recordBsStatus(memory, "A", 1), QString("A online\n"));
    QCOMPARE(recordBsStatus(memory, "A", 1), QString());
    // Any status other than 0 reads as online.
    QCOMPARE(recordBsStatus(memory, "A", 3), QString("A online\n"));
    // The stored number is compared, not its wording: going from 1 to 3 wrote a second online line
    // above, and 3 to 0 now writes offline.
    QCOMPARE(recordBsStatus(memory, "A", 0), QString("A offline\n"));

    // One entry per serial, holding the last status.
    QCOMPARE(memory.size(), 2);
    // The default of -1 is none of the recorded statuses, so a missing entry cannot pass for a
    // stored one.
    QCOMPARE(memory.value("B", -1), 1);
    QCOMPARE(memory.value("A", -1), 0);
}

void tst_NetMonitorLogic::fitScale_data()
{
    QTest::addColumn<QSize>("view");
    QTest::addColumn<qreal>("scale");
    // The smaller of the two ratios wins, so the whole scene fits. Here 900 / 1800 is 0.5 and 950
    // / 950 is 1, giving 0.5; in the next row 3600 / 1800 is 2, but the height holds it at 1.
    QTest::newRow("half width") << QSize(900, 950) << 0.5;
    QTest::newRow("double width, height limits") << QSize(3600, 950) << 1.0;
    QTest::newRow("own size") << QSize(1800, 950) << 1.0;
    QTest::newRow("height limits") << QSize(1800, 475) << 0.5;
    QTest::newRow("empty view") << QSize(0, 0) << 0.0;
}

void tst_NetMonitorLogic::fitScale()
{
    QFETCH(QSize, view);
    QFETCH(qreal, scale);
    // The leading :: is needed because the test slot of the same name hides the free function
    // inside the class.
    QCOMPARE(::fitScale(view, QRectF(0, 0, PANO_SCENE_WIDTH, PANO_SCENE_HEIGHT)), scale);
}

void tst_NetMonitorLogic::imageFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    // Native separators are backslashes on Windows and slashes elsewhere. The rows below add
    // backslashes of their own, so both kinds must end a folder name on every platform.
    const QString dir = QDir::toNativeSeparators("/app/panorama/images/");
    QTest::newRow("plain name") << dir + "on.png"
                                << "on.png";
    QTest::newRow("sub-path typed with backslash") << dir + "site\\on.png"
                                                   << "on.png";
    QTest::newRow("windows style") << "C:\\app\\panorama\\images\\off.png"
                                   << "off.png";
    QTest::newRow("no image") << QString() << QString();
    QTest::newRow("image directory only") << dir << QString();
}

void tst_NetMonitorLogic::imageFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(panoImageFileName(path), name);
}

void tst_NetMonitorLogic::lastSeenText_data()
{
    QTest::addColumn<qint64>("silentMs");
    QTest::addColumn<QString>("text");
    // -1 stands for a device that has never reported. The qint64 casts are needed because a row's
    // value must have exactly its column's type.
    QTest::newRow("not registered") << qint64(-1) << QStringLiteral("未上报");
    QTest::newRow("just now") << qint64(999) << QStringLiteral("刚刚");
    QTest::newRow("one second") << qint64(1000) << QStringLiteral("1秒前");
    // Units are cut, not rounded: 59999 / 1000 gives 59, and one millisecond more moves on to
    // minutes. In the same way 3599999 ms is still 59 minutes.
    QTest::newRow("59 s") << qint64(59999) << QStringLiteral("59秒前");
    QTest::newRow("one minute") << qint64(60000) << QStringLiteral("1分钟前");
    QTest::newRow("just under an hour") << qint64(3599999) << QStringLiteral("59分钟前");
    QTest::newRow("two hours") << qint64(7200000) << QStringLiteral("2小时前");
    QTest::newRow("three days") << qint64(3) * 86400000 + 5 << QStringLiteral("3天前");
}

void tst_NetMonitorLogic::lastSeenText()
{
    QFETCH(qint64, silentMs);
    QFETCH(QString, text);
    QCOMPARE(panoLastSeenText(silentMs), text);
}

void tst_NetMonitorLogic::stationToolTip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("silentMs");
    QTest::addColumn<int>("useStatus");
    QTest::addColumn<QString>("text");
    // The silent time is worded as in panoLastSeenText: 2500 ms reads as 2 seconds, and 125000 ms
    // in the next row as 2 minutes.
    QTest::newRow("online, in use") << QStringLiteral("导播间") << 1 << qint64(2500) << 1
                                    << QStringLiteral("名字：导播间\n序列号：123456789012345678901234\n状态：在线\n"
                                                      "最后上报：2秒前\n使用状态：正常使用");
    QTest::newRow("offline, under maintenance") << QStringLiteral("一号") << 0 << qint64(125000) << 2
                                                << QStringLiteral("名字：一号\n序列号：123456789012345678901234\n"
                                                                  "状态：离线\n最后上报：2分钟前\n使用状态：维护中");
    QTest::newRow("unnamed, never registered") << QString() << 0 << qint64(-1) << 1
                                               << QStringLiteral("名字：（未命名）\n序列号：123456789012345678901234\n"
                                                                 "状态：离线\n最后上报：未上报\n使用状态：正常使用");
    // A name holding a placeholder must not take the serial's place.
    QTest::newRow("name with a placeholder")
        << QStringLiteral("%2") << 1 << qint64(0) << 1
        << QStringLiteral("名字：%2\n序列号：123456789012345678901234\n状态：在线\n"
                          "最后上报：刚刚\n使用状态：正常使用");
}

void tst_NetMonitorLogic::stationToolTip()
{
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(qint64, silentMs);
    QFETCH(int, useStatus);
    QFETCH(QString, text);
    PanoStationFacts facts;
    facts.name = name;
    facts.serial = QStringLiteral("123456789012345678901234");
    facts.status = status;
    facts.silentMs = silentMs;
    facts.useStatus = useStatus;
    QCOMPARE(panoStationToolTip(facts), text);
}

void tst_NetMonitorLogic::imageNamesListFolderAndSubFolders()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("site/inner")));
    for (const char *name : { "on.png", "Off.JPG", "notes.txt", "site/b.png", "site/inner/a.bmp" }) {
        // Empty files are enough, because names are chosen by extension and the content is not
        // looked at.
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Names as the form stores them: sub-folders with "\\", sorted; any case of the extension; other files left
    // out.
    QCOMPARE(panoImageNames(dir.path()), QStringList({ "Off.JPG", "on.png", "site\\b.png", "site\\inner\\a.bmp" }));
}

void tst_NetMonitorLogic::typeImages_data()
{
    QTest::addColumn<int>("devType");
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QStringList>("expected");
    const QStringList bs { "bs_online.png", "bs_offline.png", "bs_maintenance.png" };
    const QStringList rp { "rp_online.png", "rp_offline.png", "rp_maintenance.png" };
    // The expected order is online, offline, maintenance, whatever else the folder holds.
    QTest::newRow("base station") << int(DEV_TYPE_BS) << bs + rp << bs;
    QTest::newRow("repeater has its own") << int(DEV_TYPE_RP) << bs + rp << rp;
    QTest::newRow("wired host falls back") << int(DEV_TYPE_CT) << bs + rp << bs;
    // A set is taken whole or not at all. With rp_maintenance.png absent, the two repeater images
    // present are passed over too, so a station never mixes two sets.
    QTest::newRow("an incomplete set falls back")
        << int(DEV_TYPE_RP) << bs + QStringList { "rp_online.png", "rp_offline.png" } << bs;
    QTest::newRow("unknown type") << 99 << bs << bs;
    // Without a complete base station set there is nothing to fall back on, and the list is empty.
    QTest::newRow("nothing to take") << int(DEV_TYPE_BS) << QStringList { "map.png" } << QStringList();
}

void tst_NetMonitorLogic::typeImages()
{
    QFETCH(int, devType);
    QFETCH(QStringList, available);
    QFETCH(QStringList, expected);
    QCOMPARE(panoTypeImageNames(devType, available), expected);
}

void tst_NetMonitorLogic::labelPlaces_data()
{
    // One station's image at (100, 100), 20 x 20; its label 40 x 10; a gap of 2.
    QTest::addColumn<QList<QRectF>>("others");
    QTest::addColumn<QList<QRectF>>("ink");
    QTest::addColumn<QRectF>("expected");
    // Above means the image's top less the gap and the label's height: 100 - 2 - 10 = 88. The left
    // edges line up at 100.
    QTest::newRow("free: above") << QList<QRectF>() << QList<QRectF>() << QRectF(100, 88, 40, 10);
    // The other image reaches down to y = 90 and the label above would start at 88, so they
    // overlap. Below starts at 100 + 20 + 2 = 122.
    QTest::newRow("a station above: below")
        << QList<QRectF> { QRectF(110, 70, 20, 20) } << QList<QRectF>() << QRectF(100, 122, 40, 10);
    // The writing covers y 80 to 90 and 124 to 134, which blocks both 88 and 122. To the right, x
    // is 100 + 20 + 2 = 122, and y centres the label on the image: 110 - 5 = 105.
    QTest::newRow("writing above and below: right")
        << QList<QRectF>() << QList<QRectF> { QRectF(90, 80, 60, 10), QRectF(90, 124, 60, 10) }
        << QRectF(122, 105, 40, 10);
    // The four neighbours leave only the image and its gap free, from 98 to 122 both ways. A label
    // with no room comes back as a null rectangle instead of covering something.
    QTest::newRow("boxed in: hidden") << QList<QRectF> { QRectF(60, 60, 100, 38), QRectF(60, 122, 100, 38),
                                                         QRectF(60, 98, 38, 24), QRectF(122, 98, 38, 24) }
                                      << QList<QRectF>() << QRectF();
}

void tst_NetMonitorLogic::labelPlaces()
{
    QFETCH(QList<QRectF>, others);
    QFETCH(QList<QRectF>, ink);
    QFETCH(QRectF, expected);
    QVector<PanoLabelSpot> spots { { QRectF(100, 100, 20, 20), QSizeF(40, 10) } };
    // The neighbours have no label of their own, but their images still stand in the way.
    for (const QRectF &other : others)
        spots.append({ other, QSizeF() });
    QImage map(400, 300, QImage::Format_RGB32);
    map.fill(Qt::white);
    QPainter p(&map);
    for (const QRectF &r : ink)
        p.fillRect(r, Qt::black);
    // Painting must be finished before the image is read for the mask.
    p.end();
    // A cell size of 1 makes one cell per pixel, so the writing blocks exactly the area drawn and
    // the expected places can be worked out by hand.
    const QVector<QRectF> placed = placePanoLabels(spots, panoInkMask(map, 1), QRectF(0, 0, 400, 300), 2);
    // The result has one rectangle per spot, in the same order, including spots without a label.
    // Callers can therefore match them by index.
    QCOMPARE(placed.size(), spots.size());
    QCOMPARE(placed.at(0), expected);
}

void tst_NetMonitorLogic::topEdgeStationsNameGoesBelow()
{
    QVector<PanoLabelSpot> spots { { QRectF(100, 0, 20, 20), QSizeF(40, 10) } };
    // Above would be 0 - 2 - 10 = -12, outside the bounds, so the name goes to 0 + 20 + 2 = 22.
    // The default mask has no ink and blocks nothing.
    const QVector<QRectF> placed = placePanoLabels(spots, PanoInkMask(), QRectF(0, 0, 400, 300), 2);
    QCOMPARE(placed.at(0), QRectF(100, 22, 40, 10));
}

void tst_NetMonitorLogic::inkMaskFindsDarkWriting()
{
    QImage map(100, 50, QImage::Format_RGB32);
    map.fill(QColor(214, 232, 206));
    QPainter p(&map);
    // A room's outline is lighter than its writing and does not count.
    p.setPen(QColor(110, 120, 135));
    p.drawRect(0, 0, 99, 49);
    p.fillRect(QRect(40, 20, 10, 6), QColor(60, 66, 80));
    p.end();
    const PanoInkMask mask = panoInkMask(map, 8);
    // Partly filled cells at the edges count: 100 / 8 = 12.5 gives 13 columns and 50 / 8 = 6.25
    // gives 7 rows.
    QCOMPARE(mask.columns, 13);
    QCOMPARE(mask.rows, 7);
    // The writing spans x 40 to 49 and y 20 to 25, so it marks columns 5 and 6 in rows 2 and 3.
    // This small rectangle lies in column 5, row 2, and the next one encloses all of the writing.
    QVERIFY(mask.covers(QRectF(42, 22, 2, 2)));
    QVERIFY(mask.covers(QRectF(30, 10, 30, 30)));
    // This corner contains part of the outline, so it would be covered if the outline's colour
    // counted as ink.
    QVERIFY(!mask.covers(QRectF(0, 0, 30, 15)));
    // It shares row 3 with the writing but starts at column 7, just past it. It also reaches the
    // outline's right and bottom cells, which again must not count.
    QVERIFY(!mask.covers(QRectF(60, 30, 39, 19)));
}

QTEST_APPLESS_MAIN(tst_NetMonitorLogic)
#include "tst_NetMonitorLogic.moc"
