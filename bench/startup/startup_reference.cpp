// The start-up bench's reference: an empty main window with one label, in an executable that links Qt Widgets
// and nothing else. Argument: the monotonic time in ns at which the bench spawned it; prints "painted <ms>" at
// the window's first paint and ends half a second later.

#include "support/FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    const qint64 spawnedNs = std::atoll(argv[1]);
    QApplication app(argc, argv);
    FirstPaint probe(spawnedNs);
    app.installEventFilter(&probe);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("参考窗口")));
    window.resize(1280, 760);
    window.show();
    return app.exec();
}
