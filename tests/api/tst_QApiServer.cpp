/*
 * Tests the HTTP API from the socket to the facade: each test gets a new facade, a server not yet
 * started and two new tokens, then starts the server with the settings it needs. Device reports go
 * in as UDP frames and are picked up by the facade in the test's own event loop, so tests poll the
 * facade until a report shows before they ask the API for it. Most tests check the answer and then
 * the state behind it, so that a refusal is known to have changed nothing. Answers kept along the
 * way collect in one folder, which an external validator reads after the last test.
 */
#include "ApiClient.h"
#include "ApiTokens.h"
#include "QApiServer.h"
#include "VelHalApi.h"
#include "history/QSiteHistory.h"
#include "support/LinkPort.h"
#include "support/NetNsTestMain.h"
#include "support/TestAppDir.h"
#include "support/TestFrames.h"
#include "support/TestImages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <sys/socket.h>

#include <algorithm>
#include <functional>
#include <memory>

// The API server over a real facade and real sockets inside the test's private network namespace; a plain UDP
// socket plays the device, Qt's network client and raw TCP sockets play the API's clients. Every answer is kept
// and checked against the OpenAPI document's schemas at the end.
class tst_QApiServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Qt Test runs the slots in the order of their declaration. A slot named like a test with
    // _data added fills the rows first; then init, the test and cleanup run once per row.
    void authorisation_data();
    void authorisation();
    void errorsNameTheField_data();
    void errorsNameTheField();
    void badConfigurationChangesNothing();
    void partialConfigurationIsSentWhole();
    void terminalsAddSetRemove();
    void storedTerminalOutsideTheRangeIsListedNotSwitched();
    void terminalRenamedAndSwitchedInOneWrite();
    void bulkTerminalWriteIsWholeOrNothing_data();
    void bulkTerminalWriteIsWholeOrNothing();
    void recordingSwitchAndStatus();
    void alarmsListedAcknowledgedAndStreamed();
    void listsAnswer304ForTheirETag_data();
    void listsAnswer304ForTheirETag();
    void alarmAcknowledgementsAreWholeOrNothing_data();
    void alarmAcknowledgementsAreWholeOrNothing();
    void stationsAndMapAndSystem();
    void mapImageOnlyWithinItsPixelBound_data();
    void mapImageOnlyWithinItsPixelBound();
    void stationListFollowsTheFacadesEventsAtOnce();
    void rateIsCountedPerTokenAndAddress();
    void requestsBeyondTheRateGet429_data();
    void requestsBeyondTheRateGet429();
    void eventStreamReplaysAfterReconnect();
    void slowEventReaderIsDropped();
    void eventClientLeavingIsLetGoAtOnce_data();
    void eventClientLeavingIsLetGoAtOnce();
    void metricsPassPromtool();
    void receiveBufferDropsAreCounted();
    void twoHundredConcurrentClientsAllAnswered();
    void pipelinedWritesAnsweredInOrder();
    void postWithoutBodyHasAnEmptyBody();
    void headIsGetWithoutBody();
    void headersBeyondTheirLimitGet431_data();
    void headersBeyondTheirLimitGet431();
    void idleAndTricklingConnectionsDoNotStarveOthers();
    void endlessHeaderLinesCostNoMemory();
    void reconnectFromAnotherRunGetsTheGapAtOnce_data();
    void reconnectFromAnotherRunGetsTheGapAtOnce();
    void plainHttpBeyondLoopbackIsRefused_data();
    void plainHttpBeyondLoopbackIsRefused();

private:
    // A token left out (a null QByteArray) stands for the read-write token, so a request without
    // credentials cannot be made through this method; authorisation() goes to the client directly
    // for that.
    ApiClient::Answer call(const QByteArray &method, const QString &path, const QByteArray &body = QByteArray(),
                           const QByteArray &token = QByteArray(),
                           const QList<QPair<QByteArray, QByteArray>> &headers = {});
    // Keeps an answer for the schema check: operationId and status select the schema.
    void keep(const QString &operationId, const ApiClient::Answer &a);
    // The same for the data of one stream event, where the schema is named directly because an
    // event has neither operation nor status.
    void keepEvent(const QString &schema, const QByteArray &data);
    // Sends one device report to the link port. It returns once the datagram is sent: the facade
    // knows the station only after the event loop has run, so callers poll getBsConfig.
    void sendReport(int channel);
    // Starts the server on a free port and makes the client for it. `adjust` runs after the
    // defaults are set and can override them. On false there may be no client, so callers must
    // check the result before using call().
    bool startServer(int requestsPerSecond = 100000, const std::function<void(ApiConfig &)> &adjust = {});
    // One raw exchange on a connection of its own: writes `raw`, reads until the server closes or timeoutMs.
    QByteArray exchange(const QByteArray &raw, int timeoutMs = 5000);
    // Reads the raw event stream until `until` appears or timeoutMs pass.
    QByteArray readEvents(const QByteArray &lastEventId, const QByteArray &until, int timeoutMs);

    // The order matters: the server holds a plain pointer to the facade, the facade's database
    // lies in the directory, and the client is bound to the server's port. cleanup() releases them
    // from the last to the first, and destruction of the members would go the same way.
    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<VelHalApi> m_hal;
    std::unique_ptr<QApiServer> m_server;
    std::unique_ptr<ApiClient> m_client;
    // The read-write and the read-only token, generated anew in init() for each test row.
    QByteArray m_rw;
    QByteArray m_ro;
    // Lives as long as the test object, unlike the members above, so that answers of different
    // tests gather here for cleanupTestCase().
    QTemporaryDir m_answers;
    // Numbers the kept records across all tests; it keeps two answers of the same operation from
    // overwriting each other.
    int m_kept = 0;
};

namespace {
// The port reports are sent to, and the one the device's socket shares with the link in
// badConfigurationChangesNothing().
const quint16 kLinkPort = 23458;
const char kSerial[] = "0102030405060708090A0B0C";

// The low 16 bits of v, low byte first: 300 (0x012C) gives 2C 01.
QByteArray le16(int v)
{
    QByteArray b(2, 0);
    b[0] = char(v & 0xFF);
    b[1] = char((v >> 8) & 0xFF);
    return b;
}

// Builds one datagram: five fixed bytes, the command at offset 5, the length at offsets 6 and 7,
// four zero bytes, then the payload. The length counts the 12 header bytes too, so a payload of
// 100 bytes is announced as 112.
QByteArray frame(uchar command, const QByteArray &payload)
{
    // The explicit length takes exactly these five bytes and no terminating zero.
    QByteArray f("\x3B\x61\x7C\x5E\x03", 5);
    f.append(char(command));
    f.append(le16(12 + payload.size()));
    f.append(le16(0));
    f.append(le16(0));
    f.append(payload);
    return f;
}

// Configuration sets the device socket reads before a discovery request the library sends now; -1 when the
// request does not arrive. In the test's namespace the library sends from one socket, and loopback keeps the
// order of one socket's datagrams: whatever it sent before the request is read before it.
int configSetsBeforeDiscovery(QUdpSocket &device, VelHalApi &hal)
{
    // The request serves as an end mark: once it is read, what was sent earlier has been read too,
    // and a count of 0 is a proof without waiting some fixed time for silence.
    if (hal.sendAutoDiscovery() != 0)
        return -1;
    int sets = 0;
    QElapsedTimer t;
    t.start();
    // Gives up after 3 s. Waiting in slices of 100 ms keeps the limit checked even when nothing
    // arrives.
    while (t.elapsed() < 3000) {
        // Datagrams already queued are taken without waiting for a new one to be signalled.
        if (!device.hasPendingDatagrams() && !device.waitForReadyRead(100))
            continue;
        while (device.hasPendingDatagrams()) {
            const QByteArray d = device.receiveDatagram().data();
            // Too short to have a command byte at offset 5; reading d[5] could go past the end.
            if (d.size() < TestFrames::HeaderSize)
                continue;
            // Stops in the middle of the queue: what follows the request stays unread for the next
            // reader of the socket.
            if (uchar(d[5]) == TestFrames::CmdDiscovery)
                return sets;
            if (uchar(d[5]) == TestFrames::CmdConfigSet)
                ++sets;
        }
    }
    return -1;
}
}

void tst_QApiServer::initTestCase()
{
    QVERIFY(m_answers.isValid());
}

void tst_QApiServer::init()
{
    // The directory comes first because the facade opens its database in it.
    m_dir = std::make_unique<TestAppDir>();
    QVERIFY(m_dir->isValid());
    m_hal = std::make_unique<VelHalApi>();
    QCOMPARE(m_hal->VelHalInitial(), 0);
    // Tokens are new for each row, which is why data rows can name a kind of token but not hold
    // one.
    m_rw = ApiTokens::generate();
    m_ro = ApiTokens::generate();
    // Only constructed here. The test starts it, since rate, limits and address differ from test
    // to test.
    m_server = std::make_unique<QApiServer>(m_hal.get());
}

bool tst_QApiServer::startServer(int requestsPerSecond, const std::function<void(ApiConfig &)> &adjust)
{
    ApiConfig config;
    config.enabled = true;
    // Port 0 lets the system choose a free one; the number is read back from the server after the
    // start.
    config.port = 0;
    // The default of 100000 a second keeps the rate limit out of the way of tests that are not
    // about it.
    config.requestsPerSecond = requestsPerSecond;
    if (adjust)
        adjust(config);
    // The reason goes to the log because the caller sees only false.
    QString error;
    if (!m_server->start(config, m_rw, m_ro, &error)) {
        qWarning() << error;
        return false;
    }
    // Made after the start, as the port is not known before.
    m_client = std::make_unique<ApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()));
    return true;
}

void tst_QApiServer::cleanup()
{
    // Users go before what they use: client, server, facade, directory. A facade deleted first
    // would leave the server with a dangling pointer.
    m_client.reset();
    m_server.reset();
    m_hal.reset();
    m_dir.reset();
}

void tst_QApiServer::cleanupTestCase()
{
    // Every kept answer against the document's schemas, by the validator the CI checks the document with.
    // (A run of single test functions may have kept none.)
    if (m_kept == 0)
        return;
    const QString tool = QStringLiteral(VELMS_SOURCE_DIR "/tools/openapi-check");
    // Checked ahead of the run, so that a missing installation is reported with the command that
    // cures it and not as a failed validation.
    QVERIFY2(QFile::exists(tool + "/node_modules/ajv/package.json"),
             "run: npm ci --prefix tools/openapi-check (scripts/test.sh does)");
    QProcess node;
    // The validator's error output joins its normal output, so the failure message below shows
    // both.
    node.setProcessChannelMode(QProcess::MergedChannels);
    // The script gets the document and the folder of records; it looks up each record's schema by
    // the keys written in keep() and keepEvent().
    node.start(
        QStringLiteral("node"),
        { tool + "/check-openapi.mjs", QStringLiteral(VELMS_SOURCE_DIR "/docs/api/openapi.yaml"), m_answers.path() });
    // If the time runs out, the test fails here and the QProcess destructor ends the process.
    QVERIFY(node.waitForFinished(60000));
    const QByteArray out = node.readAll();
    QVERIFY2(node.exitCode() == 0, out.constData());
}

ApiClient::Answer tst_QApiServer::call(const QByteArray &method, const QString &path, const QByteArray &body,
                                       const QByteArray &token, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    // isNull, not isEmpty: a token that is empty but not null is passed on as it is.
    return m_client->request(method, path, token.isNull() ? m_rw : token, body, headers);
}

void tst_QApiServer::keep(const QString &operationId, const ApiClient::Answer &a)
{
    // Writes one record per answer. The body is stored as null when empty, as an object when it
    // parses as one, and as plain text otherwise, for example the metrics text.
    QJsonObject rec { { QStringLiteral("operationId"), operationId }, { QStringLiteral("status"), a.status } };
    const QJsonDocument doc = QJsonDocument::fromJson(a.body);
    rec.insert(QStringLiteral("body"),
               a.body.isEmpty() ? QJsonValue()
                                : (doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(QString::fromUtf8(a.body))));
    // The count is padded to four digits, giving names such as 0001-listStations.json that sort in
    // the order of the requests.
    QFile f(m_answers.filePath(QStringLiteral("%1-%2.json").arg(++m_kept, 4, 10, QLatin1Char('0')).arg(operationId)));
    // In a helper, QVERIFY returns from the helper alone: the test is marked as failed, but its
    // remaining lines still run.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(rec).toJson());
}

void tst_QApiServer::keepEvent(const QString &schema, const QByteArray &data)
{
    // A record with "schema" in place of "operationId" and "status". Data that is not a JSON
    // object becomes an empty object here.
    QJsonObject rec { { QStringLiteral("schema"), schema },
                      { QStringLiteral("body"), QJsonDocument::fromJson(data).object() } };
    // Shares the counter with keep(), so the names of both kinds of record stay distinct.
    QFile f(m_answers.filePath(QStringLiteral("%1-%2.json").arg(++m_kept, 4, 10, QLatin1Char('0')).arg(schema)));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(rec).toJson());
}

