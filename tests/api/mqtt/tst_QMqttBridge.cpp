/*
 * Runs the engine against a real broker and compares two views of it: what a bus subscriber
 * receives and what the HTTP API, its event stream and its metrics report. startSite() builds the
 * whole setup for a test and stopSite() takes it down; in between, tests stop the broker, signal
 * the engine or switch terminal 7 through api(). Nearly everything happens in other processes, so
 * results are polled with a time limit, and fixed waits are used where something must not happen
 * or has no signal of its own.
 */
#include "BrokerProcess.h"
#include "BusClient.h"

#include "support/AppProcess.h"
#include "support/NetNsTestMain.h"
#include "support/SimProcess.h"

#include "../ApiClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>

namespace {
const QByteArray Token = "0123456789abcdef0123456789abcdef";
const QString Site = QStringLiteral("truck1");
// Has to agree with Site, which goes into the settings file: the engine is given the site id,
// while the tests build their topics from this prefix.
const QString Prefix = QStringLiteral("velms/truck1/");

// Text that is not a JSON object gives an empty object, so a bad payload shows up as a failed
// comparison in the caller.
QJsonObject objectOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The API's event stream read as a client does (HTTP/1.0: the body is the stream itself, unchunked).
class EventStream
{
public:
    struct Event
    {
        QByteArray id;
        QByteArray name;
        QByteArray data;
    };

    // Returns once the request is written, without waiting for the response header. A test that
    // needs the stream to be live before it changes something has to wait a little after this.
    bool open(int port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (!m_socket.waitForConnected(3000))
            return false;
        m_socket.write("GET /api/v1/events HTTP/1.0\r\nAuthorization: Bearer " + Token + "\r\n\r\n");
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
        return true;
    }
    // Reads what the socket has buffered, but new data only gets there while the event loop runs.
    // Callers therefore poll this inside QTRY macros or between qWait() calls.
    QList<Event> events()
    {
        read();
        return m_events;
    }

private:
    void read()
    {
        m_buffer += m_socket.readAll();
        // The response header is cut off once, when its blank line has arrived; until then nothing
        // is parsed. The rest of the buffer is the event stream.
        if (!m_headerDone) {
            const int end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            m_buffer.remove(0, end + 4);
            m_headerDone = true;
        }
        // An event ends with an empty line. "id: a-5\nevent: x\ndata: {}\n\n" becomes one Event
        // with id "a-5", name "x" and data "{}"; an unfinished block stays in m_buffer until more
        // bytes arrive.
        for (int end; (end = m_buffer.indexOf("\n\n")) >= 0;) {
            Event e;
            for (const QByteArray &line : m_buffer.left(end).split('\n')) {
                if (line.startsWith("id: "))
                    e.id = line.mid(4);
                else if (line.startsWith("event: "))
                    e.name = line.mid(7);
                else if (line.startsWith("data: "))
                    e.data = line.mid(6);
            }
            m_buffer.remove(0, end + 2);
            // A block without an id is no event to compare with the bus, so it is consumed and
            // skipped.
            if (!e.id.isEmpty())
                m_events.append(e);
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    bool m_headerDone = false;
    QList<Event> m_events;
};

// The events of the bus as (id, event) in the order received, each id once (QoS 1 is at least once).
QList<QPair<QByteArray, QByteArray>> busEvents(const BusClient &bus)
{
    QList<QPair<QByteArray, QByteArray>> out;
    QSet<QByteArray> seen;
    for (const BusClient::Message &m : bus.on(Prefix + QStringLiteral("events"))) {
        const QJsonObject o = objectOf(m.payload);
        const QByteArray id = o.value(QStringLiteral("id")).toString().toUtf8();
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append({ id, o.value(QStringLiteral("event")).toString().toUtf8() });
        }
    }
    return out;
}

// Takes the number behind the first '-': "ab12-37" gives 37. Numbers of one engine run can then be
// compared as integers, where text would put "9" after "10". Text that is no number gives 0.
quint64 sequenceOf(const QByteArray &id)
{
    return id.mid(id.indexOf('-') + 1).toULongLong();
}
} // namespace

// The engine velmsd on a real mosquitto, both in this test's network namespace, with simulated stations behind
// a veth pair: what the facility's side of the bus sees, compared with what the engine's API says.
class tst_QMqttBridge : public QObject
{
    Q_OBJECT
private slots:
    void retainedStateEqualsTheApiState_data();
    void retainedStateEqualsTheApiState();
    void clearedAlarmLeavesItsRetainedTopic_data();
    void clearedAlarmLeavesItsRetainedTopic();
    void eventArrivesAtQos1WithTheStreamId();
    void statusGoesOfflineWhenTheEngineEnds_data();
    void statusGoesOfflineWhenTheEngineEnds();
    void eventsQueuedWhileTheBrokerIsAwayArriveInOrder_data();
    void eventsQueuedWhileTheBrokerIsAwayArriveInOrder();
    void commandsAreTakenOnlyWhenSwitchedOn_data();
    void commandsAreTakenOnlyWhenSwitchedOn();
    void retainedCommandIsNotAppliedAgainAtTheNextStart();
    void plainBrokerAcrossTheNetworkIsRefused();

private:
    struct Options
    {
        bool persistentBroker = false;
        bool commands = false;
        int queueLimit = 10000;
        int keepAliveSec = 5;
        // Written after the last [mqtt] key, so it has to open a section of its own if its keys
        // belong elsewhere, as "[recording]\n..." does.
        QByteArray extraIni;
    };
    // Starts the broker, the simulator with `stations` stations and the engine; the API has terminal 7.
    bool startSite(int subnet, const Options &o, QString *error);
    void stopSite();
    bool writeIni(const Options &o);
    ApiClient::Answer api(const QByteArray &method, const QString &path, const QByteArray &body = QByteArray());
    qint64 metric(const QByteArray &name);

