#include "SettingsStore.h"

#include "QAppDir.h"
#include "SafeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QTime>

#include <cmath>

Q_LOGGING_CATEGORY(lcSettings, "velms.settings")

namespace {
SettingsStore *&sharedOverride()
{
    static SettingsStore *store = nullptr;
    return store;
}
}

SettingsStore::SettingsStore(const QString &iniPath)
    : m_modes(QAppDir::modes())
    , m_path(iniPath)
{
    // Before QSettings opens it by name: a FIFO would stall the start and a link would have its target read,
    // rewritten and its mode changed. A missing file is made with the secret mode before the first value is
    // written, so a token is never readable by others even briefly; a file made more open (by hand, or by an
    // older program) is closed again before it is read. In a shared directory another operator's file stays
    // as it is: only its owner may change its mode.
    QString why;
    if (!SafeFile::makeRegular(iniPath, m_modes.secretMode(), &why)) {
        m_refused = true;
        qCWarning(lcSettings).noquote() << "settings file" << iniPath
                                        << QStringLiteral("refused: %1; defaults are used").arg(why);
        m_problems << QStringLiteral("%1: %2, defaults are used and nothing is saved").arg(iniPath, why);
        // A store without a file: every value is its default, and nothing is ever written.
        m_settings = std::make_unique<QSettings>(QString(), QSettings::IniFormat);
        return;
    }
    m_settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
    m_settings->setIniCodec("UTF-8");
    if (m_settings->status() != QSettings::NoError) {
        qCWarning(lcSettings) << "settings file" << iniPath << "unreadable; defaults are used";
        m_problems << QStringLiteral("%1: unreadable, defaults are used").arg(iniPath);
    }
}

SettingsStore::~SettingsStore() = default;

SettingsStore &SettingsStore::shared()
{
    if (sharedOverride())
        return *sharedOverride();
    static SettingsStore store(QAppDir::filePath(QStringLiteral("\\VelMs.ini")));
    return store;
}

void SettingsStore::setShared(SettingsStore *store)
{
    sharedOverride() = store;
}

QString SettingsStore::fileName() const
{
    return m_path;
}

bool SettingsStore::isReadable() const
{
    return !m_refused && m_settings->status() == QSettings::NoError;
}

bool SettingsStore::isWritable() const
{
    return !m_refused && m_settings->isWritable();
}

bool SettingsStore::contains(const QString &key) const
{
    return m_settings->contains(key);
}

void SettingsStore::report(const QString &key, const QString &why)
{
    qCWarning(lcSettings).noquote() << "setting" << key << why;
    if (m_reportedKeys.contains(key))
        return;
    m_reportedKeys << key;
    m_problems << QStringLiteral("%1: %2").arg(key, why);
}

bool SettingsStore::boolValue(const QString &key, bool defaultValue)
{
    if (!m_settings->contains(key))
        return defaultValue;
    const QString text = m_settings->value(key).toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    report(key,
           QStringLiteral("is not true or false; the default %1 is used")
               .arg(defaultValue ? QStringLiteral("true") : QStringLiteral("false")));
    return defaultValue;
}

qint64 SettingsStore::int64Value(const QString &key, qint64 defaultValue, qint64 min, qint64 max)
{
    if (!m_settings->contains(key))
        return defaultValue;
    bool ok = false;
    const qint64 v = m_settings->value(key).toString().trimmed().toLongLong(&ok);
    if (!ok) {
        report(key, QStringLiteral("is not a whole number; the default %1 is used").arg(defaultValue));
        return defaultValue;
    }
    if (v < min || v > max) {
        report(key,
               QStringLiteral("%1 lies outside %2..%3; the default %4 is used")
                   .arg(v)
                   .arg(min)
                   .arg(max)
                   .arg(defaultValue));
        return defaultValue;
    }
    return v;
}

int SettingsStore::intValue(const QString &key, int defaultValue, int min, int max)
{
    return int(int64Value(key, defaultValue, min, max));
}

double SettingsStore::doubleValue(const QString &key, double defaultValue, double min, double max)
{
    if (!m_settings->contains(key))
        return defaultValue;
    bool ok = false;
    const double v = m_settings->value(key).toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < min || v > max) {
        report(key,
               QStringLiteral("is not a number within %1..%2; the default %3 is used")
                   .arg(min)
                   .arg(max)
                   .arg(defaultValue));
        return defaultValue;
    }
    return v;
}

