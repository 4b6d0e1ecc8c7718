#pragma once

#include "ConfigFields.h"
#include "SiteFile.h"
#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

class VelHalApi;

// One line of a restore: what would change if the file were applied.
struct RestoreItem
{
    enum Kind : int {
        Device,          // fields of a device's configuration, current -> file
        TerminalAdd,     // in the file, not here
        TerminalRemove,  // here, not in the file
        TerminalChange,  // name or call-control status differ
        PlacementAdd,
        PlacementRemove,
        PlacementChange,
    };
    // Where a device of the file stands now.
    enum Presence : int { Online, Offline, Unknown };

    Kind kind = Device;
    QString object; // serial, or the terminal ID as text
    int deviceType = -1;
    Presence presence = Online;
    QList<FieldChange> changes; // before = current, after = file
    bool selected = true;
    SiteDevice device;       // Device: the file's record
    SiteTerminal terminal;   // terminal kinds: the file's values (TerminalRemove: the current ones)
    SitePlacement placement; // placement kinds: likewise
};

namespace SiteRestorePlan {
// What applying `file` to the site `current` would change. `online`: serials of the devices online now;
// a device of the file the site does not know is listed as Unknown (and cannot be applied), an offline one
// is listed unselected. Devices whose fields all match are left out.
VELHALAPI_EXPORT QList<RestoreItem> plan(const SiteSnapshot &current, const QSet<QString> &online,
                                        const SiteSnapshot &file);
} // namespace SiteRestorePlan

// Applies the selected lines of a plan through the facade and follows each device until its next report
// shows exactly the file's values (confirmed), the timeout passes (not confirmed, or offline when the
// device is offline by then). Terminals and placements are applied at once. The whole restore is recorded
// in the history, each set with source "导入站点配置".
class VELHALAPI_EXPORT QSiteRestore : public QObject
{
    Q_OBJECT
public:
    enum Outcome : int { Pending, Waiting, Confirmed, NotConfirmed, Offline, Applied, Failed, Skipped };

    static constexpr int DefaultConfirmTimeoutMs = 15000;

    QSiteRestore(VelHalApi *api, int confirmTimeoutMs = DefaultConfirmTimeoutMs, QObject *parent = nullptr);

    // Starts applying; false when a restore is already running. fileName names the file in the history.
    bool start(const QList<RestoreItem> &items, const QString &fileName);
    bool isRunning() const { return m_running; }
    QList<RestoreItem> items() const { return m_items; }
    QList<Outcome> outcomes() const { return m_outcomes; }

signals:
    void itemChanged(int index, int outcome);
    void finished();

private:
    void onReport(const QString &serial, const BS_CONFIG &cfg);
    void onTimeout();
    void setOutcome(int index, Outcome o);
    void finishIfDone();

    VelHalApi *m_api;
    int m_timeoutMs;
    QList<RestoreItem> m_items;
    QList<Outcome> m_outcomes;
    QTimer m_timer;
    QString m_fileName;
    bool m_running = false;
};
