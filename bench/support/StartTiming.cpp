/*
 * Times a start by handing the child the parent's clock reading and parsing the figure the child
 * prints, so the child's remaining run after its paint is not counted.
 */
#include "StartTiming.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <ctime>

namespace StartTiming {

// CLOCK_MONOTONIC is shared by the processes of the machine and is not moved by setting the time,
// so a child can subtract its parent's reading.
qint64 monotonicNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double median(QVector<double> v)
{
    // Sorts its own copy; 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

double spawnToPaintMs(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // The program's own environment for every start (see Startup::prepareEnvironment), so that a difference
    // between two is their work.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_XCB_GL_INTEGRATION")))
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    p.setProcessEnvironment(env);
    // Taken before start(), so creating the process and loading its libraries count.
    const qint64 t0 = monotonicNs();
    p.start(program, arguments + QStringList { QString::number(t0) });
    if (!p.waitForFinished(30000)) {
        *error = QStringLiteral("start did not end: ") + p.errorString();
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    const QByteArray out = p.readAllStandardOutput();
    const int at = out.indexOf("painted ");
    if (at < 0) {
        *error = QStringLiteral("no paint reported; stderr: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return -1;
    }
    // For "painted 312.4" the newline is at 13, so 13 - 0 - 8 = 5 characters are parsed.
    return out.mid(at + 8, out.indexOf('\n', at) - at - 8).toDouble();
}

} // namespace StartTiming
