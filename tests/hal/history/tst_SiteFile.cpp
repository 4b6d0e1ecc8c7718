/*
 * Builds one small sample site and uses it in two ways. For the file format, the sample is written
 * to JSON, read back or damaged in one place, and the parser must return the same data or name the
 * problem. For the restore plan, a changed copy stands for the site as it is and the sample for
 * the file, and the listed differences are compared item by item. Each test takes a fresh sample,
 * so edits in one do not reach another.
 */
#include "history/QSiteRestore.h"
#include "history/SiteFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace QTest {
// Field changes print as key:before>after when a comparison fails.
template<> char *toString(const FieldChange &c)
{
    // QTest releases the returned text with delete[], so it has to be a qstrdup copy and not a
    // pointer into the temporary byte array.
    return qstrdup(QString("%1:%2>%3").arg(c.key, c.before, c.after).toUtf8().constData());
}
} // namespace QTest

// The site file's writer and reader, and the restore plan made from a file and the site as it is.
class tst_SiteFile : public QObject
{
    Q_OBJECT
private slots:
    void writtenFileReadsBackTheSame();
    void terminalIdsAreTheAddressableOnes_data();
    void terminalIdsAreTheAddressableOnes();
    void secretSettingsAreNotWritten();
    void olderFileWithTheWebhookAddressReadsWithoutIt();
    void brokenFileIsRejectedWithItsProblem_data();
    void brokenFileIsRejectedWithItsProblem();
    void planListsChangedFieldsAndUnknownOrOfflineDevices();
    void planListsTerminalsAndPlacementsAddedRemovedOrChanged();

private:
    static SiteSnapshot sample();
};

namespace {
const char SerialA[] = "0102030405060708090A0B0C";
const char SerialB[] = "A1A2A3A4A5A6A7A8A9AAABAC";
const char SerialC[] = "C1C2C3C4C5C6C7C8C9CACBCC";
} // namespace

// The common starting point: device A of type 0 and device B of type 5, which have different sets
// of fields, two terminals, and a placement for A alone. Several tests rely on these details, such
// as A being devices[0] and B having no placement, so a change here can alter what they prove.
SiteSnapshot tst_SiteFile::sample()
{
    SiteSnapshot s;
    s.exportedAt = "2026-05-01T08:30:00";
    SiteDevice a;
    a.serial = SerialA;
    a.type = 0;
    a.name = "一号基站";
    a.fields = { { "Channel", "9" }, { "ZoneMagic", "3" }, { "IPAddress", "10.77.0.2" }, { "JBDepth", "60" } };
    SiteDevice b;
    b.serial = SerialB;
    b.type = 5;
    b.fields = { { "LocalId", "7" }, { "GroupId", "2" }, { "ZoneMagic", "3" } };
    s.devices = { a, b };
    // The order is id, name, status: terminal 5 has status 2.
    s.terminals = { { 5, "导播", 2 }, { 7, "摄像", 1 } };
    SitePlacement p;
    p.serial = SerialA;
    p.x = 10;
    p.y = 20;
    p.width = 64;
    p.height = 48;
    p.onlineImage = "bs_online.png";
    p.offlineImage = "bs_offline.png";
    p.maintenanceImage = "bs_maintenance.png";
    p.useStatus = 1;
    p.name = "一号";
    s.placements = { p };
    s.nameTable = { { SerialA, "一号基站" } };
    s.settings = { { "history/retentionDays", "30" }, { "backup/dailyTime", "02:00" } };
    return s;
}

// Sizes are compared before elements are taken by index, because at() on a list that came back too
// short would abort the run instead of failing the test.
void tst_SiteFile::writtenFileReadsBackTheSame()
{
    const SiteSnapshot s = sample();
    SiteSnapshot back;
    QString error;
    QVERIFY2(SiteFile::parse(SiteFile::toJson(s), &back, &error), qPrintable(error));
    QCOMPARE(back.devices.size(), 2);
    QCOMPARE(back.devices.at(0).serial, s.devices.at(0).serial);
    QCOMPARE(back.devices.at(0).name, s.devices.at(0).name);
    QCOMPARE(back.devices.at(0).fields, s.devices.at(0).fields);
    QCOMPARE(back.devices.at(1).type, 5);
    QCOMPARE(back.devices.at(1).fields, s.devices.at(1).fields);
    QCOMPARE(back.terminals.size(), 2);
    QCOMPARE(back.terminals.at(0).name, QString("导播"));
    QCOMPARE(back.terminals.at(0).status, 2);
    QCOMPARE(back.placements.size(), 1);
    // Goes through the placement's own equality operator, so what this proves reaches as far as
    // the fields that operator compares.
    QVERIFY(back.placements.at(0) == s.placements.at(0));
    QCOMPARE(back.nameTable, s.nameTable);
    QCOMPARE(back.settings, s.settings);
}