    // Members are destroyed in reverse order, so the namespace outlives the engine, the simulator
    // and the broker.
    std::unique_ptr<NetNs> m_ns;
    std::unique_ptr<BrokerProcess> m_broker;
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<AppProcess> m_engine;
    std::unique_ptr<QTemporaryDir> m_data;
    int m_brokerPort = 0;
    int m_apiPort = 0;
};

bool tst_QMqttBridge::startSite(int subnet, const Options &o, QString *error)
{
    // A test that failed half way returned before its own stopSite(), so leftovers are cleared
    // here.
    stopSite();
    m_ns = std::make_unique<NetNs>();
    const QString net = QStringLiteral("10.77.%1.").arg(subnet);
    if (!m_ns->addPeer(net + '1', net + '2', error))
        return false;
    // Kept in a member, because tests that restart the broker must bring it back on the port the
    // engine was told.
    m_brokerPort = BrokerProcess::freePort();
    m_broker = std::make_unique<BrokerProcess>();
    if (!m_broker->start(m_brokerPort, o.persistentBroker, error))
        return false;
    m_data = std::make_unique<QTemporaryDir>();
    m_apiPort = BrokerProcess::freePort();
    if (!writeIni(o)) {
        *error = QStringLiteral("settings file not written");
        return false;
    }
    m_engine = std::make_unique<AppProcess>();
    // The logging rule puts the bridge's info messages into the engine's output, which is printed
    // when a test has to explain a loss.
    if (!m_engine->start(m_data->path(), {}, { "QT_LOGGING_RULES=velms.api.mqtt.info=true" }, QStringLiteral("velmsd"))
        || !m_engine->waitForOutput(QStringLiteral("ready:"), 20000)) {
        *error = QStringLiteral("engine not ready: ") + m_engine->output();
        return false;
    }
    m_sim = std::make_unique<SimProcess>();
    if (!m_sim->start(*m_ns, { "--devices", "0:3", "--heartbeat", "1", "--ip", net + '2' })) {
        *error = QStringLiteral("velsim did not start");
        return false;
    }
    // The name is not ASCII, so comparing this terminal's retained payload with the API's answer
    // covers UTF-8 text as well.
    const ApiClient::Answer added = api("POST", QStringLiteral("/api/v1/terminals"), R"({"id":7,"name":"导播"})");
    if (added.status != 201) {
        *error = QStringLiteral("terminal not added: ") + QString::fromUtf8(added.body);
        return false;
    }
    // Every station heard from before the test looks.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
        int online = 0;
        for (const QJsonValue &s : api("GET", QStringLiteral("/api/v1/stations")).json().value("stations").toArray())
            online += s.toObject().value(QStringLiteral("online")).toBool();
        if (online == 3)
            return true;
        QTest::qWait(200);
    }
    *error = QStringLiteral("the stations did not come online");
    return false;
}

