/*
 * Drives the alarm bar and the alarm list dialog through an alarm model whose time comes from a
 * fake clock. Each test gets a fresh directory, settings store, history and model from init().
 * Alarms are raised and cleared on the model, and the widgets are then read by their text,
 * colours, buttons and signals. Acknowledgements made in the dialog are followed back to the
 * model's state and to the entries in the history.
 */
#include "alarms/QAlarmModel.h"
#include "common/QAlarmBar.h"
#include "common/QAlarmListDlg.h"
#include "history/QSiteHistory.h"
#include "settings/SettingsStore.h"
#include "support/FakeClock.h"
#include "support/TestAppDir.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {
// Two stations: names() knows the first and returns an empty string for the second, which covers
// both ways of showing one.
const char Serial[] = "0A0B0C0D0E0F101112131401";
const char OtherSerial[] = "0A0B0C0D0E0F101112131402";
} // namespace

// The alarm bar and the alarm list over the library's alarm model and a real site history.
class tst_QAlarmListDlg : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so no alarm or history entry carries
    // over from one row to the next.
    void init();
    void cleanup();

    void barShowsCountNewestAndLevel();
    void barClickAsksForTheList();
    void listShowsEachColumn();
    void acknowledgeIsRecordedWithTheOperator_data();
    void acknowledgeIsRecordedWithTheOperator();
    void clearedAlarmsStayGreyedForTheSetTime_data();
    void clearedAlarmsStayGreyedForTheSetTime();
    void doubleClickOnAStationAlarmAsksForTheStation();

private:
    QAlarmBar::NameLookup names() const
    {
        return [](const QString &serial) {
            return serial == QLatin1String(Serial) ? QStringLiteral("舞台左") : QString();
        };
    }
    QStringList row(const QTableWidget *table, int r) const;
    QList<HistoryEntry> acknowledgements() const;

    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<QSiteHistory> m_history;
    // Held by value and handed out as a pointer, so it outlives the model and the dialogs that use
    // it.
    FakeClock m_clock;
    std::unique_ptr<QAlarmModel> m_alarms;
};

void tst_QAlarmListDlg::init()
{
    m_dir = std::make_unique<TestAppDir>();
    QVERIFY(m_dir->isValid());
    m_settings = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("VelMs.ini")));
    // The store is shared before the history and the dialogs are made, so code that asks for the
    // shared settings finds this test's file.
    SettingsStore::setShared(m_settings.get());
    m_history = std::make_unique<QSiteHistory>(QStringLiteral("alarm list"));
    QCOMPARE(m_history->open(), 0);
    // Returns to the same start each time. The expected texts put this moment at 2025年3月4日
    // 09:15:02, and all other times in the tests count from there.
    m_clock.set(0);
    m_alarms = std::make_unique<QAlarmModel>(&m_clock);
    // Replaces the fault output with a function that does nothing, so raising an alarm here has no
    // effect through it.
    m_alarms->setFaultOutput([](const VelAlarm &) {});
}

void tst_QAlarmListDlg::cleanup()
{
    // Takes things down in the reverse order of init(). The shared pointer is set to null before
    // the store is destroyed, so it does not dangle, and the directory goes last because the
    // others keep files in it.
    m_alarms.reset();
    m_history.reset();
    SettingsStore::setShared(nullptr);
    m_settings.reset();
    m_dir.reset();
}

// Every cell of the row must have an item, since item() returns null for an empty one and the
// result is used directly.
QStringList tst_QAlarmListDlg::row(const QTableWidget *table, int r) const
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << table->item(r, c)->text();
    return texts;
}

QList<HistoryEntry> tst_QAlarmListDlg::acknowledgements() const
{
    // Limits the result to acknowledgements, so other kinds of entries in the history do not
    // disturb the counts.
    QSiteHistory::Filter filter;
    filter.kinds = QStringList { QString::fromLatin1(QSiteHistory::KindAlarmAcknowledge) };
    return m_history->entries(filter);
}