void tst_SiteFile::secretSettingsAreNotWritten()
{
    SiteSnapshot s = sample();
    s.settings.insert("api/token", "s3cr3t");
    s.settings.insert("api/adminPassword", "pw");
    // A capability URL: whoever has it can post alarms to the receiver.
    s.settings.insert("api/alarmWebhookUrl", "https://hooks.example.invalid/T0/B1/cap-9f8e7d");
    s.settings.insert("api/alarmWebhook", "true");
    const QByteArray json = SiteFile::toJson(s);
    // The secrets are looked for by value and by key name, since a key with its value blanked
    // would still tell the reader that it is set.
    QVERIFY(!json.contains("s3cr3t"));
    QVERIFY(!json.contains("adminPassword"));
    QVERIFY(!json.contains("cap-9f8e7d"));
    QVERIFY(!json.contains("alarmWebhookUrl"));
    // "alarmWebhook" is also the beginning of "alarmWebhookUrl". This check proves that the
    // harmless switch was written only because the line before has ruled out the longer key.
    QVERIFY(json.contains("alarmWebhook"));
    QVERIFY(json.contains("retentionDays"));
}

void tst_SiteFile::olderFileWithTheWebhookAddressReadsWithoutIt()
{
    // Files written before the address counted as a secret carry it; they stay usable, without it.
    QJsonObject root = QJsonDocument::fromJson(SiteFile::toJson(sample())).object();
    QJsonObject settings = root["settings"].toObject();
    settings["api/alarmWebhookUrl"] = "https://hooks.example.invalid/cap-1";
    root["settings"] = settings;
    SiteSnapshot back;
    QString error;
    // The address is dropped and the file still read, whereas "api/token" in the settings makes
    // the parser refuse the whole file; that row is in the broken file table. The dropped key is
    // reported in ignoredSecrets, so the loss is not silent.
    QVERIFY2(SiteFile::parse(QJsonDocument(root).toJson(), &back, &error), qPrintable(error));
    QVERIFY(!back.settings.contains("api/alarmWebhookUrl"));
    QCOMPARE(back.settings, sample().settings);
    QCOMPARE(back.ignoredSecrets, QStringList { "api/alarmWebhookUrl" });
}

