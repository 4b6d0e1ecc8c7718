#include "VelHalApi.h"
#include "alarms/QAlarmModel.h"
#include "common/AlarmTexts.h"
#include "common/QAlarmListDlg.h"
#include "registry/QBsInfo.h"
#include "support/NetNsTestMain.h"
#include "support/SettingsAppDir.h"
#include "support/SimProcess.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>

#include <memory>

// The alarm list says since when a station in use is offline, the time it was last heard, also after a restart
// of the library (a new facade on the same data directory and its SQLite file) while the station stays
// silent: the library and the list in this process on 10.77.0.1, a simulated station in a peer namespace.
class tst_E2eAlarmSince : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sinceIsTheLastHeardTimeAcrossARestart();

private:
    void startProgram();
    void stopProgram();
    // The list's cells of the alarm of `serial`; empty when it has none.
    QStringList listRow(const QString &serial) const;
    // HeardMs of the station in the database file, read through a connection of the test's own; 0 when none.
    qint64 storedHeardMs(const QString &serial) const;

    std::unique_ptr<SettingsAppDir> m_appDir;
    std::unique_ptr<NetNs> m_ns;
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<VelHalApi> m_api;
    std::unique_ptr<QAlarmListDlg> m_list;
};

namespace {
const char LibAddr[] = "10.77.0.1";
const char SimAddr[] = "10.77.0.2";
const char Heard[] = "0A1B2C3D4E5F60718293A4B5";
// Placed on the map, never heard from this PC.
const char NeverHeard[] = "0F0F0F0F0F0F0F0F0F0F0F0F";
} // namespace

void tst_E2eAlarmSince::initTestCase()
{
    m_appDir.reset(new SettingsAppDir);
    QVERIFY(m_appDir->isValid());
    m_ns.reset(new NetNs);
    QString err;
    QVERIFY2(m_ns->addPeer(LibAddr, SimAddr, &err), qPrintable(err));
    m_sim.reset(new SimProcess);
    QVERIFY(
        m_sim->start(*m_ns, { "--ip", SimAddr, "--devices", QStringLiteral("0=%1").arg(Heard), "--heartbeat", "1" }));
}

void tst_E2eAlarmSince::cleanupTestCase()
{
    stopProgram();
    if (m_sim)
        m_sim->stop();
    m_sim.reset();
    m_ns.reset();
    m_appDir.reset();
}

void tst_E2eAlarmSince::startProgram()
{
    m_api.reset(new VelHalApi);
    QCOMPARE(m_api->VelHalInitial(), 0);
    m_list.reset(new QAlarmListDlg(m_api->alarms(), m_api->history(), [](const QString &serial) {
        return serial == QLatin1String(Heard) ? QStringLiteral("舞台左") : QString();
    }));
    m_list->show();
}

void tst_E2eAlarmSince::stopProgram()
{
    m_list.reset();
    m_api.reset();
}

QStringList tst_E2eAlarmSince::listRow(const QString &serial) const
{
    const QTableWidget *table = m_list->table();
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, QAlarmListDlg::ColSerial)->text() != serial)
            continue;
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->item(r, c)->text();
        return cells;
    }
    return {};
}

qint64 tst_E2eAlarmSince::storedHeardMs(const QString &serial) const
{
    qint64 ms = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst-reader"));
        db.setDatabaseName(m_appDir->filePath(QStringLiteral("/VelMs.db")));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT HeardMs FROM StationHeard WHERE Serial = ?"));
            q.addBindValue(serial);
            if (q.exec() && q.next())
                ms = q.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst-reader"));
    return ms;
}