void tst_QApiServer::sendReport(int channel)
{
    QUdpSocket out;
    // The payload is text, one "key:value" line per field. Tests rely on the fixed values: DevType
    // 0 decides which fields are configurable, ZoneMagic 3 and JBDepth 80 are expected back as the
    // cached ones. Only the channel varies.
    const QByteArray d = frame(0xA2,
                               QByteArray("Serial:") + kSerial + "\nDevType:0\nVersion:12\nChannel:"
                                   + QByteArray::number(channel) + "\nZoneMagic:3\nIPAddress:127.0.0.1\nJBDepth:80\n");
    // A datagram is sent whole or not at all, so any other count means it did not go out.
    QCOMPARE(out.writeDatagram(d, QHostAddress::LocalHost, kLinkPort), qint64(d.size()));
}

void tst_QApiServer::authorisation_data()
{
    // The token column holds a kind, not a token: this function runs before init() has generated
    // the tokens of the row.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("token"); // "rw", "ro", "none", "wrong", "basic", "prefix"
    QTest::addColumn<int>("status");
    QTest::newRow("no token") << QByteArray("GET") << "/api/v1/stations" << QByteArray() << "none" << 401;
    QTest::newRow("wrong token") << QByteArray("GET") << "/api/v1/stations" << QByteArray() << "wrong" << 401;
    // The right token under "Basic": knowing the token is not enough without the Bearer scheme.
    QTest::newRow("right token, other scheme") << QByteArray("GET") << "/metrics" << QByteArray() << "basic" << 401;
    // One character short of the real token, which a comparison over the shorter length would
    // accept.
    QTest::newRow("a prefix of the token") << QByteArray("GET") << "/metrics" << QByteArray() << "prefix" << 401;
    QTest::newRow("read-only reads") << QByteArray("GET") << "/api/v1/terminals" << QByteArray() << "ro" << 200;
    QTest::newRow("read-only reads metrics") << QByteArray("GET") << "/metrics" << QByteArray() << "ro" << 200;
    // The next two rows send the same request and differ in the token alone, so the difference
    // between 403 and 201 comes from the token's rights.
    QTest::newRow("read-only may not write")
        << QByteArray("POST") << "/api/v1/terminals" << QByteArray(R"({"id":5,"name":"x"})") << "ro" << 403;
    QTest::newRow("read-write writes") << QByteArray("POST") << "/api/v1/terminals"
                                       << QByteArray(R"({"id":5,"name":"x"})") << "rw" << 201;
}

void tst_QApiServer::authorisation()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, token);
    QFETCH(int, status);
    QVERIFY(startServer());
    // Stays null for "none" and "basic"; for "basic" the token travels in a header built by hand.
    QByteArray sent;
    QList<QPair<QByteArray, QByteArray>> headers;
    if (token == "rw")
        sent = m_rw;
    else if (token == "ro")
        sent = m_ro;
    else if (token == "wrong")
        sent = ApiTokens::generate();
    else if (token == "prefix")
        sent = m_rw.left(m_rw.size() - 1);
    else if (token == "basic")
        headers << qMakePair(QByteArray("Authorization"), "Basic " + m_rw);
    // Goes to the client directly, because call() would replace a null token with the read-write
    // one and turn the "none" row into an authorised request.
    const ApiClient::Answer a = m_client->request(method, path, sent, body, headers);
    QCOMPARE(a.status, status);
    if (status == 401) {
        // A 401 has to name the scheme it expects in WWW-Authenticate.
        QVERIFY(a.header("WWW-Authenticate").startsWith("Bearer"));
        QCOMPARE(a.json().value("error").toObject().value("code").toString(), QStringLiteral("unauthorized"));
        // The rows that end in 401 ask for one of two paths, so the operation follows from the
        // path.
        keep(method == "GET" && path == "/metrics" ? "getMetrics" : "listStations", a);
    }
    if (status == 403) {
        // 403 and not 401: the token is known, its rights are too small.
        QCOMPARE(a.json().value("error").toObject().value("code").toString(), QStringLiteral("forbidden"));
        keep("addTerminal", a);
        // Refused means not done.
        QCOMPARE(m_hal->findAllRecord().size(), 0);
    }
    if (status == 201)
        QCOMPARE(m_hal->findAllRecord().size(), 1);
}

void tst_QApiServer::errorsNameTheField_data()
{
    // Each row gives a request and the error it must cause. An empty field means the error
    // concerns the body or path as a whole; an empty operationId means the answer matches no
    // operation and is not kept for the schema check.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("operationId");
    // The path of the station the test registers first, so these rows get past the lookup of the
    // serial and fail for the reason they name.
    const QString config = QStringLiteral("/api/v1/stations/%1/config").arg(kSerial);
    QTest::newRow("unknown serial") << QByteArray("GET") << "/api/v1/stations/FFFFFFFFFFFFFFFFFFFFFFFF" << QByteArray()
                                    << 404 << "not_found"
                                    << "serial"
                                    << "getStation";
    // The serial is unknown while the body is valid, so 404 is about the serial.
    QTest::newRow("config of unknown serial")
        << QByteArray("PATCH") << "/api/v1/stations/ABC/config" << QByteArray(R"({"Channel":5})") << 404 << "not_found"
        << "serial"
        << "setStationConfig";
    QTest::newRow("malformed JSON") << QByteArray("PATCH") << config << QByteArray(R"({"Channel":)") << 400
                                    << "malformed_json" << QString() << "setStationConfig";
    // Well-formed JSON, but an array: it is reported under the same code as text that does not
    // parse.
    QTest::newRow("not an object") << QByteArray("PATCH") << config << QByteArray("[1,2]") << 400 << "malformed_json"
                                   << QString() << "setStationConfig";
    QTest::newRow("out of range") << QByteArray("PATCH") << config << QByteArray(R"({"Channel":101})") << 400
                                  << "out_of_range"
                                  << "Channel"
                                  << "setStationConfig";
    // Zero is refused at the lower end, as 101 is refused for Channel at the upper end.
    QTest::newRow("below range") << QByteArray("PATCH") << config << QByteArray(R"({"JBDepth":0})") << 400
                                 << "out_of_range"
                                 << "JBDepth"
                                 << "setStationConfig";
    // A fraction is refused as a wrong type; rounding it to 7 or 8 would send a value the client
    // did not ask for.
    QTest::newRow("fraction") << QByteArray("PATCH") << config << QByteArray(R"({"Channel":7.5})") << 400
                              << "wrong_type"
                              << "Channel"
                              << "setStationConfig";
    // A number in quotes is not converted.
    QTest::newRow("text for a number") << QByteArray("PATCH") << config << QByteArray(R"({"Channel":"7"})") << 400
                                       << "wrong_type"
                                       << "Channel"
                                       << "setStationConfig";
    QTest::newRow("unknown field") << QByteArray("PATCH") << config << QByteArray(R"({"Chanel":7})") << 400
                                   << "unknown_field"
                                   << "Chanel"
                                   << "setStationConfig";
    // DevID is part of a station's configuration but not writable, and is answered like a name
    // that does not exist.
    QTest::newRow("read-only field") << QByteArray("PATCH") << config << QByteArray(R"({"DevID":7})") << 400
                                     << "unknown_field"
                                     << "DevID"
                                     << "setStationConfig";
    // The reported station has DevType 0. LocalId is a known name that this type does not take,
    // hence a code of its own, different from unknown_field.
    QTest::newRow("field of another device type")
        << QByteArray("PATCH") << config << QByteArray(R"({"LocalId":7})") << 400 << "not_configurable"
        << "LocalId"
        << "setStationConfig";
    // The last part is over 255. Text is the right type for an address, so the error is about the
    // range.
    QTest::newRow("bad address") << QByteArray("PATCH") << config << QByteArray(R"({"Gateway":"10.0.0.256"})") << 400
                                 << "out_of_range"
                                 << "Gateway"
                                 << "setStationConfig";
    // No field is named in the error because none in particular is missing.
    QTest::newRow("empty patch") << QByteArray("PATCH") << config << QByteArray("{}") << 400 << "missing_field"
                                 << QString() << "setStationConfig";
    // 70000 bytes of filler exceed 65536. The body also holds an unknown field "x", so an answer
    // of too_large shows that the size is judged before the contents.
    QTest::newRow("body over 64 KiB") << QByteArray("PATCH") << config
                                      << QByteArray("{\"Channel\":1,\"x\":\"") + QByteArray(70000, 'a') + "\"}" << 413
                                      << "too_large" << QString() << "setStationConfig";
    QTest::newRow("terminal id out of range")
        << QByteArray("POST") << "/api/v1/terminals" << QByteArray(R"({"id":0,"name":"x"})") << 400 << "out_of_range"
        << "id"
        << "addTerminal";
    // One byte per terminal in the call-control record: 300 would switch terminal 44.
    QTest::newRow("terminal id 300") << QByteArray("POST") << "/api/v1/terminals"
                                     << QByteArray(R"({"id":300,"name":"x"})") << 400 << "out_of_range"
                                     << "id"
                                     << "addTerminal";
    QTest::newRow("terminal without name")
        << QByteArray("POST") << "/api/v1/terminals" << QByteArray(R"({"id":3})") << 400 << "missing_field"
        << "name"
        << "addTerminal";
    // A parser that keeps one of two equal keys would hide the conflict; here the repeated key
    // itself is named as the field.
    QTest::newRow("key given twice") << QByteArray("POST") << "/api/v1/terminals"
                                     << QByteArray(R"({"id":8,"name":["a"],"name":["b"]})") << 400 << "malformed_json"
                                     << "name"
                                     << "addTerminal";
    // The test has registered terminal 7 before, so adding it again is a conflict.
    QTest::newRow("duplicate terminal") << QByteArray("POST") << "/api/v1/terminals"
                                        << QByteArray(R"({"id":7,"name":"again"})") << 409 << "duplicate"
                                        << "id"
                                        << "addTerminal";
    QTest::newRow("unknown terminal") << QByteArray("PATCH") << "/api/v1/terminals/99" << QByteArray(R"({"talk":true})")
                                      << 404 << "not_found"
                                      << "id"
                                      << "setTerminal";
    // 1 is not taken for true.
    QTest::newRow("talk not a boolean") << QByteArray("PATCH") << "/api/v1/terminals/7" << QByteArray(R"({"talk":1})")
                                        << 400 << "wrong_type"
                                        << "talk"
                                        << "setTerminal";
    QTest::newRow("remove unknown terminal")
        << QByteArray("DELETE") << "/api/v1/terminals/8" << QByteArray() << 404 << "not_found"
        << "id"
        << "removeTerminal";
    QTest::newRow("recordings without window")
        << QByteArray("GET") << "/api/v1/recordings" << QByteArray() << 400 << "bad_parameter"
        << "from"
        << "listRecordings";
    // 59 days from January 1 to March 1. The plus sign of the offset is written %2B because a bare
    // plus in a query may be read as a space.
    QTest::newRow("recordings window too long")
        << QByteArray("GET") << "/api/v1/recordings?from=2026-01-01T00:00:00%2B08:00&to=2026-03-01T00:00:00%2B08:00"
        << QByteArray() << 400 << "bad_parameter"
        << "to"
        << "listRecordings";
    // The last part has 4 digits where the well-formed id of the next row has 14. A malformed id
    // gives 400, a well-formed one without a recording 404.
    QTest::newRow("recording id malformed")
        << QByteArray("GET") << "/api/v1/recordings/5.0.3.4.2026/audio" << QByteArray() << 400 << "bad_parameter"
        << "id"
        << "getRecordingAudio";
    QTest::newRow("recording missing") << QByteArray("GET") << "/api/v1/recordings/5.0.3.4.20260101120000/audio"
                                       << QByteArray() << 404 << "not_found"
                                       << "id"
                                       << "getRecordingAudio";
    // The misspelt key is reported, not the "on" that is missing because of it.
    QTest::newRow("recording switch without on")
        << QByteArray("PUT") << "/api/v1/recording" << QByteArray(R"({"of":1})") << 400 << "unknown_field"
        << "of"
        << "setRecording";
    // The bad header cannot be given in a column; the test adds it by the name of this row.
    QTest::newRow("bad Last-Event-ID") << QByteArray("GET") << "/api/v1/events" << QByteArray() << 400
                                       << "bad_parameter"
                                       << "Last-Event-ID"
                                       << "streamEvents";
    QTest::newRow("no such path") << QByteArray("GET") << "/api/v1/nothing" << QByteArray() << 404 << "not_found"
                                  << QString() << QString();
}

