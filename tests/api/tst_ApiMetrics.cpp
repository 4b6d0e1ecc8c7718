/*
 * Feeds requests, snapshots and process figures to ApiMetrics and checks the Prometheus text that
 * format() returns. samples() turns that text into a map from the series, written exactly with its
 * labels, to its value, and the tests look up single series there. Where 0 is a possible value the
 * lookups mostly pass -1 as the default, so that a missing series is not taken for a zero. Several
 * tests also pipe the text through the external promtool program, which must be installed, and
 * fail on whatever it prints. Separate tests cover the mapping of paths to handlers and the
 * parsing of the process's stat line.
 */
#include "ApiMetrics.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// The metrics text as the client library's serializer writes it: the families a scrape carries, the labels a
// client can and cannot make, and the process's figures read from the system.
class tst_ApiMetrics : public QObject
{
    Q_OBJECT
private slots:
    void handlerIsTheRouteOfThePath_data();
    void handlerIsTheRouteOfThePath();
    void everyDocumentedRouteIsItsOwnHandler();
    void requestsCountedByCodeMethodAndRoute();
    void stationsJoinTheirNameBySerial_data();
    void stationsJoinTheirNameBySerial();
    void unknownFiguresAreLeftOut();
    void alertingFiguresAreShown_data();
    void alertingFiguresAreShown();
    void buildInfoCarriesTheProjectVersion();
    void procStatIsRead_data();
    void procStatIsRead();
    void processFiguresOfThisProcess();
};

namespace {
// Sample lines by series ("name{labels}") and value; comment lines left out.
QMap<QByteArray, double> samples(const QByteArray &text)
{
    QMap<QByteArray, double> out;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Split at the last space, because label values may hold spaces: in
        // velms_station_info{name="Studio 1",serial="0102A"} 1 only the last one separates the
        // value.
        const int space = line.lastIndexOf(' ');
        out.insert(line.left(space), line.mid(space + 1).toDouble());
    }
    return out;
}

// Pipes the text through "promtool check metrics" and returns what there is to complain about, so
// an empty result means success. A missing program or a timeout also comes back as text and fails
// the caller with that message.
QByteArray promtool(const QByteArray &text)
{
    QProcess p;
    // Merged so that remarks on the error channel reach the returned text as well.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("promtool"), { QStringLiteral("check"), QStringLiteral("metrics") });
    if (!p.waitForStarted(5000))
        return "promtool (Debian package prometheus) is needed";
    p.write(text);
    // promtool reads its input to the end, so without this it would go on waiting until the
    // timeout below.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000))
        return "promtool did not finish";
    const QByteArray out = p.readAll().trimmed();
    // Output is returned even when the exit code is 0, so mere remarks fail the test too. A
    // failing exit adds its code, which keeps the result non-empty when nothing was printed.
    return p.exitCode() == 0 ? out : out + " (exit " + QByteArray::number(p.exitCode()) + ")";
}
}

