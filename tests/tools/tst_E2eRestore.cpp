/*
 * Drives a site export and import against simulated devices and checks the outcome from three
 * sides: the dialog's results, the library's history and the simulator's printed lines. A test
 * first calls startSim(), which needs the library that init() started and waits until each device
 * has reported; serialOfType() then reads the serials out of the log. setFields() changes a device
 * and returns true only after the change is back in the library, so steps do not overlap. Checks
 * on the log take its line count first and look only at later lines. Counting configuration sets
 * shows that previews and refused files send nothing.
 */
#include "VelHalApi.h"
#include "history/QSiteExportDlg.h"
#include "history/QSiteHistory.h"
#include "history/QSiteImportDlg.h"
#include "history/SiteArchive.h"
#include "history/SiteFile.h"
#include "link/WxConfigCodec.h"
#include "settings/SettingsStore.h"
#include "support/NetNsTestMain.h"
#include "support/SettingsAppDir.h"
#include "support/SimProcess.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTableWidget>

#include <memory>

// Backup and restore of a site end to end: the library and the import dialog in this process on
// 10.77.0.1, simulated devices in a peer namespace on 10.77.0.2. The devices' own output shows exactly
// what each received; the history shows every step.
class tst_E2eRestore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void restoreBringsBackTheExportedValuesAndConfirmsThem();
    void brokenFileAppliesNothing_data();
    void brokenFileAppliesNothing();

private:
    bool startSim(const QStringList &devices);
    QByteArray serialOfType(int type) const;
    // Sets fields on a device from "the dialog" and waits until the device applied them.
    bool setFields(const QByteArray &serial, const QMap<QString, QString> &values);
    int configSetsSince(int from);
    QString path(const QString &name) const { return m_appDir->filePath("/" + name); }

    std::unique_ptr<SettingsAppDir> m_appDir;
    std::unique_ptr<NetNs> m_ns;
    std::unique_ptr<VelHalApi> m_api;
    std::unique_ptr<SimProcess> m_sim;
    int m_reports = 0;
};

namespace {
const char LibAddr[] = "10.77.0.1";
const char SimAddr[] = "10.77.0.2";
// Short enough for a quick test, long above the simulator's answer time.
constexpr int ConfirmTimeoutMs = 4000;

// Reads what follows "changed=" to the end of the line: "changed=Channel=11,ZoneMagic=21" gives {
// Channel: 11, ZoneMagic: 21 }. A line without the marker gives an empty map.
QMap<QString, QString> changedOf(const QString &line)
{
    QMap<QString, QString> out;
    const QString list = line.section(QStringLiteral("changed="), 1);
    for (const QString &kv : list.split(',', Qt::SkipEmptyParts))
        out.insert(kv.section('=', 0, 0), kv.section('=', 1));
    return out;
}
} // namespace

void tst_E2eRestore::init()
{
    m_appDir.reset(new SettingsAppDir);
    QVERIFY(m_appDir->isValid());
    m_ns.reset(new NetNs);
    QString err;
    QVERIFY2(m_ns->addPeer(LibAddr, SimAddr, &err), qPrintable(err));
    m_api.reset(new VelHalApi);
    QCOMPARE(m_api->VelHalInitial(), 0);
    m_reports = 0;
    connect(m_api.get(), &VelHalApi::reportBsConfigToUi, this, [this](char *, PBS_CONFIG) { ++m_reports; });
    m_sim.reset(new SimProcess);
}

void tst_E2eRestore::cleanup()
{
    if (m_sim)
        m_sim->stop();
    m_sim.reset();
    m_api.reset();
    m_ns.reset();
    m_appDir.reset();
}

// Callable once per test, since m_reports counts from init() on. The count must equal the number
// of devices, so a surplus report seen by then fails it as a missing one does. qWait() keeps the
// event loop running, without which the reports would not be delivered.
bool tst_E2eRestore::startSim(const QStringList &devices)
{
    if (!m_sim->start(*m_ns, { "--ip", SimAddr, "--devices", devices.join(','), "--heartbeat", "1", "--seed", "5" }))
        return false;
    m_api->sendAutoDiscovery();
    QElapsedTimer t;
    t.start();
    while (m_reports < devices.size() && t.elapsed() < 5000)
        QTest::qWait(20);
    return m_reports == devices.size();
}