void tst_QApiServer::errorsNameTheField()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, field);
    QFETCH(QString, operationId);
    // The setup is the same for every row: station kSerial known with channel 7, and terminal 7
    // stored with a name and registered with the manager. Rows with 404 therefore name something
    // else.
    QVERIFY(startServer());
    sendReport(7);
    char serial[SERIAL_BUFFER_SIZE] = {};
    qstrcpy(serial, kSerial);
    // The report has to pass through the event loop first. Without this wait the configuration
    // rows could be answered 404.
    QTRY_VERIFY(m_hal->getBsConfig(serial));
    // A terminal has two parts, the name in the database and the talk and listen state in the
    // manager, and both are set here.
    m_hal->saveTerminalInfoToDB(7, QStringLiteral("七号"));
    m_hal->addTerminalToManager(7);
    QList<QPair<QByteArray, QByteArray>> headers;
    // Must match the row's name exactly: without the header the request would open an event stream
    // instead of failing.
    if (QTest::currentDataTag() == QByteArray("bad Last-Event-ID"))
        headers << qMakePair(QByteArray("Last-Event-ID"), QByteArray("12x"));
    const ApiClient::Answer a = call(method, path, body, QByteArray(), headers);
    // The message carries status and body, since the status alone would not tell which rule
    // refused the request.
    QVERIFY2(a.status == status, qPrintable(QString::number(a.status) + ' ' + QString::fromUtf8(a.body)));
    const QJsonObject error = a.json().value("error").toObject();
    // The error object repeats the HTTP status, and both have to agree.
    QCOMPARE(error.value("status").toInt(), status);
    QCOMPARE(error.value("code").toString(), code);
    QCOMPARE(error.value("field").toString(), field);
    QVERIFY(!error.value("message").toString().isEmpty());
    if (!operationId.isEmpty())
        keep(operationId, a);
}

void tst_QApiServer::badConfigurationChangesNothing()
{
    // The device's socket shares the port only when it is bound before the link's.
    m_server.reset();
    // Released after the server that points to it. Both are made again below, once the device's
    // socket is bound.
    m_hal.reset();
    QUdpSocket device;
    QVERIFY(bindBesideLink(device, QHostAddress(QHostAddress::AnyIPv4), kLinkPort));
    // Joined so that datagrams sent to this group reach the device's socket as well.
    QVERIFY(device.joinMulticastGroup(QHostAddress(QStringLiteral("224.0.0.100"))));
    m_hal = std::make_unique<VelHalApi>();
    QCOMPARE(m_hal->VelHalInitial(), 0);
    m_server = std::make_unique<QApiServer>(m_hal.get());
    QVERIFY(startServer());
    // Gives the cache channel 7, the value that must still be there after the refused request.
    sendReport(7);
    char serial[SERIAL_BUFFER_SIZE] = {};
    qstrcpy(serial, kSerial);
    QTRY_VERIFY(m_hal->getBsConfig(serial));
    // Whatever the library sent so far is out of the way.
    QVERIFY(configSetsBeforeDiscovery(device, *m_hal) >= 0);
    // The first field is fine, the second out of range: nothing of it may reach the cache or the device.
    const ApiClient::Answer a
        = call("PATCH", QStringLiteral("/api/v1/stations/%1/config").arg(kSerial), R"({"Channel":9,"ZoneMagic":500})");
    // Channel 9 alone would be valid. Fields applied one by one as they are checked would leave
    // the 9 behind, which the two checks below would find.
    QCOMPARE(a.status, 400);
    QCOMPARE(a.json().value("error").toObject().value("field").toString(), QStringLiteral("ZoneMagic"));
    QCOMPARE(m_hal->getBsConfig(serial)->Channel, 7);
    // No configuration set arrived ahead of the discovery request, so the refused change was not
    // sent.
    QCOMPARE(configSetsBeforeDiscovery(device, *m_hal), 0);
    // The same device does hear a valid change: the silence above was not deafness.
    QCOMPARE(call("PATCH", QStringLiteral("/api/v1/stations/%1/config").arg(kSerial), R"({"Channel":9})").status, 202);
    // Reads on until the change arrives. Other datagrams on the way are skipped, and the length is
    // tested before byte 5 is read.
    QVERIFY(QTest::qWaitFor(
        [&] {
            while (device.hasPendingDatagrams()) {
                const QByteArray d = device.receiveDatagram().data();
                if (d.size() >= 6 && uchar(d[5]) == 0xA0)
                    return true;
            }
            return false;
        },
        3000));
}

void tst_QApiServer::partialConfigurationIsSentWhole()
{
    // A change of two fields goes to the device as a complete configuration. The answer lists what
    // was sent in "sent" and what the client asked for in "changed".
    QVERIFY(startServer());
    sendReport(7);
    char serial[SERIAL_BUFFER_SIZE] = {};
    qstrcpy(serial, kSerial);
    QTRY_VERIFY(m_hal->getBsConfig(serial));
    const ApiClient::Answer a = call("PATCH", QStringLiteral("/api/v1/stations/%1/config").arg(kSerial),
                                     R"({"Channel":9,"Gateway":"10.1.2.254"})");
    // 202 and not 200: the configuration is on its way, and the device has not confirmed it.
    QCOMPARE(a.status, 202);
    keep("setStationConfig", a);
    const QJsonObject sent = a.json().value("sent").toObject();
    QCOMPARE(sent.value("Channel").toInt(), 9);
    QCOMPARE(sent.value("Gateway").toString(), QStringLiteral("10.1.2.254"));
    // Untouched fields go out as cached.
    QCOMPARE(sent.value("ZoneMagic").toInt(), 3);
    QCOMPARE(sent.value("JBDepth").toInt(), 80);
    QCOMPARE(a.json().value("changed").toArray(), QJsonArray({ "Channel", "Gateway" }));
    // The cache has the new channel already, although no further report came in; the last one said
    // 7.
    QCOMPARE(m_hal->getBsConfig(serial)->Channel, 9);
    // The site history names the API client as the source of the change.
    QSiteHistory::Filter sets;
    // Limited to configuration sets, so other history entries do not disturb the count of one.
    sets.kinds = QStringList { QSiteHistory::KindConfigSet };
    const QList<HistoryEntry> recorded = m_hal->history()->entries(sets);
    QCOMPARE(recorded.size(), 1);
    // The source is "API" with the client's address, which tells the change apart from one made
    // elsewhere.
    QCOMPARE(recorded.first().source, QStringLiteral("API 127.0.0.1"));
    QCOMPARE(recorded.first().changes.first().key, QStringLiteral("Channel"));
}

// A row an older version stored with ID 300: listed (so it can be seen and removed), never switched.
void tst_QApiServer::storedTerminalOutsideTheRangeIsListedNotSwitched()
{
    QVERIFY(startServer());
    {
        // A second connection, named "raw" to keep it apart from the facade's own. It writes the
        // row past the API, which would refuse the id.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        // Has to name the very file the facade uses. SQLite would create an empty database under
        // any other name, and the insert would fail for lack of the Terminal table.
        db.setDatabaseName(m_dir->filePath(QStringLiteral("\\VelMs.db")));
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("insert into Terminal values (300, 'old')")));
    }
    // Outside the block on purpose: the handle must be gone before its connection can be removed.
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    ApiClient::Answer a = call("GET", "/api/v1/terminals/300");
    QCOMPARE(a.status, 200);
    // The row exists in the database alone; the manager has no such terminal, so the status is 0.
    QCOMPARE(a.json().value("status").toInt(), 0);
    // Switching off is refused as well, although the terminal can be read and deleted under the
    // same id.
    a = call("PATCH", "/api/v1/terminals/300", R"({"talk":false})");
    QVERIFY2(a.status == 400, a.body.constData());
    const QJsonObject error = a.json().value("error").toObject();
    QCOMPARE(error.value("code").toString(), QStringLiteral("out_of_range"));
    QCOMPARE(error.value("field").toString(), QStringLiteral("id"));
    QCOMPARE(m_hal->getTerminalStatusByID(300), 0);
    // 300 modulo 256 is 44: this terminal would be hit if the id were cut to one byte.
    QCOMPARE(m_hal->getTerminalStatusByID(44), 0);
    // Removal works outside the range, since it is the way to get rid of such a row.
    a = call("DELETE", "/api/v1/terminals/300");
    QCOMPARE(a.status, 204);
    QCOMPARE(m_hal->findNameById(300), QString());
}

void tst_QApiServer::terminalRenamedAndSwitchedInOneWrite()
{
    QVERIFY(startServer());
    QCOMPARE(call("POST", "/api/v1/terminals", R"({"id":9,"name":"旧名"})").status, 201);
    // Attached after the terminal was added, so the count at the end covers the PATCH requests
    // alone.
    QSignalSpy writes(m_server.get(), &QApiServer::writeApplied);
    ApiClient::Answer a = call("PATCH", "/api/v1/terminals/9", R"({"name":"新名"})");
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json().value("name").toString(), QStringLiteral("新名"));
    QCOMPARE(m_hal->findNameById(9), QStringLiteral("新名"));
    // A rename alone leaves talk and listen as they were.
    QCOMPARE(m_hal->getTerminalStatusByID(9), int(TERMINAL_CALL_SEND_RECV));
    // Name and talk in one request: from talking and listening, talk off leaves listening.
    a = call("PATCH", "/api/v1/terminals/9", R"({"name":"三号","talk":false})");
    QCOMPARE(a.status, 200);
    keep("setTerminal", a);
    QCOMPARE(m_hal->findNameById(9), QStringLiteral("三号"));
    QCOMPARE(m_hal->getTerminalStatusByID(9), int(TERMINAL_CALL_RECV));
    // A bad part refuses the whole change: the name stays.
    a = call("PATCH", "/api/v1/terminals/9", R"({"name":"四号","listen":1})");
    QCOMPARE(a.status, 400);
    QCOMPARE(a.json().value("error").toObject().value("field").toString(), QStringLiteral("listen"));
    QCOMPARE(m_hal->findNameById(9), QStringLiteral("三号"));
    // 65 characters are too many for a name.
    QCOMPARE(call("PATCH", "/api/v1/terminals/9", QByteArray("{\"name\":\"") + QByteArray(65, 'x') + "\"}").status,
             400);
    // Two of the four PATCH requests were accepted. A rename alone is noted as terminal.rename; a
    // rename together with a switch is one terminal.set and not two notes.
    QCOMPARE(writes.size(), 2);
    QCOMPARE(writes.at(0).at(1).toString(), QStringLiteral("terminal.rename"));
    QCOMPARE(writes.at(1).at(1).toString(), QStringLiteral("terminal.set"));
    // The site history has the rename with the client as its source.
    QSiteHistory::Filter filter;
    // Renames are recorded under the same kind as additions. The entries here include the one for
    // the POST, so the loop looks for the one whose earlier value is the old name.
    filter.kinds = QStringList { QString::fromLatin1(QSiteHistory::KindTerminalAdd) };
    bool seen = false;
    for (const HistoryEntry &e : m_hal->history()->entries(filter))
        seen = seen
            || (e.source == QStringLiteral("API 127.0.0.1") && !e.changes.isEmpty()
                && e.changes.first().before == QStringLiteral("旧名"));
    QVERIFY(seen);
}

void tst_QApiServer::bulkTerminalWriteIsWholeOrNothing_data()
{
    // Errors name the entry by its place in the list, counted from 0, as in terminals[1].id.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("field");
    QTest::newRow("all applied") << QByteArray(
        R"({"terminals":[{"id":1,"talk":false},{"id":2,"name":"丙","listen":false}]})")
                                 << 200 << QString();
    // The bad entry stands behind a good one. Entries applied while they are read would leave
    // terminal 1 switched before the error is found.
    QTest::newRow("unknown terminal last")
        << QByteArray(R"({"terminals":[{"id":1,"talk":false},{"id":77,"talk":false}]})") << 404 << "terminals[1].id";
    QTest::newRow("wrong type last") << QByteArray(R"({"terminals":[{"id":2,"name":"丙"},{"id":1,"talk":"no"}]})")
                                     << 400 << "terminals[1].talk";
    QTest::newRow("unknown field") << QByteArray(R"({"terminals":[{"id":1,"talk":false,"volume":3}]})") << 400
                                   << "terminals[0].volume";
    // The second mention is the one reported. Both together could be carried out, but the list is
    // refused all the same.
    QTest::newRow("named twice") << QByteArray(R"({"terminals":[{"id":1,"talk":false},{"id":1,"listen":false}]})")
                                 << 400 << "terminals[1].id";
    // An entry with an id and no change is an error, not skipped.
    QTest::newRow("nothing to change") << QByteArray(R"({"terminals":[{"id":1,"talk":false},{"id":2}]})") << 400
                                       << "terminals[1].id";
    QTest::newRow("empty") << QByteArray(R"({"terminals":[]})") << 400 << "terminals";
    QTest::newRow("no id") << QByteArray(R"({"terminals":[{"talk":false}]})") << 400 << "terminals[0].id";
    // The test puts a name of 65 characters in place of {long}.
    QTest::newRow("name too long") << QByteArray(R"({"terminals":[{"id":1,"talk":false},{"id":2,"name":"{long}"}]})")
                                   << 400 << "terminals[1].name";
}

