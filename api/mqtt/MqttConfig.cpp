/*
 * Reads the bus settings and judges whether they may be used. load() only fills the struct and
 * supplies a site id when none is set; it does not reject a bad combination. QMqttBridge::start()
 * calls refusal() before it creates a client, and gets the first reason found or an empty string.
 */
#include "MqttConfig.h"

#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSysInfo>

bool MqttConfig::isLoopbackBroker() const
{
    // No name lookup is made: a host name other than "localhost" does not parse as an address and
    // so counts as remote, even if it resolves to this machine.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QString MqttConfig::refusal() const
{
    if (host.trimmed().isEmpty())
        return QCoreApplication::translate("MqttConfig", "没有填写消息代理的地址");
    if (!isValidSiteId(siteId))
        return QCoreApplication::translate("MqttConfig", "站点标识 %1 无效：只能包含字母、数字、“.”、“_”和“-”")
            .arg(siteId.left(MaxSiteIdLength));
    // The reverse is accepted: with a certificate alone, QMqttBridge::start() takes the key from
    // the certificate file.
    if (!keyFile.isEmpty() && certFile.isEmpty())
        return QCoreApplication::translate("MqttConfig", "填写了客户端私钥，但没有填写客户端证书");
    if (plainRefused())
        return QCoreApplication::translate("MqttConfig",
                                           "消息代理 %1 不在本机：用户名、密码和事件会以明文经过网络。"
                                           "请启用 TLS，或勾选“允许不加密连接此代理”。")
            .arg(host);
    return QString();
}

bool MqttConfig::isValidSiteId(const QString &id)
{
    // '/', '+' and '#' stay out because MQTT gives them a meaning in topics: level separator and
    // wildcards.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{1,%1}$").arg(MaxSiteIdLength));
    return pattern.match(id).hasMatch();
}

QString MqttConfig::defaultSiteId()
{
    // Only the first label is used: "node 7.ward.lan" gives "node 7", then "node-7".
    QString id = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0);
    id.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("-"));
    id.truncate(MaxSiteIdLength);
    // After the replacement and the cut, only an empty name can still fail.
    return isValidSiteId(id) ? id : QStringLiteral("velms");
}

MqttConfig MqttConfig::load(SettingsStore &store)
{
    MqttConfig c;
    c.enabled = store.boolValue(QStringLiteral("mqtt/enabled"), false);
    c.host = store.stringValue(QStringLiteral("mqtt/host"), QStringLiteral("127.0.0.1"), 253);
    c.port = store.intValue(QStringLiteral("mqtt/port"), DefaultPort, 1, 65535);
    c.siteId = store.stringValue(QStringLiteral("mqtt/siteId"), QString(), MaxSiteIdLength);
    // An invalid id that was set is kept, so refusal() can name it.
    if (c.siteId.isEmpty())
        c.siteId = defaultSiteId();
    c.keepAliveSec = store.intValue(QStringLiteral("mqtt/keepAliveSec"), 30, 5, 3600);
    c.user = store.stringValue(QStringLiteral("mqtt/user"), QString(), 256);
    c.password = store.stringValue(QStringLiteral("mqtt/password"), QString(), 256);
    c.tls = store.boolValue(QStringLiteral("mqtt/tls"), false);
    c.caFile = store.stringValue(QStringLiteral("mqtt/caFile"), QString(), 1024);
    c.certFile = store.stringValue(QStringLiteral("mqtt/certFile"), QString(), 1024);
    c.keyFile = store.stringValue(QStringLiteral("mqtt/keyFile"), QString(), 1024);
    c.allowPlain = store.boolValue(QStringLiteral("mqtt/allowPlain"), false);
    c.commands = store.boolValue(QStringLiteral("mqtt/commands"), false);
    c.queueLimit = store.intValue(QStringLiteral("mqtt/queueLimit"), 10000, 10, 1000000);
    c.reconnectMaxSec = store.intValue(QStringLiteral("mqtt/reconnectMaxSec"), 30, 1, 3600);
    return c;
}