QByteArray tst_E2eRestore::serialOfType(int type) const
{
    // The space after the type keeps type 4 from matching a type 40.
    const QRegularExpression re(QStringLiteral("device index=\\d+ serial=(\\w+) type=%1 ").arg(type));
    const QList<QRegularExpressionMatch> m = m_sim->matches(re);
    return m.isEmpty() ? QByteArray() : m.first().captured(1).toLatin1();
}

// Starts from the device's cached configuration, replaces the named fields and sends the whole
// record. True needs two confirmations: the simulator's "applied" line and a report, signalled by
// the history, that equals what was sent. It also needs the changed fields to be exactly `values`,
// so a field changed beyond those asked for makes it fail.
bool tst_E2eRestore::setFields(const QByteArray &serialText, const QMap<QString, QString> &values)
{
    // The calls take a writable char buffer, so a copy is resized to SERIAL_BUFFER_SIZE;
    // serialText keeps its length for the comparisons with the log and the signal.
    QByteArray serial = serialText;
    serial.resize(SERIAL_BUFFER_SIZE);
    const PBS_CONFIG cached = m_api->getBsConfig(serial.data());
    if (!cached)
        return false;
    // A copy, so the library's cached record is not edited in place and cfg still holds what was
    // sent when the reports arrive.
    BS_CONFIG cfg = *cached;
    for (auto it = values.begin(); it != values.end(); ++it) {
        quint32 bits = 0;
        QString why;
        if (!ConfigFields::parseValue(it.key(), it.value(), &bits, &why)
            || !WxConfigCodec::setFieldBits(&cfg, it.key().toLatin1().constData(), bits))
            return false;
    }
    const int from = m_sim->lines().size();
    // The device's report of the new values must come back before the next step.
    bool reported = false;
    // Connected before the send so that a quick report is not missed. A report still carrying the
    // old values differs from cfg and is passed over.
    const QMetaObject::Connection c
        = connect(m_api->history(), &QSiteHistory::deviceReported, this, [&](const QString &s, const BS_CONFIG &r) {
              if (s.toLatin1() == serialText && ConfigFields::diff(r.DevType, cfg, r).isEmpty())
                  reported = true;
          });
    {
        const QSiteHistory::SourceScope source(m_api->history(), "设备配置");
        if (m_api->setBsConfig(serial.data(), &cfg) != 0)
            return false;
    }
    const QRegularExpression applied(QStringLiteral("applied serial=%1 ").arg(QString::fromLatin1(serialText)));
    const int at = m_sim->waitFor(applied, 3000, from);
    QElapsedTimer t;
    t.start();
    while (!reported && t.elapsed() < 3000)
        QTest::qWait(10);
    disconnect(c);
    if (at < 0 || !reported)
        return false;
    return changedOf(m_sim->lines().at(at)) == values;
}

// Configuration sets the devices received since line `from`, -1 when the simulator cannot be reached. Each of
// the library's sockets sends a discovery request behind whatever it sent before, to the simulator's one socket
// over one veth pair, which keeps their order: once the simulator prints the request, an earlier configuration
// set is in its output already.
int tst_E2eRestore::configSetsSince(int from)
{
    const int before = m_sim->lines().size();
    if (m_api->sendAutoDiscovery() != 0 || m_sim->waitFor(QRegularExpression("rx discovery"), 3000, before) < 0)
        return -1;
    return m_sim->matches(QRegularExpression("rx config-set"), from).size();
}