void tst_QAlarmListDlg::barShowsCountNewestAndLevel()
{
    QAlarmBar bar(m_alarms.get(), names());
    QCOMPARE(bar.level(), QAlarmBar::Quiet);
    QCOMPARE(bar.text(), QStringLiteral("无告警"));

    m_alarms->raise(VelAlarmKind::StorageBelowFloor, QStringLiteral("/data"), QStringLiteral("low"));
    // Puts the two alarms 61 seconds apart: 09:15:02 becomes 09:16:03, so the time in the text
    // shows which of the two the bar took as the newest.
    m_clock.advance(61 * 1000);
    const quint64 station
        = m_alarms->raise(VelAlarmKind::StationOffline, QString::fromLatin1(Serial), QStringLiteral("off"));
    QCOMPARE(bar.level(), QAlarmBar::Unacknowledged);
    QVERIFY2(bar.text().contains(QStringLiteral("告警 2 条（2 条未确认）")), qPrintable(bar.text()));
    // The newest is the station, named from the name table, with the time it was raised.
    QVERIFY2(bar.text().contains(QStringLiteral("舞台左 (%1)").arg(QLatin1String(Serial))), qPrintable(bar.text()));
    QVERIFY2(bar.text().contains(QStringLiteral("2025年3月4日 09:16:03")), qPrintable(bar.text()));
    QVERIFY(bar.findChild<QPushButton *>(QStringLiteral("btnAlarmBar"))->styleSheet().contains("192, 32, 32"));

    // A station without a name shows its serial.
    m_clock.advance(1000);
    m_alarms->raise(VelAlarmKind::StationOffline, QString::fromLatin1(OtherSerial), QStringLiteral("off"));
    QVERIFY2(bar.text().contains(QStringLiteral("最新：%1 ").arg(QLatin1String(OtherSerial))), qPrintable(bar.text()));

    // The level changes to Acknowledged once none of the three is left unacknowledged.
    for (const VelAlarm &a : m_alarms->active())
        m_alarms->acknowledge(a.id);
    QCOMPARE(bar.level(), QAlarmBar::Acknowledged);
    QVERIFY2(bar.text().contains(QStringLiteral("均已确认")), qPrintable(bar.text()));

    // Clears both station alarms at once, whatever their serial; the storage alarm is cleared by
    // kind and object. The bar is quiet again only with all three gone.
    m_alarms->clearKind(VelAlarmKind::StationOffline);
    m_alarms->clear(VelAlarmKind::StorageBelowFloor, QStringLiteral("/data"));
    QCOMPARE(bar.level(), QAlarmBar::Quiet);
    QCOMPARE(bar.text(), QStringLiteral("无告警"));
    Q_UNUSED(station)
}

void tst_QAlarmListDlg::barClickAsksForTheList()
{
    QAlarmBar bar(m_alarms.get(), names());
    QSignalSpy asked(&bar, &QAlarmBar::alarmListRequested);
    // The click goes to the button inside, while the signal expected is the bar's own.
    QTest::mouseClick(bar.findChild<QPushButton *>(QStringLiteral("btnAlarmBar")), Qt::LeftButton);
    QCOMPARE(asked.size(), 1);
}

void tst_QAlarmListDlg::listShowsEachColumn()
{
    m_alarms->raise(VelAlarmKind::StationOffline, QString::fromLatin1(Serial), QStringLiteral("基站离线"));
    m_clock.advance(5000);
    m_alarms->raise(VelAlarmKind::RecordIndexUnusable, QStringLiteral("/data/VelMs.db"),
                    QStringLiteral("录音索引无法写入"), QStringLiteral("no such table"));
    // One day plus 3725 seconds, which is 1:02:05. The second alarm is exactly that old, and the
    // first, raised 5 seconds earlier, shows 01:02:10.
    m_clock.advance(86400 * 1000LL + 3725 * 1000LL);
    QAlarmListDlg dlg(m_alarms.get(), m_history.get(), names());
    // Durations are compared to the second, so the dialog has to count with the fake clock and not
    // with real time.
    dlg.setClock(&m_clock);
    QTableWidget *table = dlg.table();
    QCOMPARE(table->rowCount(), 2);
    // Newest first; a station by name and serial, anything else by its text.
    QCOMPARE(
        row(table, 0),
        (QStringList { "录音索引无法写入", "", "录音索引不可用", "2025年3月4日 09:15:07", "1天 01:02:05", "告警中" }));
    QCOMPARE(row(table, 1),
             (QStringList { "舞台左", Serial, "基站离线", "2025年3月4日 09:15:02", "1天 01:02:10", "告警中" }));
    QVERIFY(table->item(0, 0)->toolTip().contains(QStringLiteral("no such table")));
    // The duration runs.
    m_clock.advance(2000);
    // Runs the event loop while it waits, so the dialog can refresh the cell itself; no call here
    // asks it to. Two seconds more turn 01:02:10 into 01:02:12.
    QTRY_COMPARE(table->item(1, QAlarmListDlg::ColDuration)->text(), QStringLiteral("1天 01:02:12"));
}