QString SettingsStore::stringValue(const QString &key, const QString &defaultValue, int maxLength)
{
    if (!m_settings->contains(key))
        return defaultValue;
    const QVariant v = m_settings->value(key);
    if (v.type() == QVariant::StringList) {
        report(key, QStringLiteral("is a list, not a text; the default is used"));
        return defaultValue;
    }
    const QString text = v.toString();
    if (text.size() > maxLength) {
        report(key, QStringLiteral("is longer than %1 characters; the default is used").arg(maxLength));
        return defaultValue;
    }
    return text;
}

bool SettingsStore::setValue(const QString &key, const QVariant &value, bool secret)
{
    // QSettings writes by name: what is there now must still be the regular file, not a link put in its place.
    if (!checkFile()) {
        qCWarning(lcSettings) << "settings file" << m_path << "not written";
        return false;
    }
    // QSettings keeps a write error for the object's life: after a failed write the file is read afresh, so
    // that a volume writable again (or another one mounted in its place) takes values again.
    if (!m_writeProblem.isEmpty() && m_settings->status() != QSettings::NoError) {
        m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
        m_settings->setIniCodec("UTF-8");
    }
    secret = secret || isSecretKey(key);
    const bool had = m_settings->contains(key);
    const QVariant before = m_settings->value(key);
    m_settings->setValue(key, value);
    m_settings->sync();
    // QSettings renamed a new file into place with the old one's mode: it is given the secret mode again.
    checkFile();
    if (m_settings->status() != QSettings::NoError || !m_settings->isWritable()) {
        qCWarning(lcSettings) << "settings file" << m_path << "could not be written";
        noteWrite(false);
        // What the program reads stays what the file holds: an unsaved value would be lost at the next start.
        if (had)
            m_settings->setValue(key, before);
        else
            m_settings->remove(key);
        return false;
    }
    noteWrite(true);
    if (secret)
        qCDebug(lcSettings).noquote() << "setting" << key << "changed (secret, value not shown)";
    else
        qCDebug(lcSettings).noquote() << "setting" << key << "=" << value.toString();
    m_reportedKeys.removeAll(key);
    if (m_observer && before.toString() != value.toString())
        m_observer(key, before, value, secret);
    return true;
}

QStringList SettingsStore::allKeys() const
{
    return m_settings->allKeys();
}

void SettingsStore::setFaultObserver(FaultObserver observer)
{
    m_faultObserver = std::move(observer);
}

void SettingsStore::noteWrite(bool written)
{
    if (written == m_writeProblem.isEmpty())
        return;
    if (written) {
        m_writeProblem.clear();
    } else {
        // QSettings tells no reason: the file is replaced through a new file in its folder, so the folder is
        // what must take a write.
        m_writeProblem = QAppDir::writeProblem(QFileInfo(m_path).absolutePath());
        if (m_writeProblem.isEmpty()) {
            // Opened as the program's own files are: no link followed, no FIFO waited on.
            QFile probe;
            QString why;
            m_writeProblem = SafeFile::openAppend(probe, m_path, QIODevice::NotOpen, &why)
                ? QStringLiteral("cannot be written")
                : why;
        }
    }
    if (m_faultObserver)
        m_faultObserver(m_path, m_writeProblem);
}

void SettingsStore::setChangeObserver(ChangeObserver observer)
{
    m_observer = std::move(observer);
}

void SettingsStore::remove(const QString &key)
{
    if (!checkFile())
        return;
    m_settings->remove(key);
    m_settings->sync();
}

QStringList SettingsStore::childKeys(const QString &group) const
{
    m_settings->beginGroup(group);
    const QStringList keys = m_settings->childKeys();
    m_settings->endGroup();
    return keys;
}

QStringList SettingsStore::problems() const
{
    return m_problems;
}

QStringList SettingsStore::takeProblems()
{
    QStringList out;
    out.swap(m_problems);
    return out;
}

bool SettingsStore::reload()
{
    if (!checkFile())
        return false;
    // QSettings merges its own unsaved changes and reads what changed on disk.
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        qCWarning(lcSettings) << "settings file" << m_path << "unreadable at reload; values read before are kept";
        return false;
    }
    m_reportedKeys.clear();
    return true;
}

bool SettingsStore::checkFile()
{
    if (m_refused)
        return false;
    QString why;
    if (SafeFile::makeRegular(m_path, m_modes.secretMode(), &why))
        return true;
    qCWarning(lcSettings).noquote() << "settings file" << m_path << "refused:" << why;
    return false;
}

