#pragma once

#include "DataModes.h"
#include "VelHalApiGlobal.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// The program's one settings store: an INI file in the data directory ("VelMs.ini"). Every feature keeps
// its keys in a section of its own ("recording/maxPathsPerStation", "api/port") and reads each value with a
// default and a range: a missing key gives the default silently; a value of the wrong type or outside the
// range gives the default too, is logged and is listed once in problems(), so a hand-edited file can never
// stop the program or push a bound past what the code was built for.
// The file has the data directory's secret mode, because it can hold secrets (the API's tokens): readable by
// its owner only, or by the operators' group in a shared directory (DataModes); secret values are never logged.
class VELHALAPI_EXPORT SettingsStore
{
public:
    // The store at an explicit path (tests, tools).
    explicit SettingsStore(const QString &iniPath);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // The program's store in the data directory (QAppDir::filePath("\\VelMs.ini")), opened on first use.
    static SettingsStore &shared();
    // Tests point shared() at a store of their own (nullptr returns to the data directory's file).
    static void setShared(SettingsStore *store);

    QString fileName() const;
    // False when the file exists but cannot be read or parsed (QSettings::status()), or is not a regular file (a
    // symbolic link, a FIFO: refused without being followed or opened); values are defaults then.
    bool isReadable() const;
    // False when the file cannot be written (read-only volume, another owner): setValue() would fail.
    bool isWritable() const;

    bool boolValue(const QString &key, bool defaultValue);
    int intValue(const QString &key, int defaultValue, int min, int max);
    qint64 int64Value(const QString &key, qint64 defaultValue, qint64 min, qint64 max);
    double doubleValue(const QString &key, double defaultValue, double min, double max);
    // Text of at most maxLength characters; a longer one falls back to the default.
    QString stringValue(const QString &key, const QString &defaultValue = QString(), int maxLength = 4096);
    bool contains(const QString &key) const;
    // Reads the file again (an editor or a deployment changed it; the engine does it on SIGHUP). The checks of
    // the start apply: a name that is no longer a regular file keeps what was read before. Values read since are
    // reported afresh. False when the file could not be read again.
    bool reload();

    // Writes and syncs at once; false (and logged) when the file cannot be written.
    // secret: the value is never logged (tokens); the file has the secret mode in any case.
    bool setValue(const QString &key, const QVariant &value, bool secret = false);
    void remove(const QString &key);
    QStringList childKeys(const QString &group) const;
    // Every key of the file ("section/name").
    QStringList allKeys() const;

    // Called after each value written through setValue() that changed it (the history records settings
    // changes through it). One observer per store; an empty function removes it.
    using ChangeObserver
        = std::function<void(const QString &key, const QVariant &before, const QVariant &after, bool secret)>;
    void setChangeObserver(ChangeObserver observer);
    // Told when a write of the file failed (the path and the system's reason) and, with an empty reason, when
    // one worked again after failures. One observer per store; an empty function removes it.
    using FaultObserver = std::function<void(const QString &path, const QString &why)>;
    void setFaultObserver(FaultObserver observer);
    // Why the last write failed; empty while writes work.
    QString writeProblem() const { return m_writeProblem; }

    // Whether `text` is a value the program reads for `key` as it is (the kind and range its feature reads it
    // with): false with the reason, in Chinese for the operator, for a key the program does not know, a value
    // of the wrong kind or out of range. Values written from outside (a restored site file) pass this first.
    static bool checkValue(const QString &key, const QString &text, QString *why);
    // Whether the program reads `key` at all (checkValue knows its kind).
    static bool isKnownKey(const QString &key);
    // Every key the program reads, sorted: what a view of the settings' history must be able to name.
    static QStringList knownKeys();
    // Whether a key the program reads holds a secret that works as a credential by itself (the alarm webhook's
    // address is often a capability URL): its value is never logged nor recorded, even when the caller of
    // setValue() did not say so, and a site file never carries it.
    static bool isSecretKey(const QString &key);
    // Whether a key holds state this PC keeps for itself (the retention in force and since when one was
    // lowered): not a setting of the site, so never in a site file, never restored, not in the trail.
    static bool isLocalKey(const QString &key);

    // Human-readable texts of the bad values found so far (key, what was wrong, the default used), each
    // key once. The UI shows them once at start.
    QStringList problems() const;
    // Returns problems() and clears the list, so each problem is shown once.
    QStringList takeProblems();

private:
    void report(const QString &key, const QString &why);
    // Whether the file may be written by name now: a regular file that is not a link (made when missing), given
    // the secret mode when it is ours.
    bool checkFile();
    // Keeps writeProblem() and tells the fault observer of each change.
    void noteWrite(bool written);

    DataModes m_modes;
    QString m_path;
    // Something other than a regular file was at the name at start: the store holds defaults only.
    bool m_refused = false;
    std::unique_ptr<QSettings> m_settings;
    QStringList m_problems;
    QStringList m_reportedKeys;
    ChangeObserver m_observer;
    FaultObserver m_faultObserver;
    QString m_writeProblem;
};