// Opening for writing truncates, so each call replaces the complete file; a test can call it again
// with other options and have the engine reload. The file is closed when `ini` goes out of scope,
// before the caller goes on. A reconnect delay of at most one second keeps the waits after a
// broker restart short.
bool tst_QMqttBridge::writeIni(const Options &o)
{
    QFile ini(m_data->filePath(QStringLiteral("VelMs.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    // The test polls /metrics: the API's rate limit is set well above that.
    ini.write("[api]\nport=" + QByteArray::number(m_apiPort) + "\ntoken=" + Token + "\nrequestsPerSecond=10000"
              + "\n[mqtt]\nenabled=true\nhost=127.0.0.1\nport=" + QByteArray::number(m_brokerPort)
              + "\nsiteId=" + Site.toUtf8() + "\nkeepAliveSec=" + QByteArray::number(o.keepAliveSec)
              + "\nreconnectMaxSec=1\ncommands=" + (o.commands ? "true" : "false")
              + "\nqueueLimit=" + QByteArray::number(o.queueLimit) + '\n' + o.extraIni);
    return true;
}

// The engine is ended first, while the broker still runs, so that it can say goodbye on the bus.
// m_data is left alone: the data directory can still be read after this and is replaced by the
// next startSite(). Calling it twice does no harm, as empty pointers are skipped.
void tst_QMqttBridge::stopSite()
{
    if (m_engine && m_engine->process().state() != QProcess::NotRunning) {
        m_engine->signal(SIGTERM);
        m_engine->waitForExit(15000);
    }
    m_engine.reset();
    m_sim.reset();
    m_broker.reset();
    m_ns.reset();
}

// A client is made for each request from the current m_apiPort, so a test that starts an engine on
// another port only has to set that member.
ApiClient::Answer tst_QMqttBridge::api(const QByteArray &method, const QString &path, const QByteArray &body)
{
    ApiClient client(QStringLiteral("http://127.0.0.1:%1").arg(m_apiPort));
    return client.request(method, path, Token, body, { { "Content-Type", "application/json" } });
}

// Returns the value of an unlabelled metric, or -1 when the page has no such line, which also
// covers a request that failed. The space after the name keeps a longer name with the same
// beginning from matching: "velms_mqtt_connected 1" gives 1.
qint64 tst_QMqttBridge::metric(const QByteArray &name)
{
    const QByteArray text = api("GET", QStringLiteral("/metrics")).body;
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(name + ' '))
            return qint64(line.mid(name.size() + 1).toDouble());
    }
    return -1;
}

void tst_QMqttBridge::retainedStateEqualsTheApiState_data()
{
    QTest::addColumn<bool>("restartBroker");
    QTest::newRow("after start") << false;
    // The broker keeps nothing across its restart: only the engine's republishing can bring the state back.
    QTest::newRow("after the broker came back empty") << true;
}

void tst_QMqttBridge::retainedStateEqualsTheApiState()
{
    QFETCH(bool, restartBroker);
    QString error;
    Options o;
    // A floor no volume here reaches: an alarm is active from the start.
    o.extraIni = "[recording]\nfreeSpaceFloorMiB=1048576\n";
    QVERIFY2(startSite(61, o, &error), qPrintable(error));
    if (restartBroker) {
        m_broker->stop();
        // Waiting for 0 comes before the restart: the metric could still show 1 from the old
        // connection, and the wait for 1 below would then pass before the engine had reconnected.
        QTRY_COMPARE_WITH_TIMEOUT(metric("velms_mqtt_connected"), 0, 5000);
        QVERIFY2(m_broker->start(m_brokerPort, false, &error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(metric("velms_mqtt_connected"), 1, 10000);
    }
    // A subscriber arriving now sees only what the broker retained.
    BusClient bus(QStringLiteral("central"), false);
    QVERIFY(bus.connectTo(m_brokerPort, Prefix + '#'));
    const QJsonArray stations = api("GET", QStringLiteral("/api/v1/stations")).json().value("stations").toArray();
    QCOMPARE(stations.size(), 3);
    // At least five messages: the status, three stations and one terminal. The alarm comes on top
    // of these, and the short wait after this lets the rest arrive.
    QTRY_COMPARE_WITH_TIMEOUT(bus.messages().size() >= 5, true, 5000);
    QTest::qWait(300);
    // The broker sets the flag on what it had stored when the subscription came in; a message
    // published to an already existing subscription arrives without it.
    for (const BusClient::Message &m : bus.messages())
        QVERIFY2(m.retained, m.topic.constData());
    QCOMPARE(bus.last(Prefix + QStringLiteral("status")), QByteArray("online"));
    for (const QJsonValue &v : stations) {
        QJsonObject want = v.toObject();
        const QString serial = want.value(QStringLiteral("serial")).toString();
        bool found = false;
        QJsonObject got = objectOf(bus.last(Prefix + QStringLiteral("stations/") + serial, &found));
        QVERIFY2(found, qPrintable(serial));
        // The moment of publishing and of the request differ by the time between them.
        QVERIFY(got.contains(QStringLiteral("lastSeen")));
        // Only the field's value is left out of the comparison; that it is present was checked
        // just before.
        got.remove(QStringLiteral("lastSeen"));
        want.remove(QStringLiteral("lastSeen"));
        QCOMPARE(got, want);
    }
    const QJsonArray terminals = api("GET", QStringLiteral("/api/v1/terminals")).json().value("terminals").toArray();
    QCOMPARE(terminals.size(), 1);
    QCOMPARE(objectOf(bus.last(Prefix + QStringLiteral("terminals/7"))), terminals.first().toObject());
    // The alarms retained are the active ones of the API, each by its id.
    const QJsonArray alarms
        = api("GET", QStringLiteral("/api/v1/alarms?state=active")).json().value("alarms").toArray();
    QVERIFY(!alarms.isEmpty());
    // Counting comes first, so that an alarm retained on the bus but no longer active in the API
    // is noticed; the loop below would only find the opposite case.
    int alarmTopics = 0;
    for (const BusClient::Message &m : bus.messages())
        alarmTopics += m.topic.startsWith((Prefix + QStringLiteral("alarms/")).toUtf8()) && !m.payload.isEmpty();
    QCOMPARE(alarmTopics, alarms.size());
    for (const QJsonValue &a : alarms) {
        const int id = a.toObject().value(QStringLiteral("id")).toInt();
        QCOMPARE(objectOf(bus.last(Prefix + QStringLiteral("alarms/%1").arg(id))), a.toObject());
    }
    stopSite();
}

void tst_QMqttBridge::clearedAlarmLeavesItsRetainedTopic_data()
{
    QTest::addColumn<bool>("whileAway");
    QTest::newRow("cleared while connected") << false;
    // The broker keeps its retained topics across the restart: only the engine's reconnect can remove it.
    QTest::newRow("cleared while the broker was away") << true;
}

void tst_QMqttBridge::clearedAlarmLeavesItsRetainedTopic()
{
    QFETCH(bool, whileAway);
    QString error;
    Options o;
    o.persistentBroker = whileAway;
    // A floor no volume here reaches: the storage alarm is active from the start.
    o.extraIni = "[recording]\nfreeSpaceFloorMiB=1048576\n";
    QVERIFY2(startSite(67, o, &error), qPrintable(error));
    // Gives the active storage alarm as the API shows it, or an empty object when there is none,
    // so isEmpty() serves as "not raised".
    auto floorAlarm = [&] {
        for (const QJsonValue &a :
             api("GET", QStringLiteral("/api/v1/alarms?state=active")).json().value("alarms").toArray()) {
            if (a.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("storage.floor"))
                return a.toObject();
        }
        return QJsonObject();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!floorAlarm().isEmpty(), 10000);
    // Taken while the alarm is active, because its id names the topic and the API's active list
    // will not have it later.
    const QJsonObject alarm = floorAlarm();
    const QString topic = Prefix + QStringLiteral("alarms/%1").arg(alarm.value(QStringLiteral("id")).toInt());
    BusClient bus(QStringLiteral("central"), false);
    QVERIFY(bus.connectTo(m_brokerPort, Prefix + QStringLiteral("alarms/#")));
    // The subscriber must have seen the alarm before it is cleared, otherwise the empty message
    // further down would prove nothing.
    QTRY_COMPARE_WITH_TIMEOUT(objectOf(bus.last(topic)), alarm, 5000);

    if (whileAway) {
        m_broker->stop();
        QTRY_COMPARE_WITH_TIMEOUT(metric("velms_mqtt_connected"), 0, 5000);
    }
    // Without the raised floor the storage alarm has no ground any more. The engine keeps running
    // and takes the new file on SIGHUP, so the alarm ends within the same run and under the same
    // id.
    o.extraIni.clear();
    QVERIFY(writeIni(o));
    m_engine->signal(SIGHUP);
    QTRY_VERIFY_WITH_TIMEOUT(floorAlarm().isEmpty(), 10000);
    if (whileAway) {
        QVERIFY2(m_broker->start(m_brokerPort, true, &error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(metric("velms_mqtt_connected"), 1, 10000);
    }
    // The subscriber there all along hears the empty message that removes the topic.
    QTRY_VERIFY_WITH_TIMEOUT(bus.last(topic).isEmpty() && !bus.on(topic).isEmpty(), 10000);
    // And one arriving afterwards finds nothing retained for it.
    BusClient later(QStringLiteral("later"), false);
    // Subscribes to the whole site instead of the alarms alone: the retained status then shows
    // that the broker is delivering its stored messages, and after that the silence on the alarm's
    // topic means something.
    QVERIFY(later.connectTo(m_brokerPort, Prefix + QStringLiteral("#")));
    QTRY_VERIFY_WITH_TIMEOUT(!later.on(Prefix + QStringLiteral("status")).isEmpty(), 5000);
    QTest::qWait(300);
    // Starts as true, so the check below rests on last() having reported that nothing came.
    bool found = true;
    later.last(topic, &found);
    QVERIFY(!found);
    stopSite();
}

void tst_QMqttBridge::eventArrivesAtQos1WithTheStreamId()
{
    QString error;
    QVERIFY2(startSite(62, {}, &error), qPrintable(error));
    BusClient bus(QStringLiteral("central"), false);
    QVERIFY(bus.connectTo(m_brokerPort, Prefix + QStringLiteral("events")));
    // Events are not retained, so one published before the subscription would be lost to this
    // client. The wait after opening the stream gives both sides time to be listening.
    QTRY_VERIFY_WITH_TIMEOUT(bus.isConnected(), 5000);
    EventStream stream;
    QVERIFY(stream.open(m_apiPort));
    QTest::qWait(300);
    QCOMPARE(api("PATCH", QStringLiteral("/api/v1/terminals/7"), R"({"talk":false})").status, 200);
    // Gives the first terminal.status event of the stream, or one with an empty id while none has
    // come.
    auto terminalEvent = [&] {
        for (const EventStream::Event &e : stream.events()) {
            if (e.name == "terminal.status")
                return e;
        }
        return EventStream::Event();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!terminalEvent().id.isEmpty(), 5000);
    const EventStream::Event want = terminalEvent();
    // Finds the bus message by the stream's id, not by its position, as the two sides may have
    // begun listening at different events.
    auto onBus = [&] {
        for (const BusClient::Message &m : bus.on(Prefix + QStringLiteral("events"))) {
            if (objectOf(m.payload).value(QStringLiteral("id")).toString().toUtf8() == want.id)
                return m;
        }
        return BusClient::Message();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!onBus().topic.isEmpty(), 5000);
    const BusClient::Message got = onBus();
    // The broker delivers at the lower of the published and the subscribed level. The subscription
    // asks for 1, so a 1 here shows that the engine did not publish at 0.
    QCOMPARE(got.qos, 1);
    QCOMPARE(got.retained, false);
    const QJsonObject payload = objectOf(got.payload);
    QCOMPARE(payload.value(QStringLiteral("event")).toString().toUtf8(), want.name);
    QCOMPARE(payload.value(QStringLiteral("data")).toObject(), objectOf(want.data));
    // The default of true makes a missing "talk" field fail instead of passing as false.
    QCOMPARE(payload.value(QStringLiteral("data")).toObject().value(QStringLiteral("talk")).toBool(true), false);
    stopSite();
}

void tst_QMqttBridge::statusGoesOfflineWhenTheEngineEnds_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("withinMs");
    // Killed: the broker notices the silence after 1.5 keep-alives (5 s) and sends the will.
    QTest::newRow("killed") << int(SIGKILL) << 7500;
    // Stopped: the engine says so itself before it disconnects.
    QTest::newRow("stopped") << int(SIGTERM) << 2000;
}

// The limit for the killed engine is 1.5 x 5 s = 7500 ms and so depends on the default
// keepAliveSec in Options; the two have to be changed together.
void tst_QMqttBridge::statusGoesOfflineWhenTheEngineEnds()
{
    QFETCH(int, signalNumber);
    QFETCH(int, withinMs);
    QString error;
    QVERIFY2(startSite(63, {}, &error), qPrintable(error));
    BusClient bus(QStringLiteral("central"), false);
    QVERIFY(bus.connectTo(m_brokerPort, Prefix + QStringLiteral("status")));
    QTRY_COMPARE_WITH_TIMEOUT(bus.last(Prefix + QStringLiteral("status")), QByteArray("online"), 5000);
    QElapsedTimer t;
    t.start();
    m_engine->signal(signalNumber);
    // Waits longer than either row allows, so an answer that comes late is reported with its
    // measured time and not just as a timeout.
    QTRY_COMPARE_WITH_TIMEOUT(bus.last(Prefix + QStringLiteral("status")), QByteArray("offline"), 15000);
    const qint64 took = t.elapsed();
    QVERIFY2(took <= withinMs, qPrintable(QStringLiteral("offline after %1 ms").arg(took)));
    QVERIFY(m_engine->waitForExit(15000));
    // Retained: a subscriber arriving later learns it too.
    BusClient later(QStringLiteral("later"), false);
    QVERIFY(later.connectTo(m_brokerPort, Prefix + QStringLiteral("status")));
    QTRY_COMPARE_WITH_TIMEOUT(later.last(Prefix + QStringLiteral("status")), QByteArray("offline"), 5000);
    stopSite();
}

// The first row stays far below the limit and must lose nothing. The second makes 30 changes for
// 10 places, so at least 20 events have to go.
void tst_QMqttBridge::eventsQueuedWhileTheBrokerIsAwayArriveInOrder_data()
{
    QTest::addColumn<int>("queueLimit");
    QTest::addColumn<int>("switches");
    QTest::newRow("within the bound") << 100 << 20;
    QTest::newRow("beyond the bound") << 10 << 30;
}

// The stream and the bus are compared by event id from a marker onwards. The broker is stopped,
// events are made, the broker returns, and then the bus must hold the stream's events in the same
// order, less those the engine counted as dropped.
void tst_QMqttBridge::eventsQueuedWhileTheBrokerIsAwayArriveInOrder()
{
    QFETCH(int, queueLimit);
    QFETCH(int, switches);
    QString error;
    Options o;
    // The subscriber's session and its queued messages outlive the broker's restart.
    o.persistentBroker = true;
    o.queueLimit = queueLimit;
    QVERIFY2(startSite(64, o, &error), qPrintable(error));
    EventStream stream;
    QVERIFY(stream.open(m_apiPort));
    BusClient bus(QStringLiteral("central"), true);
    QVERIFY(bus.connectTo(m_brokerPort, Prefix + QStringLiteral("events")));
    QTRY_VERIFY_WITH_TIMEOUT(bus.isConnected(), 5000);
    // A marker both sides see before the broker goes.
    QCOMPARE(api("PATCH", QStringLiteral("/api/v1/terminals/7"), R"({"talk":false})").status, 200);
    QTRY_VERIFY_WITH_TIMEOUT(!busEvents(bus).isEmpty() && busEvents(bus).last().second == "terminal.status", 5000);
    // Events up to this one are left out on both sides, because the stream and the subscriber did
    // not start at the same moment.
    const quint64 marker = sequenceOf(busEvents(bus).last().first);

    m_broker->stop();
    // The changes begin only when the engine knows that the connection is gone; all of them then
    // go through its queue.
    QTRY_COMPARE_WITH_TIMEOUT(metric("velms_mqtt_connected"), 0, 5000);
    // The marker left talk at false, and this begins with true for i = 0 and alternates, so each
    // request is a real change. The queue is checked afterwards: 20 changes under a limit of 100
    // give min(100, 20) = 20 waiting, 30 under a limit of 10 give min(10, 31) = 10.
    for (int i = 0; i < switches; ++i)
        QCOMPARE(api("PATCH", QStringLiteral("/api/v1/terminals/7"), i % 2 ? R"({"talk":false})" : R"({"talk":true})")
                     .status,
                 200);
    // The API is not held up by the broker: its stream has them all at once.
    QTRY_VERIFY_WITH_TIMEOUT(stream.events().size() >= switches, 5000);
    // Bounded: never more waiting than the limit.
    QCOMPARE(metric("velms_mqtt_events_queued"), qint64(qMin(queueLimit, switches + (switches > queueLimit ? 1 : 0))));
    QVERIFY2(m_broker->start(m_brokerPort, true, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(metric("velms_mqtt_connected"), 1, 10000);
    // An empty queue in the engine does not yet mean that the subscriber has everything, so the
    // received ids are waited for separately.
    QTRY_COMPARE_WITH_TIMEOUT(metric("velms_mqtt_events_queued"), 0, 5000);

    // What the stream told after the marker, in its order; the bus must give the same, less a dropped run.
    auto toldNow = [&] {
        // Built anew at each call, since the stream can still grow while the test waits.
        QList<QByteArray> ids;
        for (const EventStream::Event &e : stream.events()) {
            if (sequenceOf(e.id) > marker)
                ids.append(e.id);
        }
        return ids;
    };
    auto received = [&] {
        // Uses busEvents(), which leaves out repeated deliveries; a duplicate would otherwise
        // upset the counts compared below.
        QList<QByteArray> ids;
        for (const auto &e : busEvents(bus)) {
            if (sequenceOf(e.first) > marker)
                ids.append(e.first);
        }
        return ids;
    };
    const qint64 dropped = metric("velms_mqtt_events_dropped_total");
    QElapsedTimer waited;
    waited.start();
    // A loop of its own instead of a QTRY macro, which would leave the test at the timeout before
    // the two accounts below could be printed.
    while (received().size() != toldNow().size() - int(dropped) && waited.elapsed() < 10000)
        QTest::qWait(50);
    // Both sides' own account of a loss, for whoever looks into one.
    if (received().size() != toldNow().size() - int(dropped)) {
        // The ids the stream has and the bus lacks. In the second row these include the events
        // dropped on purpose.
        QList<QByteArray> missing = toldNow();
        for (const QByteArray &id : received())
            missing.removeAll(id);
        qWarning().noquote() << "missing:" << missing.join(' ') << "\nbroker:" << m_broker->output()
                             << "\nengine:" << m_engine->output();
    }
    QCOMPARE(received().size(), toldNow().size() - int(dropped));
    // Events made at the reconnect (the drop alarm's clearing) reach the two sides at their own pace.
    QTest::qWait(500);
    QTRY_COMPARE_WITH_TIMEOUT(received().size(), toldNow().size() - int(dropped), 5000);
    const QList<QByteArray> told = toldNow();
    QVERIFY(told.size() >= switches);
    const QList<QByteArray> got = received();
    // Decided by the events really told, since alarms can add to the switches: the limit of 100
    // leads here, the limit of 10 to the other branch.
    if (queueLimit >= told.size()) {
        QCOMPARE(dropped, 0);
        QCOMPARE(got, told);
    } else {
        // Every switch was made while the broker was away: all beyond the limit went.
        QVERIFY2(dropped >= switches - queueLimit, qPrintable(QString::number(dropped)));
        // The oldest went: what arrived is the stream with one run of events missing, in the stream's order.
        int at = 0;
        // Skips the common beginning, which is whatever arrived before the gap. With told = a b c
        // d e, dropped = 2 and got = a d e, `at` stops at 1; got from 1 and told from 1 + 2 are
        // both d e. The sizes compared above keep `at` within both lists.
        while (at < got.size() && got.at(at) == told.at(at))
            ++at;
        QCOMPARE(got.mid(at), told.mid(at + int(dropped)));
        // The drop was raised as an alarm, and cleared once the broker returned.
        bool raised = false;
        for (const EventStream::Event &e : stream.events())
            raised
                |= e.name == "alarm.raised" && objectOf(e.data).value(QStringLiteral("subject")).toString() == "MQTT";
        QVERIFY(raised);
        // Asked from the API and not from the stream, because what counts is the state now that
        // the broker is back.
        bool stillActive = false;
        for (const QJsonValue &a :
             api("GET", QStringLiteral("/api/v1/alarms?state=active")).json().value("alarms").toArray())
            stillActive |= a.toObject().value(QStringLiteral("subject")).toString() == "MQTT";
        QVERIFY(!stillActive);
    }
    stopSite();
}

void tst_QMqttBridge::commandsAreTakenOnlyWhenSwitchedOn_data()
{
    QTest::addColumn<bool>("commands");
    QTest::addColumn<QByteArray>("payload");
    // Empty: no answer expected; else the reply's error code, or "" for a terminal in the reply.
    QTest::addColumn<QString>("replyError");
    QTest::addColumn<bool>("switched");
    QTest::newRow("off: ignored") << false << QByteArray(R"({"talk":false})") << QString() << false;
    QTest::newRow("on: applied") << true << QByteArray(R"({"talk":false})") << QStringLiteral("") << true;
    QTest::newRow("on: a wrong type is refused")
        << true << QByteArray(R"({"talk":"no"})") << QStringLiteral("wrong_type") << false;
    QTest::newRow("on: not JSON") << true << QByteArray("talk=0") << QStringLiteral("malformed_json") << false;
}

void tst_QMqttBridge::commandsAreTakenOnlyWhenSwitchedOn()
{
    QFETCH(bool, commands);
    QFETCH(QByteArray, payload);
    QFETCH(QString, replyError);
    QFETCH(bool, switched);
    QString error;
    Options o;
    o.commands = commands;
    QVERIFY2(startSite(65, o, &error), qPrintable(error));
    // The terminal's status before the command; a payload that is ignored or refused must leave it
    // as it was.
    const int before = api("GET", QStringLiteral("/api/v1/terminals/7")).json().value("status").toInt();
    BusClient bus(QStringLiteral("control"), false);
    QVERIFY(bus.connectTo(m_brokerPort, Prefix + QStringLiteral("reply/#")));
    QTRY_VERIFY_WITH_TIMEOUT(bus.isConnected(), 5000);
    // isConnected() turns true when the subscription has been requested, so the broker gets a
    // moment to take it before a reply can be due.
    QTest::qWait(200);
    QVERIFY(bus.publish(Prefix + QStringLiteral("cmd/terminals/7"), payload));
    const QString replyTopic = Prefix + QStringLiteral("reply/terminals/7");
    if (!commands) {
        // That no reply comes can only be shown by waiting for a while.
        QTest::qWait(2000);
        QVERIFY(bus.on(replyTopic).isEmpty());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!bus.on(replyTopic).isEmpty(), 5000);
        // An applied command is answered with the terminal itself, a refused one with an object
        // holding error.code.
        const QJsonObject reply = objectOf(bus.last(replyTopic));
        if (replyError.isEmpty())
            QCOMPARE(reply.value(QStringLiteral("id")).toInt(), 7);
        else
            QCOMPARE(reply.value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toString(),
                     replyError);
    }
    // Read after the reply, so with commands on the engine has already dealt with the message.
    const QJsonObject now = api("GET", QStringLiteral("/api/v1/terminals/7")).json();
    if (switched) {
        QCOMPARE(now.value(QStringLiteral("talk")).toBool(), false);
        // On the wire: the call control's broadcast tells the devices receive-only (3) for terminal 7.
        const QRegularExpression recvOnly(QStringLiteral("rx callctrl zone=\\d+ status=3 count=\\d+ ids=7\\b"));
        // The word boundary in the pattern keeps ids=71 from counting as terminal 7. On a failure
        // the end of the simulator's output is shown.
        QVERIFY2(m_sim->waitFor(recvOnly, 5000) >= 0, qPrintable(m_sim->lines().join('\n').right(2000)));
    } else {
        QCOMPARE(now.value(QStringLiteral("status")).toInt(), before);
    }
    // The path is taken now and the file read after the engine has ended, when it no longer writes
    // to it. stopSite() keeps the data directory.
    const QString dbPath = m_data->filePath(QStringLiteral("VelMs.db"));
    stopSite();
    // The site history names the bus client as the source of the change, and only of an applied one.
    int fromBus = 0;
    {
        // The inner block ends the lifetime of `db` and `q` before removeDatabase(), which Qt
        // requires: a connection still in use there gives a warning and breaks its queries.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("audit"));
        db.setDatabaseName(dbPath);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The source is matched exactly and contains the site id, so this text has to follow if
        // Site changes.
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM SiteHistory WHERE Source = 'MQTT velms-truck1'")));
        QVERIFY(q.next());
        fromBus = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("audit"));
    QCOMPARE(fromBus > 0, switched);
}

void tst_QMqttBridge::retainedCommandIsNotAppliedAgainAtTheNextStart()
{
    QString error;
    Options o;
    o.commands = true;
    QVERIFY2(startSite(68, o, &error), qPrintable(error));
    BusClient bus(QStringLiteral("control"), false);
    // One filter for all that is needed: '+/#' matches the status as well as the reply topics,
    // because '#' also covers the level above it.
    QVERIFY(bus.connectTo(m_brokerPort, Prefix + QStringLiteral("+/#")));
    QTRY_VERIFY_WITH_TIMEOUT(bus.isConnected(), 5000);
    QTest::qWait(200);
    const QString replyTopic = Prefix + QStringLiteral("reply/terminals/7");
    // Sent retained by mistake: taken once, as it is sent.
    QVERIFY(bus.publish(Prefix + QStringLiteral("cmd/terminals/7"), R"({"talk":false})", true));
    // Exactly one reply here is the baseline for the count after the restart.
    QTRY_COMPARE_WITH_TIMEOUT(bus.on(replyTopic).size(), 1, 5000);

    // The engine starts again on the same data directory: the broker hands it the retained command on subscribing.
    m_engine->signal(SIGTERM);
    QVERIFY(m_engine->waitForExit(15000));
    // The last status must have become "offline" before the new engine starts; otherwise the wait
    // for "online" below would be met by the message of the first run.
    QTRY_COMPARE_WITH_TIMEOUT(bus.last(Prefix + QStringLiteral("status")), QByteArray("offline"), 5000);
    // Only the engine is replaced. The broker keeps running and so still holds the retained
    // command.
    m_engine = std::make_unique<AppProcess>();
    QVERIFY(m_engine->start(m_data->path(), {}, {}, QStringLiteral("velmsd")));
    QTRY_COMPARE_WITH_TIMEOUT(bus.last(Prefix + QStringLiteral("status")), QByteArray("online"), 20000);
    // Time for a second reply to show up if the command were taken again; the count must still be
    // one afterwards.
    QTest::qWait(1500);
    QCOMPARE(bus.on(replyTopic).size(), 1);
    stopSite();
}

void tst_QMqttBridge::plainBrokerAcrossTheNetworkIsRefused()
{
    QString error;
    Options o;
    QVERIFY2(startSite(66, o, &error), qPrintable(error));
    stopSite();
    // The same engine told to use a broker on another address without TLS: refused with the reason, the API runs.
    QTemporaryDir data;
    QFile ini(data.filePath(QStringLiteral("VelMs.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // api() and metric() address the engine through this member, so it has to name the port of the
    // engine started below.
    m_apiPort = BrokerProcess::freePort();
    ini.write("[api]\nport=" + QByteArray::number(m_apiPort) + "\ntoken=" + Token
              + "\n[mqtt]\nenabled=true\nhost=10.77.66.2\nsiteId=truck1\n");
    // Closed by hand because `ini` lives until the end of the test, and the engine has to find the
    // complete text on disk.
    ini.close();
    AppProcess engine;
    QVERIFY(engine.start(data.path(), {}, {}, QStringLiteral("velmsd")));
    QVERIFY2(engine.waitForOutput(QStringLiteral("ready:"), 20000), qPrintable(engine.output()));
    // Looked for without a further wait, so the engine has to report the refusal before its
    // "ready:" line.
    QVERIFY2(engine.output().contains(QStringLiteral("message bus not started")), qPrintable(engine.output()));
    QCOMPARE(api("GET", QStringLiteral("/api/v1/system")).status, 200);
    // -1 means that the metric is absent, not that the connection is down, which would read 0. The
    // request just before shows that the API does answer.
    QCOMPARE(metric("velms_mqtt_connected"), -1);
    // This engine is a local object that stopSite() does not know, so the test ends it itself.
    engine.signal(SIGTERM);
    QVERIFY(engine.waitForExit(15000));
}

VELMS_NETNS_TEST_MAIN(tst_QMqttBridge)
#include "tst_QMqttBridge.moc"