namespace {

// Every key the program reads, with the kind and range its feature reads it with. A new setting adds its line
// here; a value outside it would fall back to the default when read, so it is refused before it is written.
struct KeyRule
{
    enum Kind { Bool, Int, Text, Choice, ClockTime } kind;
    qint64 min = 0, max = 0; // Int; Text: max = the length
    QStringList choices;
    bool secret = false;
    // State this PC keeps for itself (what is in force, since when): never in a site file, never restored.
    bool local = false;
};

const QHash<QString, KeyRule> &keyRules()
{
    static const QHash<QString, KeyRule> rules {
        { QStringLiteral("api/enabled"), { KeyRule::Bool } },
        { QStringLiteral("api/https"), { KeyRule::Bool } },
        { QStringLiteral("api/allowPlainHttp"), { KeyRule::Bool } },
        { QStringLiteral("api/alarmWebhook"), { KeyRule::Bool } },
        { QStringLiteral("api/alarmJournal"), { KeyRule::Bool } },
        { QStringLiteral("api/alarmDesktop"), { KeyRule::Bool } },
        { QStringLiteral("api/alarmHoldOffSec"), { KeyRule::Int, 10, 3600 } },
        { QStringLiteral("api/alarmWebhookUrl"), { KeyRule::Text, 0, 2048, {}, true } },
        { QStringLiteral("api/bindAddress"), { KeyRule::Text, 0, 64 } },
        { QStringLiteral("api/certFile"), { KeyRule::Text, 0, 1024 } },
        { QStringLiteral("api/keyFile"), { KeyRule::Text, 0, 1024 } },
        { QStringLiteral("api/port"), { KeyRule::Int, 1, 65535 } },
        { QStringLiteral("api/maxEventClients"), { KeyRule::Int, 1, 256 } },
        { QStringLiteral("api/requestsPerSecond"), { KeyRule::Int, 1, 100000 } },
        { QStringLiteral("mqtt/enabled"), { KeyRule::Bool } },
        { QStringLiteral("mqtt/host"), { KeyRule::Text, 0, 253 } },
        { QStringLiteral("mqtt/port"), { KeyRule::Int, 1, 65535 } },
        { QStringLiteral("mqtt/siteId"), { KeyRule::Text, 0, 64 } },
        { QStringLiteral("mqtt/keepAliveSec"), { KeyRule::Int, 5, 3600 } },
        { QStringLiteral("mqtt/reconnectMaxSec"), { KeyRule::Int, 1, 3600 } },
        { QStringLiteral("mqtt/user"), { KeyRule::Text, 0, 256 } },
        { QStringLiteral("mqtt/password"), { KeyRule::Text, 0, 256, {}, true } },
        { QStringLiteral("mqtt/tls"), { KeyRule::Bool } },
        { QStringLiteral("mqtt/caFile"), { KeyRule::Text, 0, 1024 } },
        { QStringLiteral("mqtt/certFile"), { KeyRule::Text, 0, 1024 } },
        { QStringLiteral("mqtt/keyFile"), { KeyRule::Text, 0, 1024 } },
        { QStringLiteral("mqtt/allowPlain"), { KeyRule::Bool } },
        { QStringLiteral("mqtt/commands"), { KeyRule::Bool } },
        { QStringLiteral("mqtt/queueLimit"), { KeyRule::Int, 10, 1000000 } },
        { QStringLiteral("backup/enabled"), { KeyRule::Bool } },
        { QStringLiteral("backup/dailyTime"), { KeyRule::ClockTime } },
        { QStringLiteral("backup/keepDays"), { KeyRule::Int, 1, 3650 } },
        { QStringLiteral("history/retentionDays"), { KeyRule::Int, 1, 36500 } },
        { QStringLiteral("history/maxRows"), { KeyRule::Int, 100, 10000000 } },
        { QStringLiteral("link/receiveRestMs"), { KeyRule::Int, 0, 20 } },
        { QStringLiteral("link/receiveTimes"), { KeyRule::Bool } },
        { QStringLiteral("recording/freeSpaceFloorMiB"), { KeyRule::Int, 0, 1024 * 1024 } },
        { QStringLiteral("recording/gatherMs"), { KeyRule::Int, 20, 2000 } },
        { QStringLiteral("recording/maxPathsPerStation"), { KeyRule::Int, 1, 4096 } },
        { QStringLiteral("recording/maxPathsTotal"), { KeyRule::Int, 1, 4096 } },
        { QStringLiteral("recording/retentionDays"), { KeyRule::Int, 0, 36500 } },
        { QStringLiteral("recording/retentionGiB"), { KeyRule::Int, 0, 1000000 } },
        { QStringLiteral("recording/retentionGraceHours"), { KeyRule::Int, 1, 24 * 30 } },
        { QStringLiteral("recording/retentionInForceDays"), { KeyRule::Int, 0, 36500, {}, false, true } },
        { QStringLiteral("recording/retentionInForceBytes"),
          { KeyRule::Int, 0, 1000000LL * 1073741824LL, {}, false, true } },
        { QStringLiteral("recording/retentionLoweredSince"), { KeyRule::Text, 0, 32, {}, false, true } },
        { QStringLiteral("recording/switchOn"), { KeyRule::Bool } },
        { QStringLiteral("recording/offAlarmMinutes"), { KeyRule::Int, 0, 24 * 60 } },
        { QStringLiteral("recording/atStart"),
          { KeyRule::Choice, 0, 0, { QStringLiteral("last"), QStringLiteral("on"), QStringLiteral("off") } } },
        { QStringLiteral("registry/maxStations"), { KeyRule::Int, 1, 20000 } },
        { QStringLiteral("terminal/restoreStatuses"), { KeyRule::Bool } },
        { QStringLiteral("startup/hideReceiveBufferNotice"), { KeyRule::Bool } },
        { QStringLiteral("startup/lockTakeoverMinutes"), { KeyRule::Int, 2, 7 * 24 * 60 } },
        { QStringLiteral("netmonitor/alarmEnabled"), { KeyRule::Bool } },
        { QStringLiteral("alarms/clearedKeepMinutes"), { KeyRule::Int, 0, 24 * 60 } },
        { QStringLiteral("panorama/maxMapMegapixels"), { KeyRule::Int, 1, 256 } },
        { QStringLiteral("panorama/maxImageMegapixels"), { KeyRule::Int, 1, 64 } },
        { QStringLiteral("ui/language"),
          { KeyRule::Choice, 0, 0, { QStringLiteral("zh"), QStringLiteral("en"), QStringLiteral("auto") } } },
        // Where this PC's operator left the main window.
        { QStringLiteral("window/x"), { KeyRule::Int, -1000000, 1000000, {}, false, true } },
        { QStringLiteral("window/y"), { KeyRule::Int, -1000000, 1000000, {}, false, true } },
        { QStringLiteral("window/width"), { KeyRule::Int, 1, 1000000, {}, false, true } },
        { QStringLiteral("window/height"), { KeyRule::Int, 1, 1000000, {}, false, true } },
        { QStringLiteral("window/maximised"), { KeyRule::Bool, 0, 0, {}, false, true } },
    };
    return rules;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("SettingsStore", text);
}

} // namespace

