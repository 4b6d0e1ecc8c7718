/*
 * Turns stored settings into running parts: applySettings() configures the alarm sinks, then the
 * message bus, then the HTTP server, and can be called again after a change. Only the server's
 * outcome decides its result and m_lastError. The bus is built on the server, so m_server has to
 * be declared before m_bus.
 */
#include "QApiService.h"

#include "ApiTokens.h"
#include "settings/SettingsStore.h"

#include <QHostAddress>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApi)
Q_DECLARE_LOGGING_CATEGORY(lcMqtt)

QApiService::QApiService(VelHalApi *hal, QObject *parent)
    : QObject(parent)
    , m_hal(hal)
    , m_server(hal)
    , m_alarms(hal)
    , m_bus(hal, &m_server)
{
    // While the bus is not running, the snapshot's bus fields stay as the caller passed them in.
    m_server.setMetricsSource([this](ApiMetricsSnapshot *s) {
        if (!m_bus.isRunning())
            return;
        s->busConnected = m_bus.isConnected() ? 1 : 0;
        s->busQueued = m_bus.queuedEvents();
        s->busDropped = m_bus.droppedEvents();
    });
}

QByteArray QApiService::renewToken(SettingsStore &store, bool readOnly)
{
    const QByteArray token = ApiTokens::generate();
    store.setValue(QLatin1String(readOnly ? ApiTokens::ReadOnlyKey : ApiTokens::ReadWriteKey),
                   QString::fromLatin1(token),
                   /*secret=*/true);
    return token;
}

bool QApiService::hasToken(SettingsStore &store, bool readOnly)
{
    return store.stringValue(QLatin1String(readOnly ? ApiTokens::ReadOnlyKey : ApiTokens::ReadWriteKey), QString(), 128)
               .size()
        >= 16;
}

bool QApiService::applySettings(SettingsStore &store)
{
    m_lastError.clear();
    m_alarms.setConfig(QAlarmSinks::Config::load(store));
    // The bus goes on whatever the HTTP side does: it reports to another room.
    const MqttConfig bus = MqttConfig::load(store);
    QString busError;
    // start() ends a running connection first, so applying settings reconnects an enabled bus. A
    // failure is only logged.
    if (!bus.enabled)
        m_bus.stop();
    else if (!m_bus.start(bus, &busError))
        qCCritical(lcMqtt).noquote() << "message bus not started:" << busError;
    const ApiConfig config = ApiConfig::load(store, m_enabledByDefault);
    if (!config.enabled) {
        m_server.stop();
        return true;
    }
    // A stored token under 16 characters counts as missing and is replaced. The read-only token is
    // not created here.
    if (!hasToken(store, false))
        renewToken(store, false);
    // Read after the renewal, so the server starts with a token just created.
    const QByteArray rw = store.stringValue(QLatin1String(ApiTokens::ReadWriteKey), QString(), 128).toLatin1();
    const QByteArray ro = store.stringValue(QLatin1String(ApiTokens::ReadOnlyKey), QString(), 128).toLatin1();
    if (!m_server.start(config, rw, ro, &m_lastError)) {
        qCWarning(lcApi).noquote() << "control API not started:" << m_lastError;
        return false;
    }
    return true;
}
