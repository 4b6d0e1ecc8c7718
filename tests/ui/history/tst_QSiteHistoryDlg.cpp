/*
 * Feeds known entries into a history trail and reads them back as the text in the dialog's table.
 * init() opens a trail and records three entries that make four table rows, since an entry yields
 * one row for each changed field; most expected row counts and positions build on that. Tests that
 * filter call setFilters() and then search() before they look at the table. The last test needs no
 * dialog and compares the label lookup with the list of known setting keys.
 */
#include "history/HistoryTexts.h"
#include "history/QSiteHistoryDlg.h"
#include "settings/SettingsStore.h"
#include "support/FakeClock.h"
#include "support/TestAppDir.h"

#include <QFile>
#include <QTableWidget>
#include <QtTest>

#include <memory>

// The 操作记录 view over a real trail: one row per field with the dialogs' names, filters, CSV.
class tst_QSiteHistoryDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowsShowFieldsByTheirDialogNames();
    void defaultRangeFollowsTheTrailsClock();
    void kindFilterNarrowsTheRows_data();
    void kindFilterNarrowsTheRows();
    void csvHoldsWhatIsShown();
    void devicesShowTheirNamesBesideSerials();
    void entriesNameWhatTheyAreAbout_data();
    void entriesNameWhatTheyAreAbout();
    void everySettingHasALabel();

private:
    QStringList row(const QTableWidget *t, int r) const;
    // Members are destroyed in reverse order of declaration, so even without cleanup() the trail
    // would go first, then the settings store, then the directory.
    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<QSiteHistory> m_history;
};

void tst_QSiteHistoryDlg::init()
{
    m_dir.reset(new TestAppDir);
    QVERIFY(m_dir->isValid());
    m_settings.reset(new SettingsStore(m_dir->filePath("\\VelMs.ini")));
    // The store is shared before the trail is created and opened, and stays shared until the trail
    // is gone.
    SettingsStore::setShared(m_settings.get());
    m_history.reset(new QSiteHistory("dlg"));
    QCOMPARE(m_history->open(), 0);
    // Three entries, oldest first. The table lists the newest on top, so the restore becomes row
    // 0, the terminal row 1, and this entry rows 2 and 3, with Channel before ZoneMagic as given
    // here. Adding an entry or field here shifts the rows other tests address by number.
    m_history->record(QSiteHistory::KindConfigSet, "0102030405060708090A0B0C",
                      { { "Channel", "12", "9" }, { "ZoneMagic", "2866", "30" } }, "设备配置");
    m_history->record(QSiteHistory::KindTerminalStatus, "12", { { "status", "4", "2" } }, "终端控制");
    // No source is passed here, unlike in the two calls above; the table shows 本机 for it. The
    // field key is the device serial itself.
    m_history->record(QSiteHistory::KindRestore, "site.json", { { "0102030405060708090A0B0C", "", "confirmed" } });
}

void tst_QSiteHistoryDlg::cleanup()
{
    m_history.reset();
    // The shared pointer is cleared before the store is deleted; otherwise it would point to freed
    // memory until the next init().
    SettingsStore::setShared(nullptr);
    m_settings.reset();
    m_dir.reset();
}

QStringList tst_QSiteHistoryDlg::row(const QTableWidget *t, int r) const
{
    QStringList cells;
    // Starts at column 2 to leave out time and operator. The result is therefore source, kind,
    // object, field, before, after at indexes 0 to 5, so table column 4 is index 2 here. Each cell
    // must have an item, as the pointer is used without a check.
    for (int c = 2; c < t->columnCount(); ++c)
        cells << t->item(r, c)->text();
    return cells;
}

void tst_QSiteHistoryDlg::rowsShowFieldsByTheirDialogNames()
{
    QSiteHistoryDlg dlg(m_history.get());
    const QTableWidget *t = dlg.table();
    QCOMPARE(t->rowCount(), 4);
    QCOMPARE(row(t, 0), QStringList({ "本机", "恢复站点配置", "site.json", "0102030405060708090A0B0C", "", "已确认" }));
    // Stored codes are turned into words by field: status 4 reads 发送和接收 and 2 reads 发送, while the
    // channel numbers in the next row stay as they are.
    QCOMPARE(row(t, 1), QStringList({ "终端控制", "终端通话状态", "12", "通话状态", "发送和接收", "发送" }));
    QCOMPARE(row(t, 2), QStringList({ "设备配置", "设备配置", "0102030405060708090A0B0C", "频道", "12", "9" }));
    QCOMPARE(row(t, 3), QStringList({ "设备配置", "设备配置", "0102030405060708090A0B0C", "区域密码", "2866", "30" }));
}

