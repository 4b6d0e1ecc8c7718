#include "ApiMetrics.h"

namespace ApiMetrics {

QString escapeLabel(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

namespace {
void family(QByteArray &out, const char *name, const char *type, const char *help)
{
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

void sample(QByteArray &out, const char *name, double value)
{
    out += name;
    out += ' ';
    out += QByteArray::number(value, 'g', 17);
    out += '\n';
}

void sampleU(QByteArray &out, const char *name, quint64 value)
{
    out += name;
    out += ' ';
    out += QByteArray::number(value);
    out += '\n';
}
}

QByteArray format(const ApiMetricsSnapshot &s)
{
    QByteArray out;
    out.reserve(256 + s.stations.size() * 200);

    family(out, "velms_station_up", "gauge", "1 when the station was heard within the heartbeat limit, else 0.");
    for (const auto &st : s.stations) {
        out += "velms_station_up{serial=\"" + escapeLabel(st.serial).toUtf8() + "\",name=\""
            + escapeLabel(st.name).toUtf8() + "\"} " + (st.up ? "1" : "0") + '\n';
    }
    family(out, "velms_station_last_seen_seconds", "gauge", "Seconds since the station was last heard.");
    for (const auto &st : s.stations) {
        out += "velms_station_last_seen_seconds{serial=\"" + escapeLabel(st.serial).toUtf8() + "\",name=\""
            + escapeLabel(st.name).toUtf8() + "\"} " + QByteArray::number(st.lastSeenSeconds, 'f', 3) + '\n';
    }
    family(out, "velms_stations_registered", "gauge", "Stations in the registry.");
    sampleU(out, "velms_stations_registered", quint64(s.stations.size()));
    family(out, "velms_reports_ignored_total", "counter", "Station reports the registry ignored.");
    sampleU(out, "velms_reports_ignored_total", s.reportsIgnored);
    family(out, "velms_voice_frames_received_total", "counter", "Voice frames received for registered stations.");
    sampleU(out, "velms_voice_frames_received_total", s.voiceFramesReceived);
    family(out, "velms_voice_frames_recorded_total", "counter", "Voice frames handed to recording.");
    sampleU(out, "velms_voice_frames_recorded_total", s.voiceFramesRecorded);
    family(out, "velms_frames_dropped_by_bounds_total", "counter", "Frames the link dropped at its bounds.");
    sampleU(out, "velms_frames_dropped_by_bounds_total", s.framesDroppedByBounds);
    family(out, "velms_recording_streams_open", "gauge", "Recording files open now.");
    sampleU(out, "velms_recording_streams_open", quint64(qMax(0, s.streamsOpen)));
    family(out, "velms_recordings_written_total", "counter", "Recording files opened since start.");
    sampleU(out, "velms_recordings_written_total", s.recordingsWritten);
    family(out, "velms_disk_free_bytes", "gauge", "Free bytes on the volume of the application directory.");
    sample(out, "velms_disk_free_bytes", double(s.diskFreeBytes));
    family(out, "velms_api_event_clients", "gauge", "Clients of the event stream now.");
    sampleU(out, "velms_api_event_clients", quint64(qMax(0, s.eventClients)));
    family(out, "velms_uptime_seconds", "gauge", "Seconds since the program started.");
    sample(out, "velms_uptime_seconds", s.uptimeSeconds);
    family(out, "velms_api_requests_total", "counter", "Answers of the control API by HTTP status.");
    for (auto it = s.requestsByStatus.begin(); it != s.requestsByStatus.end(); ++it)
        out += "velms_api_requests_total{status=\"" + QByteArray::number(it.key()) + "\"} "
            + QByteArray::number(it.value()) + '\n';
    return out;
}

} // namespace ApiMetrics