void tst_QApiServer::bulkTerminalWriteIsWholeOrNothing()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, field);
    QVERIFY(startServer());
    QCOMPARE(call("POST", "/api/v1/terminals", R"({"id":1,"name":"甲"})").status, 201);
    QCOMPARE(call("POST", "/api/v1/terminals", R"({"id":2,"name":"乙"})").status, 201);
    // Attached after both terminals were added, so a refused list must leave it at 0.
    QSignalSpy writes(m_server.get(), &QApiServer::writeApplied);
    const ApiClient::Answer a
        = call("PATCH", "/api/v1/terminals", QByteArray(body).replace("{long}", QByteArray(65, 'x')));
    QCOMPARE(a.status, status);
    if (status == 200) {
        keep("setTerminals", a);
        QCOMPARE(a.json().value("terminals").toArray().size(), 2);
        // Talk off leaves terminal 1 listening; listen off leaves terminal 2 talking.
        QCOMPARE(m_hal->getTerminalStatusByID(1), int(TERMINAL_CALL_RECV));
        QCOMPARE(m_hal->getTerminalStatusByID(2), int(TERMINAL_CALL_SEND));
        QCOMPARE(m_hal->findNameById(2), QStringLiteral("丙"));
        // Two terminals changed, one note: the list counts as one write.
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.at(0).at(1).toString(), QStringLiteral("terminal.bulk"));
        return;
    }
    keep("setTerminals", a);
    QCOMPARE(a.json().value("error").toObject().value("field").toString(), field);
    // Nothing of it applied.
    QCOMPARE(m_hal->getTerminalStatusByID(1), int(TERMINAL_CALL_SEND_RECV));
    QCOMPARE(m_hal->getTerminalStatusByID(2), int(TERMINAL_CALL_SEND_RECV));
    // Only some rows try to rename terminal 2; for the others this holds anyway.
    QCOMPARE(m_hal->findNameById(2), QStringLiteral("乙"));
    QCOMPARE(writes.size(), 0);
}

void tst_QApiServer::terminalsAddSetRemove()
{
    QVERIFY(startServer());
    // Attached before the first write, so that the addition is counted as well.
    QSignalSpy writes(m_server.get(), &QApiServer::writeApplied);
    ApiClient::Answer a = call("POST", "/api/v1/terminals", R"({"id":12,"name":"导播"})");
    QCOMPARE(a.status, 201);
    keep("addTerminal", a);
    // A new terminal starts with both directions on, although the request names neither.
    QCOMPARE(a.json().value("talk").toBool(), true);
    QCOMPARE(a.json().value("listen").toBool(), true);
    QCOMPARE(m_hal->findNameById(12), QStringLiteral("导播"));
    QCOMPARE(m_hal->getTerminalStatusByID(12), int(TERMINAL_CALL_SEND_RECV));

    struct Step
    {
        QByteArray body;
        int status;
    };
    // Each step names what it changes and keeps the rest, so the results build on one another:
    // both on, then listening alone, none, talking alone and both again. The order of the steps
    // therefore matters.
    const Step steps[] = { { R"({"talk":false})", TERMINAL_CALL_RECV },
                           { R"({"listen":false})", TERMINAL_CALL_NONE },
                           { R"({"talk":true})", TERMINAL_CALL_SEND },
                           { R"({"talk":true,"listen":true})", TERMINAL_CALL_SEND_RECV } };
    for (const Step &s : steps) {
        a = call("PATCH", "/api/v1/terminals/12", s.body);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.json().value("status").toInt(), s.status);
        // The answer and the manager are compared separately, as an answer could echo the request
        // without anything being switched.
        QCOMPARE(m_hal->getTerminalStatusByID(12), s.status);
    }
    keep("setTerminal", a);
    a = call("GET", "/api/v1/terminals");
    QCOMPARE(a.status, 200);
    keep("listTerminals", a);
    QCOMPARE(a.json().value("terminals").toArray().size(), 1);
    a = call("GET", "/api/v1/terminals/12");
    keep("getTerminal", a);
    QCOMPARE(a.json().value("name").toString(), QStringLiteral("导播"));

    a = call("DELETE", "/api/v1/terminals/12");
    QCOMPARE(a.status, 204);
    keep("removeTerminal", a);
    QCOMPARE(m_hal->findNameById(12), QString());
    // Removal takes the terminal out of the manager as well as out of the database.
    QCOMPARE(m_hal->getTerminalStatusByID(12), int(TERMINAL_CALL_UNREGISTERED));

    // One note per write, with the client's address.
    QCOMPARE(writes.size(), 6);
    // The six notes are one addition, four switches and one removal; reading requests leave none.
    // The addition comes first and the removal last, at index 5.
    QCOMPARE(writes.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(writes.at(0).at(1).toString(), QStringLiteral("terminal.add"));
    QCOMPARE(writes.at(5).at(1).toString(), QStringLiteral("terminal.remove"));
}

void tst_QApiServer::recordingSwitchAndStatus()
{
    QVERIFY(startServer());
    ApiClient::Answer a = call("PUT", "/api/v1/recording", R"({"on":true})");
    QCOMPARE(a.status, 200);
    keep("setRecording", a);
    QCOMPARE(a.json().value("on").toBool(), true);
    // The facade is asked directly, to see that the switch took effect and was not merely echoed.
    QCOMPARE(m_hal->getReocrdStatus(), 1);
    a = call("GET", "/api/v1/recording");
    keep("getRecording", a);
    QCOMPARE(a.json().value("on").toBool(), true);
    a = call("PUT", "/api/v1/recording", R"({"on":false})");
    QCOMPARE(m_hal->getReocrdStatus(), 0);

    // A window of 19 days without recordings is a valid question and gets 200 with an empty list.
    a = call("GET", "/api/v1/recordings?from=2020-01-01T00:00:00%2B00:00&to=2020-01-20T00:00:00%2B00:00");
    QCOMPARE(a.status, 200);
    keep("listRecordings", a);
    QCOMPARE(a.json().value("recordings").toArray().size(), 0);
}

namespace {
// Returns the data line of the first event with this name, or an empty array when there is none.
// Later events of the same name are not looked at. The name is matched with the line break behind
// it, so a longer name with the same beginning does not match.
QByteArray eventData(const QByteArray &stream, const QByteArray &name)
{
    const QByteArray head = "event: " + name + "\ndata: ";
    const int at = stream.indexOf(head);
    if (at < 0)
        return QByteArray();
    const int from = at + head.size();
    return stream.mid(from, stream.indexOf('\n', from) - from);
}
} // namespace

void tst_QApiServer::alarmsListedAcknowledgedAndStreamed()
{
    QVERIFY(startServer());
    QAlarmModel *alarms = m_hal->alarms();
    // Three alarms cover the states of the list: this one is raised twice, the next stays as it
    // is, and the third is cleared at once.
    const quint64 offline
        = alarms->raise(VelAlarmKind::StationOffline, QString::fromLatin1(kSerial), QStringLiteral("基站离线"));
    const quint64 floor
        = alarms->raise(VelAlarmKind::StorageBelowFloor, QStringLiteral("/data"), QStringLiteral("空间不足"));
    const quint64 gone = alarms->raise(VelAlarmKind::Generic, QStringLiteral("x"), QStringLiteral("临时"));
    QVERIFY(alarms->clearId(gone));
    // Raised again with a new text: a change, not a new alarm.
    QCOMPARE(alarms->raise(VelAlarmKind::StationOffline, QString::fromLatin1(kSerial), QStringLiteral("基站仍离线")),
             offline);

    ApiClient::Answer a = call("GET", "/api/v1/alarms");
    QCOMPARE(a.status, 200);
    keep("listAlarms", a);
    // The first two alarms come first in the order they were raised, and the cleared one stands
    // last.
    QJsonArray list = a.json().value("alarms").toArray();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).toObject().value("id").toVariant().toLongLong(), qint64(offline));
    QCOMPARE(list.at(0).toObject().value("kind").toString(), QStringLiteral("station.offline"));
    QCOMPARE(list.at(0).toObject().value("text").toString(), QStringLiteral("基站仍离线"));
    // The second raise returned the same id and is counted here, while the text is the newer one.
    QCOMPARE(list.at(0).toObject().value("count").toInt(), 2);
    QVERIFY(list.at(0).toObject().value("acknowledgedAt").isNull());
    QCOMPARE(list.at(2).toObject().value("state").toString(), QStringLiteral("cleared"));
    QVERIFY(!list.at(2).toObject().value("clearedAt").isNull());
    // A cleared alarm does not count, though it was never acknowledged.
    QCOMPARE(a.json().value("unacknowledgedCount").toInt(), 2);

    // The read-only token may list but not acknowledge.
    a = call("POST", QStringLiteral("/api/v1/alarms/%1/acknowledge").arg(offline), QByteArray(), m_ro);
    QCOMPARE(a.status, 403);
    // The model is looked at as well: the 403 must have come before the acknowledgement.
    QVERIFY(!alarms->alarm(offline).acknowledged);

    // Attached after the refused request, so the first note belongs to the accepted one.
    QSignalSpy writes(m_server.get(), &QApiServer::writeApplied);
    a = call("POST", QStringLiteral("/api/v1/alarms/%1/acknowledge").arg(offline));
    QCOMPARE(a.status, 200);
    keep("acknowledgeAlarm", a);
    QCOMPARE(a.json().value("state").toString(), QStringLiteral("acknowledged"));
    QVERIFY(alarms->alarm(offline).acknowledged);
    // Again: the same answer, nothing recorded twice.
    a = call("POST", QStringLiteral("/api/v1/alarms/%1/acknowledge").arg(offline));
    QCOMPARE(a.status, 200);
    // The repeated request succeeds without a second note, so a client may safely send it again
    // after a lost answer.
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(writes.at(0).at(1).toString(), QStringLiteral("alarm.acknowledge"));

    // Acknowledging all takes the one left; the cleared one is not touched.
    a = call("POST", QStringLiteral("/api/v1/alarms/acknowledge"));
    QCOMPARE(a.status, 200);
    keep("acknowledgeAlarms", a);
    // Holds the alarms this request acknowledged, not those that already were.
    list = a.json().value("acknowledged").toArray();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).toObject().value("id").toVariant().toLongLong(), qint64(floor));
    QCOMPARE(alarms->unacknowledgedCount(), 0);
    a = call("GET", "/api/v1/alarms?state=acknowledged");
    QCOMPARE(a.json().value("alarms").toArray().size(), 2);
    // An unknown state is refused; an empty list would hide the typing error.
    QCOMPARE(call("GET", "/api/v1/alarms?state=open").status, 400);

    // The site history names the client of each acknowledgement.
    QSiteHistory::Filter filter;
    filter.kinds = QStringList { QString::fromLatin1(QSiteHistory::KindAlarmAcknowledge) };
    const QList<HistoryEntry> entries = m_hal->history()->entries(filter);
    // One entry per alarm, though one was acknowledged by its id and the other together with the
    // rest.
    QCOMPARE(entries.size(), 2);
    for (const HistoryEntry &e : entries)
        QCOMPARE(e.source, QStringLiteral("API 127.0.0.1"));

    // The stream tells each step by its name, with the alarm as the list shows it.
    QVERIFY(alarms->clearId(floor));
    // Event ids have the form run-number. Starting from number 0 replays the run from its first
    // event, and reading stops once the id of the newest event has come in.
    const QByteArray run = m_server->instanceId();
    const QByteArray all
        = readEvents(run + "-0", "id: " + run + '-' + QByteArray::number(m_server->lastEventId()) + '\n', 5000);
    for (const char *name : { "alarm.raised", "alarm.changed", "alarm.acknowledged", "alarm.cleared" }) {
        const QByteArray data = eventData(all, name);
        QVERIFY2(!data.isEmpty(), name);
        // The four events share one schema, since each carries the alarm as a whole.
        keepEvent("Alarm", data);
    }
    QCOMPARE(QJsonDocument::fromJson(eventData(all, "alarm.changed")).object().value("text").toString(),
             QStringLiteral("基站仍离线"));
    // The first acknowledgement in the stream is the one made by id; the one for all came later.
    QCOMPARE(
        QJsonDocument::fromJson(eventData(all, "alarm.acknowledged")).object().value("id").toVariant().toLongLong(),
        qint64(offline));
    // The last alarm.cleared is meant: the first belongs to the alarm cleared at the start, before
    // anything was acknowledged.
    QVERIFY(all.indexOf("event: alarm.acknowledged") < all.lastIndexOf("event: alarm.cleared"));
}

