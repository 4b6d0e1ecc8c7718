// The library's facade in a process of its own, for tests that end it as a crash or a power cut would
// (kill -9) and start it again on the same application directory. Commands on standard input, one a line:
// "on" and "off" flip the recording switch as the API or the page would; every state is printed as
// "switch 0" or "switch 1", the first one right after start (the switch restored as the program restores it).
//
//   velms-facade-process APP_DIR
#include "QAppDir.h"
#include "VelHalApi.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: velms-facade-process APP_DIR\n");
        return 2;
    }
    QAppDir::setPath(QString::fromLocal8Bit(argv[1]));
    VelHalApi api;
    api.VelHalInitial();
    api.restoreRecordingSwitch();
    auto print = [&api] {
        std::printf("switch %d\n", api.getReocrdStatus());
        std::fflush(stdout);
    };
    print();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buf, int(n));
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl).trimmed();
            pending.remove(0, nl + 1);
            if (line == "on")
                api.openRecord();
            else if (line == "off")
                api.closeRecord();
            print();
        }
    });
    return app.exec();
}
