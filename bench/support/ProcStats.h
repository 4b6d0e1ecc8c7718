#pragma once

#include <QList>
#include <QMap>
#include <QString>

// What the kernel says about this process, its network namespace and the machine, as the benchmarks print it
// beside their figures: /proc readers and the socket table of `ss`. Linux only; a reading that cannot be had
// is -1 (or empty), so a benchmark still prints its own figures.
namespace ProcStats {

// The "Udp:" counters of a /proc/net/snmp text (name to value), e.g. of another namespace's copy.
QMap<QString, qint64> udpCounters(const QByteArray &snmp);
// The same for the calling process's network namespace.
QMap<QString, qint64> ownUdpCounters();

// User and system CPU seconds of this process (getrusage) and of another one (/proc/<pid>/stat).
double ownCpuSeconds();
double cpuSecondsOf(qint64 pid);
// CPU seconds of the calling thread: the GUI thread's share when a bench drives a page.
double threadCpuSeconds();

// A kB field of /proc/self/status, e.g. "VmRSS:" or "VmHWM:".
qint64 ownStatusKb(const char *field);
// Open file descriptors of this process.
int ownFdCount();

// Machine-wide data waiting to be written to disk (Dirty + Writeback): writes slow down when it grows large.
qint64 machineDirtyKb();
// Ticks the hypervisor took from this virtual machine (steal column of /proc/stat), all CPUs together.
qint64 machineStealTicks();
// The 1, 5 and 15 minute load averages as /proc/loadavg writes them.
QString loadAverage();

// One UDP socket on a port as `ss -ulmn` reports it: local address, receive buffer (rb) and drops (d).
struct UdpSocketMem
{
    QString local;
    qint64 receiveBuffer = -1;
    qint64 drops = 0;
};
QList<UdpSocketMem> udpSocketsOnPort(int port);

// Bytes waiting in the receive queues of the UDP sockets bound to a port (rx_queue of /proc/net/udp, the kernel's
// accounting that the receive buffer bounds).
qint64 udpReceiveQueueBytes(int port);

}
