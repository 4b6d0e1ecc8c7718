#pragma once

#include "EngineOptions.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class EngineSignals;
class QApiService;
class QLockFile;
class ServiceNotifier;
class VelHalApi;

// The VelMs engine: the library (link, registry and supervision, recording, floor and retention, terminals and
// their broadcast, backups, the audit trail), the control API with the web page, the event stream and
// metrics, and the alarm sinks that need no desktop, in a process without a display.
class Engine : public QObject
{
    Q_OBJECT
public:
    // The documented exit codes (velmsd --help, the manual page).
    enum ExitCode : int {
        Stopped = 0,
        DataDirectoryUnusable = 1,
        DataDirectoryInUse = 2,
        RecordingsNotWritten = 4,
        UsageError = 64,
    };
    // How long the stop may take to write every open recording (inside systemd's stop timeout of the unit).
    static constexpr int StopBudgetMs = 10000;
    // How often the status line for the service manager is made again.
    static constexpr int StatusIntervalMs = 5000;
    // The lock's age tells another PC whether anything still runs behind it (as the desktop program does).
    static constexpr int LockRefreshMs = 60000;
    // The name of the file in the runtime directory that tells a desktop program on this PC that the engine
    // runs (its process ID, one line).
    static constexpr const char *PidFileName = "velmsd.pid";

    explicit Engine(const EngineOptions &options, QObject *parent = nullptr);
    ~Engine() override;

    // Prepares the data directory, takes its lock, starts the library and the API. Stopped (0) when it runs;
    // else the exit code, with the reason logged.
    int start();
    // Closes every recording with its frames and stops the API; the exit code for the process.
    int stop();

    VelHalApi *facade() const { return m_hal.get(); }
    QString statusLine() const;

signals:
    void stopRequested();

private:
    void reload();
    void writePidFile();
    void removePidFile();

    EngineOptions m_options;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<VelHalApi> m_hal;
    QApiService *m_api = nullptr;
    ServiceNotifier *m_notifier = nullptr;
    EngineSignals *m_signals = nullptr;
    QTimer m_lockRefresh;
    QTimer m_statusTimer;
    QString m_pidFile;
};