// The handler is the route with its parameter names in braces, not the path that was sent. This
// keeps the number of series bounded by the number of routes, however many serials and ids are
// requested.
void tst_ApiMetrics::handlerIsTheRouteOfThePath_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("handler");
    QTest::newRow("list") << QByteArray("/api/v1/stations") << QByteArray("/api/v1/stations");
    QTest::newRow("one station") << QByteArray("/api/v1/stations/0102A") << QByteArray("/api/v1/stations/{serial}");
    QTest::newRow("its configuration") << QByteArray("/api/v1/stations/0102A/config")
                                       << QByteArray("/api/v1/stations/{serial}/config");
    QTest::newRow("an empty segment is no serial") << QByteArray("/api/v1/stations//config") << QByteArray("other");
    QTest::newRow("audio") << QByteArray("/api/v1/recordings/77/audio") << QByteArray("/api/v1/recordings/{id}/audio");
    QTest::newRow("terminal") << QByteArray("/api/v1/terminals/12") << QByteArray("/api/v1/terminals/{id}");
    // A fixed last segment stays as it is; only the places of parameters are replaced by a name.
    QTest::newRow("map image") << QByteArray("/api/v1/map/image") << QByteArray("/api/v1/map/image");
    QTest::newRow("events") << QByteArray("/api/v1/events") << QByteArray("/api/v1/events");
    QTest::newRow("metrics") << QByteArray("/metrics") << QByteArray("/metrics");
    QTest::newRow("page") << QByteArray("/") << QByteArray("/");
    QTest::newRow("page script") << QByteArray("/js/stations.js") << QByteArray("/js/{file}");
    // Whatever a stranger sends lands in one series: a scan of the address space makes no new series.
    QTest::newRow("unknown path") << QByteArray("/api/v1/nothing") << QByteArray("other");
    QTest::newRow("trailing slash") << QByteArray("/metrics/") << QByteArray("other");
    QTest::newRow("deeper than any route") << QByteArray("/api/v1/terminals/1/2/3") << QByteArray("other");
    QTest::newRow("no leading slash") << QByteArray("metrics") << QByteArray("other");
    QTest::newRow("empty") << QByteArray() << QByteArray("other");
    // handlerOf() does not cut off a query, so a caller has to pass the path alone for the route
    // to be recognised.
    QTest::newRow("query kept in the path") << QByteArray("/metrics?x=1") << QByteArray("other");
    // The segment is in the place of a serial and still gives other, so a parameter has an upper
    // length.
    QTest::newRow("very long serial") << QByteArray("/api/v1/stations/" + QByteArray(4000, 'A')) << QByteArray("other");
}

void tst_ApiMetrics::handlerIsTheRouteOfThePath()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, handler);
    QCOMPARE(QByteArray::fromStdString(ApiMetrics::handlerOf(path.toStdString())), handler);
}

void tst_ApiMetrics::everyDocumentedRouteIsItsOwnHandler()
{
    // A route added to the document but not to the metrics' table would be counted as "other".
    QFile doc(QStringLiteral(VELMS_SOURCE_DIR "/docs/api/openapi.yaml"));
    // The path comes from a macro that the build must define as a string literal, so the test does
    // not depend on the working directory.
    QVERIFY(doc.open(QIODevice::ReadOnly));
    // Takes lines with exactly two spaces before a slash and nothing after the colon, which is how
    // the paths stand in the document. Deeper lines do not match, and \s* lets a carriage return
    // pass.
    const QRegularExpression pathLine(QStringLiteral("^  (/[^:]*):\\s*$"));
    const QRegularExpression parameter(QStringLiteral("\\{[^}]+\\}"));
    int routes = 0;
    for (const QByteArray &line : doc.readAll().split('\n')) {
        const QRegularExpressionMatch m = pathLine.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            continue;
        ++routes;
        const QString route = m.captured(1);
        // Fills every parameter with 7 and expects the template back: /api/v1/stations/{serial} is
        // asked as /api/v1/stations/7. The parameter names in the metrics' table must therefore
        // equal those in the document.
        const QString path = QString(route).replace(parameter, QStringLiteral("7"));
        QCOMPARE(QString::fromStdString(ApiMetrics::handlerOf(path.toStdString())), route);
    }
    // If the document were indented differently, no line would match and the loop would pass
    // without checking anything.
    QVERIFY2(routes > 10, "no paths found in the document");
}

