#pragma once

#include "VelHalApiGlobal.h"

#include <QString>

class SettingsStore;

// Remembers each terminal's call-control status in the settings store ("terminal/callStatus/<id>"), so that
// the operator's decisions survive a restart when "terminal/restoreCallStatusAtStart" is on.
class VELHALAPI_EXPORT TerminalStatusMemory
{
public:
    static const char RestoreKey[];

    explicit TerminalStatusMemory(SettingsStore &store);

    // Stores a status of 1 to 4; any other value forgets the terminal (it is never broadcast anyway).
    void remember(int id, int status);
    void forget(int id);
    // The status to give a terminal as it is registered: the remembered one (1 to 4) when restoring is on,
    // else 0. A hand-edited value outside 1 to 4 is reported by the store and gives 0.
    int statusToRestore(int id);

    static QString statusKey(int id);

private:
    SettingsStore &m_store;
};
