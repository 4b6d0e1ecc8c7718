/*
 * Turns kernel text into figures: the text parsers take their input from readProc() and cut out
 * fields by position or by prefix, while CPU times come from system calls and per-socket memory
 * from a run of `ss`. An unreadable /proc file arrives as empty text, which the callers turn into
 * -1 or an empty result. No reading is kept between calls and most counters are running totals, so
 * a rate needs two readings and a subtraction by the caller.
 */
#include "ProcStats.h"

#include <dirent.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace ProcStats {

namespace {
QByteArray readProc(const QString &path)
{
    // Files under /proc report a size of 0, so the text is read to its end and not by size. Empty
    // means the file could not be opened or had nothing in it.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

QMap<QString, qint64> udpCounters(const QByteArray &snmp)
{
    QMap<QString, qint64> out;
    QList<QByteArray> names, values;
    // Two "Udp:" lines: the names, then the values.
    for (const QByteArray &line : snmp.split('\n')) {
        // The colon and the space keep the "UdpLite:" lines out.
        if (!line.startsWith("Udp: "))
            continue;
        (names.isEmpty() ? names : values) = line.mid(5).simplified().split(' ');
    }
    // Names and values pair up by position: "Udp: InDatagrams NoPorts" over "Udp: 120 3" gives
    // InDatagrams 120 and NoPorts 3. The shorter list sets the end.
    for (int i = 0; i < names.size() && i < values.size(); ++i)
        out.insert(QString::fromLatin1(names.at(i)), values.at(i).toLongLong());
    return out;
}

QMap<QString, qint64> ownUdpCounters()
{
    return udpCounters(readProc(QStringLiteral("/proc/net/snmp")));
}

double ownCpuSeconds()
{
    // RUSAGE_SELF sums all threads of the process.
    rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double cpuSecondsOf(qint64 pid)
{
    const QByteArray s = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
    if (s.isEmpty())
        return -1;
    // Fields after the command name (which may hold spaces): state is the first, utime the 12th, stime the 13th.
    const QList<QByteArray> w = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (w.size() < 13)
        return -1;
    // Both are clock ticks: 250 user and 50 system ticks at 100 ticks a second make 3.0 s.
    return double(w.at(11).toLongLong() + w.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

qint64 ownStatusKb(const char *field)
{
    // The field must be given with its colon, because what follows the prefix is parsed as the
    // number: "VmRSS:   5120 kB" leaves "5120 kB" and returns 5120.
    for (const QByteArray &line : readProc(QStringLiteral("/proc/self/status")).split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).simplified().split(' ').value(0).toLongLong();
    }
    return -1;
}

int ownFdCount()
{
    // Read once a second beside hundreds of open recordings: a plain directory walk, no list of names.
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int n = 0;
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] != '.')
            ++n;
    }
    closedir(dir);
    return n - 1; // the walk's own descriptor
}

qint64 machineDirtyKb()
{
    const QByteArray meminfo = readProc(QStringLiteral("/proc/meminfo"));
    if (meminfo.isEmpty())
        return -1;
    qint64 kb = 0;
    // The colon in the prefix keeps "WritebackTmp:" out. Dirty 300 kB and Writeback 20 kB give
    // 320.
    for (const QByteArray &line : meminfo.split('\n')) {
        if (line.startsWith("Dirty:") || line.startsWith("Writeback:"))
            kb += line.mid(line.indexOf(':') + 1).simplified().split(' ').value(0).toLongLong();
    }
    return kb;
}

qint64 machineStealTicks()
{
    QFile f(QStringLiteral("/proc/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The first line sums all CPUs. Word 0 is "cpu", then user, nice, system, idle, iowait, irq,
    // softirq, and steal as word 8.
    const QList<QByteArray> w = f.readLine().simplified().split(' ');
    return w.size() > 8 ? w.at(8).toLongLong() : -1;
}

QString loadAverage()
{
    // Keeps the first three words: "0.42 0.35 0.30 2/812 4711" becomes "0.42 0.35 0.30".
    return QString::fromLatin1(readProc(QStringLiteral("/proc/loadavg"))).section(QLatin1Char(' '), 0, 2);
}

QList<UdpSocketMem> udpSocketsOnPort(int port)
{
    QProcess ss;
    ss.start(QStringLiteral("ss"), { QStringLiteral("-ulmn"), QStringLiteral("sport = :%1").arg(port) });
    // Blocks the caller for up to 3 s. Without any output from `ss` the pattern matches nothing
    // and the list stays empty.
    ss.waitForFinished(3000);
    const QString out = QString::fromLocal8Bit(ss.readAllStandardOutput());
    // Each socket's line, then its "skmem:(r0,rb212992,...,d0)" on the next.
    const QRegularExpression re(QStringLiteral("(\\S+:%1)\\s.*?\\n\\s*skmem:\\((.*?)\\)").arg(port),
                                QRegularExpression::DotMatchesEverythingOption);
    QList<UdpSocketMem> sockets;
    auto it = re.globalMatch(out);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        UdpSocketMem s;
        s.local = match.captured(1);
        // Of the memory fields only "rb" and "d" are taken; "r0" fails the two-letter test and is
        // passed over.
        for (const QString &f : match.captured(2).split(QLatin1Char(','))) {
            if (f.startsWith(QLatin1String("rb")))
                s.receiveBuffer = f.mid(2).toLongLong();
            else if (f.startsWith(QLatin1Char('d')))
                s.drops = f.mid(1).toLongLong();
        }
        sockets << s;
    }
    return sockets;
}

qint64 udpReceiveQueueBytes(int port)
{
    const QByteArray table = readProc(QStringLiteral("/proc/net/udp"));
    if (table.isEmpty())
        return -1;
    // Local addresses are written "0100007F:5BA2": the port in hexadecimal after the colon.
    const QByteArray portSuffix = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    qint64 total = 0;
    for (const QByteArray &line : table.split('\n')) {
        const QList<QByteArray> w = line.simplified().split(' ');
        // Word 4 is "tx_queue:rx_queue" in hexadecimal, so "00000000:00000300" adds 768 bytes.
        // Several sockets on the port are summed.
        if (w.size() > 4 && w.at(1).endsWith(portSuffix))
            total += w.at(4).mid(w.at(4).indexOf(':') + 1).toLongLong(nullptr, 16);
    }
    return total;
}

}
