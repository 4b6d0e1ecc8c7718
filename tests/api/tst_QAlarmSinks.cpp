#include "QAlarmSinks.h"
#include "VelHalApi.h"
#include "support/NetNsTestMain.h"
#include "support/TestAppDir.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QSignalSpy>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// The alarm sinks over a real facade: a real HTTP receiver in this test's network namespace for the webhook,
// recording fakes for the journal and the desktop (neither service exists inside the test's namespaces).
class tst_QAlarmSinks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void offlineAndBackOnlineReachEverySink();
    void maintenanceStationRaisesNothing();
    void holdOffLongerThanTheLimitWaitsAndAReturnCancels();
    void failingReceiverIsRetriedWithBackOffInOrder();
    void queueIsBoundedAndCountsWhatItDrops();
    void testButtonReportsTheAnswer();

private:
    // The receiver answers `failFirst` requests with 500, the rest with 200, and keeps what it got.
    void startReceiver(int failFirst);
    QUrl receiverUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/hook").arg(m_port)); }
    QList<QJsonObject> received();

    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<VelHalApi> m_hal;
    std::unique_ptr<QAlarmSinks> m_sinks;
    QStringList m_journal;
    QStringList m_desktop;

    httplib::Server m_receiver;
    std::thread m_receiverThread;
    int m_port = 0;
    std::atomic<int> m_requests { 0 };
    std::atomic<int> m_failFirst { 0 };
    std::mutex m_mutex;
    QList<QJsonObject> m_received;
};

void tst_QAlarmSinks::init()
{
    m_dir = std::make_unique<TestAppDir>();
    m_hal = std::make_unique<VelHalApi>();
    QCOMPARE(m_hal->VelHalInitial(), 0);
    m_sinks = std::make_unique<QAlarmSinks>(m_hal.get());
    m_journal.clear();
    m_desktop.clear();
    m_sinks->setJournalWriter(
        [this](int priority, const QString &message, const QList<QPair<QByteArray, QByteArray>> &fields) {
            QStringList parts { QString::number(priority), message };
            for (const auto &f : fields)
                parts << QString::fromUtf8(f.first + '=' + f.second);
            m_journal << parts.join('|');
        });
    m_sinks->setDesktopNotifier(
        [this](const QString &summary, const QString &body) { m_desktop << summary + ':' + body; });
}

void tst_QAlarmSinks::cleanup()
{
    m_sinks.reset();
    m_hal.reset();
    m_dir.reset();
    if (m_receiverThread.joinable()) {
        m_receiver.stop();
        m_receiverThread.join();
    }
    m_received.clear();
    m_requests = 0;
}