void tst_QApiServer::listsAnswer304ForTheirETag_data()
{
    QTest::addColumn<QString>("path");
    // How the list is changed between two reads.
    QTest::addColumn<int>("change");
    // The number picks the change made between two reads: 0 stores a terminal, 1 raises an alarm,
    // and -1 makes none and ends the test after the comparisons of the tag.
    QTest::newRow("terminals") << "/api/v1/terminals" << 0;
    QTest::newRow("alarms") << "/api/v1/alarms" << 1;
    QTest::newRow("map") << "/api/v1/map" << -1;
    QTest::newRow("recordings") << "/api/v1/recordings?from=2020-01-01T00:00:00%2B00:00&to=2020-01-20T00:00:00%2B00:00"
                                << -1;
    QTest::newRow("stations") << "/api/v1/stations" << -1;
}

void tst_QApiServer::listsAnswer304ForTheirETag()
{
    QFETCH(QString, path);
    QFETCH(int, change);
    QVERIFY(startServer());
    ApiClient::Answer a = call("GET", path);
    QCOMPARE(a.status, 200);
    const QByteArray tag = a.header("ETag");
    // 34 characters: 32 of the tag itself and the two quotes around it.
    QVERIFY2(tag.startsWith('"') && tag.endsWith('"') && tag.size() == 34, tag.constData());

    struct Ask
    {
        QByteArray ifNoneMatch;
        int status;
    };
    // The tag alone, in its weak form, as the second of a list, and the star all match. The last
    // entry is the tag shortened by one character inside its quotes, which must not match: tags
    // are compared whole.
    const Ask asks[] = { { tag, 304 }, { "W/" + tag, 304 },  { "\"other\", " + tag, 304 },
                         { "*", 304 }, { "\"other\"", 200 }, { tag.left(tag.size() - 2) + '"', 200 } };
    for (const Ask &ask : asks) {
        a = call("GET", path, QByteArray(), QByteArray(), { { "If-None-Match", ask.ifNoneMatch } });
        QVERIFY2(a.status == ask.status, ask.ifNoneMatch.constData());
        // A 304 names the tag too, and it stays the same as long as the list does.
        QCOMPARE(a.header("ETag"), tag);
        if (ask.status == 304)
            QVERIFY(a.body.isEmpty());
    }
    if (change < 0)
        return;
    // After a change the old tag no longer matches: the new list comes whole, with a new tag.
    if (change == 0)
        m_hal->saveTerminalInfoToDB(7, QStringLiteral("新"));
    else
        m_hal->alarms()->raise(VelAlarmKind::Generic, QStringLiteral("etag"), QStringLiteral("变化"));
    // Asks with the tag from before the change.
    a = call("GET", path, QByteArray(), QByteArray(), { { "If-None-Match", tag } });
    QCOMPARE(a.status, 200);
    QVERIFY(!a.body.isEmpty());
    QVERIFY(a.header("ETag") != tag);
}

void tst_QApiServer::alarmAcknowledgementsAreWholeOrNothing_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // {a} an active alarm, {c} a cleared one.
    QTest::newRow("unknown id beside a good one") << QByteArray(R"({"ids":[{a},999]})") << 404 << "not_found";
    // A cleared alarm gives 409, an id that does not exist 404. In both rows the first id is good,
    // so acknowledging while reading the list would show.
    QTest::newRow("cleared id beside a good one") << QByteArray(R"({"ids":[{a},{c}]})") << 409 << "alarm_cleared";
    QTest::newRow("named twice") << QByteArray(R"({"ids":[{a},{a}]})") << 400 << "out_of_range";
    QTest::newRow("empty list") << QByteArray(R"({"ids":[]})") << 400 << "out_of_range";
    QTest::newRow("fraction") << QByteArray(R"({"ids":[1.5]})") << 400 << "wrong_type";
    // The right id, but in quotes: it is not converted to a number.
    QTest::newRow("text id") << QByteArray(R"({"ids":["{a}"]})") << 400 << "wrong_type";
    QTest::newRow("unknown field") << QByteArray(R"({"all":true})") << 400 << "unknown_field";
    QTest::newRow("not json") << QByteArray("ids=1") << 400 << "malformed_json";
}

void tst_QApiServer::alarmAcknowledgementsAreWholeOrNothing()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    QVERIFY(startServer());
    QAlarmModel *alarms = m_hal->alarms();
    const quint64 active = alarms->raise(VelAlarmKind::Generic, QStringLiteral("a"), QStringLiteral("甲"));
    const quint64 cleared = alarms->raise(VelAlarmKind::Generic, QStringLiteral("b"), QStringLiteral("乙"));
    QVERIFY(alarms->clearId(cleared));
    QSignalSpy writes(m_server.get(), &QApiServer::writeApplied);
    // The ids are known only once the alarms are raised, so they are filled in here. Rows without
    // a placeholder pass through unchanged.
    const QByteArray text
        = QByteArray(body).replace("{a}", QByteArray::number(active)).replace("{c}", QByteArray::number(cleared));
    const ApiClient::Answer a = call("POST", QStringLiteral("/api/v1/alarms/acknowledge"), text);
    QCOMPARE(a.status, status);
    QCOMPARE(a.json().value("error").toObject().value("code").toString(), code);
    // Common to all rows: the active alarm is untouched and no write is noted, whichever entry was
    // wrong.
    QVERIFY(!alarms->alarm(active).acknowledged);
    QCOMPARE(writes.size(), 0);
    // One alarm by path: an unknown id and a cleared one.
    QCOMPARE(call("POST", "/api/v1/alarms/999/acknowledge").status, 404);
    QCOMPARE(call("POST", QStringLiteral("/api/v1/alarms/%1/acknowledge").arg(cleared)).status, 409);
    // An id that is no number is answered like an unknown one in the path, whereas a wrong type in
    // the body gives 400.
    QCOMPARE(call("POST", "/api/v1/alarms/x1/acknowledge").status, 404);
}

void tst_QApiServer::mapImageOnlyWithinItsPixelBound_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<int>("status");
    QTest::newRow("a map") << TestImages::png(QSize(180, 95)) << 200;
    // 20000 x 20000 are 400 million pixels, about 1.6 GB at four bytes each once decoded. The
    // declared size has to be judged before that.
    QTest::newRow("a header declaring 20000 x 20000 pixels") << TestImages::hugePng(20000, 20000) << 404;
}

void tst_QApiServer::mapImageOnlyWithinItsPixelBound()
{
    QFETCH(QByteArray, picture);
    QFETCH(int, status);
    QVERIFY(startServer());
    // The picture is put straight at the path the facade names. Its folder may not exist yet,
    // hence the mkpath.
    QFile map(m_hal->getPanoBsMapBackgroundPath());
    QVERIFY(QDir().mkpath(QFileInfo(map).absolutePath()));
    QVERIFY(map.open(QIODevice::WriteOnly) && map.write(picture) == picture.size());
    // Closed before the request, so that the data is written out by the time the server reads the
    // picture.
    map.close();
    const ApiClient::Answer a = call("GET", "/api/v1/map/image");
    QCOMPARE(a.status, status);
    if (status == 200) {
        // The picture is handed out byte for byte, not encoded again.
        QCOMPARE(a.body, picture);
    } else {
        QVERIFY2(a.body.contains("too large"), a.body.constData());
        keep("getMapImage", a); // the schemas describe JSON answers only
    }
}

void tst_QApiServer::stationsAndMapAndSystem()
{
    QVERIFY(startServer());
    sendReport(7);
    char serial[SERIAL_BUFFER_SIZE] = {};
    qstrcpy(serial, kSerial);
    QTRY_VERIFY(m_hal->getBsConfig(serial));
    // Places the station on the map in maintenance. The station list takes "maintenance" from this
    // placement, as the report says nothing about it.
    QCOMPARE(m_hal->AddPanoBs(kSerial, 10, 20, 30, 40, "on.png", "off.png", "mt.png", PANO_DEV_USE_MAINTENANCE,
                              QStringLiteral("甲站")),
             0);

    ApiClient::Answer a = call("GET", "/api/v1/stations");
    QCOMPARE(a.status, 200);
    keep("listStations", a);
    const QJsonArray stations = a.json().value("stations").toArray();
    QCOMPARE(stations.size(), 1);
    const QJsonObject st = stations.at(0).toObject();
    QCOMPARE(st.value("serial").toString(), QString::fromLatin1(kSerial));
    QCOMPARE(st.value("online").toBool(), true);
    QCOMPARE(st.value("address").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(st.value("maintenance").toBool(), true);
    QCOMPARE(st.value("config").toObject().value("Channel").toInt(), 7);
    // lastSeen is compared with a tolerance of 5 s, since the report is a little older than the
    // question.
    const QDateTime lastSeen = QDateTime::fromString(st.value("lastSeen").toString(), Qt::ISODate);
    QVERIFY2(qAbs(lastSeen.secsTo(QDateTime::currentDateTime())) < 5, qPrintable(st.value("lastSeen").toString()));
    // The time must end in a numeric offset such as +08:00; a local time without one would be
    // ambiguous for a client elsewhere.
    QVERIFY2(QRegularExpression("[+-]\\d\\d:\\d\\d$").match(st.value("lastSeen").toString()).hasMatch(),
             qPrintable(st.value("lastSeen").toString()));

    a = call("GET", QStringLiteral("/api/v1/stations/%1").arg(kSerial));
    QCOMPARE(a.status, 200);
    keep("getStation", a);

    a = call("GET", "/api/v1/map");
    QCOMPARE(a.status, 200);
    keep("getMap", a);
    // The four numbers of the placement were 10, 20, 30, 40; the first and the last are enough to
    // notice a mix-up at either end.
    const QJsonObject placed = a.json().value("placements").toArray().at(0).toObject();
    QCOMPARE(placed.value("x").toInt(), 10);
    QCOMPARE(placed.value("height").toInt(), 40);
    QCOMPARE(placed.value("name").toString(), QStringLiteral("甲站"));

    a = call("GET", "/api/v1/system");
    QCOMPARE(a.status, 200);
    keep("getSystem", a);
    QCOMPARE(a.json().value("version").toString(), QStringLiteral(VELMS_VERSION));
    QCOMPARE(a.json().value("linkUp").toBool(), true);
    QCOMPARE(a.json().value("version").toString(), QStringLiteral(VELMS_VERSION));
    QVERIFY(a.json().value("diskFreeBytes").toDouble() > 0);

    // 202: the request goes out to the network, and answers from devices come later as reports.
    a = call("POST", "/api/v1/discovery");
    QCOMPARE(a.status, 202);
    keep("sendDiscovery", a);
}

void tst_QApiServer::stationListFollowsTheFacadesEventsAtOnce()
{
    QVERIFY(startServer());
    // Started before the first request, so it shows at least the age of the kept answer. As long
    // as it is below the maximum age, a new list can only be due to the event.
    QElapsedTimer sinceKept;
    sinceKept.start();
    ApiClient::Answer a = call("GET", "/api/v1/stations");
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json().value("stations").toArray().size(), 0);
    const QByteArray emptyTag = a.header("ETag");
    // The kept answer is served again while nothing happened.
    a = call("GET", "/api/v1/stations", QByteArray(), QByteArray(), { { "If-None-Match", emptyTag } });
    QCOMPARE(a.status, 304);

    // A station registers: the next answer has it, well before the kept one would have aged out.
    sendReport(7);
    char serial[SERIAL_BUFFER_SIZE] = {};
    qstrcpy(serial, kSerial);
    QTRY_VERIFY(m_hal->getBsConfig(serial));
    // Asks with the tag of the empty list: a kept answer served for too long would show as 304.
    a = call("GET", "/api/v1/stations", QByteArray(), QByteArray(), { { "If-None-Match", emptyTag } });
    // On a machine too slow for this proof the test fails with a message that says so, instead of
    // passing by mere ageing.
    QVERIFY2(sinceKept.elapsed() < ApiStationSnapshot::DefaultMaxAgeMs,
             qPrintable(QStringLiteral("too slow to tell the event from the age: %1 ms").arg(sinceKept.elapsed())));
    QCOMPARE(a.status, 200);
    const QJsonArray stations = a.json().value("stations").toArray();
    QCOMPARE(stations.size(), 1);
    QCOMPARE(stations.at(0).toObject().value("serial").toString(), QString::fromLatin1(kSerial));
    QCOMPARE(stations.at(0).toObject().value("config").toObject().value("Channel").toInt(), 7);
    keep("listStations", a);

    // What has no event (here a new channel in a later report) shows once the kept answer ages out.
    sendReport(9);
    // First the cache, then the API: once the facade has channel 9, any further delay is that of
    // the kept list.
    QTRY_COMPARE(m_hal->getBsConfig(serial)->Channel, 9);
    // Asks again and again for up to twice the maximum age, which leaves a full period in reserve.
    QTRY_COMPARE_WITH_TIMEOUT(call("GET", "/api/v1/stations")
                                  .json()
                                  .value("stations")
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value("config")
                                  .toObject()
                                  .value("Channel")
                                  .toInt(),
                              9, int(2 * ApiStationSnapshot::DefaultMaxAgeMs));
}

