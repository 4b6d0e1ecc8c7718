#pragma once

#include "QAlarmSinks.h"
#include "QApiServer.h"
#include "mqtt/QMqttBridge.h"

#include <QObject>
#include <QString>

class SettingsStore;
class VelHalApi;

// The API as the program runs it: the server and the alarm sinks, configured from the settings store.
// applySettings() is called at start and after the 系统设置 dialog applied its sections.
class QApiService : public QObject
{
    Q_OBJECT
public:
    QApiService(VelHalApi *hal, QObject *parent = nullptr);

    // Starts, restarts or stops the server and reconfigures the sinks. The read-write token is created on the
    // first start when none is stored. False with lastError() when the server was to run but could not.
    bool applySettings(SettingsStore &store);
    QString lastError() const { return m_lastError; }

    QAlarmSinks *alarms() { return &m_alarms; }
    const QApiServer *server() const { return &m_server; }
    // The message bus ("mqtt/..."): off unless switched on, in the engine and the desktop program alike.
    const QMqttBridge *bus() const { return &m_bus; }
    // The API on a local socket as well, trusted without a token (QApiServer::startLocal).
    bool serveLocal(const QString &path, QString *error) { return m_server.startLocal(path, error); }
    // Whether the API runs when "api/enabled" is not set (the engine: yes; the desktop program: no).
    void setEnabledByDefault(bool on) { m_enabledByDefault = on; }

    // A new token of the kind (read-write or read-only) stored as a secret and returned, for showing once.
    static QByteArray renewToken(SettingsStore &store, bool readOnly);
    static bool hasToken(SettingsStore &store, bool readOnly);

private:
    VelHalApi *m_hal;
    QApiServer m_server;
    QAlarmSinks m_alarms;
    QMqttBridge m_bus;
    QString m_lastError;
    bool m_enabledByDefault = false;
};
