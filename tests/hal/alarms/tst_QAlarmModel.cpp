/*
 * Drives the alarm model through raise, acknowledge and clear, and checks both what it returns and
 * what it signals. An alarm is found by kind and subject while active, and by its id even after it
 * is cleared, until the bound on cleared alarms pushes it out. Most checks of time use a fake
 * clock that the test moves by hand, so times can be compared exactly. Signal spies and the fault
 * output are set before the calls they are meant to observe.
 */
#include "alarms/QAlarmModel.h"
#include "support/FakeClock.h"

#include <QSignalSpy>
#include <QTest>

// The alarm list on its own: one active alarm per kind and subject, acknowledged and cleared with the
// clock's times, cleared ones kept within the bound, and only file faults told to the fault output.
class tst_QAlarmModel : public QObject
{
    Q_OBJECT
private slots:
    void alarmGoesFromActiveToAcknowledgedToCleared();
    void raisingAnActiveAlarmAgainUpdatesIt();
    void clearedAlarmIsRaisedAfreshWithANewId();
    void onlyFileFaultsReachTheFaultOutput_data();
    void onlyFileFaultsReachTheFaultOutput();
    void clearedAlarmsAreBounded();
    void clearKindLeavesOtherKinds();
    void sinceIsTheRaiseTimeUnlessTheRaiserKnowsBetter_data();
    void sinceIsTheRaiseTimeUnlessTheRaiserKnowsBetter();
};

void tst_QAlarmModel::alarmGoesFromActiveToAcknowledgedToCleared()
{
    // Time stands still between calls to advance(), so localNow() read after a call equals the
    // time the model stored during it.
    FakeClock clock;
    QAlarmModel model(&clock);
    model.setFaultOutput([](const VelAlarm &) {});
    QSignalSpy raised(&model, &QAlarmModel::alarmRaised);
    QSignalSpy changed(&model, &QAlarmModel::alarmChanged);

    const quint64 id = model.raise(VelAlarmKind::StationOffline, "S1", "基站 S1 离线");
    // 0 is not a valid id, so a caller can tell it from a real alarm.
    QVERIFY(id != 0);
    QCOMPARE(raised.size(), 1);
    // The first index picks the emission, the second its argument. The signal carries the alarm
    // itself, not only its id.
    const VelAlarm first = raised.at(0).at(0).value<VelAlarm>();
    QCOMPARE(first.id, id);
    QCOMPARE(first.state(), VelAlarm::Active);
    QCOMPARE(first.raised, clock.localNow());
    QCOMPARE(model.activeCount(), 1);
    QCOMPARE(model.unacknowledgedCount(), 1);

    clock.advance(5000);
    QVERIFY(model.acknowledge(id));
    // Only the call that changes something returns true; a repeat is refused.
    QVERIFY(!model.acknowledge(id));
    QCOMPARE(model.alarm(id).state(), VelAlarm::Acknowledged);
    QCOMPARE(model.alarm(id).acknowledgedAt, clock.localNow());
    // An acknowledged alarm leaves the unacknowledged count but stays active until its condition
    // is cleared.
    QCOMPARE(model.unacknowledgedCount(), 0);
    QCOMPARE(model.activeCount(), 1);

    clock.advance(5000);
    QVERIFY(model.clear(VelAlarmKind::StationOffline, "S1"));
    QVERIFY(!model.clear(VelAlarmKind::StationOffline, "S1"));
    QCOMPARE(model.activeCount(), 0);
    QCOMPARE(model.cleared().size(), 1);
    // Looked up by id, the alarm is still there after clearing. Its state is Cleared although the
    // acknowledged flag stays set, so clearing takes precedence over acknowledgement.
    const VelAlarm gone = model.alarm(id);
    QCOMPARE(gone.state(), VelAlarm::Cleared);
    QCOMPARE(gone.clearedAt, clock.localNow());
    QVERIFY(gone.acknowledged);
    // One signal for the acknowledgement and one for the clearing. The refused repeats sent none.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).value<VelAlarm>().state(), VelAlarm::Cleared);
    QVERIFY(!model.acknowledge(id));
}