bool SettingsStore::isKnownKey(const QString &key)
{
    return keyRules().contains(key);
}

QStringList SettingsStore::knownKeys()
{
    QStringList keys = keyRules().keys();
    keys.sort();
    return keys;
}

bool SettingsStore::isSecretKey(const QString &key)
{
    const auto it = keyRules().constFind(key);
    return it != keyRules().constEnd() && it->secret;
}

bool SettingsStore::isLocalKey(const QString &key)
{
    const auto it = keyRules().constFind(key);
    return it != keyRules().constEnd() && it->local;
}

bool SettingsStore::checkValue(const QString &key, const QString &text, QString *why)
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    const auto it = keyRules().constFind(key);
    if (it == keyRules().constEnd())
        return refuse(tr("未知的设置项 %1").arg(key.left(64)));
    const KeyRule &rule = it.value();
    const QString t = text.trimmed();
    switch (rule.kind) {
    case KeyRule::Bool:
        if (t != QLatin1String("true") && t != QLatin1String("false") && t != QLatin1String("1")
            && t != QLatin1String("0"))
            return refuse(tr("设置项 %1 应为 true 或 false").arg(key));
        return true;
    case KeyRule::Int: {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (!ok || v < rule.min || v > rule.max)
            return refuse(tr("设置项 %1 应为 %2 到 %3 的整数").arg(key).arg(rule.min).arg(rule.max));
        return true;
    }
    case KeyRule::Text:
        if (text.size() > rule.max)
            return refuse(tr("设置项 %1 超过 %2 个字符").arg(key).arg(rule.max));
        for (const QChar c : text) {
            if (c.category() == QChar::Other_Control)
                return refuse(tr("设置项 %1 含有控制字符").arg(key));
        }
        return true;
    case KeyRule::Choice:
        if (!rule.choices.contains(t))
            return refuse(tr("设置项 %1 应为 %2 之一").arg(key, rule.choices.join(QStringLiteral("、"))));
        return true;
    case KeyRule::ClockTime:
        if (t.size() != 5 || !QTime::fromString(t, QStringLiteral("HH:mm")).isValid())
            return refuse(tr("设置项 %1 应为 时:分（如 03:00）").arg(key));
        return true;
    }
    return refuse(tr("未知的设置项 %1").arg(key.left(64)));
}
