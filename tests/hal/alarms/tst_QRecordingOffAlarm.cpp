/*
 * Replays switch changes and clock advances against the alarm watcher and compares the alarm's
 * final state with the one a data row expects. A row writes the setting, or leaves it absent,
 * before the watcher is built; each step then goes either to switched() or to the fake clock
 * followed by review(). The alarm model and the watcher share that clock, so a whole day passes
 * without waiting.
 */
#include "alarms/QAlarmModel.h"
#include "alarms/QRecordingOffAlarm.h"
#include "settings/SettingsStore.h"
#include "support/FakeClock.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Recording off for too long, watched by the library on its own (the engine has no window): steps of the switch
// and the driven clock against the setting.
class tst_QRecordingOffAlarm : public QObject
{
    Q_OBJECT
private slots:
    void timeOffAgainstTheSetting_data();
    void timeOffAgainstTheSetting();
};

void tst_QRecordingOffAlarm::timeOffAgainstTheSetting_data()
{
    QTest::addColumn<QString>("minutes"); // empty: not set
    // "on", "off", or a number of seconds to advance; then whether the alarm is active.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("active");
    QTest::newRow("not set: never") << QString() << QStringList { "off", "86400" } << false;
    QTest::newRow("0: never") << QStringLiteral("0") << QStringList { "off", "86400" } << false;
    // 5 minutes are 300 seconds: 299 leaves the alarm clear and 300 raises it, so the limit itself
    // counts as reached.
    QTest::newRow("a second short") << QStringLiteral("5") << QStringList { "on", "off", "299" } << false;
    QTest::newRow("reached") << QStringLiteral("5") << QStringList { "on", "off", "300" } << true;
    QTest::newRow("a start with recording off counts from the start")
        << QStringLiteral("5") << QStringList { "off", "300" } << true;
    QTest::newRow("on again clears it") << QStringLiteral("5") << QStringList { "off", "400", "on" } << false;
    // Only 200 + 100 seconds since the first off reach 300; a count restarted by the second off
    // would stop at 100.
    QTest::newRow("a repeated off keeps the time running")
        << QStringLiteral("5") << QStringList { "off", "200", "off", "100" } << true;
    // The two off periods add up to 400 seconds, past the limit, so this row fails if time before
    // the on is carried over.
    QTest::newRow("off anew starts again")
        << QStringLiteral("5") << QStringList { "off", "200", "on", "off", "200" } << false;
}

void tst_QRecordingOffAlarm::timeOffAgainstTheSetting()
{
    QFETCH(QString, minutes);
    QFETCH(QStringList, steps);
    QFETCH(bool, active);
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("VelMs.ini")));
    if (!minutes.isEmpty())
        QVERIFY(store.setValue(QLatin1String(QRecordingOffAlarm::SettingKey), minutes.toInt()));
    SettingsStore::setShared(&store);
    // Declared after the store, so it runs before the store is destroyed, also when a failed check
    // returns early.
    const auto unshare = qScopeGuard([] { SettingsStore::setShared(nullptr); });
    FakeClock clock;
    QAlarmModel alarms(&clock);
    QRecordingOffAlarm watch(&alarms);
    watch.setClock(&clock);
    for (const QString &step : steps) {
        if (step == QLatin1String("on") || step == QLatin1String("off")) {
            watch.switched(step == QLatin1String("on"));
        } else {
            // Steps are in seconds and the clock in milliseconds: "300" advances it by 300000.
            clock.advance(step.toLongLong() * 1000);
            watch.review();
        }
    }
    QCOMPARE(alarms.isActive(VelAlarmKind::Generic, QLatin1String(QRecordingOffAlarm::Subject)), active);
}

QTEST_GUILESS_MAIN(tst_QRecordingOffAlarm)
#include "tst_QRecordingOffAlarm.moc"