void tst_ApiMetrics::requestsCountedByCodeMethodAndRoute()
{
    ApiMetrics m;
    m.observeRequest("GET", "/api/v1/stations", 200, 0.0004);
    m.observeRequest("GET", "/api/v1/stations", 200, 0.02);
    m.observeRequest("GET", "/api/v1/stations", 401, 0.0001);
    m.observeRequest("PATCH", "/api/v1/terminals/4", 204, 3);
    // A negative duration means not timed: the request is counted, but the histogram must not
    // receive it.
    m.observeRequest("PATCH", "/api/v1/terminals/9", 400, -1);
    // An unknown method and an unknown path each become other, so invented words add no series.
    m.observeRequest("BREW", "/pot", 405, 0.001);
    // Methods are matched by case, so get is other, and a code of 1000 becomes other too. The path
    // is still recognised and keeps its own handler.
    m.observeRequest("get", "/api/v1/stations", 1000, 0.001);
    // An open event stream lasts as long as its client stays, so its hour would distort the
    // durations. It is counted as a request only.
    m.observeRequest("GET", "/api/v1/events", 200, 3600);
    const QByteArray text = m.format(ApiMetricsSnapshot(), ProcessStats());
    const QMap<QByteArray, double> s = samples(text);

    // The keys are compared as text, so the labels must be in the order in which they are written:
    // code, handler, method.
    const QByteArray c = "velms_api_requests_total";
    QCOMPARE(s.value(c + "{code=\"200\",handler=\"/api/v1/stations\",method=\"GET\"}"), 2.0);
    QCOMPARE(s.value(c + "{code=\"401\",handler=\"/api/v1/stations\",method=\"GET\"}"), 1.0);
    QCOMPARE(s.value(c + "{code=\"204\",handler=\"/api/v1/terminals/{id}\",method=\"PATCH\"}"), 1.0);
    QCOMPARE(s.value(c + "{code=\"400\",handler=\"/api/v1/terminals/{id}\",method=\"PATCH\"}"), 1.0);
    QCOMPARE(s.value(c + "{code=\"405\",handler=\"other\",method=\"other\"}"), 1.0);
    QCOMPARE(s.value(c + "{code=\"other\",handler=\"/api/v1/stations\",method=\"other\"}"), 1.0);
    QCOMPARE(s.value(c + "{code=\"200\",handler=\"/api/v1/events\",method=\"GET\"}"), 1.0);

    // The histogram has no code: the timed GETs of the list (two 200s, one 401) are one series, by bucket; the
    // untimed write and the stream are not in it.
    const QByteArray h = "velms_api_request_duration_seconds";
    const QByteArray list = "handler=\"/api/v1/stations\",method=\"GET\"";
    QCOMPARE(s.value(h + "_count{" + list + "}"), 3.0);
    // Buckets are cumulative: 0.0001 and 0.0004 are within 0.0005, so this one and the one for
    // 0.01 hold 2. The 0.02 joins at 0.025, which makes 3 there and in +Inf.
    QCOMPARE(s.value(h + "_bucket{" + list + ",le=\"0.0005\"}"), 2.0);
    QCOMPARE(s.value(h + "_bucket{" + list + ",le=\"0.01\"}"), 2.0);
    QCOMPARE(s.value(h + "_bucket{" + list + ",le=\"0.025\"}"), 3.0);
    QCOMPARE(s.value(h + "_bucket{" + list + ",le=\"+Inf\"}"), 3.0);
    // 0.0004 + 0.02 + 0.0001. QCOMPARE allows doubles a tiny relative difference, so rounding in
    // the sum does no harm.
    QCOMPARE(s.value(h + "_sum{" + list + "}"), 0.0205);
    // Two PATCH requests were counted for this route but only the one of 3 seconds was timed. It
    // is above 2.5 and so first appears in the bucket for 5.
    QCOMPARE(s.value(h + "_count{handler=\"/api/v1/terminals/{id}\",method=\"PATCH\"}"), 1.0);
    QCOMPARE(s.value(h + "_bucket{handler=\"/api/v1/terminals/{id}\",method=\"PATCH\",le=\"2.5\"}"), 0.0);
    QCOMPARE(s.value(h + "_bucket{handler=\"/api/v1/terminals/{id}\",method=\"PATCH\",le=\"5\"}"), 1.0);
    QCOMPARE(s.value(h + "_count{handler=\"/api/v1/stations\",method=\"other\"}"), 1.0);
    // Searches the raw text for the start of the series, so an event series with whatever method
    // would be found.
    QVERIFY2(!text.contains(h + "_count{handler=\"/api/v1/events\""), text.constData());
    const QByteArray check = promtool(text);
    QVERIFY2(check.isEmpty(), check.constData());
}

