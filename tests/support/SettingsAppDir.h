#pragma once

#include "TestAppDir.h"

#include <memory>

class SettingsStore;

// A temporary application directory whose own "VelMs.ini" is the shared settings store while the object lives,
// with the scheduled backup switched off, so that no backup starts in the middle of a test.
class SettingsAppDir : public TestAppDir
{
public:
    SettingsAppDir();
    ~SettingsAppDir();

    // Null only when the directory is not valid.
    SettingsStore *settings() const { return m_settings.get(); }

private:
    std::unique_ptr<SettingsStore> m_settings;
};
