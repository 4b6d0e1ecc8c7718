#include "LoopbackSim.h"

#include <QDeadlineTimer>
#include <QtTest>

LoopbackSim::~LoopbackSim()
{
    stop();
}

QString LoopbackSim::baseStation()
{
    return QStringLiteral("0102030405060708090A0B0C");
}

QString LoopbackSim::repeater()
{
    return QStringLiteral("0A0B0C0D0E0F101112131415");
}

QString LoopbackSim::wiredHost()
{
    return QStringLiteral("1111111111111111111111AA");
}

bool LoopbackSim::start(QString *error)
{
    // Output kept from an earlier run would let its old "ready" satisfy the wait below.
    m_output.clear();
    m_proc.setProcessChannelMode(QProcess::MergedChannels);
    m_proc.start(QStringLiteral(VELMS_APP_BIN_DIR "/velsim"),
                 { "--devices", QStringLiteral("0=%1,1=%2,4=%3").arg(baseStation(), repeater(), wiredHost()),
                   "--heartbeat", "0", "--ip", "127.0.0.1", "--no-stdin" });
    if (!m_proc.waitForStarted()) {
        *error = m_proc.errorString();
        return false;
    }
    // The event loop runs while it waits, as QTRY_VERIFY's does.
    const QDeadlineTimer deadline(10000);
    while (!said(QStringLiteral("ready")) && m_proc.state() == QProcess::Running && !deadline.hasExpired())
        QTest::qWait(20);
    // Looks once more, for output that arrived just as the child ended or the deadline passed.
    if (said(QStringLiteral("ready")))
        return true;
    *error = QStringLiteral("the simulator did not say it was ready: ") + m_output;
    return false;
}

bool LoopbackSim::said(const QString &text)
{
    // readAll() returns only bytes not read before, so they are appended; a text split over two
    // reads is still found.
    m_output += QString::fromLocal8Bit(m_proc.readAll());
    return m_output.contains(text);
}

void LoopbackSim::stop()
{
    if (m_proc.state() == QProcess::NotRunning)
        return;
    m_proc.kill();
    m_proc.waitForFinished();
}
