/*
 * Runs an audit trail against a real SQLite file: tests record entries, or feed it device reports
 * and settings made from this PC, and read the result back through entries(), which returns the
 * newest first. The fake clock decides entry times, ages and how long a set can explain a later
 * report, while limits come from the shared SettingsStore. Two tests need no database and check
 * only the CSV and JSON forms of the changes. A second connection to the same file plays the part
 * of another program that holds the lock.
 */
#include "support/FakeClock.h"
#include "QAppDir.h"
#include "history/QSiteHistory.h"
#include "settings/SettingsStore.h"
#include "support/TestAppDir.h"
#include "WireText.h"
#include "link/WxConfigCodec.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace QTest {
// Field changes print as key:before>after when a comparison fails.
template<> char *toString(const FieldChange &c)
{
    // All three values go in with one arg() call, so a percent sign inside a value is not taken
    // for a placeholder. Qt Test frees the returned text with delete[], which is why it comes from
    // qstrdup.
    return qstrdup(QString("%1:%2>%3").arg(c.key, c.before, c.after).toUtf8().constData());
}
} // namespace QTest

// The audit trail on a real database file in a temporary application directory.
class tst_QSiteHistory : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void entriesAreFilteredByTimeKindObjectAndOperator();
    void tableIsCreatedInADatabaseThatPredatesIt();
    void failedWriteWaitsAndIsRetriedInOrder();
    void retentionAndRowBoundComeFromTheSettings_data();
    void retentionAndRowBoundComeFromTheSettings();
    void reportsAreComparedWithWhatThisPcSet_data();
    void reportsAreComparedWithWhatThisPcSet();
    void sourceScopeNamesTheSourceAndRestoresThePreviousOne();
    void csvHasOneLinePerFieldAndQuotesSeparators();
    void storedChangeListIsBounded();

private:
    static BS_CONFIG config(int channel, int zone, const char *ip = "10.0.0.9");
    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    FakeClock m_clock;
};

void tst_QSiteHistory::init()
{
    m_dir.reset(new TestAppDir);
    QVERIFY(m_dir->isValid());
    m_settings.reset(new SettingsStore(m_dir->filePath("\\VelMs.ini")));
    SettingsStore::setShared(m_settings.get());
    // Qt Test uses one object for all test functions, so the clock would otherwise start where the
    // previous test left it.
    m_clock.set(0);
}

void tst_QSiteHistory::cleanup()
{
    SettingsStore::setShared(nullptr);
    m_settings.reset();
    m_dir.reset();
}

BS_CONFIG tst_QSiteHistory::config(int channel, int zone, const char *ip)
{
    // Everything not set here is zero, so two configurations built with the same zone and address
    // differ in Channel alone. The report test relies on that when it expects exactly one change.
    BS_CONFIG c {};
    c.DevType = DEV_TYPE_BS;
    c.Channel = channel;
    c.ZoneMagic = zone;
    c.JBDepth = 60;
    c.IPAddress = WireText::parseDottedAddress(ip, int(strlen(ip)));
    return c;
}

