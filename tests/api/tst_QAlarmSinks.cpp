#include "ApiJson.h"
#include "QAlarmSinks.h"
#include "VelHalApi.h"
#include "support/FakeClock.h"
#include "support/MountNs.h"
#include "support/NetNsTestMain.h"
#include "support/TestAppDir.h"

#include <httplib.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <csignal>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Where sd_journal_sendv sends its datagrams (the journal's native protocol socket).
const char JournalSocketPath[] = "/run/systemd/journal/socket";

// One entry of the journal's native protocol: "NAME=value\n" per field, or, for a value holding a newline,
// "NAME\n", its length as 64-bit little endian, the value and "\n". Empty when the datagram is malformed.
QMap<QByteArray, QByteArray> parseJournalEntry(const QByteArray &d)
{
    QMap<QByteArray, QByteArray> fields;
    int pos = 0;
    while (pos < d.size()) {
        const int nl = d.indexOf('\n', pos);
        if (nl < 0)
            return {};
        const QByteArray line = d.mid(pos, nl - pos);
        const int eq = line.indexOf('=');
        if (eq >= 0) {
            fields.insert(line.left(eq), line.mid(eq + 1));
            pos = nl + 1;
            continue;
        }
        if (nl + 9 > d.size())
            return {};
        quint64 len = 0;
        for (int i = 0; i < 8; ++i)
            len |= quint64(quint8(d.at(nl + 1 + i))) << (8 * i);
        const int start = nl + 9;
        if (len > quint64(d.size() - start - 1) || d.at(start + int(len)) != '\n')
            return {};
        fields.insert(line, d.mid(start, int(len)));
        pos = start + int(len) + 1;
    }
    return fields;
}

// A child that ends with the test process, even when the test is killed before its cleanup runs.
class ChildProcess : public QProcess
{
protected:
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGTERM); }
};

} // namespace

// Stands in for the desktop's notification daemon on the test's own session bus: records each Notify call as
// the bus delivered it (a call with another signature never reaches this slot).
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call
    {
        QString app, icon, summary, body;
        uint replacesId;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    QList<Call> calls;

public slots:
    uint Notify(const QString &app, uint replacesId, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        calls.append({ app, icon, summary, body, replacesId, actions, hints, timeout });
        return uint(calls.size());
    }
};

// The alarm sinks over a real facade: a real HTTP receiver in this test's network namespace for the webhook;
// the real journal writer, its datagrams received at the journal's socket path inside a mount namespace of
// this test; the real desktop notifier, sending over a private session bus (dbus-daemon) started by the test.
// The other cases use recording stand-ins for the journal and the desktop.
class tst_QAlarmSinks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void journalReceivesTheStructuredEntry_data();
    void journalReceivesTheStructuredEntry();
    void desktopNotificationReachesTheSessionBus_data();
    void desktopNotificationReachesTheSessionBus();
    void desktopWithoutANotificationServiceIsLogged();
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

    void alarmCases();
    // Emits the offline (and, with comesBack, the online) event for S1 named `name` and returns the sinks used.
    std::unique_ptr<QAlarmSinks> raiseWithRealSinks(const QString &name, bool comesBack, bool journal, bool desktop);
    QList<QByteArray> takeJournalDatagrams();

    QString m_journalSkip;
    int m_journalFd = -1;
    QString m_busSkip;
    QTemporaryDir m_busDir;
    ChildProcess m_bus;
    QString m_busAddress;

    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<VelHalApi> m_hal;
    FakeClock m_clock;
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