void tst_QAlarmModel::raisingAnActiveAlarmAgainUpdatesIt()
{
    FakeClock clock;
    QAlarmModel model(&clock);
    int told = 0;
    model.setFaultOutput([&told](const VelAlarm &) { ++told; });
    QSignalSpy raised(&model, &QAlarmModel::alarmRaised);
    QSignalSpy changed(&model, &QAlarmModel::alarmChanged);

    const quint64 id
        = model.raise(VelAlarmKind::RecordingFileFailed, "/v/a.snd", "无法打开录音文件", "Read-only file system");
    clock.advance(1000);
    // The retry of the same file fails the same way once a second: no new alarm, no new output line.
    QCOMPARE(model.raise(VelAlarmKind::RecordingFileFailed, "/v/a.snd", "无法打开录音文件", "Read-only file system"),
             id);
    // An identical repeat raises the count without a signal, so a fault retried every second does
    // not keep telling the listeners.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(model.raise(VelAlarmKind::RecordingFileFailed, "/v/a.snd", "无法打开录音文件", "No space left on device"),
             id);
    // A different reason is a visible change, so it is signalled. It is still the same alarm: no
    // second alarmRaised and no second call of the fault output.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(told, 1);
    const VelAlarm a = model.activeAlarm(VelAlarmKind::RecordingFileFailed, "/v/a.snd");
    // All three raises count, including the silent one. The reason is the latest, while the raise
    // time stays that of the first call, 1000 ms ago.
    QCOMPARE(a.count, 3);
    QCOMPARE(a.reason, QStringLiteral("No space left on device"));
    QCOMPARE(a.raised, clock.localNow().addMSecs(-1000));
    // Another subject or another kind is another alarm.
    QVERIFY(model.raise(VelAlarmKind::RecordingFileFailed, "/v/b.snd", "无法打开录音文件") != id);
    QVERIFY(model.raise(VelAlarmKind::Generic, "/v/a.snd", "x") != id);
    QCOMPARE(model.activeCount(), 3);
    // The updates did not move the alarm: the first one raised still leads the active list.
    QCOMPARE(model.active().first().id, id);
}

void tst_QAlarmModel::clearedAlarmIsRaisedAfreshWithANewId()
{
    FakeClock clock;
    QAlarmModel model(&clock);
    const quint64 first = model.raise(VelAlarmKind::StorageBelowFloor, "/data", "低于下限");
    QVERIFY(model.acknowledge(first));
    // Clears by id instead of by kind and subject, with the same result for the alarm.
    QVERIFY(model.clearId(first));
    const quint64 second = model.raise(VelAlarmKind::StorageBelowFloor, "/data", "低于下限");
    // Ids grow and are not reused, so the old id goes on naming the cleared alarm. The new alarm
    // starts as Active and does not inherit the acknowledgement.
    QVERIFY(second > first);
    QCOMPARE(model.alarm(second).state(), VelAlarm::Active);
    QCOMPARE(model.alarm(first).state(), VelAlarm::Cleared);
}

void tst_QAlarmModel::onlyFileFaultsReachTheFaultOutput_data()
{
    // The kind travels as an int, which Qt Test can store without a registered type, and is cast
    // back when fetched.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("told");
    QTest::newRow("station") << int(VelAlarmKind::StationOffline) << "station.offline" << false;
    QTest::newRow("floor") << int(VelAlarmKind::StorageBelowFloor) << "storage.floor" << false;
    // This row and the three after it are the file faults. The others must stay silent at the
    // fault output.
    QTest::newRow("index") << int(VelAlarmKind::RecordIndexUnusable) << "index.unusable" << true;
    QTest::newRow("recording") << int(VelAlarmKind::RecordingFileFailed) << "file.recording" << true;
    QTest::newRow("log") << int(VelAlarmKind::LogFileFailed) << "file.log" << true;
    QTest::newRow("settings") << int(VelAlarmKind::SettingsFileFailed) << "file.settings" << true;
    QTest::newRow("generic") << int(VelAlarmKind::Generic) << "generic" << false;
}

void tst_QAlarmModel::onlyFileFaultsReachTheFaultOutput()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(bool, told);
    QAlarmModel model;
    QList<VelAlarm> out;
    // Collects copies, so the subject and reason handed over can be checked after raise() returns.
    model.setFaultOutput([&out](const VelAlarm &a) { out << a; });
    model.raise(VelAlarmKind(kind), "/data/x", "text", "Input/output error");
    QCOMPARE(QAlarmModel::kindName(VelAlarmKind(kind)), name);
    QCOMPARE(out.size(), told ? 1 : 0);
    if (told) {
        QCOMPARE(out.at(0).subject, QStringLiteral("/data/x"));
        QCOMPARE(out.at(0).reason, QStringLiteral("Input/output error"));
    }
}

