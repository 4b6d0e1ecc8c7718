#pragma once

#include "Clock.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class SettingsStore;
class VelHalApi;

// Alarms that leave the screen: a station offline (after the hold-off) and back online again, sent to the
// sinks switched on in settings: a webhook (JSON POST, retried with back-off from a bounded queue), the system
// journal (structured fields) and a desktop notification (freedesktop notifications over D-Bus). Stations
// placed on the map as under maintenance raise nothing, as on the map. GUI thread only.
class QAlarmSinks : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        bool webhook = false;
        QUrl webhookUrl;
        bool journal = false;
        bool desktop = false;
        // Seconds of silence before an offline alarm; the heartbeat limit (10 s) at least.
        int holdOffSec = 10;
        static Config load(SettingsStore &store);
    };
    // One structured journal entry: MESSAGE plus fields such as VELMS_SERIAL; the default writes with
    // sd_journal_send.
    using JournalWriter
        = std::function<void(int priority, const QString &message, const QList<QPair<QByteArray, QByteArray>> &fields)>;
    // One desktop notification; the default calls org.freedesktop.Notifications.Notify on the session bus.
    using DesktopNotifier = std::function<void(const QString &summary, const QString &body)>;

    static constexpr int HeartbeatLimitSec = 10;
    static constexpr int MaxQueued = 100;
    static constexpr int MaxAttempts = 6;
    static constexpr int FirstRetryMs = 1000;
    static constexpr int MaxRetryMs = 30000;
    static constexpr int RequestTimeoutMs = 5000;

    explicit QAlarmSinks(VelHalApi *hal, QObject *parent = nullptr);
    ~QAlarmSinks() override;

    void setConfig(const Config &config);
    const Config &config() const { return m_config; }
    void setJournalWriter(JournalWriter writer) { m_journal = std::move(writer); }
    void setDesktopNotifier(DesktopNotifier notifier) { m_desktop = std::move(notifier); }
    // The time each event carries (never null; the system clock by default).
    void setClock(const Clock *clock) { m_clock = clock; }

    // Posts one test event to `url` at once (the settings' test button); the answer arrives as
    // webhookTested(ok, text).
    void testWebhook(const QUrl &url);

    // Offline stations waiting out the hold-off (a timer each): only these can still raise an offline alarm.
    int holdOffsRunning() const { return m_pending.size(); }
    int queuedWebhooks() const { return int(m_queue.size()); }
    quint64 webhooksDropped() const { return m_dropped; }

signals:
    // An alarm that was raised: state "offline" or "online" (back online).
    void alarmRaised(const QString &serial, const QString &state);
    void webhookDelivered(const QJsonObject &event);
    void webhookTested(bool ok, const QString &text);
    // The desktop's notification service refused or missed a notification (no service on the session bus).
    void desktopNotificationFailed(const QString &error);

private:
    void onOffline(const QString &serial);
    void onOnline(const QString &serial);
    void raise(const QString &serial, const QString &state);
    void enqueue(const QJsonObject &event);
    void sendNext();
    void onReply(QNetworkReply *reply);
    void notifyDesktop(const QString &summary, const QString &body);

    VelHalApi *m_hal;
    Config m_config;
    JournalWriter m_journal;
    DesktopNotifier m_desktop;
    QNetworkAccessManager *m_nam;
    const Clock *m_clock = Clock::system();
    // Offline stations waiting out the hold-off, and stations whose offline alarm went out.
    QHash<QString, QTimer *> m_pending;
    QHash<QString, bool> m_raised;

    struct Delivery
    {
        QJsonObject event;
        int attempts = 0;
    };
    std::deque<Delivery> m_queue;
    QNetworkReply *m_inFlight = nullptr;
    QTimer m_retry;
    int m_retryMs = FirstRetryMs;
    quint64 m_dropped = 0;
};