void tst_QAlarmSinks::initTestCase()
{
    // The journal: a tmpfs over /run in this process's own mount namespace hides the machine's journal, and a
    // socket of this test takes the journal's path, so the real sd_journal_sendv sends here and nowhere else.
    QString err;
    if (geteuid() != 0)
        m_journalSkip = QStringLiteral("a private mount namespace for the journal's socket path needs root");
    else if (!MountNs::enterPrivate(&err))
        m_journalSkip = QStringLiteral("no private mount namespace: ") + err;
    else if (!MountNs::mountTmpfs(QStringLiteral("/run"), "size=1m,mode=0755"))
        m_journalSkip = QStringLiteral("cannot mount a tmpfs over /run: ") + QString::fromLocal8Bit(strerror(errno));
    if (m_journalSkip.isEmpty()) {
        QVERIFY(QDir().mkpath(QStringLiteral("/run/systemd/journal")));
        m_journalFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        QVERIFY2(m_journalFd >= 0, strerror(errno));
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, JournalSocketPath);
        QVERIFY2(bind(m_journalFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0, strerror(errno));
    }

    // The desktop: a session bus of the test's own, announced to the program the way a desktop session does.
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_busSkip = QStringLiteral("dbus-daemon is not installed (Debian package dbus-daemon)");
        return;
    }
    QVERIFY(m_busDir.isValid());
    QFile config(m_busDir.filePath(QStringLiteral("session.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                "<busconfig><type>session</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                                "<policy context=\"default\"><allow send_destination=\"*\"/><allow eavesdrop=\"true\"/>"
                                "<allow own=\"*\"/>"
                                "</policy></busconfig>\n")
                     .arg(m_busDir.filePath(QStringLiteral("bus")))
                     .toUtf8());
    config.close();
    m_bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_bus.start(daemon,
                { QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1") });
    QVERIFY2(m_bus.waitForStarted(5000), qPrintable(m_bus.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
    m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY2(m_busAddress.startsWith(QLatin1String("unix:")), qPrintable(m_busAddress));
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
}

void tst_QAlarmSinks::cleanupTestCase()
{
    if (m_journalFd >= 0)
        close(m_journalFd);
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        if (!m_bus.waitForFinished(5000))
            m_bus.kill();
        m_bus.waitForFinished(5000);
    }
}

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

void tst_QAlarmSinks::alarmCases()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("comesBack");
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("offline") << QStringLiteral("甲站") << false << 4 << "offline"
                             << QStringLiteral("基站 甲站 (S1) 离线");
    QTest::newRow("back online") << QStringLiteral("甲站") << true << 5 << "online"
                                 << QStringLiteral("基站 甲站 (S1) 恢复在线");
    // A newline in a value switches the journal's protocol to its length-prefixed form.
    QTest::newRow("name with a newline") << QStringLiteral("甲\n站") << false << 4 << "offline"
                                         << QStringLiteral("基站 甲\n站 (S1) 离线");
    QTest::newRow("no name") << QString() << false << 4 << "offline" << QStringLiteral("基站 S1 离线");
}

std::unique_ptr<QAlarmSinks> tst_QAlarmSinks::raiseWithRealSinks(const QString &name, bool comesBack, bool journal,
                                                                 bool desktop)
{
    // Sinks with their production writers, not the stand-ins of init().
    auto sinks = std::make_unique<QAlarmSinks>(m_hal.get());
    QAlarmSinks::Config c;
    c.journal = journal;
    c.desktop = desktop;
    sinks->setConfig(c);
    if (!name.isEmpty())
        m_hal->AddPanoBs("S1", 1, 1, 1, 1, "a.png", "b.png", "c.png", PANO_DEV_USE_NORMAL, name);
    emit m_hal->stationOffline(QStringLiteral("S1"));
    if (comesBack)
        emit m_hal->stationOnline(QStringLiteral("S1"));
    return sinks;
}

QList<QByteArray> tst_QAlarmSinks::takeJournalDatagrams()
{
    QList<QByteArray> out;
    QByteArray buf(65536, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = recv(m_journalFd, buf.data(), std::size_t(buf.size()), MSG_DONTWAIT);
        if (n < 0)
            return out;
        out << buf.left(int(n));
    }
}

void tst_QAlarmSinks::journalReceivesTheStructuredEntry_data()
{
    alarmCases();
}

void tst_QAlarmSinks::journalReceivesTheStructuredEntry()
{
    if (!m_journalSkip.isEmpty())
        QSKIP(qPrintable(m_journalSkip));
    QFETCH(QString, name);
    QFETCH(bool, comesBack);
    QFETCH(int, priority);
    QFETCH(QString, state);
    QFETCH(QString, text);
    takeJournalDatagrams();
    const auto sinks = raiseWithRealSinks(name, comesBack, true, false);
    QList<QByteArray> got;
    QTRY_COMPARE((got += takeJournalDatagrams()).size(), comesBack ? 2 : 1);
    const QMap<QByteArray, QByteArray> entry = parseJournalEntry(got.last());
    QVERIFY2(!entry.isEmpty(), got.last().toPercentEncoding().constData());
    QCOMPARE(QString::fromUtf8(entry.value("MESSAGE")), text);
    QCOMPARE(entry.value("PRIORITY"), QByteArray::number(priority));
    QCOMPARE(entry.value("SYSLOG_IDENTIFIER"), QByteArray("velms"));
    QCOMPARE(entry.value("VELMS_SERIAL"), QByteArray("S1"));
    QCOMPARE(entry.value("VELMS_STATE"), state.toUtf8());
    QCOMPARE(QString::fromUtf8(entry.value("VELMS_NAME")), name);
    QVERIFY2(QDateTime::fromString(QString::fromUtf8(entry.value("VELMS_TIME")), Qt::ISODate).isValid(),
             entry.value("VELMS_TIME").constData());
    // Nothing else but where the entry was written from (sd-journal.h adds it to every sd_journal_sendv).
    QStringList keys;
    for (const QByteArray &k : entry.keys())
        keys << QString::fromLatin1(k);
    QCOMPARE(keys,
             QStringList({ "CODE_FILE", "CODE_FUNC", "CODE_LINE", "MESSAGE", "PRIORITY", "SYSLOG_IDENTIFIER",
                           "VELMS_NAME", "VELMS_SERIAL", "VELMS_STATE", "VELMS_TIME" }));
    QVERIFY2(entry.value("CODE_FILE").endsWith("QAlarmSinks.cpp"), entry.value("CODE_FILE").constData());
}

void tst_QAlarmSinks::desktopNotificationReachesTheSessionBus_data()
{
    alarmCases();
}

void tst_QAlarmSinks::desktopNotificationReachesTheSessionBus()
{
    if (!m_busSkip.isEmpty())
        QSKIP(qPrintable(m_busSkip));
    QFETCH(QString, name);
    QFETCH(bool, comesBack);
    QFETCH(QString, text);
    const QString connName = QStringLiteral("notification service");
    NotificationService service;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, connName);
        QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    const auto sinks = raiseWithRealSinks(name, comesBack, false, true);
    QTRY_COMPARE(service.calls.size(), comesBack ? 2 : 1);
    const NotificationService::Call &call = service.calls.last();
    QCOMPARE(call.app, QStringLiteral("VelMs"));
    QCOMPARE(call.replacesId, 0u);
    QCOMPARE(call.summary, QStringLiteral("VelMs"));
    QCOMPARE(call.body, text);
    QVERIFY(call.actions.isEmpty());
    QCOMPARE(call.timeout, -1);
    QDBusConnection::connectToBus(m_busAddress, connName)
        .unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(connName);
}

void tst_QAlarmSinks::desktopWithoutANotificationServiceIsLogged()
{
    if (!m_busSkip.isEmpty())
        QSKIP(qPrintable(m_busSkip));
    // Nobody owns the name on the bus: the call fails on the bus's side and says so in the log, in time.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("desktop notification not shown: .*ServiceUnknown")));
    const auto sinks = raiseWithRealSinks(QStringLiteral("甲站"), false, false, true);
    QSignalSpy done(sinks.get(), &QAlarmSinks::desktopNotificationFailed);
    QVERIFY(done.wait(5000));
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
    // The event is dated by the clock given, not the machine's: a test's clock runs in 2025.
    m_clock.set(1500);
    m_sinks->setClock(&m_clock);
    QCOMPARE(m_hal->AddPanoBs("S1", 1, 1, 1, 1, "a.png", "b.png", "c.png", PANO_DEV_USE_NORMAL, QStringLiteral("甲站")),
             0);

    emit m_hal->stationOffline(QStringLiteral("S1"));
    QTRY_COMPARE(received().size(), 1);
    const QJsonObject offline = received().at(0);
    QCOMPARE(offline.value("event").toString(), QStringLiteral("station.offline"));
    QCOMPARE(offline.value("serial").toString(), QStringLiteral("S1"));
    QCOMPARE(offline.value("name").toString(), QStringLiteral("甲站"));
    QCOMPARE(offline.value("state").toString(), QStringLiteral("offline"));
    QCOMPARE(offline.value("time").toString(), ApiJson::isoTime(m_clock.localNow()));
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
