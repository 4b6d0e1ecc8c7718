#include "BrokerProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

BrokerProcess::~BrokerProcess()
{
    stop();
}

int BrokerProcess::freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool BrokerProcess::start(int port, bool persistent, QString *error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary directory");
        return false;
    }
    QFile conf(m_dir.filePath(QStringLiteral("mosquitto.conf")));
    if (!conf.open(QIODevice::WriteOnly)) {
        *error = conf.errorString();
        return false;
    }
    QByteArray text = "listener " + QByteArray::number(port) + " 127.0.0.1\nallow_anonymous true\n";
    // Started as root, the broker would become the user "mosquitto", who cannot write its store in our directory.
    if (const passwd *me = ::getpwuid(::geteuid()))
        text += "user " + QByteArray(me->pw_name) + '\n';
    if (persistent)
        text += "persistence true\npersistence_location " + QFile::encodeName(m_dir.path()) + "/\n";
    else
        text += "persistence false\n";
    // Every packet in and out: what a test prints when a message went missing.
    text += "log_dest stderr\nlog_type all\n";
    conf.write(text);
    conf.close();
    m_proc.setProcessChannelMode(QProcess::MergedChannels);
    m_proc.start(QStringLiteral("/usr/sbin/mosquitto"), { QStringLiteral("-c"), conf.fileName() });
    if (!m_proc.waitForStarted(5000)) {
        *error = QStringLiteral("mosquitto did not start: ") + m_proc.errorString();
        return false;
    }
    // Ready once it accepts a connection.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && isRunning()) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (s.waitForConnected(200))
            return true;
        QTest::qWait(50);
    }
    *error = QStringLiteral("mosquitto does not listen: ") + output();
    return false;
}

void BrokerProcess::stop()
{
    if (!isRunning())
        return;
    ::kill(pid_t(m_proc.processId()), SIGTERM);
    if (!m_proc.waitForFinished(5000)) {
        ::kill(pid_t(m_proc.processId()), SIGKILL);
        m_proc.waitForFinished(5000);
    }
    // Kept across a restart, which empties the process's buffer.
    m_output += m_proc.readAll();
}

QString BrokerProcess::output()
{
    m_output += m_proc.readAll();
    return QString::fromUtf8(m_output);
}