// The default range is the last week by the clock that dated the entries: a trail whose clock runs in 2025
// shows its own entry and none of those dated by the machine's clock.
void tst_QSiteHistoryDlg::defaultRangeFollowsTheTrailsClock()
{
    // Declared before the trail, which is given its address, so the clock is destroyed after it.
    FakeClock clock;
    QSiteHistory trail("dlg_fake_clock", &clock);
    QCOMPARE(trail.open(), 0);
    clock.advance(60000);
    trail.record(QSiteHistory::KindTerminalStatus, "7", { { "status", "4", "2" } }, "终端控制");
    QSiteHistoryDlg dlg(&trail);
    const QTableWidget *t = dlg.table();
    QCOMPARE(t->rowCount(), 1);
    // Column 4 is the object, here the terminal number just recorded.
    QCOMPARE(t->item(0, 4)->text(), QStringLiteral("7"));
}

void tst_QSiteHistoryDlg::kindFilterNarrowsTheRows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("rows");
    // Empty filters let everything through. The expected numbers are table rows, not entries: the
    // single configuration entry counts as 2 because it changed two fields.
    QTest::newRow("every kind") << ""
                                << "" << 4;
    QTest::newRow("configuration sets") << QString(QSiteHistory::KindConfigSet) << "" << 2;
    // "12" is also the old Channel value in the configuration entry, yet only the terminal's row
    // is expected: the object filter does not look at values.
    QTest::newRow("one terminal") << ""
                                  << "12" << 1;
    QTest::newRow("a kind with no entries") << QString(QSiteHistory::KindPlacementAdd) << "" << 0;
}

void tst_QSiteHistoryDlg::kindFilterNarrowsTheRows()
{
    QFETCH(QString, kind);
    QFETCH(QString, object);
    QFETCH(int, rows);
    QSiteHistoryDlg dlg(m_history.get());
    dlg.setFilters(kind, object, QString());
    dlg.search();
    QCOMPARE(dlg.table()->rowCount(), rows);
}

