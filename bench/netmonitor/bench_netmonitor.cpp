// CPU use of the panorama monitor per wall second with many stations on the map, half of them offline and
// blinking, on the offscreen platform (the scene is painted as on a screen) unless QT_QPA_PLATFORM names
// another (xcb under Xvfb adds sending each repaint to the X server). Reference: what decoding every station
// image again at every status tick would cost on top.

#include "VelHalApi.h"
#include "netmonitor/QNetMonitorDlg.h"
#include "netmonitor/QWGraphicsView.h"
#include "support/TestAppDir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTimer>
#include <QVector>
#include <cstdio>
#include <ctime>

namespace {
constexpr int kRunMs = 5000;
constexpr int kWarmUpMs = 1000;

bool copyAssets(const TestAppDir &dir)
{
    const QString src = QStringLiteral(VELMS_DATA_DIR) + QStringLiteral("/panorama");
    QDir().mkpath(dir.filePath(QStringLiteral("\\panorama\\images")));
    bool ok = QFile::copy(src + "/Map.png", dir.filePath(QStringLiteral("\\panorama\\Map.png")));
    for (const char *name : { "bs_online.png", "bs_offline.png", "bs_maintenance.png" })
        ok = QFile::copy(src + "/images/" + name, dir.filePath(QStringLiteral("\\panorama\\images\\") + name)) && ok;
    return ok;
}

void runEventLoop(int ms)
{
    QTimer::singleShot(ms, qApp, &QCoreApplication::quit);
    qApp->exec();
}

// CPU seconds of this process (all threads; the program has only the GUI thread, Qt may add helpers).
double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

struct Figure
{
    double cpuPerWall;
    double ticksPerSecond;
    int drawn;
    int copied;
};

// changing: every fourth station changes between online and offline at every tick, so that no picture
// repeats (the worst case for the view's kept pictures).
Figure measure(VelHalApi &api, int stations, bool changing = false)
{
    for (const QString &serial : api.getPanoAllBsSrial())
        api.DeletePanoBs(serial);
    QSet<QByteArray> online;
    for (int i = 0; i < stations; ++i) {
        const QString serial = QStringLiteral("0000000000000000%1").arg(i, 8, 16, QLatin1Char('0'));
        // A grid over the 1800 x 950 map, 25 columns of 72 pixels, 20 rows of 47.
        api.AddPanoBs(serial, 10 + (i % 25) * 71, 20 + (i / 25 % 20) * 46, 48, 48, "bs_online.png", "bs_offline.png",
                      "bs_maintenance.png", PANO_DEV_USE_NORMAL, QStringLiteral("基站%1").arg(i));
        if (i % 2 == 0)
            online.insert(serial.toLatin1());
    }

    QNetMonitorDlg monitor(&api);
    int ticks = 0;
    // The registry is asked as the monitor asks it; the stations it does not know are made online by hand.
    int round = 0;
    monitor.setStatusListQuery([&](const QVector<QByteArray> &serials) {
        ticks += serials.size();
        ++round;
        QVector<int> status = api.getBsStatusList(serials);
        for (int i = 0; i < serials.size(); ++i) {
            if (online.contains(serials.at(i)))
                status[i] = 1;
            // Two ticks online, two offline: never the state of two ticks before, which had the same blink phase.
            if (changing && i % 4 == 1)
                status[i] = round / 2 % 2;
        }
        return status;
    });
    monitor.resize(1200, 700);
    monitor.show();
    runEventLoop(kWarmUpMs);

    ticks = 0;
    const auto *view = monitor.findChild<QWGraphicsView *>();
    const int drawn0 = view->picturesDrawn();
    const int copied0 = view->picturesCopied();
    QElapsedTimer wall;
    const double cpu0 = cpuSeconds();
    wall.start();
    runEventLoop(kRunMs);
    const double cpu = cpuSeconds() - cpu0;
    const double seconds = wall.nsecsElapsed() / 1e9;
    return { cpu / seconds, ticks / double(stations) / seconds, view->picturesDrawn() - drawn0,
             view->picturesCopied() - copied0 };
}

// Cost of decoding each station's image from disk at every tick, five ticks a second.
double decodeEveryTickCpuPerWall(const TestAppDir &dir, int stations)
{
    const QString path = dir.filePath(QStringLiteral("\\panorama\\images\\bs_offline.png"));
    const int decodes = 200;
    const double cpu0 = cpuSeconds();
    for (int i = 0; i < decodes; ++i) {
        QPixmap p(path);
        Q_UNUSED(p)
    }
    const double perDecode = (cpuSeconds() - cpu0) / decodes;
    return perDecode * stations * 5;
}
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestAppDir dir;
    if (!dir.isValid() || !copyAssets(dir)) {
        std::fprintf(stderr, "cannot prepare the application directory\n");
        return 1;
    }
    // --stations N measures that many alone (for a profiler attached to one run).
    QVector<int> counts { 10, 100, 500 };
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--stations"));
    if (at >= 0) {
        bool ok = false;
        const int n = args.value(at + 1).toInt(&ok);
        if (!ok || n < 1 || n > 5000) {
            std::fprintf(stderr, "--stations takes a count from 1 to 5000\n");
            return 2;
        }
        counts = { n };
    }
    VelHalApi api;

    std::printf(
        "panorama monitor, platform %s, status tick 200 ms, blink phase 500 ms, bell tick 1000 ms, %d s per run; "
        "half of the stations offline and blinking\n",
        qPrintable(QGuiApplication::platformName()), kRunMs / 1000);
    for (int stations : qAsConst(counts)) {
        const Figure f = measure(api, stations);
        std::printf("%d stations: %.2f %% CPU per wall second (%.1f status ticks/s, 5 expected; repaints: %d drawn, "
                    "%d copied from a kept picture); decoding every image at every tick would add %.2f %%\n",
                    stations, f.cpuPerWall * 100, f.ticksPerSecond, f.drawn, f.copied,
                    decodeEveryTickCpuPerWall(dir, stations) * 100);
        if (stations == 500) {
            std::printf("budget: 500 stations, half of them blinking: %.2f %% of one core (budget 2 %%, %.2f x the "
                        "budget)\n",
                        f.cpuPerWall * 100, f.cpuPerWall * 100 / 2.0);
            const Figure c = measure(api, stations, true);
            std::printf("500 stations, a quarter of them changing status at every tick: %.2f %% CPU per wall second "
                        "(repaints: %d drawn, %d copied)\n",
                        c.cpuPerWall * 100, c.drawn, c.copied);
        }
        std::fflush(stdout);
    }
    return 0;
}
