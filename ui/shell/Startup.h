#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QApplication;
class QCoreApplication;
class QLockFile;
class QWidget;
class VelHalApi;

// The start-up sequence of the program, with the platform's rights services passed in.
namespace Startup {

// Settings of the environment that must be in place before the application object exists.
void prepareEnvironment();

struct Platform
{
    std::function<bool()> isElevated;
    std::function<void()> restartElevated;
    // Whether the PC named in a data directory's lock answers on the network; empty: hostAnswers() on the API
    // port. Only asked for a lock older than the takeover time.
    std::function<bool(const QString &host)> hostAnswers;
    // Whether a person can answer a box; empty: canPromptHere().
    std::function<bool()> canPrompt;
};

// The operating system's rights test and elevated restart (Windows); elsewhere the test always passes.
Platform systemPlatform();

// How long a question or refusal box waits for someone before it closes by itself (with its safe answer): an
// autostart on a screen nobody watches must not leave a process waiting on nobody.
constexpr int PromptTimeoutMs = 60000;

// Whether a person can answer a box now: not with "--no-prompt" among the arguments, not on a platform without a
// screen (offscreen, minimal), and not when started without a terminal and without a display (DISPLAY,
// WAYLAND_DISPLAY), as an autostart or a service is. Otherwise a refusal is printed on stderr and the start
// ends at once with its exit code.
bool canPrompt(const QStringList &args, const QString &platformName, bool stdinIsTerminal, bool displaySet);
// canPrompt() for this process.
bool canPromptHere(const QStringList &args);
// The page "--page NAME" asks to open on (devices, map, recordings, terminals: 0 to 3); -1 when none is asked
// for or the name is none of these (the program then opens on the device list, as without it).
int startPage(const QStringList &args);

// Runs a modal box; after timeoutMs without an answer it closes with `onTimeout`, which is returned.
QMessageBox::StandardButton execWithTimeout(QMessageBox &box, int timeoutMs, QMessageBox::StandardButton onTimeout);

// Chooses the data directory (QAppDir::resolve with the command line, VELMS_DATA_DIR and the user's data
// location), makes it the application directory, sets the creation mask from its modes (private or shared,
// QAppDir::setUp) and fills it from the defaults. Empty, or the problem.
QString setUpDataDirectory(const QStringList &args);

// Takes the lock of the data directory ("VelMs.lock") before the link starts: two processes on one port split
// the datagrams between them. Null when another process holds it; *holder then names it and its lock file.
QLockFile *lockDataDirectory(QString *holder);

// Who holds the lock of the data directory, as its file says.
struct LockHolder
{
    QString path; // the lock file
    bool known = false; // its contents could be read
    qint64 pid = 0;
    QString host;
    // Since the lock was written or last refreshed; -1 unknown.
    qint64 ageMs = -1;
};
// lockDataDirectory() with the holder's details.
QLockFile *lockDataDirectory(LockHolder *holder);

// A running program refreshes its lock this often, so that an old lock means that nothing runs behind it.
constexpr int LockRefreshMs = 60000;
// The setting: minutes without refresh after which a lock of another PC that does not answer may be taken over.
constexpr const char *LockTakeoverKey = "startup/lockTakeoverMinutes";
constexpr int DefaultLockTakeoverMinutes = 10;
constexpr int MinLockTakeoverMinutes = 2;
constexpr int MaxLockTakeoverMinutes = 7 * 24 * 60;

enum class LockVerdict {
    Held, // a process of this PC holds it (QLockFile has checked that it lives)
    Recent, // another PC's lock, refreshed within the takeover time
    HostAnswers, // another PC's old lock, but that PC answers
    MayTakeOver, // another PC's old lock, and that PC does not answer
};
// Sets the lock file's modification time to now (every LockRefreshMs while the program runs).
void refreshLock(const QString &path);
// What to make of a lock held by someone else. hostAnswers is asked only for another PC's old lock.
LockVerdict judgeLock(const LockHolder &holder, const QString &localHost, qint64 takeoverAfterMs,
                      const std::function<bool(const QString &host)> &hostAnswers);
// Whether `host` answers within timeoutMs: a TCP connection to `port` accepted or refused (a refusal comes from a
// live host); no answer, unreachable or an unknown name is false.
bool hostAnswers(const QString &host, quint16 port, int timeoutMs);
// The refusal of a start on a locked data directory, naming the lock file and why it is not taken over.
QString lockRefusal(const LockHolder &holder, LockVerdict verdict, qint64 takeoverAfterMs, bool canPrompt);
// The confirmation of a takeover, naming the other PC and the lock's age.
QString takeoverQuestion(const LockHolder &holder);
// A duration in days, hours and minutes ("2 天 3 小时").
QString ageText(qint64 ms);

// The engine of this PC (the service velmsd) writes its process ID into this directory while it runs
// (environment VELMS_ENGINE_RUNTIME_DIR in its place, for tests).
constexpr const char *EngineRuntimeDir = "/run/velms";
constexpr const char *EnginePidFile = "velmsd.pid";
// The engine's process ID when one runs on this PC (its file names a live process), else 0.
qint64 runningEngine(const QString &runtimeDir);
// The text saying that the engine records here and the window does not start a second link.
QString engineRefusal(qint64 pid, quint16 apiPort);

// What the operator is told once the link is up, each a complete Chinese text: the receive buffer below what
// the link asks for (with the one-line fix), and a data directory that cannot be written to.
struct StartNotices
{
    QString receiveBuffer;
    QString dataDirectory;
};
StartNotices startNotices(int granted, int wanted, const QString &dataDir, const QString &writeProblem);
// Shows the notices and the settings store's problems beside the window without blocking the event loop; the
// receive-buffer notice has a "不再显示" box (setting "startup/hideReceiveBufferNotice").
void showStartNotices(QWidget *window, const StartNotices &notices, const QStringList &settingsProblems);

// The whole program: rights test, application object, data directory, then either the question box (exit code
// -1), a refusal (exit code 1: data directory unusable, or 2: another instance runs on it) or the facade, the main
// window and the event loop.
int run(int &argc, char **argv, const Platform &platform, const std::function<void(VelHalApi *)> &facadeReady = {});

// How long the exit may take to write what the recorder holds (the frames gathered and those waiting in the
// writer): well inside the time a session or a service manager waits after SIGTERM before it kills.
constexpr int ExitBudgetMs = 10000;

// The part of run() after the application object exists. facadeReady is told the facade once it is initialised
// (its recording switch restored), before any window exists; the facade lives until the event loop has ended
// and the window is gone, then every open recording is closed with all its frames (at most ExitBudgetMs).
int startUp(QApplication &app, bool elevated, const Platform &platform,
            const std::function<void(VelHalApi *)> &facadeReady = {});

// Asks whether to restart with administrator rights and restarts on Yes; always -1.
int refuseWithoutRights(const Platform &platform);

// GB2312 for the program's local 8-bit text. On Windows it becomes the locale codec, as file names there
// go through the wide API. On Linux Qt encodes file names with the locale codec, so the locale codec stays
// the file system's (an application directory with Chinese characters stays reachable) and the text
// conversions name GB2312 explicitly (QCodeConvert, the catalogue files).
void applyLocalCodec();

} // namespace Startup
