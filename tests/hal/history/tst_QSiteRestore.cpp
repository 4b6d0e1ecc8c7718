/*
 * Exports a site to a zip or JSON file, changes the running site, and restores from that file
 * through the real VelHalApi. The path is the same in the larger tests: the file is parsed into a
 * SiteSnapshot, SiteRestorePlan compares it with the current snapshot and yields RestoreItem
 * lines, and QSiteRestore checks the lines before it applies them and reports through finished.
 * The outcome is then read from settings, files, alarms and the audit trail. Each test gets its
 * own application directory and its own VelHalApi, with the directory made first and removed last.
 */
#include "VelHalApi.h"
#include "alarms/QAlarmModel.h"
#include "catalogue/QNameTable.h"
#include "history/QSiteHistory.h"
#include "history/QSiteRestore.h"
#include "history/SiteArchive.h"
#include "history/SiteFile.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"
#include "settings/SettingsStore.h"
#include "support/FakeClock.h"
#include "support/NetNsTestMain.h"
#include "support/SettingsAppDir.h"
#include "support/TestImages.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

namespace {
// Real small PNG files, told apart by what follows their end chunk.
QByteArray png(const char *tail)
{
    // Decoders stop at the end chunk, so the picture stays readable whatever the tail, while
    // content and size differ: png("map") is one byte longer than png("on").
    return TestImages::png() + tail;
}
} // namespace

// A restore writes what the site file carries besides the devices (the settings through the settings store,
// the name table file, the images of the zip) into a real application directory with a real database, and
// applies nothing at all when one selected line is bad.
class tst_QSiteRestore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void restoreBringsBackSettingsNameTableAndImages();
    void badLineAppliesNothing_data();
    void badLineAppliesNothing();
    void webhookAddressIsNeitherExportedNorRestored();
    void foreignSettingsThatDeleteOrStopRecordingNeedASecondYes();

private:
    // The slash is added here, so callers pass paths relative to the application directory without
    // a leading one.
    QString path(const QString &relative) const { return m_dir->filePath(QLatin1Char('/') + relative); }
    void writeFile(const QString &relative, const QByteArray &bytes);
    QByteArray readFile(const QString &relative) const;
    QStringList leftovers() const;

    std::unique_ptr<SettingsAppDir> m_dir;
    std::unique_ptr<VelHalApi> m_api;
};

void tst_QSiteRestore::init()
{
    m_dir = std::make_unique<SettingsAppDir>();
    QVERIFY(m_dir->isValid());
    // The API works on files in the application directory, so the directory has to exist before
    // VelHalInitial() runs.
    m_api = std::make_unique<VelHalApi>();
    QCOMPARE(m_api->VelHalInitial(), 0);
}

void tst_QSiteRestore::cleanup()
{
    // The API is destroyed while its directory still exists, the reverse of the order in init().
    m_api.reset();
    m_dir.reset();
}