void tst_QAlarmSinks::startReceiver(int failFirst)
{
    m_failFirst = failFirst;
    m_receiver.Post("/hook", [this](const httplib::Request &req, httplib::Response &res) {
        const int n = ++m_requests;
        if (n <= m_failFirst) {
            res.status = 500;
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received << QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        res.status = 204;
    });
    m_port = m_receiver.bind_to_any_port("127.0.0.1");
    QVERIFY(m_port > 0);
    m_receiverThread = std::thread([this] { m_receiver.listen_after_bind(); });
}

QList<QJsonObject> tst_QAlarmSinks::received()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void tst_QAlarmSinks::offlineAndBackOnlineReachEverySink()
{
    startReceiver(0);
    QAlarmSinks::Config c;
    c.webhook = c.journal = c.desktop = true;
    c.webhookUrl = receiverUrl();
    m_sinks->setConfig(c);
    QCOMPARE(m_hal->AddPanoBs("S1", 1, 1, 1, 1, "a.png", "b.png", "c.png", PANO_DEV_USE_NORMAL, QStringLiteral("甲站")),
             0);

    emit m_hal->stationOffline(QStringLiteral("S1"));
    QTRY_COMPARE(received().size(), 1);
    const QJsonObject offline = received().at(0);
    QCOMPARE(offline.value("event").toString(), QStringLiteral("station.offline"));
    QCOMPARE(offline.value("serial").toString(), QStringLiteral("S1"));
    QCOMPARE(offline.value("name").toString(), QStringLiteral("甲站"));
    QCOMPARE(offline.value("state").toString(), QStringLiteral("offline"));
    QVERIFY(QDateTime::fromString(offline.value("time").toString(), Qt::ISODate).isValid());
    QCOMPARE(m_journal.size(), 1);
    QVERIFY2(m_journal.at(0).startsWith("4|") && m_journal.at(0).contains("|VELMS_SERIAL=S1|")
                 && m_journal.at(0).contains("|VELMS_STATE=offline|"),
             qPrintable(m_journal.at(0)));
    QCOMPARE(m_desktop.size(), 1);
    QVERIFY(m_desktop.at(0).contains(QStringLiteral("甲站")));

    // Offline again without having come back: no second alarm.
    emit m_hal->stationOffline(QStringLiteral("S1"));
    emit m_hal->stationOnline(QStringLiteral("S1"));
    QTRY_COMPARE(received().size(), 2);
    QCOMPARE(received().at(1).value("state").toString(), QStringLiteral("online"));
    QCOMPARE(m_journal.size(), 2);
    QVERIFY(m_journal.at(1).contains("|VELMS_STATE=online|"));
    // Online without an alarm before: nothing, and with the queue empty no webhook can follow later.
    QTRY_COMPARE(m_sinks->queuedWebhooks(), 0);
    QSignalSpy raised(m_sinks.get(), &QAlarmSinks::alarmRaised);
    emit m_hal->stationOnline(QStringLiteral("S2"));
    QCOMPARE(raised.size(), 0);
    QCOMPARE(m_sinks->queuedWebhooks(), 0);
    QCOMPARE(received().size(), 2);
    QCOMPARE(m_journal.size(), 2);
    QCOMPARE(m_desktop.size(), 2);
}

void tst_QAlarmSinks::maintenanceStationRaisesNothing()
{
    QAlarmSinks::Config c;
    c.journal = c.desktop = true;
    m_sinks->setConfig(c);
    QSignalSpy raised(m_sinks.get(), &QAlarmSinks::alarmRaised);
    QCOMPARE(m_hal->AddPanoBs("S1", 1, 1, 1, 1, "a.png", "b.png", "c.png", PANO_DEV_USE_MAINTENANCE, QString()), 0);
    emit m_hal->stationOffline(QStringLiteral("S1"));
    emit m_hal->stationOnline(QStringLiteral("S1"));
    QCOMPARE(raised.size(), 0);
    QVERIFY(m_journal.isEmpty());
    QVERIFY(m_desktop.isEmpty());
}

void tst_QAlarmSinks::holdOffLongerThanTheLimitWaitsAndAReturnCancels()
{
    QAlarmSinks::Config c;
    c.journal = true;
    c.holdOffSec = 11;
    m_sinks->setConfig(c);
    QSignalSpy raised(m_sinks.get(), &QAlarmSinks::alarmRaised);
    // Back before the hold-off ran out: neither alarm. The hold-off's timer is gone, so none can come later.
    emit m_hal->stationOffline(QStringLiteral("S1"));
    QCOMPARE(m_sinks->holdOffsRunning(), 1);
    emit m_hal->stationOnline(QStringLiteral("S1"));
    QCOMPARE(m_sinks->holdOffsRunning(), 0);
    QCOMPARE(raised.size(), 0);
    // Still gone after it: the alarm, about a second after the offline event.
    QElapsedTimer t;
    t.start();
    emit m_hal->stationOffline(QStringLiteral("S1"));
    QVERIFY(raised.wait(3000));
    QVERIFY2(t.elapsed() >= 900, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(raised.at(0).at(1).toString(), QStringLiteral("offline"));
}

void tst_QAlarmSinks::failingReceiverIsRetriedWithBackOffInOrder()
{
    startReceiver(2);
    QAlarmSinks::Config c;
    c.webhook = true;
    c.webhookUrl = receiverUrl();
    m_sinks->setConfig(c);
    QSignalSpy delivered(m_sinks.get(), &QAlarmSinks::webhookDelivered);
    QElapsedTimer t;
    t.start();
    emit m_hal->stationOffline(QStringLiteral("S1"));
    emit m_hal->stationOffline(QStringLiteral("S2"));
    // Two failures: retried after 1 s, then 2 s; both alarms arrive in their order.
    QTRY_COMPARE_WITH_TIMEOUT(received().size(), 2, 10000);
    QVERIFY2(t.elapsed() >= 2900, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(received().at(0).value("serial").toString(), QStringLiteral("S1"));
    QCOMPARE(received().at(1).value("serial").toString(), QStringLiteral("S2"));
    QCOMPARE(m_requests.load(), 4);
    // The receiver has the body before the sender has read the answer: wait for the sender's side.
    QTRY_COMPARE(delivered.size(), 2);
    QTRY_COMPARE(m_sinks->queuedWebhooks(), 0);
}

void tst_QAlarmSinks::queueIsBoundedAndCountsWhatItDrops()
{
    // A receiver that refuses every connection: nothing is delivered, the queue stays at its bound.
    QAlarmSinks::Config c;
    c.webhook = true;
    c.webhookUrl = QUrl(QStringLiteral("http://127.0.0.1:9/hook"));
    m_sinks->setConfig(c);
    for (int i = 0; i < QAlarmSinks::MaxQueued + 20; ++i)
        emit m_hal->stationOffline(QStringLiteral("S%1").arg(i));
    QCOMPARE(m_sinks->queuedWebhooks(), QAlarmSinks::MaxQueued);
    QCOMPARE(m_sinks->webhooksDropped(), quint64(20));
}

void tst_QAlarmSinks::testButtonReportsTheAnswer()
{
    startReceiver(1);
    QSignalSpy tested(m_sinks.get(), &QAlarmSinks::webhookTested);
    m_sinks->testWebhook(receiverUrl());
    QVERIFY(tested.wait(5000));
    QCOMPARE(tested.at(0).at(0).toBool(), false);
    m_sinks->testWebhook(receiverUrl());
    QVERIFY(tested.wait(5000));
    QCOMPARE(tested.at(1).at(0).toBool(), true);
    QCOMPARE(received().at(0).value("event").toString(), QStringLiteral("test"));
    m_sinks->testWebhook(QUrl(QStringLiteral("ftp://x/")));
    QCOMPARE(tested.size(), 3);
    QCOMPARE(tested.at(2).at(0).toBool(), false);
}

VELMS_NETNS_TEST_MAIN(tst_QAlarmSinks)
#include "tst_QAlarmSinks.moc"