void tst_QAlarmListDlg::acknowledgeIsRecordedWithTheOperator_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("the selected one") << false;
    QTest::newRow("all") << true;
}

void tst_QAlarmListDlg::acknowledgeIsRecordedWithTheOperator()
{
    QFETCH(bool, all);
    const quint64 station
        = m_alarms->raise(VelAlarmKind::StationOffline, QString::fromLatin1(Serial), QStringLiteral("off"));
    m_clock.advance(1000);
    const quint64 storage
        = m_alarms->raise(VelAlarmKind::StorageBelowFloor, QStringLiteral("/data"), QStringLiteral("low"));
    QAlarmListDlg dlg(m_alarms.get(), m_history.get(), names());
    auto *one = dlg.findChild<QPushButton *>(QStringLiteral("btnAcknowledge"));
    auto *every = dlg.findChild<QPushButton *>(QStringLiteral("btnAcknowledgeAll"));
    QVERIFY(one && every);
    // Nothing is selected in a new dialog, so the button for one alarm is off, while the one for
    // all needs no selection.
    QVERIFY(!one->isEnabled());
    QVERIFY(every->isEnabled());

    if (all) {
        QTest::mouseClick(every, Qt::LeftButton);
    } else {
        // Row 1 is the station (newest first).
        QCOMPARE(dlg.alarmIdAt(1), station);
        // Selecting the row is what enables the button, so it has to come before the click.
        dlg.table()->selectRow(1);
        QVERIFY(one->isEnabled());
        QTest::mouseClick(one, Qt::LeftButton);
    }
    QCOMPARE(m_alarms->alarm(station).state(), VelAlarm::Acknowledged);
    // Shows that acknowledging one alarm leaves the other as it was.
    QCOMPARE(m_alarms->alarm(storage).state(), all ? VelAlarm::Acknowledged : VelAlarm::Active);
    // Row 1 is the station in both cases, since the storage alarm was raised later and
    // acknowledging does not reorder the rows.
    QCOMPARE(dlg.table()->item(1, QAlarmListDlg::ColState)->text(), QStringLiteral("已确认"));

    const QList<HistoryEntry> entries = acknowledgements();
    // One entry is written per alarm, not per click: acknowledging all with two alarms gives two.
    QCOMPARE(entries.size(), all ? 2 : 1);
    QStringList objects;
    for (const HistoryEntry &e : entries) {
        objects << e.object;
        QCOMPARE(e.operatorName, QSiteHistory::currentOperator());
        QCOMPARE(e.source, QStringLiteral("告警列表"));
        QCOMPARE(e.changes.size(), 1);
        QCOMPARE(e.changes.first().key, QStringLiteral("alarmState"));
        QCOMPARE(e.changes.first().after, QStringLiteral("已确认"));
    }
    QVERIFY(objects.contains(QString::fromLatin1(Serial)));

    // Acknowledged already: nothing more is recorded.
    QVERIFY(!dlg.acknowledge(station));
    // Returns how many were newly acknowledged. After the single case the storage alarm is left,
    // giving 1; after "all" nothing is. Either way the history ends with two entries.
    QCOMPARE(dlg.acknowledgeAll(), all ? 0 : 1);
    QCOMPARE(acknowledgements().size(), 2);
    QVERIFY(!every->isEnabled());
}

void tst_QAlarmListDlg::clearedAlarmsStayGreyedForTheSetTime_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<int>("keptMinutes");
    QTest::newRow("default") << QVariant() << 60;
    QTest::newRow("set to 5") << QVariant(5) << 5;
    // A stored 0 is a valid choice and must not be taken for a missing value, which gives 60.
    QTest::newRow("0: gone at once") << QVariant(0) << 0;
    QTest::newRow("beyond the range: default") << QVariant(100000) << 60;
}

