/*
 * Keeps one settings key per terminal, written whether or not restoring is on; the switch counts
 * only when a status is read back.
 */
#include "TerminalStatusMemory.h"

#include "settings/SettingsStore.h"
#include "VelHalDef.h"

const char TerminalStatusMemory::RestoreKey[] = "terminal/restoreCallStatusAtStart";

TerminalStatusMemory::TerminalStatusMemory(SettingsStore &store)
    : m_store(store)
{
}

QString TerminalStatusMemory::statusKey(int id)
{
    return QStringLiteral("terminal/callStatus/%1").arg(id);
}

void TerminalStatusMemory::remember(int id, int status)
{
    if (status < TERMINAL_CALL_NONE || status > TERMINAL_CALL_SEND_RECV) {
        forget(id);
        return;
    }
    // Each setValue() syncs the file, so an unchanged status is not written again.
    if (m_store.contains(statusKey(id)) && m_store.intValue(statusKey(id), 0, 0, TERMINAL_CALL_SEND_RECV) == status)
        return;
    m_store.setValue(statusKey(id), status);
}

void TerminalStatusMemory::forget(int id)
{
    if (m_store.contains(statusKey(id)))
        m_store.remove(statusKey(id));
}

int TerminalStatusMemory::statusToRestore(int id)
{
    if (!m_store.boolValue(QLatin1String(RestoreKey), false))
        return 0;
    // The default 0 is not range-checked, so a missing key and a stored 9 both give 0.
    return m_store.intValue(statusKey(id), 0, TERMINAL_CALL_NONE, TERMINAL_CALL_SEND_RECV);
}