void tst_SiteFile::brokenFileIsRejectedWithItsProblem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem"); // a part of the message

    const QByteArray good = SiteFile::toJson(sample());
    // Parses the good file anew for each call, so a row has its own damage and nothing left over
    // from the row before.
    auto edited = [&](const std::function<void(QJsonObject &)> &edit) {
        QJsonObject root = QJsonDocument::fromJson(good).object();
        edit(root);
        return QJsonDocument(root).toJson();
    };
    auto editDevice = [&](const std::function<void(QJsonObject &)> &edit) {
        return edited([&](QJsonObject &root) {
            // QJson's toArray and toObject return copies. An edit takes effect only once each
            // level is put back into its parent, here device, then array, then root; the other
            // helpers do the same.
            QJsonArray devices = root["devices"].toArray();
            QJsonObject d = devices[0].toObject();
            edit(d);
            devices[0] = d;
            root["devices"] = devices;
        });
    };
    // Edits a field of the first device, which is of type 0. Fields that belong to type 5, such as
    // LocalId, are therefore foreign to it.
    auto editFields = [&](const char *key, const QJsonValue &v) {
        return editDevice([&](QJsonObject &d) {
            QJsonObject f = d["fields"].toObject();
            f[key] = v;
            d["fields"] = f;
        });
    };
    auto editPlacement = [&](const char *key, const QJsonValue &v) {
        return edited([&](QJsonObject &root) {
            QJsonArray a = root["placements"].toArray();
            QJsonObject p = a[0].toObject();
            p[key] = v;
            a[0] = p;
            root["placements"] = a;
        });
    };

    QTest::newRow("not JSON") << QByteArray("Serial:0102\nChannel:9\n") << "不是 JSON";
    // Half of a valid file, as an interrupted copy would leave it.
    QTest::newRow("truncated") << good.left(good.size() / 2) << "不是 JSON";
    QTest::newRow("an array") << QByteArray("[1,2]") << "不是 JSON 对象";
    // Built as text because a QJsonObject cannot hold a key twice. mid(1) drops the good file's
    // opening brace, so its own "devices" follows the one placed in front.
    QTest::newRow("key given twice") << QByteArray("{\"devices\":[{}],") + good.mid(1) << "键 \"devices\" 出现了两次";
    // Forty arrays inside one another are well-formed JSON, so the refusal comes from a depth
    // limit and not from the syntax.
    QTest::newRow("nested too deeply") << QByteArray("{\"settings\":") + QByteArray(40, '[') + QByteArray(40, ']') + "}"
                                       << "嵌套过深";
    QTest::newRow("another format") << edited([](QJsonObject &r) { r["format"] = "other"; }) << "format";
    // The number 2 is refused as a version, and the next row shows that the right number written
    // as text is refused as well.
    QTest::newRow("newer version") << edited([](QJsonObject &r) { r["version"] = 2; }) << "版本 2";
    QTest::newRow("version as text") << edited([](QJsonObject &r) { r["version"] = "1"; }) << "版本";
    QTest::newRow("unknown top key") << edited([](QJsonObject &r) { r["macros"] = 1; }) << "macros";
    QTest::newRow("devices not an array") << edited([](QJsonObject &r) { r["devices"] = "all"; }) << "devices 应为数组";
    QTest::newRow("device type as text") << editDevice([](QJsonObject &d) { d["type"] = "0"; }) << "type 应为整数";
    QTest::newRow("device type without a configuration")
        << editDevice([](QJsonObject &d) { d["type"] = 3; }) << "没有配置";
    QTest::newRow("serial not hexadecimal")
        << editDevice([](QJsonObject &d) { d["serial"] = "../../etc/passwd"; }) << "序列号";
    QTest::newRow("unknown device key") << editDevice([](QJsonObject &d) { d["firmware"] = "x"; }) << "firmware";
    QTest::newRow("field of another type") << editFields("LocalId", 3) << "LocalId 不是该类型设备的字段";
    // One past the top of the range, 255.
    QTest::newRow("channel out of range") << editFields("Channel", 256) << "超出范围 0 到 255";
    QTest::newRow("negative depth") << editFields("JBDepth", -1) << "JBDepth";
    QTest::newRow("fractional channel") << editFields("Channel", 2.5) << "Channel 应为整数";
    QTest::newRow("bad address") << editFields("IPAddress", "10.77.0.256") << "地址";
    // A hand-edited "010" would be octal eight to a device and ten to its editor: refused, not guessed.
    QTest::newRow("address with a leading zero") << editFields("IPAddress", "10.77.0.010") << "地址";
    QTest::newRow("address in hex") << editFields("Gateway", "0x0A.77.0.1") << "地址";
    // A double this large fits no integer type, so it has to be refused before any conversion,
    // whose result would be undefined. The row for "y" below does the same with 1e300.
    QTest::newRow("number beyond any integer") << editFields("ZoneMagic", 3.1e44) << "ZoneMagic 应为整数或地址文本";
    QTest::newRow("address as a number") << editFields("IPAddress", 167772161) << "地址";
    // The first device is appended again unchanged, so each entry is valid by itself and the
    // repeated serial is the sole problem.
    QTest::newRow("duplicate serial") << edited([](QJsonObject &r) {
        QJsonArray a = r["devices"].toArray();
        a.append(a[0]);
        r["devices"] = a;
    }) << "重复";
    QTest::newRow("terminal id out of range") << edited([](QJsonObject &r) {
        r["terminals"] = QJsonArray { QJsonObject { { "id", 300 } } };
    }) << "id 的值 300";
    QTest::newRow("terminal status unregistered") << edited([](QJsonObject &r) {
        r["terminals"] = QJsonArray { QJsonObject { { "id", 3 }, { "status", 0 } } };
    }) << "status";
    QTest::newRow("image name is a path") << editPlacement("onlineImage", "../../VelMs.db") << "不允许路径";
    QTest::newRow("image name is absolute") << editPlacement("offlineImage", "/etc/passwd") << "不允许路径";
    // A backslash separates folders on Windows, so it counts as a path on every platform.
    QTest::newRow("image name with backslash") << editPlacement("maintenanceImage", "..\\x.png") << "不允许路径";
    QTest::newRow("placement width zero") << editPlacement("width", 0) << "width";
    QTest::newRow("placement far off the map") << editPlacement("x", 1e9) << "x";
    QTest::newRow("coordinate beyond any integer") << editPlacement("y", 1e300) << "y 的值";
    QTest::newRow("secret in settings") << edited([](QJsonObject &r) {
        r["settings"] = QJsonObject { { "api/token", "t" } };
    }) << "保密";
    QTest::newRow("setting not text") << edited([](QJsonObject &r) {
        r["settings"] = QJsonObject { { "history/maxRows", QJsonArray {} } };
    }) << "history/maxRows";
    // Spaces alone are not JSON either. That the message speaks of the size shows that the length
    // is checked before the text is parsed.
    QTest::newRow("huge file") << QByteArray(SiteFile::MaxFileBytes + 1, ' ') << "文件过大";
    // The loop runs to MaxDevices inclusive and so makes one entry more than allowed.
    QTest::newRow("too many devices") << edited([](QJsonObject &r) {
        QJsonArray a;
        for (int i = 0; i <= SiteFile::MaxDevices; ++i)
            a.append(QJsonObject {});
        r["devices"] = a;
    }) << "超过 1000 项";
}

