#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

// What /metrics shows, gathered on the GUI thread in one go and formatted on an HTTP thread.
struct ApiMetricsSnapshot
{
    struct Station
    {
        QString serial;
        QString name;
        bool up = false;
        double lastSeenSeconds = 0;
    };
    QVector<Station> stations;
    quint64 reportsIgnored = 0;
    quint64 voiceFramesReceived = 0;
    quint64 voiceFramesRecorded = 0;
    quint64 framesDroppedByBounds = 0;
    int streamsOpen = 0;
    quint64 recordingsWritten = 0;
    qint64 diskFreeBytes = -1;
    int eventClients = 0;
    double uptimeSeconds = 0;
    // Answers of the API so far, by status code.
    QMap<int, quint64> requestsByStatus;
};

namespace ApiMetrics {
// The Prometheus text exposition format 0.0.4.
QByteArray format(const ApiMetricsSnapshot &s);
// A label value with backslash, double quote and line feed escaped.
QString escapeLabel(const QString &value);
}