// bs goes from channel 11 and zone 21, which are exported, to 12 and 31 and is restored to 11 and
// 21. dt goes from LocalId 9 and GroupId 4 to 10, set here, and 6, set on the device, and is
// restored to 9 and 4. ct goes from zone 22 to 32 and then falls silent, so its restore ends as
// offline and the library keeps 32 for it.
void tst_E2eRestore::restoreBringsBackTheExportedValuesAndConfirmsThem()
{
    QVERIFY(startSim({ "0", "4", "5" }));
    const QByteArray bs = serialOfType(0), ct = serialOfType(4), dt = serialOfType(5);
    QVERIFY(!bs.isEmpty() && !ct.isEmpty() && !dt.isEmpty());

    // Several devices changed from this PC, then the site exported.
    QVERIFY(setFields(bs, { { "Channel", "11" }, { "ZoneMagic", "21" } }));
    QVERIFY(setFields(ct, { { "ZoneMagic", "22" }, { "JBDepth", "120" } }));
    QVERIFY(setFields(dt, { { "LocalId", "9" }, { "GroupId", "4" } }));
    // The map and a placement whose images lie in the panorama folder go into the zip.
    QVERIFY(QDir().mkpath(path("panorama/images")));
    for (const char *image : { "panorama/Map.png", "panorama/images/on.png", "panorama/images/off.png" }) {
        QFile img(path(image));
        QVERIFY(img.open(QIODevice::WriteOnly));
        // Each image ends in its own path, so reading one entry back from the zip shows that it is
        // the right file and not just any PNG.
        img.write(TestImages::png() + image);
    }
    QCOMPARE(m_api->AddPanoBs(QString::fromLatin1(bs), 5, 6, 40, 40, "on.png", "off.png", "missing.png",
                              PANO_DEV_USE_NORMAL, "一号"),
             0);
    const QString exported = path("site.json");
    const QString zipped = path("site.zip");
    QSiteExportDlg exportDlg(m_api.get());
    QString error;
    QVERIFY2(exportDlg.exportTo(exported, false, &error), qPrintable(error));
    QVERIFY2(exportDlg.exportTo(zipped, true, &error), qPrintable(error));
    QVERIFY(SiteArchive::names(zipped).contains("site.json"));
    // missing.png was named in the placement but never written; the zip leaves it out and the
    // export still succeeds.
    QCOMPARE(SiteArchive::names(zipped),
             QStringList({ "site.json", "panorama/Map.png", "panorama/images/on.png", "panorama/images/off.png" }));
    QCOMPARE(SiteArchive::read(zipped, "panorama/images/off.png", 1000), TestImages::png() + "panorama/images/off.png");

    // Changed again, and one device changed on its own front panel.
    QVERIFY(setFields(bs, { { "Channel", "12" }, { "ZoneMagic", "31" } }));
    QVERIFY(setFields(ct, { { "ZoneMagic", "32" } }));
    QVERIFY(setFields(dt, { { "LocalId", "10" } }));
    m_sim->command("local " + dt + " GroupId=6");
    QSiteHistory::Filter deviceSide;
    deviceSide.kinds = QStringList { QSiteHistory::KindDeviceChange };
    // Exactly one entry: the reports that answered the earlier setFields() calls were not taken
    // for changes made on a device.
    QTRY_COMPARE_WITH_TIMEOUT(m_api->history()->entries(deviceSide).size(), 1, 5000);
    const HistoryEntry local = m_api->history()->entries(deviceSide).first();
    QCOMPARE(local.object, QString::fromLatin1(dt));
    QCOMPARE(local.changes, QList<FieldChange>({ { "GroupId", "4", "6" } }));

    // The wired host goes off the network before the restore.
    m_sim->command("silence " + ct);
    QByteArray ctBuf = ct;
    ctBuf.resize(SERIAL_BUFFER_SIZE);
    QTRY_COMPARE_WITH_TIMEOUT(m_api->getBsStatus(ctBuf.data()), 0, 20000);

    // The preview, before anything is sent.
    QSiteImportDlg dlg(m_api.get(), ConfirmTimeoutMs);
    const int beforeLoad = m_sim->lines().size();
    QVERIFY2(dlg.loadFile(zipped), qPrintable(dlg.lastError()));
    QVERIFY2(dlg.loadFile(exported), qPrintable(dlg.lastError()));
    QCOMPARE(configSetsSince(beforeLoad), 0);
    QStringList preview;
    // Columns 2 to 6 are device, online state, field, current value and value in the file. Only
    // differing fields get a row, so ct's JBDepth, 120 on both sides, is absent. A device's later
    // rows leave its name and state empty.
    for (int r = 0; r < dlg.table()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 2; c < 7; ++c)
            cells << dlg.table()->item(r, c)->text();
        preview << cells.join('|');
    }
    QCOMPARE(preview,
             // A device by its name here (the map's) beside the serial.
             QStringList({ "一号（" + QString::fromLatin1(bs) + "）|在线|频道|12|11", "||区域密码|31|21",
                           QString::fromLatin1(ct) + "|离线|区域密码|32|22", QString::fromLatin1(dt) + "|在线|组号|6|4",
                           "||分机号|10|9" }));
    QVERIFY(dlg.setSelected(QString::fromLatin1(ct), true));

    const int from = m_sim->lines().size();
    QSignalSpy finished(dlg.restore(), &QSiteRestore::finished);
    dlg.apply();
    // The wait is 3 s longer than the confirmation timeout, 7 s in all, so a device that never
    // confirms shows up as a wrong result below and not as a missing signal.
    QVERIFY(finished.wait(ConfirmTimeoutMs + 3000));

    // Each online device received exactly the restored values, once.
    const auto applied = [&](const QByteArray &serial) {
        return m_sim->matches(
            QRegularExpression(QStringLiteral("applied serial=%1 .*$").arg(QString::fromLatin1(serial))), from);
    };
    QCOMPARE(applied(bs).size(), 1);
    QCOMPARE(changedOf(applied(bs).first().captured(0)),
             (QMap<QString, QString> { { "Channel", "11" }, { "ZoneMagic", "21" } }));
    QCOMPARE(applied(dt).size(), 1);
    QCOMPARE(changedOf(applied(dt).first().captured(0)),
             (QMap<QString, QString> { { "LocalId", "9" }, { "GroupId", "4" } }));
    QCOMPARE(applied(ct).size(), 0);
    QCOMPARE(dlg.resultOf(QString::fromLatin1(bs)), QString("已确认"));
    QCOMPARE(dlg.resultOf(QString::fromLatin1(dt)), QString("已确认"));
    QCOMPARE(dlg.resultOf(QString::fromLatin1(ct)), QString("离线"));

    // The trail holds every step with its values, and the confirmed restore is no change on the device.
    QSiteHistory::Filter sets;
    sets.kinds = QStringList { QSiteHistory::KindConfigSet };
    sets.object = QString::fromLatin1(bs);
    QStringList bsSteps;
    const QList<HistoryEntry> bsEntries = m_api->history()->entries(sets);
    // The entries come newest first; walking them backwards gives the steps in the order they were
    // made.
    for (auto it = bsEntries.crbegin(); it != bsEntries.crend(); ++it) {
        QStringList fields;
        for (const FieldChange &c : it->changes)
            fields << c.key + ":" + c.before + ">" + c.after;
        bsSteps << it->source + " " + fields.join(',');
    }
    QCOMPARE(bsSteps.size(), 3);
    // The values before the first set are the simulator's own starting ones, so only the new
    // values are checked.
    QVERIFY2(bsSteps.at(0).startsWith("设备配置 Channel:"), qPrintable(bsSteps.at(0)));
    QVERIFY2(bsSteps.at(0).contains(">11") && bsSteps.at(0).contains(">21"), qPrintable(bsSteps.at(0)));
    QCOMPARE(bsSteps.at(1), QString("设备配置 Channel:11>12,ZoneMagic:21>31"));
    QCOMPARE(bsSteps.at(2), QString("导入站点配置 Channel:12>11,ZoneMagic:31>21"));
    QCOMPARE(m_api->history()->entries(deviceSide).size(), 1);
    QSiteHistory::Filter restores;
    restores.kinds = QStringList { QSiteHistory::KindRestore };
    const QList<HistoryEntry> restore = m_api->history()->entries(restores);
    QCOMPARE(restore.size(), 1);
    QCOMPARE(restore.first().object, QString("site.json"));
    // The entry reuses FieldChange for outcomes: the key is a serial, the old value stays empty
    // and the new value is the result.
    QCOMPARE(restore.first().changes,
             QList<FieldChange>({ { QString::fromLatin1(bs), "", "confirmed" },
                                  { QString::fromLatin1(ct), "", "offline" },
                                  { QString::fromLatin1(dt), "", "confirmed" } }));

    // The offline host selected where nothing differs from its cache: nothing is sent, and the page says so.
    const QString current = path("now.json");
    QVERIFY2(exportDlg.exportTo(current, false, &error), qPrintable(error));
    QSiteImportDlg again(m_api.get(), ConfirmTimeoutMs);
    QVERIFY2(again.loadFile(current), qPrintable(again.lastError()));
    // Everything in the file equals the library's values, so bs and dt have no row; the offline ct
    // is still listed, which allows it to be selected.
    QCOMPARE(again.table()->rowCount(), 1);
    QCOMPARE(again.table()->item(0, 3)->text(), QString("离线"));
    QVERIFY(again.setSelected(QString::fromLatin1(ct), true));
    sets.object = QString::fromLatin1(ct);
    const int ctSets = m_api->history()->entries(sets).size();
    const int beforeAgain = m_sim->lines().size();
    QSignalSpy finishedAgain(again.restore(), &QSiteRestore::finished);
    again.apply();
    // With nothing to send, finished may be emitted inside apply(). wait() sees only signals that
    // come after it is called, so the count is looked at first.
    QVERIFY(finishedAgain.count() == 1 || finishedAgain.wait(ConfirmTimeoutMs + 3000));
    QCOMPARE(again.resultOf(QString::fromLatin1(ct)), QString("无需发送（已一致）"));
    QCOMPARE(m_api->history()->entries(sets).size(), ctSets);
    // An absence has no event to wait for; the pause gives a set sent by mistake time to reach the
    // log.
    QTest::qWait(300);
    QCOMPARE(m_sim->matches(QRegularExpression("rx config-set"), beforeAgain).size(), 0);
    QCOMPARE(m_api->history()->entries(restores).first().changes,
             QList<FieldChange>({ { QString::fromLatin1(ct), "", "unchanged" } }));
}