void tst_QSiteHistoryDlg::csvHoldsWhatIsShown()
{
    QSiteHistoryDlg dlg(m_history.get());
    dlg.setFilters(QSiteHistory::KindConfigSet, QString(), QString());
    dlg.search();
    const QString path = m_dir->filePath("/history.csv");
    QString error;
    QVERIFY2(dlg.exportCsv(path, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Drops the first three bytes, the length of a UTF-8 byte order mark, so that the header
    // begins with its first column name. Skipping empty parts removes the one left after a final
    // line break.
    const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
    // The header plus the two fields of the configuration entry; the kind filter keeps the other
    // two rows out of the file.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith("时间,操作员,来源,类型,对象,字段,修改前,修改后"), qPrintable(lines.at(0)));
    // Only the end of the line is compared, because it begins with the time of recording, which
    // differs on every run.
    QVERIFY2(lines.at(1).endsWith(",设备配置,设备配置,0102030405060708090A0B0C,频道,12,9"), qPrintable(lines.at(1)));
    // With a missing parent directory the export must return false and put a message in error.
    QVERIFY(!dlg.exportCsv(m_dir->filePath("/no/such/dir/h.csv"), &error));
    QVERIFY(error.contains("无法写入"));
}

void tst_QSiteHistoryDlg::devicesShowTheirNamesBesideSerials()
{
    QSiteHistoryDlg dlg(m_history.get());
    // No search() follows: the names must appear in the table from this call alone.
    dlg.setDeviceNames({ { "0102030405060708090A0B0C", "演播室" } });
    const QTableWidget *t = dlg.table();
    QCOMPARE(t->rowCount(), 4);
    // The restore names the device it sent to; the configuration rows the device they changed.
    QCOMPARE(row(t, 0).at(3), QString("演播室（0102030405060708090A0B0C）"));
    QCOMPARE(row(t, 2).at(2), QString("演播室（0102030405060708090A0B0C）"));
    QCOMPARE(row(t, 3).at(2), QString("演播室（0102030405060708090A0B0C）"));
    // A terminal is not a device of the name table.
    QCOMPARE(row(t, 1).at(2), QString("12"));
}

void tst_QSiteHistoryDlg::entriesNameWhatTheyAreAbout_data()
{
    // Each case is one recorded field change, and its kind must not be among those init() records,
    // because the test filters by kind and expects exactly one row.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("shown"); // object, field, before, after

    // As the library records them: the settings store's observer, the lock takeover, the two acknowledgements.
    QTest::newRow("a setting") << QString(QSiteHistory::KindSettingsChange) << "recording/offAlarmMinutes"
                               << "recording/offAlarmMinutes"
                               << "0"
                               << "15" << QStringList { "录音关闭多久后告警", "录音关闭多久后告警", "0", "15" };
    // How a value reads depends on its key: false and true become 关 and 开 here, and so do 0 and 1
    // for the recording switch below, whereas the "0" minutes above stay a number.
    QTest::newRow("a switch of the settings") << QString(QSiteHistory::KindSettingsChange) << "api/enabled"
                                              << "api/enabled"
                                              << "false"
                                              << "true" << QStringList { "启用远程接口", "启用远程接口", "关", "开" };
    QTest::newRow("the language") << QString(QSiteHistory::KindSettingsChange) << "ui/language"
                                  << "ui/language"
                                  << "auto"
                                  << "en" << QStringList { "界面语言", "界面语言", "跟随系统", "English" };
    QTest::newRow("lock takeover") << QString(QSiteHistory::KindLockTakeover) << "/srv/velms/VelMs.lock"
                                   << "pid"
                                   << "100"
                                   << "200" << QStringList { "/srv/velms/VelMs.lock", "进程号", "100", "200" };
    // Two forms of acknowledgement must read alike. This one carries a bare serial and a state
    // already in words, which passes through unchanged; the next one has an alarm code before the
    // serial and the plain states active and acknowledged, all of which need translating.
    QTest::newRow("acknowledged in the alarm list")
        << QString(QSiteHistory::KindAlarmAcknowledge) << "0102030405060708090A0B0C"
        << "alarmState"
        << "基站离线 告警中"
        << "已确认" << QStringList { "演播室（0102030405060708090A0B0C）", "告警状态", "基站离线 告警中", "已确认" };
    QTest::newRow("acknowledged through the API")
        << QString(QSiteHistory::KindAlarmAcknowledge) << "station.offline 0102030405060708090A0B0C"
        << "state"
        << "active"
        << "acknowledged"
        << QStringList { "基站离线 演播室（0102030405060708090A0B0C）", "告警状态", "告警中", "已确认" };
    QTest::newRow("the recording switch") << QString(QSiteHistory::KindRecordingSwitch) << "recording"
                                          << "recording"
                                          << "0"
                                          << "1" << QStringList { "录音", "录音", "关", "开" };
    QTest::newRow("a station put under maintenance")
        << QString(QSiteHistory::KindPlacementChange) << "0102030405060708090A0B0C"
        << "useStatus"
        << "1"
        << "2" << QStringList { "演播室（0102030405060708090A0B0C）", "使用状态", "正常使用", "维护中" };
    // The object 17 is shown as it is, and an empty old value stays an empty cell.
    QTest::newRow("retention deleted a recording")
        << QString(QSiteHistory::KindRecordingsDelete) << "17"
        << "reason"
        << ""
        << "超过保留天数" << QStringList { "17", "原因", "", "超过保留天数" };
}

void tst_QSiteHistoryDlg::entriesNameWhatTheyAreAbout()
{
    QFETCH(QString, kind);
    QFETCH(QString, object);
    QFETCH(QString, key);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, shown);
    // Added on top of the entries from init(), so the unfiltered table would have five rows.
    m_history->record(kind, object, { { key, before, after } });
    QSiteHistoryDlg dlg(m_history.get());
    dlg.setDeviceNames({ { "0102030405060708090A0B0C", "演播室" } });
    dlg.setFilters(kind, QString(), QString());
    dlg.search();
    QCOMPARE(dlg.table()->rowCount(), 1);
    // mid(2) drops source and kind from the row, leaving object, field, before and after to
    // compare.
    QCOMPARE(row(dlg.table(), 0).mid(2), shown);
}

// A change of any setting the program reads is shown by the setting's label, never by its key.
void tst_QSiteHistoryDlg::everySettingHasALabel()
{
    const QStringList keys = SettingsStore::knownKeys();
    // Guards against an empty or badly shortened key list, with which the loop below would find
    // nothing to complain about and pass.
    QVERIFY(keys.size() > 30);
    QStringList unnamed;
    for (const QString &key : keys) {
        // A key counts as unnamed if it has no setting label or if fieldName() hands the key back
        // unchanged. All such keys are collected first, so one failure message lists every one of
        // them.
        if (HistoryTexts::settingName(key).isEmpty() || HistoryTexts::fieldName(key) == key)
            unnamed << key;
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1String(", "))));
}

// The test class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included at
// the end, after the class definition it refers to.
QTEST_MAIN(tst_QSiteHistoryDlg)
#include "tst_QSiteHistoryDlg.moc"
