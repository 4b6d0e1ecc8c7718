// The device page under a flood of configuration reports (1000 devices, every one reporting again and again),
// shown on the offscreen platform so that the view paints as on a screen. Figures: CPU time of the GUI thread
// per wall second and the longest gap of the event loop (how long the page would freeze), against the page as
// it was: a table widget that appends a row and sorts the table on every report, fed the same flood.

#include "devcfg/QBsListDlg.h"
#include "devcfg/QDevCfgLink.h"
#include "support/ProcStats.h"
#include "support/TestAppDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr int Devices = 1000;
// Reports handed in per millisecond timer pass: 20 000 a second at most.
constexpr int ReportsPerPass = 20;
constexpr int RunMs = 4000;

// The registry as the page sees it: every device known, online, just heard. No sockets.
class QuietLink : public QDevCfgLink
{
public:
    PBS_CONFIG getBsConfig(char *) override { return nullptr; }
    int setBsConfig(char *, PBS_CONFIG) override { return 0; }
    int getBsStatus(char *) override { return 1; }
    qint64 silentMs(char *) override { return 0; }
    void disableAllBsStatus() override { }
    IgnoredCounts ignoredCounts() override { return {}; }
    int sendAutoDiscovery() override { return 0; }
    QVector<VelKnownDevice> knownDevices() override { return {}; }
    // The bench hands the reports to the page itself.
    void connectReports(QObject *, ReportHandler) override { }
};

struct Figures
{
    double cpuPerWall = 0;
    qint64 longestGapMs = 0;
    qint64 reports = 0;
};

// Runs the event loop for RunMs while a timer hands reports to deliver; a second timer notes the longest
// time between two of its passes.
Figures flood(const std::function<void(const QByteArray &serial, BS_CONFIG &cfg)> &deliver)
{
    Figures f;
    BS_CONFIG cfg;
    std::memset(&cfg, 0, sizeof cfg);
    int next = 0;
    QTimer producer;
    producer.setInterval(1);
    QObject::connect(&producer, &QTimer::timeout, [&] {
        for (int i = 0; i < ReportsPerPass; ++i, ++next) {
            const int device = next % Devices;
            cfg.DevType = device % 7;
            cfg.ZoneMagic = next / Devices;
            cfg.IPAddress = htonl(0x0a000000u + quint32(device));
            deliver(QByteArray::number(0x100000 + device, 16).rightJustified(24, '0'), cfg);
        }
        f.reports += ReportsPerPass;
    });
    QElapsedTimer gapClock;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] { f.longestGapMs = qMax(f.longestGapMs, gapClock.restart()); });

    QElapsedTimer wall;
    const double cpu0 = ProcStats::threadCpuSeconds();
    wall.start();
    gapClock.start();
    producer.start();
    probe.start();
    QTimer::singleShot(RunMs, qApp, &QCoreApplication::quit);
    qApp->exec();
    producer.stop();
    probe.stop();
    f.cpuPerWall = (ProcStats::threadCpuSeconds() - cpu0) / (double(wall.elapsed()) / 1000.0);
    return f;
}

Figures runPage()
{
    QuietLink link;
    QBsListDlg page(nullptr, &link);
    page.resize(1100, 700);
    page.show();
    return flood([&](const QByteArray &serial, BS_CONFIG &cfg) {
        QByteArray s = serial;
        page.on_reportBsConfig(s.data(), &cfg);
    });
}

// The former page: a row per report, the table sorted after each one.
Figures runReference()
{
    QTableWidget table(0, 4);
    table.resize(1100, 700);
    table.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table.show();
    return flood([&](const QByteArray &serial, BS_CONFIG &cfg) {
        const int row = table.rowCount();
        table.insertRow(row);
        table.setItem(row, 0, new QTableWidgetItem(QString::number(cfg.DevType)));
        table.setItem(row, 1, new QTableWidgetItem(QString::number(cfg.ZoneMagic)));
        table.setItem(row, 2, new QTableWidgetItem(QString::number(cfg.IPAddress)));
        table.setItem(row, 3, new QTableWidgetItem(QString::fromLatin1(serial)));
        table.sortItems(0, Qt::AscendingOrder);
    });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestAppDir appDir(TestAppDir::WithoutDatabase);

    const Figures page = runPage();
    const Figures ref = runReference();
    std::printf("device page: %lld reports from %d devices in %d ms\n", page.reports, Devices, RunMs);
    std::printf("device page: GUI thread CPU %.3f s per wall s; reference (row per report, sorted each time) %.3f; "
                "ratio %.3f\n",
                page.cpuPerWall, ref.cpuPerWall, page.cpuPerWall / ref.cpuPerWall);
    std::printf("device page: longest event-loop gap %lld ms; reference %lld ms; ratio %.3f\n", page.longestGapMs,
                ref.longestGapMs, double(page.longestGapMs) / double(qMax<qint64>(1, ref.longestGapMs)));
    std::printf("device page: reports handled %lld; reference %lld in the same time (the producer shares the "
                "loop)\n",
                page.reports, ref.reports);
    return 0;
}