void tst_SiteFile::terminalIdsAreTheAddressableOnes_data()
{
    QTest::addColumn<int>("id");
    // Empty when the file is read; else what the refusal names.
    QTest::addColumn<QString>("problem");
    QTest::newRow("1") << 1 << QString();
    QTest::newRow("255") << 255 << QString();
    QTest::newRow("0") << 0 << QStringLiteral("terminals[0].id 的值 0 超出范围 1 到 255");
    QTest::newRow("256") << 256 << QStringLiteral("terminals[0].id 的值 256 超出范围 1 到 255");
    // 300 is 256 + 44, so a single byte would keep 44 and the entry would silently mean another
    // terminal.
    QTest::newRow("300, which the record would carry as 44")
        << 300 << QStringLiteral("terminals[0].id 的值 300 超出范围 1 到 255");
    QTest::newRow("negative") << -1 << QStringLiteral("terminals[0].id 的值 -1 超出范围 1 到 255");
}

// The call-control record carries one byte per terminal: a file naming a larger ID is refused as a whole,
// with the range, before anything is restored.
void tst_SiteFile::terminalIdsAreTheAddressableOnes()
{
    QFETCH(int, id);
    QFETCH(QString, problem);
    QJsonObject root = QJsonDocument::fromJson(SiteFile::toJson(sample())).object();
    root["terminals"] = QJsonArray { QJsonObject { { "id", id }, { "name", "t" }, { "status", 4 } } };
    SiteSnapshot out;
    QString error;
    const bool ok = SiteFile::parse(QJsonDocument(root).toJson(), &out, &error);
    QCOMPARE(ok, problem.isEmpty());
    // Compares the whole message and not a part of it. On success the problem is empty, so the
    // parser must also leave the error text empty.
    QCOMPARE(error, problem);
    if (ok) {
        QCOMPARE(out.terminals.size(), 1);
        QCOMPARE(out.terminals.first().id, id);
    } else {
        QVERIFY(out.terminals.isEmpty());
    }
}

void tst_SiteFile::brokenFileIsRejectedWithItsProblem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    // The output starts filled and not empty, so that a parser which cleared or partly overwrote
    // it before failing would be noticed.
    SiteSnapshot out = sample();
    const int devicesBefore = out.devices.size();
    QString error;
    QVERIFY(!SiteFile::parse(bytes, &out, &error));
    QVERIFY2(error.contains(problem), qPrintable(QString("message \"%1\" does not name \"%2\"").arg(error, problem)));
    QCOMPARE(out.devices.size(), devicesBefore); // the caller's snapshot is left as it was
}

