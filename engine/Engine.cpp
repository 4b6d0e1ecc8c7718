/*
 * Runs the device link and the control API as a service without a window, from the choice of the
 * data directory to the last recording written. start() sets modes and limits, takes the lock on
 * the directory and only then opens the link, the API, the PID file and the local socket. While it
 * runs, signals lead to stopRequested or reload(), and a timer sends the status line to the
 * service notifier. stop() takes the API down before the link it uses; a null m_hal means there is
 * no link to stop or report on.
 */
#include "Engine.h"

#include "EngineSignals.h"
#include "ServiceNotifier.h"

#include "DataModes.h"
#include "ProcessLimits.h"
#include "QApiService.h"
#include "QAppDir.h"
#include "VelHalApi.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcEngine, "velms.engine")

Engine::Engine(const EngineOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
}

Engine::~Engine()
{
    // Covers an engine destroyed without stop(); after stop() the path is already empty and
    // nothing happens.
    removePidFile();
}

int Engine::start()
{
    // Owner and group only until the data directory's own modes are decided.
    DataModes(DataModes::Private).applyCreationMask();
    // Descriptors, SIGPIPE and the creation mask hold for every file and socket after this.
    ProcessLimits::apply();

    // The option wins over STATE_DIRECTORY, which systemd may fill with several paths:
    // "/var/lib/a:/var/lib/b" gives "/var/lib/a".
    QString dataDir = m_options.dataDir;
    if (dataDir.isEmpty())
        dataDir = qEnvironmentVariable("STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
    // The choice is passed on in the form of a command line, program path first, as resolve()
    // takes arguments; VELMS_DATA_DIR goes in separately.
    QStringList args { QCoreApplication::applicationFilePath() };
    if (!dataDir.isEmpty())
        args << QStringLiteral("--data-dir") << dataDir;
    const QAppDir::Layout layout
        = QAppDir::resolve(args, qEnvironmentVariable("VELMS_DATA_DIR"), QCoreApplication::applicationDirPath(),
                           QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // An empty text means the directory was set up.
    const QString problem = QAppDir::setUp(layout);
    if (!problem.isEmpty()) {
        qCCritical(lcEngine).noquote() << "data directory unusable:" << problem;
        return DataDirectoryUnusable;
    }
    qCInfo(lcEngine).noquote() << "data directory" << layout.dataDir << QAppDir::modes().name();

    // One link per data directory and per PC: a second process on the port would take half of every
    // station's datagrams.
    const QString lockPath = QAppDir::filePath(QStringLiteral("\\VelMs.lock"));
    m_lock = std::make_unique<QLockFile>(lockPath);
    // With 0 the lock never counts as stale by age, however long its holder has run.
    m_lock->setStaleLockTime(0);
    // Does not wait: a lock held elsewhere ends the start at once, before any socket is opened.
    if (!m_lock->tryLock(0)) {
        qint64 pid = 0;
        QString host, app;
        m_lock->getLockInfo(&pid, &host, &app);
        qCCritical(lcEngine).noquote() << "data directory in use: lock" << lockPath << "held by process" << pid << "on"
                                       << host;
        m_lock.reset();
        return DataDirectoryInUse;
    }
    // Keeps the file's modification time current, so that a process judging the lock by its age
    // finds it fresh. A failed refresh is only logged, and the next tick tries again.
    m_lockRefresh.setInterval(LockRefreshMs);
    connect(&m_lockRefresh, &QTimer::timeout, this, [lockPath] {
        QFile f(lockPath);
        if (!f.open(QIODevice::ReadWrite)
            || !f.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime))
            qCWarning(lcEngine).noquote() << "cannot refresh the lock" << lockPath << f.errorString();
    });
    m_lockRefresh.start();

    m_signals = new EngineSignals(this);
    if (!m_signals->isInstalled())
        qCWarning(lcEngine) << "signal handlers not installed: SIGTERM ends the engine without closing recordings";
    // Only passes the request on; whoever owns the engine has to call stop().
    connect(m_signals, &EngineSignals::stopRequested, this, [this](int number) {
        qCInfo(lcEngine) << "signal" << number << "received: stopping";
        emit stopRequested();
    });
    connect(m_signals, &EngineSignals::reloadRequested, this, &Engine::reload);
    m_notifier = new ServiceNotifier(this);

    m_hal = std::make_unique<VelHalApi>();
    m_hal->VelHalInitial();
    m_hal->restoreRecordingSwitch();
    m_hal->startCallControlBroadcast();
    if (!m_hal->isLinkUp())
        qCWarning(lcEngine) << "the device link has no sockets (no IPv4 address?): nothing is received";
    // The warning needs a known size: 0 or less skips the comparison.
    const int granted = m_hal->receiveBufferGranted();
    if (granted > 0 && granted < m_hal->receiveBufferWanted())
        qCWarning(lcEngine) << "receive buffer" << granted << "bytes of" << m_hal->receiveBufferWanted()
                            << "asked: voice may be lost under full load (net.core.rmem_max)";

    m_api = new QApiService(m_hal.get(), this);
    // Set before applySettings(), which decides whether the API starts.
    m_api->setEnabledByDefault(true);
    if (!m_api->applySettings(SettingsStore::shared()))
        // Recording and monitoring go on without the API: they matter more than the API.
        qCCritical(lcEngine).noquote() << "control API not started:" << m_api->lastError();

    // Written only after the link and the API have been brought up, so a reader that finds the
    // file meets an engine past those steps.
    writePidFile();
    serveLocalSocket();
    m_statusTimer.setInterval(StatusIntervalMs);
    connect(&m_statusTimer, &QTimer::timeout, this, [this] { m_notifier->status(statusLine()); });
    m_statusTimer.start();
    for (const QString &p : SettingsStore::shared().takeProblems())
        qCWarning(lcEngine).noquote() << "setting:" << p;
    qCInfo(lcEngine).noquote() << "ready:" << statusLine();
    m_notifier->ready(statusLine());
    // The same value as a clean stop, here meaning that the start succeeded; the failures above
    // return their own codes.
    return Stopped;
}

int Engine::stop()
{
    // A start that ended before the link was created, or a second call, has nothing to shut down
    // and counts as a clean stop.
    if (!m_hal)
        return Stopped;
    if (m_notifier)
        m_notifier->stopping();
    m_statusTimer.stop();
    // The API first: its requests are answered or refused before the library they reach goes.
    delete m_api;
    // statusLine() tests this pointer, so it must not keep the address of the deleted object.
    m_api = nullptr;
    // Waits for the open recordings within the budget. The result decides whether the link object
    // is destroyed below or abandoned to the end of the process.
    const bool written = m_hal->shutDownRecording(StopBudgetMs);
    removePidFile();
    if (!written) {
        qCCritical(lcEngine) << "recordings not all written within" << StopBudgetMs << "ms at the stop";
        // Its writer may be inside a write that never returns: the process ends without waiting for it.
        (void)m_hal.release();
        return RecordingsNotWritten;
    }
    m_hal.reset();
    qCInfo(lcEngine) << "stopped; every recording written";
    return Stopped;
}

// Builds the text from the present state and adds parts only where they apply, such as "3 of 4
// stations online, 2 talk paths recording, recording switched off". The bus appears only while it
// is running, with its queue length when it is not connected.
QString Engine::statusLine() const
{
    if (!m_hal)
        return QStringLiteral("starting");
    int online = 0;
    const auto states = m_hal->getAllBsStates();
    for (const VelStationState &s : states)
        online += s.online;
    QString line = QStringLiteral("%1 of %2 stations online, %3 talk paths recording")
                       .arg(online)
                       .arg(states.size())
                       .arg(m_hal->openRecordingFiles().size());
    if (m_hal->getReocrdStatus() == 0)
        line += QStringLiteral(", recording switched off");
    if (m_api && m_api->server()->isRunning())
        line += QStringLiteral(", API on port %1").arg(m_api->server()->port());
    if (m_api && m_api->bus()->isRunning())
        line += m_api->bus()->isConnected()
            ? QStringLiteral(", message bus connected")
            : QStringLiteral(", message bus away (%1 events queued)").arg(m_api->bus()->queuedEvents());
    return line;
}

// Rereads the settings without closing the link, so recordings go on. Live settings and the API
// are applied even if the file could not be read, then with the values already in force. Each step
// logs its failure and goes on, so the notifier gets reloaded() after every reloading().
void Engine::reload()
{
    qCInfo(lcEngine) << "SIGHUP: reading the settings again";
    m_notifier->reloading();
    if (!SettingsStore::shared().reload())
        qCWarning(lcEngine) << "settings file not read again; the values in force stay";
    m_hal->applyLiveSettings();
    if (!m_api->applySettings(SettingsStore::shared()))
        qCCritical(lcEngine).noquote() << "control API not started:" << m_api->lastError();
    for (const QString &p : SettingsStore::shared().takeProblems())
        qCWarning(lcEngine).noquote() << "setting:" << p;
    m_notifier->reloaded(statusLine());
}

void Engine::writePidFile()
{
    // systemd's RuntimeDirectory= (/run/velms): the desktop program of this PC looks there for a running engine.
    const QString dir = qEnvironmentVariable("RUNTIME_DIRECTORY").section(QLatin1Char(':'), 0, 0);
    // Outside a service with a runtime directory the variable is empty and no PID file is written.
    if (dir.isEmpty())
        return;
    // QSaveFile writes a temporary file and renames it in commit(), so a reader never meets a
    // half-written number.
    QSaveFile f(QDir(dir).filePath(QLatin1String(PidFileName)));
    if (!f.open(QIODevice::WriteOnly)) {
        qCWarning(lcEngine).noquote() << "cannot write" << f.fileName() << f.errorString();
        return;
    }
    f.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    // Readable by every local user: only the desktop program's check reads it.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                     | QFileDevice::ReadOther);
    // The path is remembered only once the file is in place, so removePidFile() leaves alone a
    // file this engine did not write.
    if (f.commit())
        m_pidFile = f.fileName();
}

void Engine::serveLocalSocket()
{
    const QString dir = qEnvironmentVariable("RUNTIME_DIRECTORY").section(QLatin1Char(':'), 0, 0);
    if (dir.isEmpty())
        return;
    // A socket that cannot be served costs only a warning; the engine runs on without it.
    QString why;
    if (!m_api->serveLocal(QDir(dir).filePath(QLatin1String(LocalSocketName)), &why))
        qCWarning(lcEngine).noquote() << "no local API socket:" << why;
}

void Engine::removePidFile()
{
    if (!m_pidFile.isEmpty())
        QFile::remove(m_pidFile);
    // Cleared so that a later call, such as the one in the destructor, does not delete a file
    // written since by another engine.
    m_pidFile.clear();
}
