// The program bench's reference: the library alone on a data directory, as the program starts it (facade
// initialised, recording switch restored), without any window; ends on SIGTERM or SIGINT.

#include "QAppDir.h"
#include "VelHalApi.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
int g_pipe[2] = { -1, -1 };
void onSignal(int)
{
    const char c = 1;
    (void)::write(g_pipe[1], &c, 1);
}
}

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATA_DIR\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    QAppDir::setPath(QString::fromLocal8Bit(argv[1]));
    if (::pipe(g_pipe) != 0)
        return 1;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    QSocketNotifier quit(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(&quit, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    VelHalApi hal;
    hal.VelHalInitial();
    hal.restoreRecordingSwitch();
    const int rc = app.exec();
    hal.shutDownRecording(5000);
    return rc;
}