// The plan takes the site as it is, the serials now online, and the file. A device in the file is
// preselected here only when it is online and differs; the others are listed with a presence that
// says why not: Offline, NotReported, or Unknown for a serial found nowhere on the site.
void tst_SiteFile::planListsChangedFieldsAndUnknownOrOfflineDevices()
{
    SiteSnapshot current = sample();
    current.devices[0].fields["Channel"] = "4";
    current.devices[0].fields["IPAddress"] = "10.77.0.3";
    SiteSnapshot file = sample();
    SiteDevice c;
    c.serial = SerialC;
    c.type = 0;
    c.fields = { { "Channel", "2" } };
    file.devices.append(c);
    // Known here without a configuration: one on the map, one in the name table (written in lower case).
    SiteDevice placed = c, named = c;
    placed.serial = "D1D2D3D4D5D6D7D8D9DADBDC";
    named.serial = "E1E2E3E4E5E6E7E8E9EAEBEC";
    file.devices << placed << named;
    SitePlacement onMap = current.placements.value(0);
    onMap.serial = placed.serial;
    current.placements.append(onMap);
    // The serial is stored in lower case while the file has it in upper case, so the lookup in the
    // name table must ignore case. Without that the device would come out as Unknown.
    current.nameTable.append({ named.serial.toLower(), "五号" });
    const QList<RestoreItem> plan = SiteRestorePlan::plan(current, { SerialA }, file);

    QList<RestoreItem> devices;
    for (const RestoreItem &i : plan) {
        if (i.kind == RestoreItem::Device)
            devices.append(i);
    }
    QCOMPARE(devices.size(), 5);
    // Entries 3 and 4 are the placed and the named device: the plan keeps the file's order of A,
    // B, C, placed, named.
    for (int k : { 3, 4 }) {
        QCOMPARE(devices.at(k).presence, RestoreItem::NotReported);
        QVERIFY(!devices.at(k).selected);
    }
    QCOMPARE(devices.at(0).object, QString(SerialA));
    QCOMPARE(devices.at(0).presence, RestoreItem::Online);
    QVERIFY(devices.at(0).selected);
    // In each change the first value is the site's present one and the second the file's, so
    // Channel goes from 4 to 9.
    QCOMPARE(devices.at(0).changes,
             QList<FieldChange>({ { "Channel", "4", "9" }, { "IPAddress", "10.77.0.3", "10.77.0.2" } }));
    // B matches the file but is offline: listed so the operator sees it, not selected.
    QCOMPARE(devices.at(1).object, QString(SerialB));
    QCOMPARE(devices.at(1).presence, RestoreItem::Offline);
    QVERIFY(!devices.at(1).selected);
    QCOMPARE(devices.at(2).object, QString(SerialC));
    QCOMPARE(devices.at(2).presence, RestoreItem::Unknown);
    QVERIFY(!devices.at(2).selected);

    // The same value written another way is no change.
    current.devices[0].fields["Channel"] = "09";
    // "09" stays in Channel from the line above while the sample has "9", so the comparison has to
    // be by number. B is online this time, and without a difference neither device may be listed
    // at all.
    current.devices[0].fields["IPAddress"] = "10.77.0.2";
    for (const RestoreItem &i : SiteRestorePlan::plan(current, { SerialA, SerialB }, sample()))
        QVERIFY2(i.kind != RestoreItem::Device, qPrintable(i.object));
}

void tst_SiteFile::planListsTerminalsAndPlacementsAddedRemovedOrChanged()
{
    SiteSnapshot current = sample();
    // Against the sample's terminals 5 and 7, this gives one case of each kind: 5 has another
    // status, 7 is missing here and is added, and 9 is not in the file and is removed.
    current.terminals = { { 5, "导播", 1 }, { 9, "旧终端", 1 } };
    // Copied before x becomes 99, so the placement for B still has x=10, which the expected
    // removal line shows.
    SitePlacement extra = current.placements[0];
    extra.serial = SerialB;
    current.placements[0].x = 99;
    current.placements.append(extra);
    const QList<RestoreItem> plan = SiteRestorePlan::plan(current, { SerialA, SerialB }, sample());
    QStringList seen;
    for (const RestoreItem &i : plan) {
        QStringList fields;
        for (const FieldChange &c : i.changes)
            fields << c.key + "=" + c.before + ">" + c.after;
        // The kind is printed as its number, as in the expected lines. Object and fields go in
        // through one arg call, so a percent sign in the object could not be taken for a
        // placeholder.
        seen << QString("%1 %2 %3").arg(i.kind).arg(i.object, fields.join(';'));
    }
    // The order is part of the check: terminals come before placements. An added item has empty
    // values before the ">", a removed one has them after it. No device line appears, because both
    // devices are online and equal to the file.
    QCOMPARE(seen,
             QStringList({ QString("%1 5 status=1>2").arg(RestoreItem::TerminalChange),
                           QString("%1 7 name=>摄像;status=>1").arg(RestoreItem::TerminalAdd),
                           QString("%1 9 name=旧终端>").arg(RestoreItem::TerminalRemove),
                           QString("%1 %2 x=99>10").arg(RestoreItem::PlacementChange).arg(SerialA),
                           QString("%1 %2 x=10>;y=20>;width=64>;height=48>;onlineImage=bs_online.png>;"
                                   "offlineImage=bs_offline.png>;maintenanceImage=bs_maintenance.png>;"
                                   "useStatus=1>;name=一号>")
                               .arg(RestoreItem::PlacementRemove)
                               .arg(SerialB) }));
}

QTEST_GUILESS_MAIN(tst_SiteFile)
#include "tst_SiteFile.moc"
