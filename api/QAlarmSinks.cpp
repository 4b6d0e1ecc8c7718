/*
 * Turns a station's offline and online signals into alarms and hands them to the journal, the
 * desktop and a webhook. An offline station first waits out a hold-off timer in m_pending; raise()
 * then marks it in m_raised, and only a marked station gets an online alarm later. Webhook events
 * go through m_queue one at a time: sendNext() posts the front, onReply() removes it or starts the
 * retry timer, which calls sendNext() again.
 */
#include "QAlarmSinks.h"

#include "ApiJson.h"
#include "VelHalApi.h"
#include "settings/SettingsStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <systemd/sd-journal.h>

#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcApi)

namespace {
void writeJournal(int priority, const QString &message, const QList<QPair<QByteArray, QByteArray>> &fields)
{
    // sd_journal_sendv takes the fields as "NAME=value" iovecs: no format strings built from outside text.
    QList<QByteArray> lines;
    lines << "MESSAGE=" + message.toUtf8() << "PRIORITY=" + QByteArray::number(priority)
          << QByteArray("SYSLOG_IDENTIFIER=velms");
    for (const auto &f : fields)
        lines << f.first + '=' + f.second;
    // The iovecs point into the byte arrays in lines, so that list must stay unchanged and alive
    // until the journal call returns.
    std::vector<iovec> iov;
    iov.reserve(std::size_t(lines.size()));
    for (QByteArray &l : lines)
        iov.push_back(iovec { l.data(), std::size_t(l.size()) });
    // No journal (a machine without journald) is not an error of the alarm: said once per failure kind.
    const int rc = sd_journal_sendv(iov.data(), int(iov.size()));
    // Kept between calls: the same error is logged once in a row, and a success resets it to 0, so
    // that a later failure is logged again.
    static int lastError = 0;
    if (rc < 0 && rc != lastError)
        qCWarning(lcApi) << "journal entry not written:" << std::strerror(-rc);
    lastError = rc < 0 ? rc : 0;
}
}

void QAlarmSinks::notifyDesktop(const QString &summary, const QString &body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Order and types follow the Notify signature: application, id to replace (0 for none), icon,
    // summary, body, actions, hints, timeout. A timeout of -1 leaves the duration to the service,
    // and a plain int in place of the uint would not match the signature.
    call << QStringLiteral("VelMs") << uint(0) << QString() << summary << body << QStringList() << QVariantMap()
         << int(-1);
    // Asynchronous: a missing notification service must not hold the GUI thread; its error comes back later.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (!reply.isError())
            return;
        const QString why = reply.error().name() + QLatin1String(": ") + reply.error().message();
        qCWarning(lcApi).noquote() << "desktop notification not shown:" << why;
        emit desktopNotificationFailed(why);
    });
}

QAlarmSinks::Config QAlarmSinks::Config::load(SettingsStore &store)
{
    Config c;
    c.webhook = store.boolValue(QStringLiteral("api/alarmWebhook"), false);
    c.webhookUrl = QUrl(store.stringValue(QStringLiteral("api/alarmWebhookUrl"), QString(), 2048));
    // An address that is not http or https becomes an empty URL, which raise() and sendNext() both
    // reject, so the webhook stays silent even when switched on.
    if (!c.webhookUrl.isValid()
        || (c.webhookUrl.scheme() != QLatin1String("http") && c.webhookUrl.scheme() != QLatin1String("https")))
        c.webhookUrl = QUrl();
    c.journal = store.boolValue(QStringLiteral("api/alarmJournal"), false);
    c.desktop = store.boolValue(QStringLiteral("api/alarmDesktop"), false);
    c.holdOffSec = store.intValue(QStringLiteral("api/alarmHoldOffSec"), HeartbeatLimitSec, HeartbeatLimitSec, 3600);
    return c;
}

