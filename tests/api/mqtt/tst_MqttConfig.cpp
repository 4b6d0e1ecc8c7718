/*
 * Checks MqttConfig without any broker, in three independent parts. The first fills the struct by
 * hand and asks whether refusal() gives a reason; the second writes a small ini file and loads it
 * through SettingsStore; the third asks SettingsStore how it classifies the bus's keys. The first
 * two are data-driven, so a new case is a new row.
 */
#include "mqtt/MqttConfig.h"
#include "settings/SettingsStore.h"

#include <QTemporaryDir>
#include <QtTest>

// What the message bus is told to do, as the settings file gives it: the refusals, the site id and the ranges.
class tst_MqttConfig : public QObject
{
    Q_OBJECT
private slots:
    void refusal_data();
    void refusal();
    void settingsAreReadWithDefaultsAndRanges_data();
    void settingsAreReadWithDefaultsAndRanges();
    void passwordIsStoredAsASecret();
};

void tst_MqttConfig::refusal_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("allowPlain");
    QTest::addColumn<QString>("siteId");
    QTest::addColumn<bool>("refused");
    QTest::newRow("loopback plain") << "127.0.0.1" << false << false << "truck1" << false;
    QTest::newRow("localhost plain") << "localhost" << false << false << "truck1" << false;
    QTest::newRow("IPv6 loopback plain") << "::1" << false << false << "truck1" << false;
    // An unencrypted connection beyond loopback is refused by address and by name alike; either
    // allowPlain or TLS lifts the refusal, as the rows after these two show.
    QTest::newRow("network plain") << "10.0.0.5" << false << false << "truck1" << true;
    QTest::newRow("name plain") << "broker.example" << false << false << "truck1" << true;
    QTest::newRow("network plain allowed") << "10.0.0.5" << false << true << "truck1" << false;
    QTest::newRow("network TLS") << "10.0.0.5" << true << false << "truck1" << false;
    QTest::newRow("no host") << "" << false << false << "truck1" << true;
    // A site id is one topic level: a separator or a wildcard would publish somewhere else.
    QTest::newRow("site with a level") << "127.0.0.1" << false << false << "a/b" << true;
    QTest::newRow("site with a wildcard") << "127.0.0.1" << false << false << "a+" << true;
    QTest::newRow("site with #") << "127.0.0.1" << false << false << "#" << true;
    QTest::newRow("empty site") << "127.0.0.1" << false << false << "" << true;
    // The two sides of the length limit: 64 characters pass, 65 are refused.
    QTest::newRow("site of 64") << "127.0.0.1" << false << false << QString(64, 'a') << false;
    QTest::newRow("site of 65") << "127.0.0.1" << false << false << QString(65, 'a') << true;
}

void tst_MqttConfig::refusal()
{
    QFETCH(QString, host);
    QFETCH(bool, tls);
    QFETCH(bool, allowPlain);
    QFETCH(QString, siteId);
    QFETCH(bool, refused);
    MqttConfig c;
    c.host = host;
    c.tls = tls;
    c.allowPlain = allowPlain;
    c.siteId = siteId;
    // refusal() returns the reason as text and an empty string when the configuration is accepted,
    // so only whether there is a reason is compared, not its wording.
    QCOMPARE(!c.refusal().isEmpty(), refused);
}

void tst_MqttConfig::settingsAreReadWithDefaultsAndRanges_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("keepAlive");
    QTest::addColumn<int>("queueLimit");
    QTest::addColumn<bool>("commands");
    QTest::newRow("defaults") << QByteArray() << 1883 << 30 << 10000 << false;
    QTest::newRow("set") << QByteArray("port=8883\nkeepAliveSec=10\nqueueLimit=50\ncommands=true\n") << 8883 << 10 << 50
                         << true;
    // A value outside its range is replaced by the default, not moved to the nearest limit:
    // keepAliveSec=1 gives 30 and queueLimit=5 gives 10000. A word that is no boolean leaves
    // commands off.
    QTest::newRow("out of range falls back")
        << QByteArray("port=0\nkeepAliveSec=1\nqueueLimit=5\ncommands=maybe\n") << 1883 << 30 << 10000 << false;
}

void tst_MqttConfig::settingsAreReadWithDefaultsAndRanges()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, port);
    QFETCH(int, keepAlive);
    QFETCH(int, queueLimit);
    QFETCH(bool, commands);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("VelMs.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The rows hold bare keys, so the section header is put in front here. The file is closed
    // before the store opens it, otherwise the text could still sit in QFile's buffer.
    f.write("[mqtt]\n" + ini);
    f.close();
    SettingsStore store(f.fileName());
    const MqttConfig c = MqttConfig::load(store);
    // No row sets `enabled`, so every row also checks that the bus is off unless asked for.
    QCOMPARE(c.enabled, false);
    QCOMPARE(c.port, port);
    QCOMPARE(c.keepAliveSec, keepAlive);
    QCOMPARE(c.queueLimit, queueLimit);
    QCOMPARE(c.commands, commands);
    // Without a site id, the host name as one valid topic level.
    QVERIFY2(MqttConfig::isValidSiteId(c.siteId), qPrintable(c.siteId));
}

void tst_MqttConfig::passwordIsStoredAsASecret()
{
    // Only the classification of the keys is checked here: the password is a secret and the user
    // name is not. The loop then makes sure that the store knows the other bus keys by name.
    QVERIFY(SettingsStore::isSecretKey(QStringLiteral("mqtt/password")));
    QVERIFY(!SettingsStore::isSecretKey(QStringLiteral("mqtt/user")));
    for (const char *key : { "mqtt/enabled", "mqtt/host", "mqtt/siteId", "mqtt/commands", "mqtt/queueLimit" })
        QVERIFY2(SettingsStore::isKnownKey(QLatin1String(key)), key);
}

QTEST_GUILESS_MAIN(tst_MqttConfig)
#include "tst_MqttConfig.moc"