void tst_QApiServer::rateIsCountedPerTokenAndAddress()
{
    // Small enough to use up three counts within one second.
    constexpr int Rate = 5;
    QVERIFY(startServer(Rate));
    const QByteArray wrong = ApiTokens::generate();
    // Within one second from one address: each token has its own count, and requests without a valid token
    // share a third one.
    struct Client
    {
        QByteArray token;
        int passed;
    };
    // The status a client gets while its count lasts. The wrong token gets 401 until then and 429
    // afterwards, so failed attempts are limited too.
    QVector<Client> clients { { m_rw, 200 }, { m_ro, 200 }, { wrong, 401 } };
    QElapsedTimer t;
    t.start();
    // Rounds 0 to 4 pass and rounds 5 and 6 are refused, for each of the three. With one count per
    // address the sixth request, the last of round 1, would already get 429.
    for (int round = 0; round < Rate + 2; ++round) {
        for (const Client &c : qAsConst(clients)) {
            const ApiClient::Answer a = call("GET", "/api/v1/system", QByteArray(), c.token);
            QCOMPARE(a.status, round < Rate ? c.passed : 429);
        }
    }
    // All 21 requests must fall in one window. Had a second gone by, a count could have started
    // anew.
    QVERIFY2(t.elapsed() < 900, qPrintable(QStringLiteral("too slow for one window: %1 ms").arg(t.elapsed())));
}

void tst_QApiServer::requestsBeyondTheRateGet429_data()
{
    QTest::addColumn<int>("rate");
    // A small rate and a larger one, as a limit could hold at one and let extra requests through
    // at the other.
    QTest::newRow("2 per second") << 2;
    QTest::newRow("50 per second") << 50;
}

void tst_QApiServer::requestsBeyondTheRateGet429()
{
    QFETCH(int, rate);
    QVERIFY(startServer(rate));
    // As fast as the client goes for a second: no more than the rate pass in it, not even at the start.
    int ok = 0;
    int sent = 0;
    ApiClient::Answer refused;
    QElapsedTimer t;
    t.start();
    // Sends one request after another and stops at 900 ms, short of the full second.
    while (t.elapsed() < 900) {
        const ApiClient::Answer a = call("GET", "/api/v1/system");
        // An answer that comes after the full second may belong to the next window, so it is not
        // counted.
        if (t.elapsed() >= 1000)
            break;
        ++sent;
        if (a.status == 200)
            ++ok;
        else if (a.status == 429)
            refused = a;
    }
    // Without more requests than the rate nothing would have been refused, and the test would
    // prove nothing.
    QVERIFY2(sent > rate, qPrintable(QStringLiteral("only %1 sent").arg(sent)));
    // Exactly the rate: fewer would be too strict, more would be a burst at the start.
    QCOMPARE(ok, rate);
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.header("Retry-After"), QByteArray("1"));
    QCOMPARE(refused.json().value("error").toObject().value("code").toString(), QStringLiteral("too_many_requests"));
    keep("listStations", refused);
    // A little over a second later the window has passed and requests are served again.
    QTest::qWait(1100);
    QCOMPARE(call("GET", "/api/v1/system").status, 200);
}

QByteArray tst_QApiServer::readEvents(const QByteArray &lastEventId, const QByteArray &until, int timeoutMs)
{
    // A raw socket, because the stream does not end by itself and a client waiting for a complete
    // answer would get none. The connection closes when this method returns.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(m_server->port()));
    if (!s.waitForConnected(3000))
        return "no connection";
    QByteArray req = "GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + m_ro + "\r\n";
    if (!lastEventId.isEmpty())
        req += "Last-Event-ID: " + lastEventId + "\r\n";
    s.write(req + "\r\n");
    QByteArray got;
    // What arrived by then is the answer either way: the caller compares it.
    (void)QTest::qWaitFor(
        [&] {
            // New bytes are added to what came before and the whole is searched, so a mark split
            // over two reads is still found.
            got += s.readAll();
            return got.contains(until);
        },
        timeoutMs);
    return got;
}