QAlarmSinks::QAlarmSinks(VelHalApi *hal, QObject *parent)
    : QObject(parent)
    , m_hal(hal)
    , m_journal(writeJournal)
    , m_desktop([this](const QString &summary, const QString &body) { notifyDesktop(summary, body); })
    , m_nam(new QNetworkAccessManager(this))
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &QAlarmSinks::sendNext);
    connect(hal, &VelHalApi::stationOffline, this, &QAlarmSinks::onOffline);
    connect(hal, &VelHalApi::stationOnline, this, &QAlarmSinks::onOnline);
}

QAlarmSinks::~QAlarmSinks()
{
    // abort() emits finished() at once. Without the disconnect, onReply() would run inside the
    // destructor and could post the next alarm.
    if (m_inFlight) {
        m_inFlight->disconnect(this);
        m_inFlight->abort();
    }
    // The hold-off timers are created without a parent, so they are deleted here.
    qDeleteAll(m_pending);
}

void QAlarmSinks::setConfig(const Config &config)
{
    m_config = config;
    // Bounded again for a Config that did not come from load(): onOffline() subtracts the
    // heartbeat limit and relies on a result of 0 or more. Hold-offs already running keep their
    // old time.
    m_config.holdOffSec = qBound(int(HeartbeatLimitSec), config.holdOffSec, 3600);
}

void QAlarmSinks::onOffline(const QString &serial)
{
    // As on the map: a station under maintenance raises nothing.
    if (m_hal->getPanoUseStatus(serial) == PANO_DEV_USE_MAINTENANCE)
        return;
    // One alarm per outage: a repeated offline event neither restarts a running hold-off nor
    // raises a second alarm.
    if (m_pending.contains(serial) || m_raised.value(serial))
        return;
    // The offline event comes once the heartbeat limit has passed: the rest of the hold-off is waited here.
    const int restMs = (m_config.holdOffSec - HeartbeatLimitSec) * 1000;
    // With a hold-off of 30 s, (30 - 10) * 1000 leaves 20000 ms to wait; with the least value, 10
    // s, nothing is left and the alarm goes out at once.
    if (restMs <= 0) {
        raise(serial, QStringLiteral("offline"));
        return;
    }
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, serial] {
        // Taken out of m_pending before raising, so holdOffsRunning() no longer counts the station
        // when alarmRaised is emitted.
        delete m_pending.take(serial);
        raise(serial, QStringLiteral("offline"));
    });
    m_pending.insert(serial, timer);
    timer->start(restMs);
}

void QAlarmSinks::onOnline(const QString &serial)
{
    // A station back within its hold-off loses the timer and raises nothing. With no hold-off
    // running, take() gives null, which delete accepts.
    delete m_pending.take(serial);
    // "Back online" only for a station whose offline alarm went out.
    if (m_raised.take(serial))
        raise(serial, QStringLiteral("online"));
}

void QAlarmSinks::raise(const QString &serial, const QString &state)
{
    if (state == QLatin1String("offline"))
        m_raised.insert(serial, true);
    const QString name = m_hal->getPanoBsName(serial);
    const QString time = ApiJson::isoTime(m_clock->localNow());
    const QString who = name.isEmpty() ? serial : QStringLiteral("%1 (%2)").arg(name, serial);
    const QString text
        = state == QLatin1String("offline") ? tr("基站 %1 离线").arg(who) : tr("基站 %1 恢复在线").arg(who);
    // Emitted for each raised alarm, whichever sinks are switched on.
    emit alarmRaised(serial, state);
    if (m_config.journal) {
        m_journal(state == QLatin1String("offline") ? LOG_WARNING : LOG_NOTICE, text,
                  { { "VELMS_SERIAL", serial.toUtf8() },
                    { "VELMS_STATE", state.toUtf8() },
                    { "VELMS_NAME", name.toUtf8() },
                    { "VELMS_TIME", time.toUtf8() } });
    }
    if (m_config.desktop)
        m_desktop(QStringLiteral("VelMs"), text);
    if (m_config.webhook && m_config.webhookUrl.isValid()) {
        enqueue({ { QStringLiteral("event"), QStringLiteral("station.") + state },
                  { QStringLiteral("serial"), serial },
                  { QStringLiteral("name"), name },
                  { QStringLiteral("state"), state },
                  { QStringLiteral("time"), time } });
    }
}