void tst_E2eRestore::brokenFileAppliesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: a file above the size bound
    QTest::addColumn<QString>("problem");

    QTest::newRow("not JSON") << QByteArray("Channel:11\n") << "不是 JSON";
    QTest::newRow("wrong version") << QByteArray(R"({"format":"velms-site","version":7})") << "版本 7";
    QTest::newRow("wrong type") << QByteArray(R"({"format":"velms-site","version":1,"devices":{}})")
                                << "devices 应为数组";
    // SERIAL is replaced with the simulated device's serial when the test runs, so the device and
    // its Channel are valid and only ZoneMagic is out of range: one bad field must keep the good
    // one from being applied too.
    QTest::newRow("out of range") << QByteArray(
        R"({"format":"velms-site","version":1,"devices":[{"serial":"SERIAL","type":0,"fields":{"Channel":11,"ZoneMagic":1000000000}}]})")
                                  << "ZoneMagic";
    QTest::newRow("unknown key") << QByteArray(R"({"format":"velms-site","version":1,"script":"x"})") << "script";
    QTest::newRow("path in an image name") << QByteArray(
        R"({"format":"velms-site","version":1,"placements":[{"serial":"S","x":1,"y":1,"width":9,"height":9,"onlineImage":"../../VelMs.db","offlineImage":"a.png","maintenanceImage":"b.png"}]})")
                                           << "不允许路径";
    QTest::newRow("huge file") << QByteArray() << "文件过大";
}