void tst_ApiMetrics::stationsJoinTheirNameBySerial_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << QStringLiteral("Studio 1") << QByteArray("Studio 1");
    // A station without a name still gets its info series, with an empty name label, so joining by
    // serial keeps working.
    QTest::newRow("none in the name table") << QString() << QByteArray();
    QTest::newRow("Chinese, as UTF-8") << QStringLiteral("演播室")
                                       << QByteArray("\xe6\xbc\x94\xe6\x92\xad\xe5\xae\xa4");
    // Label values stand in double quotes and a sample ends at the line feed, so these three
    // characters must be escaped. A raw line feed would also split the line in samples().
    QTest::newRow("quote, backslash, line feed escaped")
        << QStringLiteral("a\"b\\c\nd") << QByteArray("a\\\"b\\\\c\\nd");
}

void tst_ApiMetrics::stationsJoinTheirNameBySerial()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, written);
    ApiMetricsSnapshot snap;
    // The 250 milliseconds are there to show that the fraction survives: 1741079702250 ms must
    // come out as 1741079702.25 s.
    const QDateTime heard = QDateTime::fromMSecsSinceEpoch(1741079702250);
    // Filled by position: serial, name, whether the station is up, and when it was last heard. A
    // fifth member is left at its default here and is set in alertingFiguresAreShown().
    snap.stations.append({ QStringLiteral("0102A"), name, true, heard });
    snap.stations.append(
        { QStringLiteral("0304B"), QStringLiteral("Gallery"), false, QDateTime::fromMSecsSinceEpoch(1741000000000) });
    const QByteArray text = ApiMetrics().format(snap, ProcessStats());
    const QMap<QByteArray, double> s = samples(text);

    QCOMPARE(s.value("velms_station_info{name=\"" + written + "\",serial=\"0102A\"}", -1), 1.0);
    QCOMPARE(s.value("velms_station_info{name=\"Gallery\",serial=\"0304B\"}", -1), 1.0);
    // Every other series of a station carries its serial only.
    QCOMPARE(s.value("velms_station_up{serial=\"0102A\"}", -1), 1.0);
    QCOMPARE(s.value("velms_station_up{serial=\"0304B\"}", -1), 0.0);
    QCOMPARE(s.value("velms_station_last_seen_timestamp_seconds{serial=\"0102A\"}"), 1741079702.25);
    QCOMPARE(s.value("velms_station_last_seen_timestamp_seconds{serial=\"0304B\"}"), 1741000000.0);
    QCOMPARE(s.value("velms_stations_registered", -1), 2.0);
    // Counts the series with a name label. Exactly two are expected, one info series per station,
    // so a name added to another series fails here. A label that merely ends in name would be
    // counted too.
    int named = 0;
    for (auto it = s.begin(); it != s.end(); ++it)
        named += it.key().contains("name=") ? 1 : 0;
    QCOMPARE(named, 2);
    const QByteArray check = promtool(text);
    QVERIFY2(check.isEmpty(), check.constData());
}

void tst_ApiMetrics::unknownFiguresAreLeftOut()
{
    ApiMetricsSnapshot snap;
    // A fresh snapshot and fresh ProcessStats stand for "nothing known". The raw text is searched,
    // so the HELP and TYPE lines of these families must be absent as well.
    const QByteArray unknown = ApiMetrics().format(snap, ProcessStats());
    QVERIFY(!unknown.contains("velms_receive_buffer_drops_total"));
    QVERIFY(!unknown.contains("velms_disk_free_bytes"));
    QVERIFY(!unknown.contains("process_"));
    // Zero is a real reading, for example a full disk, and must be shown. The default of the
    // snapshot has to be something other than 0 for the two cases to differ.
    snap.receiveBufferDrops = 0;
    snap.diskFreeBytes = 0;
    snap.reportsReceived = 12;
    const QMap<QByteArray, double> s = samples(ApiMetrics().format(snap, ProcessStats()));
    QCOMPARE(s.value("velms_receive_buffer_drops_total", -1), 0.0);
    QCOMPARE(s.value("velms_disk_free_bytes", -1), 0.0);
    QCOMPARE(s.value("velms_reports_received_total", -1), 12.0);
}

// Both columns have three states: 1 for on, 0 for off and -1 for unknown.
void tst_ApiMetrics::alertingFiguresAreShown_data()
{
    QTest::addColumn<int>("busConnected");
    QTest::addColumn<int>("recordingSwitch");
    QTest::newRow("bus away, recording on") << 0 << 1;
    QTest::newRow("bus connected, recording off") << 1 << 0;
    // Not configured, not told: the series are left out rather than shown as 0.
    QTest::newRow("no bus, switch not told") << -1 << -1;
}

