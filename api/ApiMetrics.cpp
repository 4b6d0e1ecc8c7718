/*
 * Turns counts and readings into the Prometheus text of one scrape. Two paths meet in format():
 * observeRequest() adds to the registry's counter and histogram as answers go out, while the
 * snapshot and the process figures become new metric families on each call, with the registry's
 * own families appended last. handlerOf() and methodLabel() reduce what a client sent to fixed
 * labels before the registry sees it. ProcessStats::read() collects the process figures on Linux
 * and leaves the arithmetic to parseStat(), which opens no files. The registry is the one state
 * kept between calls, and the client library locks it itself.
 */
#include "ApiMetrics.h"

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/histogram.h>
#include <prometheus/metric_family.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

#include <QDir>
#include <QFile>

#include <cstring>
#include <sstream>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

#ifndef VELMS_VERSION
#error "VELMS_VERSION comes from the project's version (the velms_version target)"
#endif

namespace {
using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

// From a tenth of a millisecond (a list from memory) to ten seconds (the longest wait for the GUI thread and
// the write timeouts are a few seconds).
const std::vector<double> DurationBuckets { 0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                            0.05,   0.1,     0.25,   0.5,   1,      2.5,   5,    10 };

// The routes of the API as the OpenAPI document writes them; "{…}" stands for one path segment.
const char *const Routes[] = { "/api/v1/stations",
                               "/api/v1/stations/{serial}",
                               "/api/v1/stations/{serial}/config",
                               "/api/v1/discovery",
                               "/api/v1/recording",
                               "/api/v1/recordings",
                               "/api/v1/recordings/{id}/audio",
                               "/api/v1/terminals",
                               "/api/v1/terminals/{id}",
                               "/api/v1/map",
                               "/api/v1/map/image",
                               "/api/v1/system",
                               "/api/v1/alarms",
                               "/api/v1/alarms/acknowledge",
                               "/api/v1/alarms/{id}/acknowledge",
                               "/api/v1/events",
                               "/metrics",
                               "/favicon.ico",
                               "/app.css",
                               "/js/{file}" };

// Splits what follows the leading slash, which the caller has checked is there. "/api/v1/map"
// gives "api", "v1", "map".
std::vector<std::string> segments(const std::string &path)
{
    std::vector<std::string> out;
    std::size_t at = 1;
    // The position may equal the size, so a trailing slash yields one more, empty segment: "/api/"
    // gives "api" and "". That keeps "/api/v1/map/" from matching "/api/v1/map".
    while (at <= path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        out.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Compares segment by segment: literal ones must be equal, and one starting with '{' takes any
// text but the empty one. "/api/v1/terminals/7" fits "/api/v1/terminals/{id}", while
// "/api/v1/terminals/" does not.
bool matches(const char *route, const std::vector<std::string> &parts)
{
    const std::vector<std::string> pattern = segments(route);
    // The equal count is also what makes indexing both lists with one i valid below.
    if (pattern.size() != parts.size())
        return false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool any = !pattern[i].empty() && pattern[i].front() == '{';
        if (any ? parts[i].empty() : pattern[i] != parts[i])
            return false;
    }
    return true;
}

// The value goes out as UTF-8; the serializer escapes quotes, backslashes and line breaks in it.
ClientMetric::Label label(const char *name, const QString &value)
{
    return { name, value.toStdString() };
}

// A family without samples yet; the caller adds them with value(), passing the same type.
MetricFamily family(const char *name, MetricType type, const char *help)
{
    MetricFamily f;
    f.name = name;
    f.help = help;
    f.type = type;
    return f;
}

// The type must be that of the family the sample goes into: the serializer reads the counter or
// the gauge member by the family's type, so a mismatch would print 0. Everything but a counter is
// stored as a gauge here.
ClientMetric value(MetricType type, double v, std::vector<ClientMetric::Label> labels = {})
{
    ClientMetric m;
    m.label = std::move(labels);
    if (type == MetricType::Counter)
        m.counter.value = v;
    else
        m.gauge.value = v;
    return m;
}

// For figures of the whole program: one family with one sample and no labels.
MetricFamily single(const char *name, MetricType type, const char *help, double v)
{
    MetricFamily f = family(name, type, help);
    f.metric.push_back(value(type, v));
    return f;
}
} // namespace

ApiMetrics::ApiMetrics()
    : m_registry(std::make_shared<prometheus::Registry>())
{
    // The registry owns both families, so these pointers are valid as long as m_registry is held.
    // A family has no series until the first Add() with a set of labels.
    m_requests = &prometheus::BuildCounter()
                      .Name("velms_api_requests_total")
                      .Help("Answers of the control API by status code, method and route.")
                      .Register(*m_registry);
    m_durations = &prometheus::BuildHistogram()
                       .Name("velms_api_request_duration_seconds")
                       .Help("Time from a request's head read to its answer, by method and route (the event "
                             "stream is not timed).")
                       .Register(*m_registry);
}

ApiMetrics::~ApiMetrics() = default;

// The result is a string from the Routes table, "/" or "other", and never the client's own text,
// so it can serve as a label. "/api/v1/stations/A1/config" gives
// "/api/v1/stations/{serial}/config". A new route has to be added to Routes, or its requests are
// counted under "other".
std::string ApiMetrics::handlerOf(const std::string &path)
{
    if (path == "/")
        return path;
    // Only the path: a query or a trailing slash does not make another route here.
    if (path.empty() || path.front() != '/' || path.size() > 512 || path.find('?') != std::string::npos)
        return "other";
    // Split once here and compared with each route. The length limit above bounds this work for a
    // path of any size.
    const std::vector<std::string> parts = segments(path);
    for (const char *route : Routes) {
        if (matches(route, parts))
            return route;
    }
    return "other";
}

// The comparison is exact, as HTTP methods are case-sensitive: "get" becomes "other".
std::string ApiMetrics::methodLabel(const std::string &method)
{
    static const char *const Known[]
        = { "GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS", "TRACE", "CONNECT" };
    for (const char *m : Known) {
        if (method == m)
            return method;
    }
    return "other";
}

// Expects the result of handlerOf(), not the path as sent.
bool ApiMetrics::isTimed(const std::string &handler)
{
    return handler != "/api/v1/events";
}

void ApiMetrics::observeRequest(const std::string &method, const std::string &path, int status, double seconds)
{
    const std::string handler = handlerOf(path);
    const std::string m = methodLabel(method);
    // A status outside 100 to 599 shares one label, which keeps the codes to at most 501 values.
    const std::string code = status >= 100 && status <= 599 ? std::to_string(status) : std::string("other");
    // Add() returns the existing series when these labels were seen before and creates it
    // otherwise, so repeated requests raise the same counter.
    m_requests->Add({ { "code", code }, { "method", m }, { "handler", handler } }).Increment();
    // An untimed answer is still counted above. The histogram carries no code label, because each
    // of its series already costs 16 buckets plus the infinite one, the sum and the count. An
    // answer after 0.003 s counts in the 0.005 bucket and in every larger one.
    if (seconds >= 0 && isTimed(handler))
        m_durations->Add({ { "method", m }, { "handler", handler } }, DurationBuckets).Observe(seconds);
}

// Builds the whole text in memory from the two arguments and the registry, changing neither. A
// figure that is not known is left out rather than sent as 0, so that a graph shows a gap and not
// a false value.
QByteArray ApiMetrics::format(const ApiMetricsSnapshot &s, const ProcessStats &p) const
{
    std::vector<MetricFamily> out;
    // Without valid figures, none of the process families appears.
    if (p.valid) {
        out.push_back(single("process_cpu_seconds_total", MetricType::Counter,
                             "Total user and system CPU time spent in seconds.", p.cpuSeconds));
        out.push_back(single("process_resident_memory_bytes", MetricType::Gauge, "Resident memory size in bytes.",
                             p.residentBytes));
        out.push_back(
            single("process_virtual_memory_bytes", MetricType::Gauge, "Virtual memory size in bytes.", p.virtualBytes));
        // Descriptor figures have their own -1, since they are read apart from the stat text and
        // may be missing while the rest is valid.
        if (p.openFds >= 0)
            out.push_back(single("process_open_fds", MetricType::Gauge, "Number of open file descriptors.", p.openFds));
        if (p.maxFds >= 0)
            out.push_back(single("process_max_fds", MetricType::Gauge, "Maximum number of open file descriptors.",
                                 double(p.maxFds)));
        out.push_back(single("process_start_time_seconds", MetricType::Gauge,
                             "Start time of the process since unix epoch in seconds.", p.startTimeSeconds));
    }

    MetricFamily build = family("velms_build_info", MetricType::Gauge, "The program's version; always 1.");
    build.metric.push_back(value(MetricType::Gauge, 1, { { "version", VELMS_VERSION } }));
    out.push_back(std::move(build));

    // The name only here, joined by serial: a renamed station keeps its other series.
    MetricFamily info = family("velms_station_info", MetricType::Gauge,
                               "A registered station's name from the name table (empty when it has none); always 1.");
    MetricFamily up = family("velms_station_up", MetricType::Gauge,
                             "1 when the station was heard within the heartbeat limit, else 0.");
    MetricFamily seen = family("velms_station_last_seen_timestamp_seconds", MetricType::Gauge,
                               "When the station was last heard, in seconds since the Unix epoch.");
    MetricFamily maintenance = family("velms_station_maintenance", MetricType::Gauge,
                                      "1 when the station is placed on the map as under maintenance, else 0.");
    // One pass fills four families, as the text format wants all samples of a family together
    // under its heading.
    for (const auto &st : s.stations) {
        info.metric.push_back(value(MetricType::Gauge, 1, { label("name", st.name), label("serial", st.serial) }));
        up.metric.push_back(value(MetricType::Gauge, st.up ? 1 : 0, { label("serial", st.serial) }));
        maintenance.metric.push_back(value(MetricType::Gauge, st.maintenance ? 1 : 0, { label("serial", st.serial) }));
        // A station with no valid time gets no sample here but keeps its other three. Milliseconds
        // become seconds with a fraction: 1500 gives 1.5.
        if (st.lastSeen.isValid())
            seen.metric.push_back(value(MetricType::Gauge, double(st.lastSeen.toMSecsSinceEpoch()) / 1000.0,
                                        { label("serial", st.serial) }));
    }
    out.push_back(std::move(info));
    out.push_back(std::move(up));
    out.push_back(std::move(seen));
    out.push_back(std::move(maintenance));

    // Figures are doubles in the exposition; whole numbers stay exact up to 2^53.
    out.push_back(
        single("velms_stations_registered", MetricType::Gauge, "Stations in the registry.", double(s.stations.size())));
    out.push_back(single("velms_reports_received_total", MetricType::Counter,
                         "Configuration reports received from the stations (every heartbeat carries one).",
                         double(s.reportsReceived)));
    out.push_back(single("velms_reports_ignored_total", MetricType::Counter, "Station reports the registry ignored.",
                         double(s.reportsIgnored)));
    // 0 is a real reading and is shown; only -1 leaves the family out.
    if (s.receiveBufferDrops >= 0)
        out.push_back(single("velms_receive_buffer_drops_total", MetricType::Counter,
                             "Datagrams the system dropped on the link's sockets because their receive buffers were "
                             "full (the kernel's count since the sockets opened).",
                             double(s.receiveBufferDrops)));
    out.push_back(single("velms_voice_frames_received_total", MetricType::Counter,
                         "Voice frames received for registered stations.", double(s.voiceFramesReceived)));
    out.push_back(single("velms_voice_frames_recorded_total", MetricType::Counter, "Voice frames handed to recording.",
                         double(s.voiceFramesRecorded)));
    out.push_back(single("velms_frames_dropped_by_bounds_total", MetricType::Counter,
                         "Frames the link dropped at its bounds.", double(s.framesDroppedByBounds)));
    // A negative count is shown as 0.
    out.push_back(single("velms_recording_streams_open", MetricType::Gauge, "Recording files open now.",
                         double(qMax(0, s.streamsOpen))));
    out.push_back(single("velms_recordings_written_total", MetricType::Counter, "Recording files opened since start.",
                         double(s.recordingsWritten)));
    if (s.diskFreeBytes >= 0)
        out.push_back(single("velms_disk_free_bytes", MetricType::Gauge,
                             "Free bytes on the volume of the application directory.", double(s.diskFreeBytes)));
    out.push_back(single("velms_api_event_clients", MetricType::Gauge, "Clients of the event stream now.",
                         double(qMax(0, s.eventClients))));
    out.push_back(single("velms_api_event_clients_dropped_total", MetricType::Counter,
                         "Clients of the event stream sent away for lagging too far behind.",
                         double(s.eventClientsDropped)));
    if (s.recordingSwitch >= 0)
        out.push_back(single("velms_recording_switch_on", MetricType::Gauge,
                             "1 while recording is switched on, else 0.", double(s.recordingSwitch)));
    // An empty list means no kinds were told, so the family is left out. Kinds with a count of 0
    // do get a sample.
    if (!s.alarmsActive.isEmpty()) {
        MetricFamily alarms = family("velms_alarms_active", MetricType::Gauge, "Active alarms, by kind.");
        for (const auto &k : s.alarmsActive)
            alarms.metric.push_back(value(MetricType::Gauge, double(k.second), { label("kind", k.first) }));
        out.push_back(std::move(alarms));
    }
    // Without a configured bus the three families are absent. With one that is away, the first
    // shows 0 and the queue figures still appear.
    if (s.busConnected >= 0) {
        out.push_back(single("velms_mqtt_connected", MetricType::Gauge, "Whether the message bus broker is connected.",
                             double(s.busConnected)));
        out.push_back(single("velms_mqtt_events_queued", MetricType::Gauge,
                             "Events waiting for the message bus broker to return.", double(qMax(0, s.busQueued))));
        out.push_back(single("velms_mqtt_events_dropped_total", MetricType::Counter,
                             "Events dropped because the queue for the away broker was full.", double(s.busDropped)));
    }

    // Collect() returns copies of the request counters and histograms at this moment, so moving
    // them out leaves the registry as it was.
    for (MetricFamily &f : m_registry->Collect())
        out.push_back(std::move(f));

    std::ostringstream text;
    prometheus::TextSerializer().Serialize(text, out);
    const std::string t = text.str();
    return QByteArray(t.data(), int(t.size()));
}

// Writes to out only after every check and conversion has succeeded; on false it is unchanged.
bool ProcessStats::parseStat(const QByteArray &stat, long ticksPerSecond, long pageBytes, qint64 bootTimeSeconds,
                             ProcessStats *out)
{
    const int close = stat.lastIndexOf(')');
    // Ticks per second is a divisor below, and sysconf() can return -1, which is refused here too.
    if (close < 0 || ticksPerSecond <= 0 || pageBytes <= 0)
        return false;
    // Fields from the state (the third) on; the ones read here are the 14th, 15th and 22nd to 24th.
    const QList<QByteArray> f = stat.mid(close + 1).simplified().split(' ');
    // The list starts at field 3, so a field's index is its number minus 3: user time, field 14,
    // is at 11, and the resident pages, field 24, at 21.
    constexpr int UTime = 14 - 3, STime = 15 - 3, StartTime = 22 - 3, VSize = 23 - 3, Rss = 24 - 3;
    // The resident pages are the last field read, so this one check covers all five at() calls.
    if (f.size() <= Rss)
        return false;
    bool ok[5] = {};
    const double utime = double(f.at(UTime).toULongLong(&ok[0]));
    const double stime = double(f.at(STime).toULongLong(&ok[1]));
    const double start = double(f.at(StartTime).toULongLong(&ok[2]));
    const double vsize = double(f.at(VSize).toULongLong(&ok[3]));
    // Read as signed, unlike the others; a negative value is raised to 0 when the bytes are
    // computed.
    const double rss = double(f.at(Rss).toLongLong(&ok[4]));
    for (bool b : ok) {
        if (!b)
            return false;
    }
    // Ticks to seconds: 250 user and 150 system ticks at 100 per second give 4.
    out->cpuSeconds = (utime + stime) / double(ticksPerSecond);
    // The kernel gives the start in ticks since boot, hence the boot time added: boot at 1000000
    // and 5000 ticks at 100 per second give 1000050.
    out->startTimeSeconds = double(bootTimeSeconds) + start / double(ticksPerSecond);
    out->virtualBytes = vsize;
    // Resident memory is counted in pages, virtual memory already in bytes: 2000 pages of 4096 are
    // 8192000 bytes.
    out->residentBytes = qMax(0.0, rss) * double(pageBytes);
    out->valid = true;
    return true;
}

// On other systems the default object is returned, with valid false.
ProcessStats ProcessStats::read()
{
    ProcessStats p;
#ifdef Q_OS_LINUX
    // Both files are a few hundred bytes (stat) and a few kilobytes (the system's stat: one line per CPU).
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile system(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly) || !system.open(QIODevice::ReadOnly))
        return p;
    // Stays -1 when the line is missing or its number does not parse, which makes the whole
    // reading invalid below: without it there is no start time.
    qint64 bootTime = -1;
    for (const QByteArray &line : system.read(1 << 20).split('\n')) {
        if (line.startsWith("btime ")) {
            bool ok = false;
            bootTime = line.mid(6).trimmed().toLongLong(&ok);
            if (!ok)
                bootTime = -1;
            break;
        }
    }
    // The boot time is tested first, so parseStat() never gets the -1.
    if (bootTime < 0 || !parseStat(stat.read(4096), sysconf(_SC_CLK_TCK), sysconf(_SC_PAGESIZE), bootTime, &p))
        return ProcessStats();
    // The listing's own descriptor is counted too, as other exporters do.
    p.openFds = QDir(QStringLiteral("/proc/self/fd"))
                    .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                    .size();
    rlimit limit {};
    // No limit is reported as -1, the same as an unknown one, and format() then leaves the family
    // out.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0)
        p.maxFds = limit.rlim_cur == RLIM_INFINITY ? -1 : qint64(limit.rlim_cur);
#endif
    return p;
}