void tst_E2eRestore::brokenFileAppliesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    QVERIFY(startSim({ "0" }));
    const QByteArray bs = serialOfType(0);
    bytes.replace("SERIAL", bs);
    QFile f(path("broken.json"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Without bytes the file is made one byte longer than the limit, the smallest size that must
    // be refused.
    if (bytes.isEmpty())
        QVERIFY(f.resize(SiteFile::MaxFileBytes + 1)); // sparse: never read
    else
        f.write(bytes);
    f.close();

    const int historyBefore = m_api->history()->entries({}).size();
    const int from = m_sim->lines().size();
    QSiteImportDlg dlg(m_api.get(), ConfirmTimeoutMs);
    QVERIFY(!dlg.loadFile(path("broken.json")));
    QVERIFY2(dlg.lastError().contains(problem), qPrintable(dlg.lastError()));
    QCOMPARE(dlg.table()->rowCount(), 0);
    dlg.apply();
    QVERIFY(!dlg.restore()->isRunning());
    // 0 also proves the simulator was reachable, since configSetsSince() returns -1 otherwise.
    QCOMPARE(configSetsSince(from), 0);
    QCOMPARE(m_api->history()->entries({}).size(), historyBefore);
}

VELMS_NETNS_TEST_MAIN(tst_E2eRestore)
#include "tst_E2eRestore.moc"