void tst_QAlarmModel::clearedAlarmsAreBounded()
{
    QAlarmModel model;
    // Each alarm is cleared straight after it is raised, so only the cleared list grows. The
    // subjects run from 0 to MaxCleared + 19.
    for (int i = 0; i < QAlarmModel::MaxCleared + 20; ++i) {
        model.raise(VelAlarmKind::Generic, QString::number(i), "x");
        model.clear(VelAlarmKind::Generic, QString::number(i));
    }
    const QVector<VelAlarm> kept = model.cleared();
    QCOMPARE(kept.size(), QAlarmModel::MaxCleared);
    // The 20 oldest, subjects 0 to 19, were dropped, so the list starts at 20 and runs from oldest
    // to newest.
    QCOMPARE(kept.first().subject, QStringLiteral("20"));
    QCOMPARE(kept.last().subject, QString::number(QAlarmModel::MaxCleared + 19));
    // An id that is no longer held gives an invalid alarm, which callers must check for.
    QVERIFY(!model.alarm(1).isValid());
}

void tst_QAlarmModel::clearKindLeavesOtherKinds()
{
    QAlarmModel model;
    model.setFaultOutput([](const VelAlarm &) {});
    model.raise(VelAlarmKind::RecordingFileFailed, "/v/a.snd", "x");
    model.raise(VelAlarmKind::StationOffline, "S1", "x");
    model.raise(VelAlarmKind::RecordingFileFailed, "/v/b.snd", "x");
    // Created after the raises, so it counts only what clearKind() sends.
    QSignalSpy lists(&model, &QAlarmModel::alarmsChanged);
    QCOMPARE(model.clearKind(VelAlarmKind::RecordingFileFailed), 2);
    // Two alarms go but the list change is announced once, so a view refreshes once per call.
    QCOMPARE(lists.size(), 1);
    QCOMPARE(model.activeCount(), 1);
    QVERIFY(model.isActive(VelAlarmKind::StationOffline, "S1"));
}

void tst_QAlarmModel::sinceIsTheRaiseTimeUnlessTheRaiserKnowsBetter_data()
{
    QTest::addColumn<bool>("given");
    QTest::addColumn<qint64>("sinceOffsetMs");
    QTest::addColumn<bool>("valid");
    // The offset is used only where a valid time is given; 0 in this row and the last is a
    // placeholder.
    QTest::newRow("not given: the raise time") << false << qint64(0) << true;
    // -3600 * 1000 is -3600000 ms, one hour before the clock's present time.
    QTest::newRow("heard an hour before") << true << qint64(-3600 * 1000) << true;
    // An invalid time is a real answer here: the model must keep it and not put the raise time in
    // its place.
    QTest::newRow("never heard") << true << qint64(0) << false;
}

// A raise again while active keeps the first since: the condition has held all along.
void tst_QAlarmModel::sinceIsTheRaiseTimeUnlessTheRaiserKnowsBetter()
{
    QFETCH(bool, given);
    QFETCH(qint64, sinceOffsetMs);
    QFETCH(bool, valid);
    FakeClock clock;
    QAlarmModel model(&clock);
    // Taken from the same fake clock as the model, so the expected time matches to the
    // millisecond.
    const QDateTime since = valid ? clock.localNow().addMSecs(sinceOffsetMs) : QDateTime();
    const quint64 id = given ? model.raiseSince(VelAlarmKind::StationOffline, "S1", since, "off")
                             : model.raise(VelAlarmKind::StationOffline, "S1", "off");
    const QDateTime expected = given ? since : clock.localNow();
    QCOMPARE(model.alarm(id).since, expected);
    QCOMPARE(model.alarm(id).since.isValid(), valid);
    clock.advance(60000);
    // The clock is now 60 s on, yet the same id comes back and the new time is ignored. That holds
    // in the "never heard" row too, where the invalid since is not filled in later.
    QCOMPARE(model.raiseSince(VelAlarmKind::StationOffline, "S1", clock.localNow(), "off"), id);
    QCOMPARE(model.alarm(id).since, expected);
    QVERIFY(model.clear(VelAlarmKind::StationOffline, "S1"));
    // Clearing leaves since untouched, so the cleared entry still tells when the condition began.
    QCOMPARE(model.alarm(id).since, expected);
}

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(tst_QAlarmModel)
#include "tst_QAlarmModel.moc"