void tst_ApiMetrics::alertingFiguresAreShown()
{
    QFETCH(int, busConnected);
    QFETCH(int, recordingSwitch);
    ApiMetricsSnapshot snap;
    // The last value is the maintenance flag. It is set on one station only, so the test sees both
    // 1 and 0.
    snap.stations.append({ QStringLiteral("0102A"), QString(), false, QDateTime(), true });
    snap.stations.append({ QStringLiteral("0304B"), QString(), false, QDateTime(), false });
    // The kind with a count of 0 must still be written, so that an alarm that has ended shows as 0
    // and its series does not vanish.
    snap.alarmsActive = { { QStringLiteral("station.offline"), 1 }, { QStringLiteral("storage.floor"), 0 } };
    snap.eventClientsDropped = 3;
    snap.recordingSwitch = recordingSwitch;
    snap.busConnected = busConnected;
    snap.busQueued = 7;
    snap.busDropped = 2;
    const QByteArray text = ApiMetrics().format(snap, ProcessStats());
    const QMap<QByteArray, double> s = samples(text);
    QCOMPARE(s.value("velms_station_maintenance{serial=\"0102A\"}", -1), 1.0);
    QCOMPARE(s.value("velms_station_maintenance{serial=\"0304B\"}", -1), 0.0);
    QCOMPARE(s.value("velms_alarms_active{kind=\"station.offline\"}", -1), 1.0);
    QCOMPARE(s.value("velms_alarms_active{kind=\"storage.floor\"}", -1), 0.0);
    QCOMPARE(s.value("velms_api_event_clients_dropped_total", -1), 3.0);
    // The lookup's default of -1 equals the row's mark for unknown, so one comparison covers both
    // a shown value and a missing series.
    QCOMPARE(s.value("velms_recording_switch_on", -1), double(recordingSwitch));
    QCOMPARE(s.value("velms_mqtt_connected", -1), double(busConnected));
    // The queue and drop figures depend on whether a bus is configured and not on whether it is
    // connected: with 0 they are still 7 and 2, and with -1 they are absent even though the
    // snapshot holds numbers.
    QCOMPARE(s.value("velms_mqtt_events_queued", -1), busConnected < 0 ? -1.0 : 7.0);
    QCOMPARE(s.value("velms_mqtt_events_dropped_total", -1), busConnected < 0 ? -1.0 : 2.0);
    const QByteArray check = promtool(text);
    QVERIFY2(check.isEmpty(), check.constData());
}

void tst_ApiMetrics::buildInfoCarriesTheProjectVersion()
{
    const QMap<QByteArray, double> s = samples(ApiMetrics().format(ApiMetricsSnapshot(), ProcessStats()));
    // The value is a constant 1; the information is in the label. VELMS_VERSION must be a string
    // literal, as it is joined into the key at compile time.
    QCOMPARE(s.value("velms_build_info{version=\"" VELMS_VERSION "\"}", -1), 1.0);
}