void QAlarmSinks::enqueue(const QJsonObject &event)
{
    // Bounded: when the receiver is gone for long, the oldest alarms make room for the newest.
    if (int(m_queue.size()) >= MaxQueued) {
        // The front belongs to the request under way, and onReply() will pop it; dropping it here
        // would credit that reply to another alarm. So the second entry goes instead. During a
        // retry wait nothing is in flight and the front itself may go.
        const bool frontInFlight = m_inFlight != nullptr;
        m_queue.erase(m_queue.begin() + (frontInFlight ? 1 : 0));
        ++m_dropped;
        qCWarning(lcApi) << "webhook queue full: the oldest alarm was dropped";
    }
    m_queue.push_back({ event, 0 });
    // With a request under way or a retry due, onReply() or the timer gets to the new event in its
    // turn.
    if (!m_inFlight && !m_retry.isActive())
        sendNext();
}

void QAlarmSinks::sendNext()
{
    if (m_inFlight || m_queue.empty() || !m_config.webhookUrl.isValid())
        return;
    QNetworkRequest req(m_config.webhookUrl);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setTransferTimeout(RequestTimeoutMs);
    // The attempt is counted before posting, and the event stays at the front until onReply() has
    // judged the answer.
    ++m_queue.front().attempts;
    m_inFlight = m_nam->post(req, QJsonDocument(m_queue.front().event).toJson(QJsonDocument::Compact));
    QNetworkReply *reply = m_inFlight;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReply(reply); });
}

void QAlarmSinks::onReply(QNetworkReply *reply)
{
    reply->deleteLater();
    // Cleared first, because sendNext() does nothing while a request is marked as in flight.
    m_inFlight = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_queue.empty())
        return;
    // The status is tested as well because Qt reports no error for a redirect it does not follow.
    // When no HTTP answer came, the status is 0.
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        const QJsonObject event = m_queue.front().event;
        m_queue.pop_front();
        m_retryMs = FirstRetryMs;
        emit webhookDelivered(event);
        sendNext();
        return;
    }
    // Six attempts with waits of 1, 2, 4, 8 and 16 s between them; then the alarm is dropped and
    // the next one starts again with the first wait.
    if (m_queue.front().attempts >= MaxAttempts) {
        qCWarning(lcApi) << "webhook gave up on an alarm after" << MaxAttempts << "attempts:" << reply->errorString();
        m_queue.pop_front();
        ++m_dropped;
        m_retryMs = FirstRetryMs;
        sendNext();
        return;
    }
    // Back-off doubles up to its ceiling; the queue keeps its order.
    m_retry.start(m_retryMs);
    m_retryMs = qMin(m_retryMs * 2, int(MaxRetryMs));
}

void QAlarmSinks::testWebhook(const QUrl &url)
{
    // The test bypasses the queue and the saved configuration: it posts once to the address given,
    // without a retry, so an unsaved address can be tried.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        emit webhookTested(false, tr("地址无效"));
        return;
    }
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setTransferTimeout(RequestTimeoutMs);
    const QJsonObject event { { QStringLiteral("event"), QStringLiteral("test") },
                              { QStringLiteral("serial"), QString() },
                              { QStringLiteral("name"), QString() },
                              { QStringLiteral("state"), QStringLiteral("test") },
                              { QStringLiteral("time"), ApiJson::isoTime(m_clock->localNow()) } };
    QNetworkReply *reply = m_nam->post(req, QJsonDocument(event).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        emit webhookTested(ok,
                           ok ? tr("已送达（%1）").arg(status)
                              : (status ? tr("接收方答复 %1").arg(status) : reply->errorString()));
    });
}