void tst_QSiteHistory::entriesAreFilteredByTimeKindObjectAndOperator()
{
    QSiteHistory h("h1", &m_clock);
    QCOMPARE(h.open(), 0);
    QVERIFY(h.record(QSiteHistory::KindTerminalAdd, "12", { { "name", "", "导播" } }, "终端"));
    m_clock.advance(60000);
    QVERIFY(h.record(QSiteHistory::KindRecordingSwitch, "recording", { { "recording", "0", "1" } }));
    m_clock.advance(60000);
    QVERIFY(h.record(QSiteHistory::KindTerminalRemove, "12", {}, "终端"));

    QSiteHistory::Filter all;
    QList<HistoryEntry> e = h.entries(all);
    QCOMPARE(e.size(), 3);
    QCOMPARE(e.first().kind, QString(QSiteHistory::KindTerminalRemove)); // newest first
    QCOMPARE(e.last().changes, QList<FieldChange>({ { "name", "", "导播" } }));
    QCOMPARE(e.last().source, QString("终端"));
    QCOMPARE(e.at(1).source, QString("本机"));
    QCOMPARE(e.last().operatorName, QSiteHistory::currentOperator());

    QSiteHistory::Filter f;
    f.kinds = QStringList { QSiteHistory::KindTerminalAdd, QSiteHistory::KindTerminalRemove };
    QCOMPARE(h.entries(f).size(), 2);
    // The entries lie at 0, 60 and 120 seconds and the clock stands at 120, so the limit is second
    // 30. Two entries are later, but the recording switch is still excluded by kind, which leaves
    // the removal.
    f.fromMs = m_clock.localNow().addMSecs(-90000).toMSecsSinceEpoch();
    QCOMPARE(h.entries(f).size(), 1);
    f = {};
    f.toMs = m_clock.localNow().addMSecs(-90000).toMSecsSinceEpoch();
    QCOMPARE(h.entries(f).size(), 1);
    f = {};
    // Part of the object's name is enough for a match: "record" finds "recording".
    f.object = "record";
    QCOMPARE(h.entries(f).size(), 1);
    f = {};
    f.operatorName = "nobody-of-that-name";
    QCOMPARE(h.entries(f).size(), 0);
}

void tst_QSiteHistory::tableIsCreatedInADatabaseThatPredatesIt()
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old");
        db.setDatabaseName(QAppDir::filePath("\\VelMs.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("DROP TABLE SiteHistory"));
        QVERIFY(!db.tables().contains("SiteHistory"));
        db.close();
    }
    // The block above ends first so that no QSqlDatabase or QSqlQuery still refers to the
    // connection; Qt warns and breaks such leftovers when a connection in use is removed.
    QSqlDatabase::removeDatabase("old");
    QSiteHistory h("h2", &m_clock);
    QCOMPARE(h.open(), 0);
    QVERIFY(h.record(QSiteHistory::KindRestore, "site.json", {}));
    QCOMPARE(h.entries({}).size(), 1);
}

void tst_QSiteHistory::failedWriteWaitsAndIsRetriedInOrder()
{
    QSiteHistory h("h3", &m_clock);
    QCOMPARE(h.open(), 0);
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "locker");
    other.setDatabaseName(QAppDir::filePath("\\VelMs.db"));
    QVERIFY(other.open());
    {
        QSqlQuery lock(other);
        // An exclusive transaction keeps the other connection from writing until COMMIT, so both
        // record() calls return false and leave their entries in the queue.
        QVERIFY2(lock.exec("BEGIN EXCLUSIVE"), qPrintable(lock.lastError().text()));

        QElapsedTimer t;
        t.start();
        QVERIFY(!h.record(QSiteHistory::KindTerminalAdd, "1", {}));
        QVERIFY(!h.record(QSiteHistory::KindTerminalAdd, "2", {})); // queued behind the first, not written
        QVERIFY2(t.elapsed() < 1000, "a locked database must not hold up the change");
        QCOMPARE(h.pendingCount(), 2);
        QVERIFY(lock.exec("COMMIT"));
    }
    // The macro keeps the event loop running while it waits. The fake clock stands still here, so
    // the retry cannot depend on it.
    QTRY_COMPARE_WITH_TIMEOUT(h.pendingCount(), 0, 5000);
    const QList<HistoryEntry> e = h.entries({});
    QCOMPARE(e.size(), 2);
    // Both entries carry the same time, as the clock never moved; their order shows that the queue
    // was written first in, first out.
    QCOMPARE(e.at(1).object, QString("1"));
    QCOMPARE(e.at(0).object, QString("2"));
    other.close();
    // The handle is emptied first, for the same reason as the block in the test above.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("locker");
}