void tst_QApiServer::eventStreamReplaysAfterReconnect()
{
    QVERIFY(startServer());
    // Events from the facade: terminal changes and the recording switch.
    m_hal->addTerminalToManager(3);
    m_hal->setTerminalStatusByID(3, TERMINAL_CALL_SEND);
    m_hal->openRecord();
    const quint64 last = m_server->lastEventId();
    // One event per call: 1 for the new terminal, 2 for its status, 3 for the recording.
    QCOMPARE(last, quint64(3));

    // Replay of everything after event 1; every id names this run of the server.
    const QByteArray run = m_server->instanceId();
    // Says that event 1 was seen, so the replay has to begin with 2.
    QByteArray got = readEvents(run + "-1", "event: recording.switched", 5000);
    QVERIFY2(got.startsWith("HTTP/1.1 200"), got.constData());
    QVERIFY2(got.contains("Content-Type: text/event-stream"), got.constData());
    QVERIFY2(!got.contains("id: " + run + "-1\n"), got.constData());
    QVERIFY2(!got.contains("replay.gap"), got.constData());
    // The exact layout of an event: id, name, then the data on a single line.
    const QByteArray second = "id: " + run + "-2\nevent: terminal.status\ndata: ";
    QVERIFY2(got.contains(second + '{'), got.constData());
    QVERIFY2(got.contains("id: " + run + "-3\nevent: recording.switched\ndata: {"), got.constData());
    // The data runs from behind this head to the next line break.
    const int dataAt = got.indexOf(second) + second.size();
    const QByteArray data = got.mid(dataAt, got.indexOf('\n', dataAt) - dataAt);
    const QJsonObject ev = QJsonDocument::fromJson(data).object();
    QCOMPARE(ev.value("id").toInt(), 3);
    // The id inside the data is the terminal's number, which happens to equal the number of the
    // newest event here.
    QCOMPARE(ev.value("status").toInt(), int(TERMINAL_CALL_SEND));
    QCOMPARE(ev.value("talk").toBool(), true);
    QCOMPARE(ev.value("listen").toBool(), false);
    keepEvent("EventTerminal", data);

    // Live: an event after the connection was opened arrives on it.
    QTcpSocket live;
    live.connectToHost(QHostAddress::LocalHost, quint16(m_server->port()));
    QVERIFY(live.waitForConnected(3000));
    live.write("GET /api/v1/events HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + m_rw + "\r\n\r\n");
    QByteArray liveGot;
    QVERIFY(QTest::qWaitFor(
        [&] {
            liveGot += live.readAll();
            // The blank line ends the answer's header. After it the stream is open, and what
            // follows is events.
            return liveGot.contains("\r\n\r\n");
        },
        3000));
    // At least one: the connection of readEvents() above may still be counted.
    QTRY_VERIFY(m_server->eventClients() >= 1);
    // Event 4 is made after the connection was opened, so it can reach the client only live. No
    // Last-Event-ID was sent.
    m_hal->closeRecord();
    QVERIFY(QTest::qWaitFor(
        [&] {
            liveGot += live.readAll();
            return liveGot.contains("id: " + run + "-4\nevent: recording.switched");
        },
        5000));
    live.abort();

    // An id older than the ring: the gap is announced first. A ring of 1024 is passed by terminal changes.
    for (int i = 0; i < 1100; ++i)
        m_hal->setTerminalStatusByID(3, TERMINAL_CALL_STATUS(i % 2 ? TERMINAL_CALL_SEND : TERMINAL_CALL_NONE));
    // Event 2 has fallen out of the ring after 1100 further ones. Reading goes on up to the newest
    // id, so the replay is complete before it is checked.
    got = readEvents(run + "-2", "id: " + run + '-' + QByteArray::number(m_server->lastEventId()) + "\n", 5000);
    QVERIFY2(got.contains("event: replay.gap\ndata: {\"oldestId\":"), got.left(400).constData());
    // The gap has to come ahead of the first replayed event, so that the client can discard its
    // state before it applies what follows.
    QVERIFY(got.indexOf("replay.gap") < got.indexOf("id: "));
    const int gapAt = got.indexOf("event: replay.gap\ndata: ") + int(qstrlen("event: replay.gap\ndata: "));
    keepEvent("EventReplayGap", got.mid(gapAt, got.indexOf('\n', gapAt) - gapAt));
}

void tst_QApiServer::slowEventReaderIsDropped()
{
    QVERIFY(startServer());
    // A client that connects and then never reads: once it lags beyond its allowance it is sent away and the
    // server's count of stream clients goes back to zero.
    QTcpSocket s;
    // Qt stops taking data from the system once its own buffer is full. With a limit of one byte
    // the system's buffers fill up and the server can send no more.
    s.setReadBufferSize(1);
    s.connectToHost(QHostAddress::LocalHost, quint16(m_server->port()));
    QVERIFY(s.waitForConnected(3000));
    s.write("GET /api/v1/events HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + m_ro + "\r\n\r\n");
    QTRY_COMPARE(m_server->eventClients(), 1);
    m_hal->addTerminalToManager(3);
    // One event carries 60000 bytes, so a round of 20 is about 1.2 MB.
    const QByteArray big(60000, 'x');
    // Large events fill the socket buffers; the reader lags and is dropped.
    for (int round = 0; round < 400 && m_server->eventClients() > 0; ++round) {
        for (int i = 0; i < 20; ++i)
            m_server->publish(QStringLiteral("station.config"),
                              { { QStringLiteral("serial"), QString::fromLatin1(big) } });
        // Gives the event loop time to run, so that the drop can be noticed between two rounds. At
        // most 400 rounds are made, fewer if the reader is gone before.
        QTest::qWait(20);
    }
    // The count may fall a little after the last event; the test allows 15 s for it.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->eventClients(), 0, 15000);
}

void tst_QApiServer::eventClientLeavingIsLetGoAtOnce_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("closed") << false;
    QTest::newRow("reset") << true;
}

void tst_QApiServer::eventClientLeavingIsLetGoAtOnce()
{
    QFETCH(bool, reset);
    QVERIFY(startServer());
    // Two clients wait on the stream with nothing to read (the keep-alive comes only after 15 s); one leaves.
    QTcpSocket stays, leaves;
    // Collects what the staying client receives over the whole test, as an event may arrive in
    // pieces.
    QByteArray staysGot;
    for (QTcpSocket *s : { &stays, &leaves }) {
        s->connectToHost(QHostAddress::LocalHost, quint16(m_server->port()));
        QVERIFY(s->waitForConnected(3000));
        s->write("GET /api/v1/events HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + m_ro + "\r\n\r\n");
        // Waits for the first bytes of the answer: the request has then been handled and the
        // stream opened.
        QVERIFY(QTest::qWaitFor([s] { return s->bytesAvailable() > 0; }, 3000));
    }
    staysGot = stays.readAll();
    QTRY_COMPARE(m_server->eventClients(), 2);
    // Both streams have gone to sleep by now: their first pull found nothing.
    QTest::qWait(300);
    if (reset) {
        // Lingering on with a time of zero makes the close send a reset instead of the ordinary
        // end of the connection, which the server learns of in another way.
        const linger hard { 1, 0 };
        QCOMPARE(::setsockopt(int(leaves.socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
    }
    QElapsedTimer t;
    t.start();
    // Closes at once in both rows; the option above decides how the server gets to know.
    leaves.abort();
    // One second is far below the 15 s of the keep-alive, so a failed write of that cannot be what
    // revealed the client's leaving.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->eventClients(), 1, 1000);
    qInfo("let go %lld ms after the client left", t.elapsed());
    // The one that stayed still sleeps soundly and hears the next event.
    m_hal->openRecord();
    QVERIFY(QTest::qWaitFor(
        [&] {
            staysGot += stays.readAll();
            return staysGot.contains("event: recording.switched");
        },
        3000));
    // The second client is still counted after the event, so letting one go did not take the other
    // along.
    QCOMPARE(m_server->eventClients(), 1);
}

namespace {
// Sample lines of the metrics text by series ("name{labels}") and value.
QMap<QByteArray, double> metricSamples(const QByteArray &text)
{
    // Lines that are empty or begin with # are skipped. The split is at the last space, because a
    // label's value may hold spaces: "velms_stations_registered 1" gives the series and 1.
    QMap<QByteArray, double> out;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int space = line.lastIndexOf(' ');
        out.insert(line.left(space), line.mid(space + 1).toDouble());
    }
    return out;
}
}

void tst_QApiServer::metricsPassPromtool()
{
    QVERIFY(startServer());
    // Taken before the report is sent, and `after` once it is known: the time the report was seen
    // must lie between the two.
    const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    sendReport(7);
    char serial[SERIAL_BUFFER_SIZE] = {};
    qstrcpy(serial, kSerial);
    QTRY_VERIFY(m_hal->getBsConfig(serial));
    const double after = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    // From here to the metrics request, each call adds to a count checked below: one unknown path,
    // two lists, one list with a wrong token, one broken configuration.
    QCOMPARE(call("GET", "/api/v1/nothing").status, 404);
    QCOMPARE(call("GET", "/api/v1/stations", QByteArray(), m_ro).status, 200);
    QCOMPARE(call("GET", "/api/v1/stations", QByteArray(), m_ro).status, 200);
    QCOMPARE(call("GET", "/api/v1/stations", QByteArray(), "not-a-token").status, 401);
    QCOMPARE(call("PATCH", QStringLiteral("/api/v1/stations/%1/config").arg(kSerial), "{").status, 400);
    const ApiClient::Answer a = call("GET", "/metrics", QByteArray(), m_ro);
    QCOMPARE(a.status, 200);
    QVERIFY(a.header("Content-Type").startsWith("text/plain; version=0.0.4"));
    const QMap<QByteArray, double> s = metricSamples(a.body);
    // Compares one sample and, if it differs, logs its value or that it is missing. qFuzzyCompare
    // is relative, so an expected 0 is met by an exact 0 alone.
    auto has = [&](const QByteArray &series, double value) {
        if (s.contains(series) && qFuzzyCompare(s.value(series), value))
            return true;
        qWarning().noquote() << series << "is" << (s.contains(series) ? QString::number(s.value(series)) : "missing");
        return false;
    };

    // The requests above, by code, method and route; the histogram has them by method and route.
    const QByteArray c = "velms_api_requests_total";
    // Unknown paths are gathered under "other"; with the path itself as label, a client could
    // create new series without end.
    QVERIFY2(has(c + "{code=\"404\",handler=\"other\",method=\"GET\"}", 1), a.body.constData());
    QVERIFY(has(c + "{code=\"200\",handler=\"/api/v1/stations\",method=\"GET\"}", 2));
    QVERIFY(has(c + "{code=\"401\",handler=\"/api/v1/stations\",method=\"GET\"}", 1));
    // The label is the pattern of the route and not the path with the serial, so the number of
    // series does not grow with the stations.
    QVERIFY(has(c + "{code=\"400\",handler=\"/api/v1/stations/{serial}/config\",method=\"PATCH\"}", 1));
    const QByteArray h = "velms_api_request_duration_seconds";
    // Three: the histogram has no code label, so the two 200 and the 401 count together.
    QVERIFY(has(h + "_count{handler=\"/api/v1/stations\",method=\"GET\"}", 3));
    // The +Inf bucket takes in every duration and has to equal the count.
    QVERIFY(has(h + "_bucket{handler=\"/api/v1/stations\",method=\"GET\",le=\"+Inf\"}", 3));
    // A missing series gives -1 and so fails the check for a positive sum.
    const double listSeconds = s.value(h + "_sum{handler=\"/api/v1/stations\",method=\"GET\"}", -1);
    QVERIFY2(listSeconds > 0 && listSeconds < 9, qPrintable(QString::number(listSeconds)));

    // The station: its name joined by serial, its last report as a Unix time.
    QVERIFY(has(QByteArray("velms_station_info{name=\"\",serial=\"") + kSerial + "\"}", 1));
    QVERIFY(has(QByteArray("velms_station_up{serial=\"") + kSerial + "\"}", 1));
    const double seen = s.value(QByteArray("velms_station_last_seen_timestamp_seconds{serial=\"") + kSerial + "\"}");
    // The wall clock and the silence since (monotonic) are read one after the other: a loaded machine may put
    // milliseconds between them, never seconds.
    QVERIFY2(
        seen >= before - 0.05 && seen <= after + 0.05,
        qPrintable(
            QStringLiteral("%1 not in [%2, %3]").arg(seen, 0, 'f', 3).arg(before, 0, 'f', 3).arg(after, 0, 'f', 3)));
    // The name may appear in the info series alone. On the other series a renamed station would
    // begin a new history.
    int named = 0;
    for (auto it = s.begin(); it != s.end(); ++it)
        named += it.key().contains("name=") ? 1 : 0;
    QCOMPARE(named, 1);
    QVERIFY(has("velms_stations_registered", 1));
    QVERIFY(has("velms_reports_received_total", 1));
    // Must be present with the value 0 and not be left out until the first drop.
    QVERIFY(has("velms_receive_buffer_drops_total", 0));
    QVERIFY(has("velms_build_info{version=\"" VELMS_VERSION "\"}", 1));

    // The process's own figures.
    QVERIFY(s.value("process_resident_memory_bytes") > 1e6);
    QVERIFY(s.value("process_open_fds") > 3);
    QVERIFY(s.value("process_max_fds") >= s.value("process_open_fds"));
    QVERIFY(s.contains("process_cpu_seconds_total"));
    const double started = s.value("process_start_time_seconds");
    // Allows for a test run that began up to an hour earlier.
    QVERIFY2(started > before - 3600 && started <= after + 1, qPrintable(QString::number(started, 'f', 2)));

    QProcess promtool;
    promtool.setProcessChannelMode(QProcess::MergedChannels);
    promtool.start(QStringLiteral("promtool"), { QStringLiteral("check"), QStringLiteral("metrics") });
    QVERIFY2(promtool.waitForStarted(5000), "promtool (Debian package prometheus) is needed");
    promtool.write(a.body);
    // promtool reads to the end of its input; without closing the channel it would wait until the
    // time runs out.
    promtool.closeWriteChannel();
    QVERIFY(promtool.waitForFinished(30000));
    const QByteArray out = promtool.readAll();
    QVERIFY2(promtool.exitCode() == 0, out.constData());
    // Remarks count as a failure too, even with an exit code of 0.
    QVERIFY2(out.trimmed().isEmpty(), out.constData());
}

void tst_QApiServer::receiveBufferDropsAreCounted()
{
    QVERIFY(startServer());
    // While the test does not return to the event loop nothing reads the link's socket: a burst larger than its
    // receive buffer overflows it, and the kernel counts what it dropped.
    QUdpSocket out;
    const QByteArray junk(64, 'x');
    // 200000 datagrams of 64 bytes are 12.8 MB of payload. Their contents are no valid frame, so
    // they register no station.
    constexpr int Sent = 200000;
    for (int i = 0; i < Sent; ++i)
        out.writeDatagram(junk, QHostAddress::LocalHost, kLinkPort);
    // The client's waiting runs the event loop again, so from here on the link's socket is read.
    const ApiClient::Answer a = call("GET", "/metrics", QByteArray(), m_ro);
    QCOMPARE(a.status, 200);
    const double drops = metricSamples(a.body).value("velms_receive_buffer_drops_total", -1);
    // Some fit into the buffer and some did not: a count of 0 or of everything sent would both be
    // wrong, and -1 stands for a missing series.
    QVERIFY2(drops > 0 && drops < Sent, qPrintable(QString::number(drops)));
    // The metric has to show the facade's own count, not one kept separately.
    QCOMPARE(qint64(drops), m_hal->receiveBufferDrops());
}

void tst_QApiServer::twoHundredConcurrentClientsAllAnswered()
{
    QVERIFY(startServer());
    constexpr int Clients = 200;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    std::vector<QByteArray> got(Clients);
    // Starts all connections without waiting for any, so that they reach the server together.
    for (int i = 0; i < Clients; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, quint16(m_server->port()));
        sockets.push_back(std::move(s));
    }
    for (auto &s : sockets) {
        QVERIFY(s->waitForConnected(5000));
        // With "Connection: close" the server's closing marks the end of the answer, and no length
        // has to be worked out.
        s->write("GET /api/v1/stations HTTP/1.1\r\nHost: x\r\nConnection: close\r\nAuthorization: Bearer " + m_rw
                 + "\r\n\r\n");
    }
    const bool all = QTest::qWaitFor(
        [&] {
            bool done = true;
            for (int i = 0; i < Clients; ++i) {
                // Read on each pass, whether or not the connection is closed yet; it is done when
                // none of the 200 is open any more.
                got[i] += sockets[i]->readAll();
                done = done && sockets[i]->state() == QAbstractSocket::UnconnectedState;
            }
            return done;
        },
        30000);
    int answered = 0;
    for (int i = 0; i < Clients; ++i) {
        // Picks up what arrived together with the close. An answer counts if it has both the
        // status line and the complete body of an empty list.
        got[i] += sockets[i]->readAll();
        answered += got[i].startsWith("HTTP/1.1 200") && got[i].endsWith("{\"stations\":[]}");
    }
    // Checked after the counting, so that the message can say how many were answered.
    QVERIFY2(all, qPrintable(QStringLiteral("%1 answered").arg(answered)));
    QCOMPARE(answered, Clients);
}

QByteArray tst_QApiServer::exchange(const QByteArray &raw, int timeoutMs)
{
    // The wait ends when the server closes, so requests should carry "Connection: close"; without
    // it the exchange takes the full timeout. What was read by then is returned in either case.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(m_server->port()));
    if (!s.waitForConnected(3000))
        return "no connection";
    s.write(raw);
    QByteArray got;
    (void)QTest::qWaitFor(
        [&] {
            got += s.readAll();
            return s.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
    return got + s.readAll();
}

void tst_QApiServer::pipelinedWritesAnsweredInOrder()
{
    QVERIFY(startServer());
    // Two writes in one segment, the second sent before the first is answered: both are applied, in order.
    auto post = [this](int id, const QByteArray &close) {
        // The length of the body is counted from the text itself, as it is what tells the server
        // where the second request begins.
        const QByteArray body = "{\"id\":" + QByteArray::number(id) + ",\"name\":\"p" + QByteArray::number(id) + "\"}";
        return "POST /api/v1/terminals HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + m_rw
            + "\r\nContent-Type: application/json\r\n" + close + "Content-Length: " + QByteArray::number(body.size())
            + "\r\n\r\n" + body;
    };
    // Only the second request asks to close. Asked for in the first, it would end the connection
    // before the second is answered.
    const QByteArray got = exchange(post(31, "") + post(32, "Connection: close\r\n"));
    QCOMPARE(got.count("HTTP/1.1 201"), 2);
    // Answers carry no reference to their request, so the client depends on their order.
    QVERIFY2(got.indexOf("\"id\":31") < got.indexOf("\"id\":32"), got.constData());
    const QJsonArray terminals = call("GET", "/api/v1/terminals").json().value("terminals").toArray();
    // Both terminals exist, so the second write was carried out and not just answered.
    QCOMPARE(terminals.size(), 2);
}

void tst_QApiServer::postWithoutBodyHasAnEmptyBody()
{
    QVERIFY(startServer());
    // No Content-Length and no body: an empty body, which discovery expects.
    const QByteArray got = exchange("POST /api/v1/discovery HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + m_rw
                                    + "\r\nConnection: close\r\n\r\n");
    // 202 comes from discovery itself; a server still waiting for a body would run into the
    // timeout.
    QVERIFY2(got.startsWith("HTTP/1.1 202"), got.constData());
}

void tst_QApiServer::headIsGetWithoutBody()
{
    QVERIFY(startServer());
    const QByteArray got = exchange("HEAD /api/v1/system HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + m_ro
                                    + "\r\nConnection: close\r\n\r\n");
    QVERIFY2(got.startsWith("HTTP/1.1 200"), got.constData());
    // Nothing may follow the blank line that ends the header.
    QVERIFY2(got.endsWith("\r\n\r\n"), got.constData());
    // Sent without a token and still 405, not 401: the method is judged first. The first 12
    // characters are the version and the status.
    QCOMPARE(exchange("DELETE /api/v1/system HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").left(12),
             QByteArray("HTTP/1.1 405"));
}

void tst_QApiServer::headersBeyondTheirLimitGet431_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("lineBytes");
    QTest::addColumn<int>("status");
    // About 7000 bytes in total, more lines and bytes than a usual client sends, and still
    // accepted.
    QTest::newRow("100 lines of 70 bytes") << 100 << 70 << 200;
    QTest::newRow("one line of 16 KiB") << 1 << 16 * 1024 << 431;
    // Each line is short, but together they make 120000 bytes: the limit has to cover the sum and
    // not just a single line.
    QTest::newRow("2000 lines of 60 bytes") << 2000 << 60 << 431;
    // The one row above the 1 MiB at which the test accepts a missing answer.
    QTest::newRow("one line of 4 MiB") << 1 << 4 * 1024 * 1024 << 431;
    QTest::newRow("one line of 48 KiB") << 1 << 48 * 1024 << 431;
}

void tst_QApiServer::headersBeyondTheirLimitGet431()
{
    QFETCH(int, count);
    QFETCH(int, lineBytes);
    QFETCH(int, status);
    QVERIFY(startServer());
    QByteArray head = "GET /api/v1/system HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + m_rw + "\r\n";
    for (int i = 0; i < count; ++i) {
        QByteArray line = "X-Fill-" + QByteArray::number(i) + ": ";
        // Fills the line to lineBytes with name and line end included: for 70 bytes, "X-Fill-0: "
        // takes 10 and the line end 2, leaving 58 letters.
        line += QByteArray(qMax(1, lineBytes - line.size() - 2), 'a') + "\r\n";
        head += line;
    }
    QElapsedTimer t;
    t.start();
    const QByteArray got = exchange(head + "Connection: close\r\n\r\n", 10000);
    // Far beyond the connection's memory the server stops reading: its answer may then be lost to the reset
    // of the data still in flight, but it must end the connection at once rather than read on.
    const bool farBeyond = head.size() > 1024 * 1024;
    // An empty result is accepted in the far row alone. If anything did arrive there, it has to be
    // the expected status as well.
    if (!farBeyond || !got.isEmpty())
        QVERIFY2(got.startsWith("HTTP/1.1 " + QByteArray::number(status)), got.left(300).constData());
    // The code is checked when the body came along; the status line was checked above.
    if (status == 431 && got.contains("\r\n\r\n{"))
        QVERIFY2(got.contains("\"code\":\"headers_too_large\""), got.constData());
    // exchange() would wait up to 10 s, so ending within 3 s shows that the server closed the
    // connection by itself.
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
    // The server is unharmed: the next request is served.
    QCOMPARE(call("GET", "/api/v1/system").status, 200);
}

void tst_QApiServer::idleAndTricklingConnectionsDoNotStarveOthers()
{
    // A short deadline of 3 s keeps the test short, and the limit per address is set well below
    // the 300 idle connections.
    QVERIFY(startServer(100000, [](ApiConfig &c) {
        c.requestDeadlineSec = 3;
        c.connectionsPerAddress = 100;
    }));
    auto open = [this](const char *from, int n) {
        std::vector<std::unique_ptr<QTcpSocket>> out;
        for (int i = 0; i < n; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->bind(QHostAddress(QLatin1String(from)));
            s->connectToHost(QHostAddress::LocalHost, quint16(m_server->port()));
            out.push_back(std::move(s));
        }
        return out;
    };
    // Counts the connections open at this moment; one the server has ended drops out once the
    // event loop has run.
    auto connected = [](const std::vector<std::unique_ptr<QTcpSocket>> &sockets) {
        return int(std::count_if(sockets.begin(), sockets.end(), [](const std::unique_ptr<QTcpSocket> &s) {
            return s->state() == QAbstractSocket::ConnectedState;
        }));
    };
    // 300 idle connections from one address (beyond its limit of 100), 64 from another sending a byte a second.
    auto idle = open("127.0.0.2", 300);
    auto trickle = open("127.0.0.3", 64);
    QElapsedTimer since;
    since.start();
    QTRY_VERIFY(connected(trickle) == 64);
    // The header is left unfinished: without a blank line the server has to wait for more.
    for (auto &s : trickle)
        s->write("GET /api/v1/system HTTP/1.1\r\nHost: x\r\nX-Slow: ");
    QTimer drip;
    drip.setInterval(1000);
    connect(&drip, &QTimer::timeout, this, [&] {
        // Sends one more byte on each open connection, so none of them is idle. A limit that
        // starts anew with each byte would let them live on.
        for (auto &s : trickle) {
            if (s->state() == QAbstractSocket::ConnectedState)
                s->write("a");
        }
    });
    drip.start();
    // The server may keep at most 100 of the 300; the others have to be closed within 3 s.
    QTRY_VERIFY_WITH_TIMEOUT(connected(idle) <= 100, 3000);

    // A well-behaved client meanwhile: every request answered, and soon.
    qint64 slowest = 0;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        QCOMPARE(call("GET", "/api/v1/system").status, 200);
        // The slowest of the 20 is what counts, as an average would hide a single long wait.
        slowest = qMax(slowest, t.elapsed());
    }
    qInfo("slowest of 20 answers beside %d idle and %d trickling connections: %lld ms", connected(idle),
          connected(trickle), slowest);
    QVERIFY2(slowest < 500, qPrintable(QStringLiteral("slowest answer %1 ms").arg(slowest)));

    // A request must arrive whole within its deadline, however it trickles: the server ends them all.
    QTRY_VERIFY_WITH_TIMEOUT(connected(trickle) == 0, 8000);
    // Not before the deadline either: the clock was started before the first byte of these
    // requests was sent.
    QVERIFY2(since.elapsed() >= 3000, qPrintable(QString::number(since.elapsed())));
    QCOMPARE(call("GET", "/api/v1/system").status, 200);
}

namespace {
qint64 residentKiB()
{
    // Takes the number from the line "VmRSS: 12345 kB" of the process's status, or returns -1 if
    // it cannot be read. Server and test clients share the process, so the figure includes both.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
} // namespace

void tst_QApiServer::endlessHeaderLinesCostNoMemory()
{
    QVERIFY(startServer());
    // A first request is served before the measurement, so that what is set up on first use is not
    // counted as growth.
    QCOMPARE(call("GET", "/api/v1/system").status, 200);
    const qint64 before = residentKiB();
    QVERIFY(before > 0);
    // 16 connections each offering 64 MiB of one header line, as fast as the server takes it.
    constexpr int Connections = 16;
    // 16 times 64 MiB is 1 GiB: if the server kept what it reads, the growth could not be
    // overlooked.
    constexpr qint64 Offered = 64ll * 1024 * 1024;
    const QByteArray piece(64 * 1024, 'a');
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    std::vector<qint64> sent(Connections, 0);
    for (int i = 0; i < Connections; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, quint16(m_server->port()));
        QVERIFY(sockets.back()->waitForConnected(3000));
        // The header line is begun and never ended, so there is no point at which the server could
        // handle the request.
        sockets.back()->write("GET /api/v1/system HTTP/1.1\r\nHost: x\r\nX-Endless: ");
    }
    qint64 peak = before;
    QElapsedTimer t;
    t.start();
    // Ends early when no connection is open any more; 10 s is the limit if the server does not
    // close them.
    while (t.elapsed() < 10000) {
        bool open = false;
        for (int i = 0; i < Connections; ++i) {
            QTcpSocket &s = *sockets[i];
            if (s.state() != QAbstractSocket::ConnectedState)
                continue;
            open = true;
            // The client's own buffer stays small: a piece only once the last one left.
            if (s.bytesToWrite() < piece.size() && sent[i] < Offered) {
                s.write(piece);
                sent[i] += piece.size();
            }
        }
        // Measured on each pass while the data flows, since memory given back at the end would not
        // show afterwards.
        peak = qMax(peak, residentKiB());
        if (!open)
            break;
        QTest::qWait(2);
    }
    qint64 total = 0;
    for (int i = 0; i < Connections; ++i) {
        // Each connection must have been ended by the server; the message tells how much that one
        // had taken.
        QVERIFY2(sockets[i]->state() != QAbstractSocket::ConnectedState, qPrintable(QString::number(sent[i])));
        total += sent[i];
    }
    // The server stopped reading each connection near its memory bound, far before what was offered.
    qInfo("%d connections took %lld KiB of header line in all before being ended; resident %lld -> peak %lld KiB",
          Connections, total / 1024, before, peak);
    // 128 MiB in total, an eighth of what was offered. The count includes bytes still in the
    // system's buffers that the server has not read, hence the generous bound.
    QVERIFY2(total < Connections * 8ll * 1024 * 1024, qPrintable(QString::number(total)));
    // Both values are in KiB, so the growth allowed is 10 MiB for the 16 connections together.
    QVERIFY2(peak - before < 10 * 1024, qPrintable(QStringLiteral("%1 KiB -> %2 KiB").arg(before).arg(peak)));
    QCOMPARE(call("GET", "/api/v1/system").status, 200);
}

void tst_QApiServer::reconnectFromAnotherRunGetsTheGapAtOnce_data()
{
    QTest::addColumn<bool>("restart");
    QTest::newRow("id of the run before a restart") << true;
    QTest::newRow("id without a run") << false;
}

void tst_QApiServer::reconnectFromAnotherRunGetsTheGapAtOnce()
{
    QFETCH(bool, restart);
    QVERIFY(startServer());
    m_hal->openRecord();
    m_hal->closeRecord();
    // The id of the second event of this run, as a client would have it after seeing both.
    QByteArray lastSeen = m_server->instanceId() + "-2";
    if (restart) {
        // The program restarts: its new run counts from 1 again, and has events of its own already.
        m_server = std::make_unique<QApiServer>(m_hal.get());
        // The new server was built before the old one was destroyed. The port is chosen anew as
        // well, and startServer() makes a new client for it.
        QVERIFY(startServer());
        // Three events, so the new run has a number 2 of its own. Going by the number alone, the
        // server would replay event 3 and conceal that the rest was missed.
        m_hal->openRecord();
        m_hal->closeRecord();
        m_hal->openRecord();
        // Two runs must not share an instance id, or the old event id would be taken for one of
        // the new run.
        QVERIFY(m_server->instanceId() + "-2" != lastSeen);
    } else {
        // A number without a run is accepted, unlike "12x" in errorsNameTheField_data(), but it
        // cannot be placed and gets the gap too.
        lastSeen = "2";
    }
    const QByteArray run = m_server->instanceId();
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(m_server->port()));
    QVERIFY(s.waitForConnected(3000));
    s.write("GET /api/v1/events HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + m_ro + "\r\nLast-Event-ID: " + lastSeen
            + "\r\n\r\n");
    QByteArray got;
    QElapsedTimer t;
    t.start();
    QVERIFY(QTest::qWaitFor(
        [&] {
            got += s.readAll();
            // Two bare line feeds end an event. The header ends its lines with carriage return and
            // line feed, so it cannot satisfy this condition.
            return got.contains("\n\n");
        },
        3000));
    // At once, not with the next event or keep-alive; and the gap carries an id of this run.
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    // The gap carries the newest id of this run. A client that reconnects with it next time
    // resumes from here without a second gap.
    const QByteArray gap
        = "event: replay.gap\nid: " + run + '-' + QByteArray::number(m_server->lastEventId()) + "\ndata: ";
    QVERIFY2(got.contains(gap), got.constData());
    // The run's own earlier events are not replayed: after a gap the client has to read the lists
    // again anyway.
    QVERIFY2(!got.contains("event: recording.switched"), got.constData());
    const int dataAt = got.indexOf(gap) + gap.size();
    const QJsonObject data = QJsonDocument::fromJson(got.mid(dataAt, got.indexOf('\n', dataAt) - dataAt)).object();
    QCOMPARE(data.value("instance").toString(), QString::fromLatin1(run));
    keepEvent("EventReplayGap", got.mid(dataAt, got.indexOf('\n', dataAt) - dataAt));
    // Then the live stream.
    m_server->publish(QStringLiteral("storage.floor"), { { QStringLiteral("belowFloor"), true } });
    // The event published after the gap has the next number of the run and arrives on the same
    // connection.
    const QByteArray next = "id: " + run + '-' + QByteArray::number(m_server->lastEventId()) + "\nevent: storage.floor";
    QVERIFY(QTest::qWaitFor(
        [&] {
            got += s.readAll();
            return got.contains(next);
        },
        3000));
}

void tst_QApiServer::plainHttpBeyondLoopbackIsRefused_data()
{
    QTest::addColumn<QString>("bind");
    QTest::addColumn<bool>("https");
    QTest::addColumn<bool>("allowPlain");
    QTest::addColumn<bool>("starts");
    // Without the explicit permission, plain HTTP is accepted on loopback alone. The last row asks
    // for HTTPS but names no certificate, so it must not fall back to plain HTTP.
    QTest::newRow("loopback, plain") << "127.0.0.1" << false << false << true;
    QTest::newRow("every address, plain") << "0.0.0.0" << false << false << false;
    QTest::newRow("every address, plain allowed") << "0.0.0.0" << false << true << true;
    QTest::newRow("every address, HTTPS without files") << "0.0.0.0" << true << false << false;
}

void tst_QApiServer::plainHttpBeyondLoopbackIsRefused()
{
    QFETCH(QString, bind);
    QFETCH(bool, https);
    QFETCH(bool, allowPlain);
    QFETCH(bool, starts);
    ApiConfig config;
    config.enabled = true;
    config.port = 0;
    config.bindAddress = bind;
    config.https = https;
    config.allowPlainHttp = allowPlain;
    // The one row that starts beyond loopback has to log a warning: Qt Test fails the test if a
    // message announced here does not come.
    if (starts && allowPlain)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("plain HTTP on .* allowed by api/allowPlainHttp"));
    QString error;
    // Started directly and not through startServer(), because the text of the error is checked
    // below and a refusal is expected in two rows.
    QCOMPARE(m_server->start(config, m_rw, m_ro, &error), starts);
    // After a refused start nothing may be listening.
    QCOMPARE(m_server->isRunning(), starts);
    if (!starts) {
        // The message has to tell the operator the way out: it names HTTPS and, in Chinese, the
        // certificate.
        QVERIFY2(error.contains(QLatin1String("HTTPS")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("证书")), qPrintable(error));
    }
}

VELMS_NETNS_TEST_MAIN(tst_QApiServer)
#include "tst_QApiServer.moc"
