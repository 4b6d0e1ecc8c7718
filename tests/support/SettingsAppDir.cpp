#include "SettingsAppDir.h"

#include "settings/SettingsStore.h"

SettingsAppDir::SettingsAppDir()
{
    // Without a directory of its own the store would fall back to a path outside the test.
    if (!isValid())
        return;
    m_settings = std::make_unique<SettingsStore>(filePath(QStringLiteral("\\VelMs.ini")));
    SettingsStore::setShared(m_settings.get());
    m_settings->setValue(QStringLiteral("backup/enabled"), false);
}

SettingsAppDir::~SettingsAppDir()
{
    if (m_settings)
        SettingsStore::setShared(nullptr);
}