void tst_QSiteHistory::retentionAndRowBoundComeFromTheSettings_data()
{
    QTest::addColumn<QString>("retention");
    QTest::addColumn<QString>("maxRows");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("dayStep"); // days between entries
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("newestKept");

    // Entries are made on days 0, 100, 200, 300 and 400, and the clock ends on day 500. A year
    // back from there is day 135, so entries 2, 3 and 4 stay.
    QTest::newRow("defaults keep a year") << "" << "" << 5 << 100 << 3 << "4";
    // Entries on days 0, 4, 8, 12 and 16 are pruned on day 20; only those of days 12 and 16 are
    // within ten days.
    QTest::newRow("retention of 10 days") << "10" << "" << 5 << 4 << 2 << "4";
    // With a step of 0 all 150 entries have the same age, so only the row bound can remove the
    // oldest 50.
    QTest::newRow("row bound of 100") << "" << "100" << 150 << 0 << 100 << "149";
    QTest::newRow("bad retention falls back to a year") << "-3" << "" << 5 << 100 << 3 << "4";
}

void tst_QSiteHistory::retentionAndRowBoundComeFromTheSettings()
{
    QFETCH(QString, retention);
    QFETCH(QString, maxRows);
    QFETCH(int, entries);
    QFETCH(int, dayStep);
    QFETCH(int, kept);
    QFETCH(QString, newestKept);
    if (!retention.isEmpty())
        m_settings->setValue("history/retentionDays", retention);
    if (!maxRows.isEmpty())
        m_settings->setValue("history/maxRows", maxRows);
    QSiteHistory h("h4", &m_clock);
    QCOMPARE(h.open(), 0);
    for (int i = 0; i < entries; ++i) {
        h.record(QSiteHistory::KindTerminalStatus, QString::number(i), {});
        m_clock.advance(qint64(dayStep) * 24 * 3600 * 1000);
    }
    h.prune();
    QSiteHistory::Filter all;
    const QList<HistoryEntry> e = h.entries(all);
    QCOMPARE(e.size(), kept);
    QCOMPARE(e.first().object, newestKept);
}

void tst_QSiteHistory::reportsAreComparedWithWhatThisPcSet_data()
{
    // Steps: "r<ch>" a report with that channel, "s<ch>" a set to that channel from this PC, "w" a minute
    // and more passing. Expected: the device changes recorded, as "before>after" of the channel.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("deviceChanges");

    QTest::newRow("first report is no change") << QStringList { "r5" } << QStringList {};
    QTest::newRow("same report again") << QStringList { "r5", "r5" } << QStringList {};
    QTest::newRow("change on the device") << QStringList { "r5", "r7" } << QStringList { "5>7" };
    QTest::newRow("set then its report") << QStringList { "r5", "s9", "r9" } << QStringList {};
    // A report equal to the previous one is no change even while a set is outstanding, and it must
    // not use up the set: the 9 that follows is still explained by it.
    QTest::newRow("stale report before the set arrives") << QStringList { "r5", "s9", "r5", "r9" }
                                                         << QStringList {};
    // The change is counted from the last reported value, 5, and not from the 9 that was set.
    QTest::newRow("device took another value than set") << QStringList { "r5", "s9", "r8" }
                                                        << QStringList { "5>8" };
    QTest::newRow("set long ago explains nothing") << QStringList { "r5", "s9", "w", "r9" }
                                                   << QStringList { "5>9" };
    // Once 9 has been reported, a return to 5 is no longer a stale report but a change made on the
    // device.
    QTest::newRow("device changes back after a set") << QStringList { "r5", "s9", "r9", "r5" }
                                                     << QStringList { "9>5" };
}

