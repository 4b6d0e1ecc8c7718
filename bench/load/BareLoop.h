#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// The voice load's reference, in the same run and on the same datagrams as the library: a bare loop on a thread
// of its own, with a second socket on the link port, receives the voice as the link does (batches of 64 with one
// recvmmsg, a rest of the link's length after a short batch) and appends each frame to one file per path, one
// write per second of voice. Its socket joins the devices' group only while receiving() is on, so that the run
// alternates windows with and without it. What it costs is about the least any recorder of this traffic costs
// on this machine at this hour: the kernel's receive and page-cache writes, a copy, and nothing else.
class BareLoop
{
public:
    // paths: files at most (one per talk path); restMs: the rest after a short batch; the files go under dir
    // and are removed at stop(); group: where the devices send their voice.
    BareLoop(int paths, int restMs, const QString &dir, const QByteArray &group);
    ~BareLoop();

    // The socket (bound, not yet in the group) and the thread; false with the reason when not.
    bool start(QString *error);
    // Joins or leaves the voice group; the datagrams already queued are still read.
    bool setReceiving(bool on);
    bool receiving() const { return m_receiving; }
    // The loop thread's CPU time so far, read from any thread.
    double cpuSeconds() const;
    // Voice datagrams received and bytes written so far.
    qint64 datagrams() const { return m_datagrams.load(std::memory_order_relaxed); }
    qint64 bytesWritten() const { return m_bytesWritten.load(std::memory_order_relaxed); }
    // Ends the thread, writes what is gathered, closes and removes the files.
    void stop();

private:
    void receiveLoop();

    const int m_paths;
    const int m_restMs;
    const QString m_dir;
    const QByteArray m_group;
    int m_fd = -1;
    bool m_receiving = false;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<qint64> m_datagrams { 0 };
    std::atomic<qint64> m_bytesWritten { 0 };
};