void tst_QSiteRestore::writeFile(const QString &relative, const QByteArray &bytes)
{
    // A failed check in a helper returns from the helper only; the test is marked as failed but
    // its next lines still run.
    QVERIFY(QDir().mkpath(QFileInfo(path(relative)).absolutePath()));
    QFile f(path(relative));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray tst_QSiteRestore::readFile(const QString &relative) const
{
    QFile f(path(relative));
    // The marker text keeps a missing file from comparing equal to an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Files a restore left half-written beside their place.
QStringList tst_QSiteRestore::leftovers() const
{
    QStringList out;
    QDirIterator it(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // The dot at the end of "NameTable.txt." matters: the table itself does not match, only
        // files whose names go on after it.
        if (f.endsWith(QLatin1String(".restoring")) || f.contains(QLatin1String("NameTable.txt.")))
            out << f;
    }
    return out;
}

void tst_QSiteRestore::restoreBringsBackSettingsNameTableAndImages()
{
    QString error;
    m_dir->settings()->setValue("api/port", 8100);
    m_dir->settings()->setValue("ui/language", "en");
    QVERIFY2(QNameTable::writeTable({ { "A1", "甲站" }, { "B2", "乙站" } }, &error), qPrintable(error));
    writeFile("panorama/Map.png", png("map"));
    writeFile("panorama/images/on.png", png("on"));
    writeFile("panorama/images/off.png", png("off"));
    // Makes a station on the map that refers to on.png and off.png, so the site being exported has
    // images in use.
    QCOMPARE(m_api->AddPanoBs("A1", 1, 2, 30, 30, "on.png", "off.png", "off.png", PANO_DEV_USE_NORMAL, "甲站"), 0);
    const QString zip = path("site.zip");
    QVERIFY2(SiteArchive::write(zip, m_api->siteFile(), m_api->siteImages(), &error), qPrintable(error));

    // Everything changes after the export; a name table already in use follows its file.
    m_dir->settings()->setValue("api/port", 8200);
    m_dir->settings()->setValue("ui/language", "zh");
    m_dir->settings()->setValue("history/maxRows", 500);
    // Like history/maxRows, the token is set only after the export, so the file knows neither. The
    // plan removes maxRows but must stay silent about the token, and the restore must leave it as
    // it is.
    m_dir->settings()->setValue("api/token", "kept-secret", true);
    // The table is read once before its file is rewritten, so the next lookup shows that an object
    // already in use picks up the new content.
    QNameTable names;
    QCOMPARE(names.getNameBySerial("A1"), QString("甲站"));
    QVERIFY2(QNameTable::writeTable({ { "A1", "丙站" }, { "C3", "丁站" } }, &error), qPrintable(error));
    QCOMPARE(names.getNameBySerial("A1"), QString("丙站"));
    writeFile("panorama/images/on.png", png("on, edited"));
    QVERIFY(QFile::remove(path("panorama/Map.png")));

    SiteSnapshot file;
    QVERIFY2(SiteFile::parse(SiteArchive::read(zip, "site.json", SiteFile::MaxFileBytes), &file, &error),
             qPrintable(error));
    QList<SiteImage> images;
    QVERIFY2(SiteArchive::readImages(zip, &images, &error), qPrintable(error));
    // The plan goes from the current state to the state in the file. Images come from the zip and
    // not from the snapshot, so their lines are planned separately and put after the others.
    const QList<RestoreItem> plan
        = SiteRestorePlan::plan(m_api->siteSnapshot(), {}, file) + SiteRestorePlan::imagePlan(images);
    QStringList lines;
    for (const RestoreItem &item : plan) {
        QStringList changes;
        for (const FieldChange &c : item.changes)
            changes << c.key + ":" + c.before + ">" + c.after;
        lines << QString::number(item.kind) + " " + item.object + " " + changes.join(',');
    }
    const QString size = QString::number(png("map").size());
    // Each change reads key:before>after. Nothing before the sign means something is added,
    // nothing after it means it is removed. The name table is replaced as a whole, so C3, which
    // the file does not have, goes. The unchanged off.png gets no line.
    QCOMPARE(lines,
             QStringList({
                 QString("%1 api/port api/port:8200>8100").arg(RestoreItem::SettingSet),
                 QString("%1 ui/language ui/language:zh>en").arg(RestoreItem::SettingSet),
                 QString("%1 history/maxRows history/maxRows:500>").arg(RestoreItem::SettingRemove),
                 QString("%1 NameTable.txt A1:丙站>甲站,B2:>乙站,C3:丁站>").arg(RestoreItem::NameTable),
                 QString("%1 panorama/Map.png bytes:>%2").arg(RestoreItem::Image).arg(size),
                 QString("%1 panorama/images/on.png bytes:%2>%3")
                     .arg(RestoreItem::Image)
                     .arg(png("on, edited").size())
                     .arg(png("on").size()),
             }));
    for (const RestoreItem &item : plan)
        QVERIFY2(SiteRestorePlan::check(item).isEmpty(), qPrintable(SiteRestorePlan::check(item)));

    QSiteRestore restore(m_api.get(), 1000);
    QSignalSpy finished(&restore, &QSiteRestore::finished);
    QVERIFY2(restore.start(plan, "site.zip"), qPrintable(restore.lastError()));
    // The signal may already have come during start(). Waiting for another one would then run into
    // the timeout, so the count is looked at first.
    QVERIFY(finished.count() == 1 || finished.wait(3000));
    // There is one outcome for each line of the plan, and in this test each of them must be
    // Applied.
    QCOMPARE(restore.outcomes(), QVector<QSiteRestore::Outcome>(plan.size(), QSiteRestore::Applied).toList());

    QCOMPARE(m_dir->settings()->intValue("api/port", 0, 0, 65535), 8100);
    QCOMPARE(m_dir->settings()->stringValue("ui/language"), QString("en"));
    QVERIFY(!m_dir->settings()->contains("history/maxRows"));
    QCOMPARE(m_dir->settings()->stringValue("api/token"), QString("kept-secret"));
    // This is the same object that answered with the changed name before, so the restored file
    // reaches tables already in use.
    QCOMPARE(names.getNameBySerial("A1"), QString("甲站"));
    QCOMPARE(names.getNameBySerial("B2"), QString("乙站"));
    QCOMPARE(names.getNameBySerial("C3"), QString());
    QCOMPARE(readFile("panorama/Map.png"), png("map"));
    QCOMPARE(readFile("panorama/images/on.png"), png("on"));
    QCOMPARE(readFile("panorama/images/off.png"), png("off"));
    QCOMPARE(leftovers(), QStringList());

    // The trail: the settings changes made by the restore, and the restore with each line it applied.
    QSiteHistory::Filter settingsChanges;
    settingsChanges.kinds = QStringList { QSiteHistory::KindSettingsChange };
    const QList<HistoryEntry> changed = m_api->history()->entries(settingsChanges);
    QStringList restoredKeys;
    for (const HistoryEntry &e : changed) {
        // The source tells the changes made by the restore from those the test made itself with
        // setValue().
        if (e.source == QStringLiteral("导入站点配置"))
            restoredKeys << e.object;
    }
    // The trail lists the newest first, so the keys are sorted to make the comparison independent
    // of the order in which they were applied. The removal of history/maxRows is not among them;
    // it shows up in the restore entry below.
    restoredKeys.sort();
    QCOMPARE(restoredKeys, QStringList({ "api/port", "ui/language" }));
    QSiteHistory::Filter restores;
    restores.kinds = QStringList { QSiteHistory::KindRestore };
    const QList<HistoryEntry> restored = m_api->history()->entries(restores);
    // The whole restore makes one entry of this kind. Its changes hold one line per item, with the
    // object as key and the result as the value after.
    QCOMPARE(restored.size(), 1);
    QStringList results;
    for (const FieldChange &c : restored.first().changes)
        results << c.key + "=" + c.after;
    QCOMPARE(results,
             QStringList({ "api/port=applied", "ui/language=applied", "history/maxRows=applied",
                           "NameTable.txt=applied", "panorama/Map.png=applied", "panorama/images/on.png=applied" }));
}

void tst_QSiteRestore::badLineAppliesNothing_data()
{
    // A row fills what its kind needs: value for a setting or a name, bytes for an image. The
    // refusal is a part of the error text that start() must leave behind, so a line refused for
    // some other reason fails the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal");
    const int set = RestoreItem::SettingSet, names = RestoreItem::NameTable, image = RestoreItem::Image;
    // One setting is beyond its upper limit of 65535, and the rows after it fail for a different
    // reason each: wrong type, unknown key, secret key.
    QTest::newRow("setting out of range") << set << "api/port"
                                          << "70000" << QByteArray() << "1 到 65535";
    QTest::newRow("setting of the wrong kind") << set << "backup/enabled"
                                               << "maybe" << QByteArray() << "true 或 false";
    QTest::newRow("setting the program does not read") << set << "x/y"
                                                       << "1" << QByteArray() << "未知的设置项";
    QTest::newRow("secret setting") << set << "api/token"
                                    << "t" << QByteArray() << "保密项";
    QTest::newRow("webhook address") << set << "api/alarmWebhookUrl"
                                     << "https://hooks.example.invalid/cap" << QByteArray() << "保密项";
    QTest::newRow("name with a comma") << names << ""
                                       << "甲,乙" << QByteArray() << "逗号";
    // The four bytes are the UTF-8 form of U+1F600, a character for which GB2312 has no code.
    QTest::newRow("name GB2312 cannot hold")
        << names << "" << QString::fromUtf8("\xF0\x9F\x98\x80") << QByteArray() << "GB2312";
    QTest::newRow("image that is no image") << image << "panorama/images/x.png"
                                            << "" << QByteArray("hello") << "不是图片";
    // The path begins inside the image folder but its two steps up lead to VelMs.db in the
    // application directory. The bytes are a valid PNG, so only the place can be the reason for
    // the refusal.
    QTest::newRow("image outside the image folder") << image << "panorama/images/../../VelMs.db"
                                                    << "" << png("x") << "不在地图图片文件夹";
    // The refusal names the dimensions: 20000 by 20000 is 400 million pixels, which a decoder
    // would have to find memory for however small the file is.
    QTest::newRow("image declaring too many pixels") << image << "panorama/Map.png"
                                                     << "" << TestImages::hugePng(20000, 20000) << "20000×20000";
    // A valid PNG is padded with zero bytes to one byte over the limit, the smallest size that has
    // to be refused.
    QTest::newRow("image too large") << image << "panorama/images/big.png"
                                     << "" << png("").leftJustified(int(SiteArchive::MaxImageBytes) + 1, '\0')
                                     << "过大";
}

void tst_QSiteRestore::badLineAppliesNothing()
{
    QFETCH(int, kind);
    QFETCH(QString, object);
    QFETCH(QString, value);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    QString error;
    m_dir->settings()->setValue("api/port", 8100);
    QVERIFY2(QNameTable::writeTable({ { "A1", "甲站" } }, &error), qPrintable(error));
    // Kept as raw bytes, so that even a rewrite of the table with the same names in another form
    // would be noticed.
    const QByteArray nameFile = readFile("config/NameTable.txt");

    // Good lines of every kind first, the bad one last: none of the good ones may be applied.
    QList<RestoreItem> items;
    RestoreItem port;
    port.kind = RestoreItem::SettingSet;
    port.object = "api/port";
    port.settingValue = "8300";
    items << port;
    RestoreItem terminal;
    terminal.kind = RestoreItem::TerminalAdd;
    terminal.object = "9";
    terminal.terminal = { 9, "导播", TERMINAL_CALL_SEND_RECV };
    items << terminal;
    RestoreItem picture;
    picture.kind = RestoreItem::Image;
    picture.object = "panorama/images/new.png";
    picture.image = { picture.object, png("new") };
    items << picture;
    // When the bad line is itself a name table, the good one is left out, so the list never holds
    // two lines for the same file.
    if (kind != RestoreItem::NameTable) {
        RestoreItem table;
        table.kind = RestoreItem::NameTable;
        table.object = "NameTable.txt";
        table.nameTable = { { "B2", "乙站" } };
        items << table;
    }
    RestoreItem bad;
    bad.kind = RestoreItem::Kind(kind);
    bad.object = object;
    bad.settingValue = value;
    if (kind == RestoreItem::NameTable)
        bad.nameTable = { { "A1", value } };
    // Filled for each kind; in rows that are not about images the bytes are empty and the kind
    // decides which field counts.
    bad.image = { object, bytes };
    items << bad;

    // Counted just before the attempt, because a refused restore must not leave an entry in the
    // trail either.
    const int entriesBefore = m_api->history()->entries({}).size();
    QSiteRestore restore(m_api.get(), 1000);
    QSignalSpy changed(&restore, &QSiteRestore::itemChanged);
    // The refusal comes from start() itself, before any item changes state, so there is no signal
    // to wait for. A check made line by line while applying would already have changed the port to
    // 8300 by the time it met the bad line.
    QVERIFY(!restore.start(items, "broken.zip"));
    QVERIFY2(restore.lastError().contains(refusal), qPrintable(restore.lastError()));
    QVERIFY(!restore.isRunning());
    QCOMPARE(changed.size(), 0);
    QCOMPARE(m_dir->settings()->intValue("api/port", 0, 0, 65535), 8100);
    // An empty name and the unregistered state together show that terminal 9 was never added.
    QCOMPARE(m_api->findNameById(9), QString());
    QCOMPARE(m_api->getTerminalStatusByID(9), int(TERMINAL_CALL_UNREGISTERED));
    QVERIFY(!QFile::exists(path("panorama/images/new.png")));
    QCOMPARE(readFile("config/NameTable.txt"), nameFile);
    QCOMPARE(leftovers(), QStringList());
    QCOMPARE(m_api->history()->entries({}).size(), entriesBefore);
}

void tst_QSiteRestore::webhookAddressIsNeitherExportedNorRestored()
{
    const QString here = "https://hooks.example.invalid/T1/cap-here";
    m_dir->settings()->setValue("api/alarmWebhook", true);
    // No third argument is given here, unlike for the token in the first test, so the key alone
    // has to mark the address as secret.
    m_dir->settings()->setValue("api/alarmWebhookUrl", here);
    const QByteArray exported = m_api->siteFile();
    QVERIFY(!exported.contains("cap-here"));
    QVERIFY(exported.contains("api/alarmWebhook"));
    // The trail does not keep the address either, though the caller did not call it a secret.
    QSiteHistory::Filter settingsChanges;
    settingsChanges.kinds = QStringList { QSiteHistory::KindSettingsChange };
    for (const HistoryEntry &e : m_api->history()->entries(settingsChanges)) {
        for (const FieldChange &c : e.changes)
            QVERIFY2(!c.after.contains("cap-here"), qPrintable(e.object));
    }

    // A file from another site (or from before the address was a secret) carrying its own address.
    QJsonObject root = QJsonDocument::fromJson(exported).object();
    // toObject() returns a copy, so the changed settings must be put back into root below or the
    // file would stay as it was exported.
    QJsonObject settings = root["settings"].toObject();
    settings["api/alarmWebhookUrl"] = "https://hooks.example.invalid/T2/cap-theirs";
    settings["api/alarmWebhook"] = "false";
    root["settings"] = settings;
    SiteSnapshot file;
    QString error;
    QVERIFY2(SiteFile::parse(QJsonDocument(root).toJson(), &file, &error), qPrintable(error));
    const QList<RestoreItem> plan = SiteRestorePlan::plan(m_api->siteSnapshot(), {}, file);
    QStringList objects;
    for (const RestoreItem &item : plan)
        objects << item.object;
    // Both settings in the file differ from the current ones, but only the switch gets a line. The
    // address is dropped while planning, so the restore never sees it.
    QCOMPARE(objects, QStringList { "api/alarmWebhook" });
    QSiteRestore restore(m_api.get(), 1000);
    QSignalSpy finished(&restore, &QSiteRestore::finished);
    QVERIFY2(restore.start(plan, "theirs.json"), qPrintable(restore.lastError()));
    QVERIFY(finished.count() == 1 || finished.wait(3000));
    QCOMPARE(m_dir->settings()->boolValue("api/alarmWebhook", true), false);
    // The switch was restored, yet the address is still this site's own and not the one from the
    // file.
    QCOMPARE(m_dir->settings()->stringValue("api/alarmWebhookUrl"), here);
}

void tst_QSiteRestore::foreignSettingsThatDeleteOrStopRecordingNeedASecondYes()
{
    constexpr qint64 GiB = 1073741824;
    FakeClock clock(QDateTime::currentDateTime());
    m_api->setStorageClock(&clock);
    // The API outlives this function's clock, so the system clock must be put back on every way
    // out, including the early return of a failed check. The guard is declared after the clock and
    // therefore runs before the clock is destroyed.
    const auto systemClock = qScopeGuard([this] { m_api->setStorageClock(Clock::system()); });
    // A fixed 100 GiB of free space makes the risk texts independent of the disk the test runs on.
    m_api->setFreeSpaceReader([] { return 100 * GiB; });
    // Recordings of a quarter of an hour each (sparse files: the size is what counts), 5 and 9 days old and today.
    QRecordDb seed("tst-seed");
    QCOMPARE(seed.OpenDb(), 0);
    QStringList paths;
    for (int age : { 0, 5, 9 }) {
        // Each recording is dated by the test's clock, one minute back from now and then back by
        // its age in days. The age also serves as the third number of the path and the index
        // entry, which keeps the three apart.
        const QString time = QRecordPath::indexTime(clock.localNow().addDays(-age).addSecs(-60));
        const QString file = QRecordPath::filePath(17, 0, 1, age, time);
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        // 32000 bytes per second for 900 seconds gives 28800000 bytes, a quarter of an hour.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(32000 * 900));
        QCOMPARE(seed.insertItem(17, 0, 1, age, time.toUtf8().constData()), 0);
        paths << file;
    }
    m_api->checkStorageNow(); // no retention in force

    // A stranger's file: one day of retention, a floor of 1 TiB, one talk path, one station; and a harmless
    // setting beside them.
    SiteSnapshot file = m_api->siteSnapshot();
    // Starting from the site's own snapshot means that only the keys inserted here differ, so the
    // plan holds just these six lines.
    file.settings.insert("recording/retentionDays", "1");
    file.settings.insert("recording/freeSpaceFloorMiB", QString::number(1024 * 1024));
    file.settings.insert("recording/maxPathsTotal", "1");
    file.settings.insert("registry/maxStations", "1");
    file.settings.insert("recording/retentionGraceHours", "48"); // a longer grace deletes nothing
    file.settings.insert("ui/language", "en");
    QList<RestoreItem> plan = SiteRestorePlan::plan(m_api->siteSnapshot(), {}, file);
    // Changes the plan in place: lines with a guarded key lose their selection and, where there is
    // something to lose, get a risk text worked out from the present state of the site.
    SiteRestorePlan::guard(&plan, m_api.get());
    QMap<QString, QString> risks;
    QStringList selected;
    for (const RestoreItem &item : plan) {
        QCOMPARE(item.guarded, SiteRestorePlan::isGuardedKey(item.object));
        if (item.guarded)
            risks.insert(item.object, item.risk);
        if (item.selected)
            selected << item.object;
    }
    // The longer grace is unselected as well, although it has no risk text: the key alone makes a
    // line guarded.
    QCOMPARE(selected, QStringList { "ui/language" });
    QCOMPARE(risks.keys(),
             QStringList({ "recording/freeSpaceFloorMiB", "recording/maxPathsTotal", "recording/retentionDays",
                           "recording/retentionGraceHours", "registry/maxStations" }));
    // With one day kept, the recordings of 5 and 9 days go and today's stays: two quarters of an
    // hour make 0.5. The text names a grace of 24 hours and not the 48 that the same file brings.
    QCOMPARE(risks.value("recording/retentionDays"), QString("将删除 2 条录音，共 0.5 小时（24 小时宽限期后）"));
    // The floor is 1048576 MiB, or 1 TiB, and only 100 GiB are free, so recording would stop at
    // once.
    QVERIFY2(risks.value("recording/freeSpaceFloorMiB").contains("录音将立即停止"),
             qPrintable(risks.value("recording/freeSpaceFloorMiB")));
    QVERIFY2(risks.value("recording/maxPathsTotal").contains("1 路"),
             qPrintable(risks.value("recording/maxPathsTotal")));
    QVERIFY2(risks.value("registry/maxStations").contains("1 个基站"), qPrintable(risks.value("registry/maxStations")));
    QCOMPARE(risks.value("recording/retentionGraceHours"), QString());

    // Ticked without the second confirmation: nothing at all is applied.
    for (RestoreItem &item : plan) {
        // Selection and confirmation are separate flags, and a guarded line needs both before
        // start() accepts it.
        if (item.object == "recording/retentionDays")
            item.selected = true;
    }
    {
        QSiteRestore restore(m_api.get(), 1000);
        QVERIFY(!restore.start(plan, "stranger.json"));
        QVERIFY2(restore.lastError().contains("再次确认"), qPrintable(restore.lastError()));
        // This line was selected and needs no confirmation, but it is held back along with the
        // guarded one: the plan is applied as a whole or not at all.
        QVERIFY(!m_dir->settings()->contains("ui/language"));
        QVERIFY(!m_dir->settings()->contains("recording/retentionDays"));
    }
    for (RestoreItem &item : plan) {
        // The same plan is used again with only this flag changed, so the missing confirmation was
        // the sole reason for the refusal.
        if (item.object == "recording/retentionDays")
            item.confirmed = true;
    }
    QSiteRestore restore(m_api.get(), 1000);
    QSignalSpy finished(&restore, &QSiteRestore::finished);
    QVERIFY2(restore.start(plan, "stranger.json"), qPrintable(restore.lastError()));
    QVERIFY(finished.count() == 1 || finished.wait(3000));
    QCOMPARE(m_dir->settings()->intValue("recording/retentionDays", 0, 0, 36500), 1);
    QCOMPARE(m_dir->settings()->intValue("recording/maxPathsTotal", 0, 0, 4096), 0); // left unticked: not applied

    // The next checks delete nothing before the grace; the alarm says what would go.
    QSignalSpy pending(m_api.get(), &VelHalApi::retentionPendingChanged);
    m_api->checkStorageNow();
    // Half of the 24 hours of grace: the old recordings are already due, but none may be deleted
    // yet.
    clock.advance(12 * 3600 * 1000LL);
    m_api->checkStorageNow();
    for (const QString &p : paths)
        QVERIFY2(QFile::exists(p), qPrintable(p));
    // The first check announces the pending deletion; the second finds it unchanged and must not
    // announce it again.
    QCOMPARE(pending.size(), 1);
    const VelAlarm alarm = m_api->alarms()->activeAlarm(VelAlarmKind::Generic, "recording/retention");
    QVERIFY(alarm.isValid());
    QVERIFY2(alarm.text.contains("将删除 2 条录音，共 0.5 小时"), qPrintable(alarm.text));

    // Cancelled: the setting goes back, the alarm clears, and nothing is deleted ever after.
    QVERIFY(m_api->cancelPendingRetention());
    QCOMPARE(m_dir->settings()->intValue("recording/retentionDays", -1, 0, 36500), 0);
    QVERIFY(!m_api->alarms()->isActive(VelAlarmKind::Generic, "recording/retention"));
    // Together with the 12 hours before, 60 hours have now passed since the deletion was first
    // announced, well beyond the grace. The files survive only because the cancelled deletion is
    // really gone and not merely hidden.
    clock.advance(48 * 3600 * 1000LL);
    m_api->checkStorageNow();
    for (const QString &p : paths)
        QVERIFY2(QFile::exists(p), qPrintable(p));
}

VELMS_NETNS_TEST_MAIN(tst_QSiteRestore)
#include "tst_QSiteRestore.moc"
