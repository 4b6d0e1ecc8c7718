#pragma once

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
};

// The operating system's rights test and elevated restart (Windows); elsewhere the test always passes.
Platform systemPlatform();

// Chooses the data directory (QAppDir::resolve with the command line, VELMS_DATA_DIR and the user's data
// location), makes it the application directory, sets the creation mask from its modes (private or shared,
// QAppDir::setUp) and fills it from the defaults. Empty, or the problem.
QString setUpDataDirectory(const QStringList &args);

// Takes the lock of the data directory ("VelMs.lock") before the link starts: two processes on one port split
// the datagrams between them. Null when another process holds it; *holder then names it.
QLockFile *lockDataDirectory(QString *holder);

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

// The part of run() after the application object exists. facadeReady is told the facade once it is initialised,
// before any window exists; the facade is never freed (it lives until the process ends).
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
