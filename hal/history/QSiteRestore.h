#pragma once

#include "ConfigFields.h"
#include "SiteArchive.h"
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
        Device, // fields of a device's configuration, current -> file
        TerminalAdd, // in the file, not here
        TerminalRemove, // here, not in the file
        TerminalChange, // name or call-control status differ
        PlacementAdd,
        PlacementRemove,
        PlacementChange,
        SettingSet, // a setting the file holds with another value, or one not set here
        SettingRemove, // set here, absent from the file: back to its default (secrets are never touched)
        NameTable, // the file's name table replaces this one (changes: per serial)
        Image, // an image of the zip differs from the one on disk or is missing there
    };
    // Where a device of the file stands now. NotReported: known here (named, placed on the map, or a
    // configuration stored) but not heard since start, so nothing can be sent to it.
    enum Presence : int { Online, Offline, Unknown, NotReported };

    Kind kind = Device;
    QString object; // serial, or the terminal ID as text
    int deviceType = -1;
    Presence presence = Online;
    QList<FieldChange> changes; // before = current, after = file
    bool selected = true;
    SiteDevice device; // Device: the file's record
    SiteTerminal terminal; // terminal kinds: the file's values (TerminalRemove: the current ones)
    SitePlacement placement; // placement kinds: likewise
    QString settingValue; // SettingSet: the file's value
    QList<QPair<QString, QString>> nameTable; // NameTable: the file's table, in its order
    SiteImage image; // Image: where it goes and its bytes
    // A setting that can delete recordings or stop recording (retention, its grace, the free-space floor, the
    // path and station bounds, the record switch): never selected by the plan. `risk` says what applying it
    // would do as things stand, empty when it would do neither; a selected line with a risk applies only when
    // `confirmed` (the operator confirmed it a second time).
    bool guarded = false;
    QString risk;
    bool confirmed = false;
};

namespace SiteRestorePlan {
// What applying `file` to the site `current` would change. `online`: serials of the devices online now;
// a device of the file the site does not know is listed as Unknown (and cannot be applied), one the site
// names or places without a configuration as NotReported (neither can), an offline one is listed
// unselected. Devices whose fields all match are left out.
VELHALAPI_EXPORT QList<RestoreItem> plan(const SiteSnapshot &current, const QSet<QString> &online,
                                         const SiteSnapshot &file);
// The images of a zip that differ from the files under the application directory (or are missing there).
VELHALAPI_EXPORT QList<RestoreItem> imagePlan(const QList<SiteImage> &images);
// Whether a settings key can delete recordings or stop recording when restored.
VELHALAPI_EXPORT bool isGuardedKey(const QString &key);
// Marks the setting lines of guarded keys: unselected, each with what it would do on this site now (recordings
// a lowered retention would delete, counted from the recording index; recording stopped by a floor above the
// free space, by lower bounds, by the switch).
VELHALAPI_EXPORT void guard(QList<RestoreItem> *items, VelHalApi *api);
// Why a selected line cannot be applied as it stands (empty when it can): a setting the settings store
// refuses, a name table the file format cannot hold, an image outside the image folder or too large.
VELHALAPI_EXPORT QString check(const RestoreItem &item);
} // namespace SiteRestorePlan

// Applies the selected lines of a plan through the facade and follows each device until its next report
// shows exactly the file's values (confirmed), the timeout passes (not confirmed, or offline when the
// device is offline by then). Terminals and placements are applied at once. The whole restore is recorded
// in the history, each set with source "导入站点配置".
class VELHALAPI_EXPORT QSiteRestore : public QObject
{
    Q_OBJECT
public:
    // Unchanged: selected, but nothing differs from what the program holds, so nothing was sent or written.
    enum Outcome : int { Pending, Waiting, Confirmed, NotConfirmed, Offline, Applied, Failed, Skipped, Unchanged };

    static constexpr int DefaultConfirmTimeoutMs = 15000;

    QSiteRestore(VelHalApi *api, int confirmTimeoutMs = DefaultConfirmTimeoutMs, QObject *parent = nullptr);

    // Starts applying; false when a restore is already running, or (with lastError() naming it) when a
    // selected line cannot be applied or has a risk that was not confirmed: then nothing at all is applied. Settings,
    // the name table and images are written first, all checked beforehand; then terminals, placements and device
    // configurations. fileName names the file in the history.
    bool start(const QList<RestoreItem> &items, const QString &fileName);
    QString lastError() const { return m_error; }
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
    // Writes the selected settings, name table and images; false with m_error when nothing could be written.
    bool applyFiles();

    VelHalApi *m_api;
    int m_timeoutMs;
    QList<RestoreItem> m_items;
    QList<Outcome> m_outcomes;
    QTimer m_timer;
    QString m_fileName;
    QString m_error;
    bool m_running = false;
};