void tst_QSiteHistory::reportsAreComparedWithWhatThisPcSet()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, deviceChanges);
    QSiteHistory h("h5", &m_clock);
    QCOMPARE(h.open(), 0);
    const QString serial = "0102030405060708090A0B0C";
    BS_CONFIG last = config(0, 3);
    for (const QString &s : steps) {
        if (s == "w") {
            // One second more than the time for which a set can explain a report, so the set has
            // surely expired.
            m_clock.advance(QSiteHistory::SetExplainsReportMs + 1000);
            continue;
        }
        const BS_CONFIG c = config(s.mid(1).toInt(), 3);
        if (s.startsWith('r')) {
            h.noteReport(serial, c);
            // Only reports move this value on, so a set is always noted against what the device
            // last reported.
            last = c;
        } else {
            h.noteConfigSet(serial, last, c);
        }
        m_clock.advance(1000);
    }
    QSiteHistory::Filter f;
    f.kinds = QStringList { QSiteHistory::KindDeviceChange };
    QStringList seen;
    const QList<HistoryEntry> e = h.entries(f);
    // Entries come newest first; walking backwards gives the changes in the order of the steps.
    for (auto it = e.crbegin(); it != e.crend(); ++it) {
        QCOMPARE(it->changes.size(), 1);
        QCOMPARE(it->changes.first().key, QString("Channel"));
        QCOMPARE(it->object, serial);
        seen << it->changes.first().before + ">" + it->changes.first().after;
    }
    QCOMPARE(seen, deviceChanges);
}

void tst_QSiteHistory::sourceScopeNamesTheSourceAndRestoresThePreviousOne()
{
    QSiteHistory h("h6", &m_clock);
    QCOMPARE(h.open(), 0);
    {
        // Each scope puts back the source it found when it ends: the entries get the inner source,
        // then the outer one, then the default for this PC.
        QSiteHistory::SourceScope outer(&h, "设备配置");
        {
            QSiteHistory::SourceScope inner(&h, "API 10.77.0.2");
            h.record(QSiteHistory::KindConfigSet, "a", {});
        }
        h.record(QSiteHistory::KindConfigSet, "b", {});
    }
    h.record(QSiteHistory::KindConfigSet, "c", {});
    const QList<HistoryEntry> e = h.entries({});
    QCOMPARE(e.at(2).source, QString("API 10.77.0.2"));
    QCOMPARE(e.at(1).source, QString("设备配置"));
    QCOMPARE(e.at(0).source, QString("本机"));
}

void tst_QSiteHistory::csvHasOneLinePerFieldAndQuotesSeparators()
{
    HistoryEntry e;
    // Built from local time, as the CSV shows local time, so the expected text holds in any time
    // zone.
    e.timeMs = QDateTime(QDate(2026, 5, 1), QTime(8, 30)).toMSecsSinceEpoch();
    e.operatorName = "op";
    e.source = "设备配置";
    e.kind = QSiteHistory::KindConfigSet;
    e.object = "SER";
    e.changes = { { "Channel", "5", "9" }, { "Name", "a,b", "say \"hi\"" } };
    const QByteArray csv = QSiteHistory::toCsv({ e }, { "时间", "操作员", "来源", "类型", "对象", "字段", "之前", "之后" });
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    // The UTF-8 byte order mark takes three bytes, which are skipped before the lines are split.
    const QList<QByteArray> lines = csv.mid(3).split('\n');
    QCOMPARE(lines.size(), 4); // header, two fields, the empty rest after the last line end
    QCOMPARE(QString::fromUtf8(lines.at(1)).trimmed(), QString("2026-05-01 08:30:00,op,设备配置,config-set,SER,Channel,5,9"));
    QCOMPARE(QString::fromUtf8(lines.at(2)).trimmed(),
             QString("2026-05-01 08:30:00,op,设备配置,config-set,SER,Name,\"a,b\",\"say \"\"hi\"\"\""));
}

void tst_QSiteHistory::storedChangeListIsBounded()
{
    // Text that is not JSON, JSON that is not a list, and 307200 opening brackets must each give
    // an empty list.
    QCOMPARE(QSiteHistory::changesFromJson("not json").size(), 0);
    QCOMPARE(QSiteHistory::changesFromJson("{\"key\":1}").size(), 0);
    QCOMPARE(QSiteHistory::changesFromJson(QString(300 * 1024, '[')).size(), 0);
    const QList<FieldChange> c { { "Channel", "1", "2" } };
    QCOMPARE(QSiteHistory::changesFromJson(QSiteHistory::changesToJson(c)), c);
}

QTEST_GUILESS_MAIN(tst_QSiteHistory)
#include "tst_QSiteHistory.moc"