void tst_QAlarmListDlg::clearedAlarmsStayGreyedForTheSetTime()
{
    QFETCH(QVariant, setting);
    QFETCH(int, keptMinutes);
    // An invalid QVariant stands for no stored value, so the store from init() is used as it is.
    if (setting.isValid()) {
        // Written straight into the file: setValue() refuses a value out of range.
        QSettings ini(m_dir->filePath(QStringLiteral("VelMs.ini")), QSettings::IniFormat);
        ini.setValue(QLatin1String(QAlarmListDlg::ClearedKeepKey), setting);
        // Writes the value to the file before the new store below opens it.
        ini.sync();
        m_settings = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("VelMs.ini")));
        // The assignment above has destroyed the store from init(), so the shared pointer must be
        // set to the new one before the dialog is made.
        SettingsStore::setShared(m_settings.get());
    }
    m_alarms->raise(VelAlarmKind::StationOffline, QString::fromLatin1(Serial), QStringLiteral("off"));
    QAlarmListDlg dlg(m_alarms.get(), m_history.get(), names());
    dlg.setClock(&m_clock);
    // The alarm lives for 30 seconds, which is the duration expected below however long the row
    // stays.
    m_clock.advance(30 * 1000);
    m_alarms->clear(VelAlarmKind::StationOffline, QString::fromLatin1(Serial));

    if (keptMinutes == 0) {
        QCOMPARE(dlg.table()->rowCount(), 0);
        return;
    }
    QCOMPARE(dlg.table()->rowCount(), 1);
    QCOMPARE(dlg.table()->item(0, QAlarmListDlg::ColState)->text(), QStringLiteral("已清除"));
    // The duration is the alarm's own, from raised to cleared, and it stands still.
    QCOMPARE(dlg.table()->item(0, QAlarmListDlg::ColDuration)->text(), QStringLiteral("00:00:30"));
    QCOMPARE(dlg.table()->item(0, 0)->foreground().color(), QColor(150, 150, 150));
    // One second short of the limit, counted from the clearing: for 5 minutes that is 299 seconds
    // and the row is still there. The 2 seconds added later make 301, and it is gone.
    m_clock.advance(qint64(keptMinutes) * 60 * 1000 - 1000);
    // The rows are compared right after this call without running the event loop, so the test
    // relies on setClock() to bring the table up to date.
    dlg.setClock(&m_clock);
    QCOMPARE(dlg.table()->rowCount(), 1);
    QCOMPARE(dlg.table()->item(0, QAlarmListDlg::ColDuration)->text(), QStringLiteral("00:00:30"));
    m_clock.advance(2000);
    dlg.setClock(&m_clock);
    QCOMPARE(dlg.table()->rowCount(), 0);
}

void tst_QAlarmListDlg::doubleClickOnAStationAlarmAsksForTheStation()
{
    m_alarms->raise(VelAlarmKind::StationOffline, QString::fromLatin1(Serial), QStringLiteral("off"));
    // Makes the storage alarm the newer one, so it is row 0 and the station is row 1.
    m_clock.advance(1000);
    m_alarms->raise(VelAlarmKind::StorageBelowFloor, QStringLiteral("/data"), QStringLiteral("low"));
    QAlarmListDlg dlg(m_alarms.get(), m_history.get(), names());
    dlg.show();
    // The cell's position on screen is used below, so the table has to be shown and laid out
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QSignalSpy asked(&dlg, &QAlarmListDlg::stationRequested);
    QTableWidget *table = dlg.table();
    auto doubleClick = [table](int r) {
        // The rectangle is in viewport coordinates, so the mouse events go to the viewport and not
        // to the table. A single click comes first, as in a real double click.
        const QPoint at = table->visualItemRect(table->item(r, QAlarmListDlg::ColKind)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    doubleClick(0); // the storage alarm names no station
    QCOMPARE(asked.size(), 0);
    doubleClick(1);
    QCOMPARE(asked.size(), 1);
    // The signal's first argument is the serial, not the name shown in the row.
    QCOMPARE(asked.first().first().toString(), QString::fromLatin1(Serial));

    // The second action, for the selected station only.
    auto *configure = dlg.findChild<QPushButton *>(QStringLiteral("btnConfigure"));
    QSignalSpy configureAsked(&dlg, &QAlarmListDlg::configureRequested);
    table->selectRow(0);
    // The button follows the kind of alarm selected, not merely that a row is selected.
    QVERIFY(!configure->isEnabled());
    table->selectRow(1);
    QVERIFY(configure->isEnabled());
    QTest::mouseClick(configure, Qt::LeftButton);
    QCOMPARE(configureAsked.size(), 1);
    QCOMPARE(configureAsked.first().first().toString(), QString::fromLatin1(Serial));
}

QTEST_MAIN(tst_QAlarmListDlg)
#include "tst_QAlarmListDlg.moc"