void tst_ApiMetrics::procStatIsRead_data()
{
    QTest::addColumn<QByteArray>("stat");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("cpuSeconds");
    QTest::addColumn<double>("startTime");
    QTest::addColumn<double>("virtualBytes");
    QTest::addColumn<double>("residentBytes");
    // utime 250 and stime 50 ticks, start 1000 ticks after boot, 1 GiB virtual, 8000 pages resident.
    const QByteArray tail = " S 1 4242 4242 0 -1 4194560 1000 0 0 0 250 50 0 0 20 0 9 0 1000 1073741824 8000 "
                            "18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 0 17 3 0 0 0 0 0";
    // With the constants that procStatIsRead() passes: (250 + 50) / 100 = 3 seconds of CPU,
    // 1700000000 + 1000 / 100 = 1700000010 for the start, and 8000 * 4096 = 32768000 bytes
    // resident. The virtual size is already in bytes.
    QTest::newRow("plain name") << "4242 (velms)" + tail << true << 3.0 << 1700000010.0 << 1073741824.0 << 32768000.0;
    // The kernel does not escape the name, so it may hold spaces and parentheses itself. The
    // fields must be counted from the last closing parenthesis, not from the first one or by
    // splitting at spaces.
    QTest::newRow("name with spaces and parentheses")
        << "4242 (a) b (c))" + tail << true << 3.0 << 1700000010.0 << 1073741824.0 << 32768000.0;
    // Ends right after the CPU ticks, so the CPU time could be read but the start time is missing.
    // The line is refused as a whole and gives no partial figures.
    QTest::newRow("cut short") << QByteArray("4242 (velms) S 1 4242 4242 0 -1 4194560 1000 0 0 0 250 50") << false
                               << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("no name") << QByteArray("4242 velms S 1") << false << 0.0 << 0.0 << 0.0 << 0.0;
    QByteArray garbled = "4242 (velms)" + tail;
    // Damages the user ticks only: the number of fields stays right, so it is the conversion that
    // has to notice.
    garbled.replace(" 250 ", " x50 ");
    QTest::newRow("a field not a number") << garbled << false << 0.0 << 0.0 << 0.0 << 0.0;
}

void tst_ApiMetrics::procStatIsRead()
{
    QFETCH(QByteArray, stat);
    QFETCH(bool, ok);
    QFETCH(double, cpuSeconds);
    QFETCH(double, startTime);
    QFETCH(double, virtualBytes);
    QFETCH(double, residentBytes);
    ProcessStats p;
    // 100 ticks per second, pages of 4096 bytes and a boot time in seconds are passed in. The
    // result therefore does not depend on the machine that runs the test.
    QCOMPARE(ProcessStats::parseStat(stat, 100, 4096, 1700000000, &p), ok);
    QCOMPARE(p.valid, ok);
    if (!ok)
        return;
    QCOMPARE(p.cpuSeconds, cpuSeconds);
    QCOMPARE(p.startTimeSeconds, startTime);
    QCOMPARE(p.virtualBytes, virtualBytes);
    QCOMPARE(p.residentBytes, residentBytes);
}

void tst_ApiMetrics::processFiguresOfThisProcess()
{
#ifndef Q_OS_LINUX
    QSKIP("the process's figures are read from /proc");
#endif
    // Taken before the figures are read, so the comparison with the start time has a fixed point.
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    const ProcessStats p = ProcessStats::read();
    QVERIFY(p.valid);
    // Loose bounds that hold for a normal process, yet catch a wrong unit: pages reported as bytes
    // would fall far below a million.
    QVERIFY2(p.residentBytes > 1e6 && p.residentBytes < p.virtualBytes, qPrintable(QString::number(p.residentBytes)));
    // Started within the last hour, and not in the future (boot time and ticks round to a second and 10 ms).
    QVERIFY2(p.startTimeSeconds > now - 3600 && p.startTimeSeconds < now + 1.5,
             qPrintable(QString::number(p.startTimeSeconds, 'f', 2)));
    // Standard input, output and error are normally open, which makes at least three.
    QVERIFY(p.openFds >= 3);
    QVERIFY(p.maxFds >= p.openFds);
    // Zero is allowed, since a young process may not have used up a whole tick yet.
    QVERIFY(p.cpuSeconds >= 0);
    const QByteArray text = ApiMetrics().format(ApiMetricsSnapshot(), p);
    const QMap<QByteArray, double> s = samples(text);
    for (const char *name :
         { "process_cpu_seconds_total", "process_resident_memory_bytes", "process_virtual_memory_bytes",
           "process_open_fds", "process_max_fds", "process_start_time_seconds" })
        QVERIFY2(s.contains(name), name);
    // Checks the digits that are written: at this size QCOMPARE accepts a difference of about
    // 0.002 seconds, so a value rounded to whole seconds would fail unless the process began on
    // one.
    QCOMPARE(s.value("process_start_time_seconds"), p.startTimeSeconds);
    const QByteArray check = promtool(text);
    QVERIFY2(check.isEmpty(), check.constData());
}

// QProcess and the file access need only a core application, so no display is required.
QTEST_GUILESS_MAIN(tst_ApiMetrics)
#include "tst_ApiMetrics.moc"
