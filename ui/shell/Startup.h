#pragma once

#include <functional>

class QApplication;

// The start-up sequence of the program, with the platform's rights services passed in.
namespace Startup {

// Settings of the environment that must be in place before the application object exists.
void prepareEnvironment();

struct Platform
{
    std::function<bool()> isElevated;
    std::function<void()> restartElevated;
};

// The operating system's rights test and elevated restart.
Platform systemPlatform();

// The whole program: rights test, application object, then either the question box (exit code -1) or
// the facade, the main window and the event loop.
int run(int &argc, char **argv, const Platform &platform);

// The part of run() after the application object exists.
int startUp(QApplication &app, bool elevated, const Platform &platform);

// Asks whether to restart with administrator rights and restarts on Yes; always -1.
int refuseWithoutRights(const Platform &platform);

// GB2312 for the program's local 8-bit text. On Windows it becomes the locale codec, as file names there
// go through the wide API. On Linux Qt encodes file names with the locale codec, so the locale codec stays
// the file system's (an application directory with Chinese characters stays reachable) and the text
// conversions name GB2312 explicitly (QCodeConvert, the catalogue files).
void applyLocalCodec();

} // namespace Startup
