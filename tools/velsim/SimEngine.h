#pragma once

// A fleet of simulated devices on the link: answers discovery, applies configuration sets, reports on its
// own (the heartbeat), relays voice on talk paths and shows the call-control records it receives.

#include "SimConfigText.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTextStream>
#include <QTimer>
#include <QVector>

#include <deque>

class QUdpSocket;

struct SimDevice
{
    QByteArray serial;
    int type = 0;
    int version = 0;
    quint32 devId = 0;
    SimConfigText::Values values;
    bool silent = false;
    qint64 nextHeartbeatMs = 0;
};

struct SimTalkPlan
{
    int zone = 0;
    int group = 0;
    double seconds = 1;
    bool proxied = false;
    int spurtMs = 0; // 0: one continuous spurt
    int pauseMs = 0;
    int toneHz = 440;
    QString file; // raw 16 kHz s16le mono; replaces the tone when set
};

struct SimOptions
{
    QHostAddress target = QHostAddress(QStringLiteral("224.0.0.100"));
    QHostAddress bindAddress = QHostAddress::AnyIPv4;
    double heartbeatSeconds = 3;
    quint16 dataZoneTag = 0;
    bool answerStatus = false;
    bool quiet = false;
    bool burst = false;
};

class SimEngine : public QObject
{
    Q_OBJECT
public:
    explicit SimEngine(const SimOptions &options, QObject *parent = nullptr);
    ~SimEngine() override;

    void addDevice(int type, const QByteArray &serial, quint32 seed, const QByteArray &ipAddress);
    bool start(QString *error);

    // One command line ("silence <dev>", "talk <dev> <zone> <group> <seconds> ..."); prints its outcome.
    void command(const QByteArray &line);
    // Starts a talk path; dev is a serial or an index into the device list.
    bool startTalk(const QByteArray &dev, const SimTalkPlan &plan, QString *error);
    void printSummary();

    static QString commandHelp();

    // What the socket hands on for each datagram it receives (also the way in for tests without a socket:
    // before start() nothing is sent).
    void receive(const QByteArray &datagram, const QHostAddress &from);

private slots:
    void onReadyRead();
    void onVoiceTick();
    void onHeartbeatTick();
    void onReportQueue();
    void onFloodTick();

private:
    struct Talk
    {
        int device = -1;
        SimTalkPlan plan;
        qint64 startMs = 0;
        qint64 slot = 0; // next 20 ms slot to consider
        qint64 totalSlots = 0;
        qint64 framesSent = 0;
        QByteArray source; // the sound, looped
        int sourcePos = 0;
    };

    void handleFrame(const QByteArray &datagram, const QHostAddress &from);
    void handleConfigSet(const QByteArray &payload, quint16 sequence);
    void handleData(const QByteArray &payload, quint16 zoneTag, bool proxied);
    void queueReport(int device, const char *reason);
    void sendReport(int device, const char *reason);
    void sendStatus(int terminalId, int status);
    void send(quint8 command, quint16 zoneTag, const QByteArray &payload);
    int findDevice(const QByteArray &dev) const;
    QList<int> selectDevices(const QByteArray &dev) const;
    void print(const QString &line);
    void startFlood(int reports, double randomSeconds);
    QByteArray randomDatagram();

    SimOptions m_opt;
    QUdpSocket *m_socket = nullptr;
    QVector<SimDevice> m_devices;
    QVector<Talk> m_talks;
    std::deque<std::pair<int, const char *>> m_reportQueue;
    QTimer m_voiceTimer;
    QTimer m_heartbeatTimer;
    QTimer m_reportTimer;
    QElapsedTimer m_clock;
    quint16 m_sequence = 0;
    QByteArray m_lastSet;
    qint64 m_lastSetMs = -1;
    int m_lastDiscoverySeq = -1;
    qint64 m_lastDiscoveryMs = -1;
    int m_lastDataSeq = -1;
    QByteArray m_lastData;
    qint64 m_lastDataMs = -1;
    QTextStream m_out;
    qint64 m_txFrames = 0;
    qint64 m_txVoiceFrames = 0;
    qint64 m_txErrors = 0;
    qint64 m_rxFrames = 0;

    // Floods: a burst of reports with distinct serials, or random datagrams of every command and length.
    QTimer m_floodTimer;
    int m_floodReportsLeft = 0;
    qint64 m_floodEndMs = -1;
    qint64 m_floodSent = 0;
    qint64 m_floodErrors = 0;
    quint32 m_floodSerial = 0;
};
