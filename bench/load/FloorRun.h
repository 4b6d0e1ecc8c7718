#pragma once

#include "support/NetNs.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

// The same run's reference for the voice load: before the library exists, the simulator sends continuous voice
// on every talk path, and a bare loop on a thread of its own receives it as the link does (batches of 64, a
// rest of the link's length after a short batch) and appends each frame to one file per path, one write per
// second of voice. What that costs is about the least any recorder of this traffic costs on this machine at
// this hour: the kernel's receive and page-cache writes, a copy, and nothing else.
class FloorRun : public QObject
{
public:
    struct Figures
    {
        bool ok = false;
        QString error;
        double seconds = 0;
        double cpuSeconds = 0;
        qint64 datagrams = 0;
        qint64 bytesWritten = 0;
    };

    // paths talk paths, 5 to a simulated station, for `seconds`; the files go under dir and are removed after.
    FloorRun(const NetNs &ns, int paths, double seconds, int restMs, const QString &dir);
    ~FloorRun() override;

    // Runs the whole phase in a nested event loop; the figures cover the loop's thread over the talks.
    Figures run();

private:
    void readSim();
    void receiveLoop(int fd);

    const NetNs &m_ns;
    const int m_paths;
    const double m_seconds;
    const int m_restMs;
    const QString m_dir;
    QProcess m_sim;
    QByteArray m_pending;
    QStringList m_serials;
    bool m_ready = false;
    int m_talksEnded = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    Figures m_figures;
};