void tst_E2eAlarmSince::sinceIsTheLastHeardTimeAcrossARestart()
{
    const QString heard = QString::fromLatin1(Heard);
    const QString never = QString::fromLatin1(NeverHeard);
    startProgram();
    QAlarmModel *alarms = m_api->alarms();
    for (const QString &serial : { heard, never })
        QCOMPARE(m_api->AddPanoBs(serial, 10, 10, 40, 40, "on.png", "off.png", "mt.png", PANO_DEV_USE_NORMAL,
                                  serial == heard ? QStringLiteral("舞台左") : QString()),
                 0);
    QSignalSpy online(m_api.get(), &VelHalApi::stationOnline);
    m_api->sendAutoDiscovery();
    QVERIFY(online.wait(5000));

    // Silenced: offline after the heartbeat limit; its alarm dates from its last report, not from when the
    // supervision noticed.
    const QDateTime silenced = QDateTime::currentDateTime();
    m_sim->command("silence " + QByteArray(Heard));
    QTRY_VERIFY_WITH_TIMEOUT(alarms->isActive(VelAlarmKind::StationOffline, heard),
                             QBsInfo::HeartbeatTimeoutMs + 3 * VelHalApi::SupervisionIntervalMs);
    const VelAlarm first = alarms->activeAlarm(VelAlarmKind::StationOffline, heard);
    QVERIFY2(first.since.isValid() && first.since <= silenced.addMSecs(500) && first.since >= silenced.addMSecs(-2000),
             qPrintable(first.since.toString(Qt::ISODateWithMs) + " silenced " + silenced.toString(Qt::ISODateWithMs)));
    QVERIFY(first.since.msecsTo(first.raised) >= QBsInfo::HeartbeatTimeoutMs - 1000);
    // The registry's silence is monotonic, the alarm's time the wall clock's: the same moment to a few ms.
    QVERIFY(qAbs(first.since.msecsTo(m_api->lastHeard(heard))) < 50);
    QTRY_COMPARE(listRow(heard).value(QAlarmListDlg::ColSince), AlarmTexts::timeText(first.since));
    // Written when it went offline: a crash from here on loses nothing of it.
    QVERIFY2(qAbs(storedHeardMs(heard) - first.since.toMSecsSinceEpoch()) < 1000,
             qPrintable(QString::number(storedHeardMs(heard) - first.since.toMSecsSinceEpoch())));
    // The station never heard is offline as well, since the heartbeat limit passed after start; since unknown.
    QTRY_VERIFY(alarms->isActive(VelAlarmKind::StationOffline, never));
    QVERIFY(!alarms->activeAlarm(VelAlarmKind::StationOffline, never).since.isValid());
    QTRY_COMPARE(listRow(never).value(QAlarmListDlg::ColSince), QStringLiteral("从未上报"));

    // A restart on the same data directory while the station stays silent.
    stopProgram();
    const QDateTime restarted = QDateTime::currentDateTime();
    startProgram();
    alarms = m_api->alarms();
    QCOMPARE(m_api->lastHeard(heard).toMSecsSinceEpoch(), storedHeardMs(heard));
    // Not before the heartbeat limit from start: a station in use may still report.
    QTest::qWait(QBsInfo::HeartbeatTimeoutMs - 2000);
    QCOMPARE(alarms->activeCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(alarms->isActive(VelAlarmKind::StationOffline, heard),
                             2000 + 3 * VelHalApi::SupervisionIntervalMs);
    const VelAlarm again = alarms->activeAlarm(VelAlarmKind::StationOffline, heard);
    QVERIFY2(
        qAbs(again.since.msecsTo(first.since)) < 1000,
        qPrintable(again.since.toString(Qt::ISODateWithMs) + " before " + first.since.toString(Qt::ISODateWithMs)));
    QVERIFY(again.since < restarted);
    QVERIFY(again.raised >= restarted);
    QTRY_COMPARE(listRow(heard).value(QAlarmListDlg::ColSince), AlarmTexts::timeText(again.since));
    QCOMPARE(listRow(heard).value(QAlarmListDlg::ColName), QStringLiteral("舞台左"));
    // Its duration runs from when it was last heard: longer than this run.
    const QString duration = listRow(heard).value(QAlarmListDlg::ColDuration);
    const QTime d = QTime::fromString(duration, QStringLiteral("hh:mm:ss"));
    QVERIFY2(d.isValid() && d.msecsSinceStartOfDay() / 1000 >= again.since.secsTo(again.raised), qPrintable(duration));
    QTRY_COMPARE(listRow(never).value(QAlarmListDlg::ColSince), QStringLiteral("从未上报"));

    // Heard again: the alarm clears, and the new last-heard time is the one kept.
    QSignalSpy back(m_api.get(), &VelHalApi::stationOnline);
    m_sim->command("resume " + QByteArray(Heard));
    QVERIFY(back.wait(5000));
    QVERIFY(!alarms->isActive(VelAlarmKind::StationOffline, heard));
    QVERIFY(m_api->lastHeard(heard) > restarted);
}

VELMS_NETNS_TEST_MAIN(tst_E2eAlarmSince)
#include "tst_E2eAlarmSince.moc"
