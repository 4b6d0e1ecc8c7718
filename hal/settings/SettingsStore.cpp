#include "SettingsStore.h"

#include "QAppDir.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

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
{
    // Created owner-only before the first value is written, so a token is never readable by others even briefly.
    if (!QFileInfo::exists(iniPath)) {
        QFile file(iniPath);
        if (file.open(QIODevice::WriteOnly))
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    // A file made readable by others (by hand, or by an older program) is closed to them before it is read.
    if (QFileInfo(iniPath).isFile())
        QFile::setPermissions(iniPath, QFile::ReadOwner | QFile::WriteOwner);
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
    return m_settings->fileName();
}

bool SettingsStore::isReadable() const
{
    return m_settings->status() == QSettings::NoError;
}

bool SettingsStore::isWritable() const
{
    return m_settings->isWritable();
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
    const bool had = m_settings->contains(key);
    const QVariant before = m_settings->value(key);
    m_settings->setValue(key, value);
    m_settings->sync();
    restrictPermissions();
    if (m_settings->status() != QSettings::NoError || !m_settings->isWritable()) {
        qCWarning(lcSettings) << "settings file" << m_settings->fileName() << "could not be written";
        // What the program reads stays what the file holds: an unsaved value would be lost at the next start.
        if (had)
            m_settings->setValue(key, before);
        else
            m_settings->remove(key);
        return false;
    }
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

void SettingsStore::setChangeObserver(ChangeObserver observer)
{
    m_observer = std::move(observer);
}

void SettingsStore::remove(const QString &key)
{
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

void SettingsStore::restrictPermissions()
{
    const QString path = m_settings->fileName();
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}
