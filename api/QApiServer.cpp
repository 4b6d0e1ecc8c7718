/*
 * Serves the HTTP API, its event stream, the metrics and the floor page, over TCP and over a local
 * socket. A request passes admit(), then its handler on an HTTP thread; whatever touches m_hal
 * runs through onGui() on this object's thread, and the answer is formatted from copies. Writes
 * end in noteWrite(). Signals of the facade go through publish() into m_ring, from which the
 * streams opened by getEvents() read on both servers. The functions at the end offer the same
 * reads and writes to callers inside the program; they skip onGui() and so must be called on this
 * object's thread.
 */
#include "QApiServer.h"

#include "ApiHttp.h"
#include "ApiMetrics.h"
#include "ApiTokens.h"
#include "VelHalApi.h"
#include "alarms/QAlarmModel.h"
#include "catalogue/QNameTable.h"
#include "history/QSiteHistory.h"
#include "panorama/PanoImageBound.h"
#include "recording/QRecordPath.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QThread>
#include <QVariant>
#include <QtEndian>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcApi, "velms.api")

namespace {
// A reader of the event stream may lag this many events behind before it is dropped.
constexpr std::size_t EventAllowance = 256;
// One pull of the event stream formats at most about this much; the rest follows as the client reads.
constexpr std::size_t EventPullBytes = 64 * 1024;
constexpr int MaxRecordingsListed = 5000;
constexpr qint64 MaxWindowDays = 31;
// The rate window: a second in RateSlots - 1 slots of RateSlotMs, plus the slot now being filled.
constexpr qint64 RateSlotMs = 100;
constexpr int RateSlots = 11;

// Compact JSON holds no line breaks (those inside strings are escaped), so publish() can put a
// body on a single "data:" line of the event stream.
QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::string stdString(const QByteArray &b)
{
    return std::string(b.constData(), std::size_t(b.size()));
}

QString ipText(quint32 networkOrder)
{
    return QHostAddress(qFromBigEndian(networkOrder)).toString();
}
} // namespace

ApiConfig ApiConfig::load(SettingsStore &store, bool enabledByDefault)
{
    ApiConfig c;
    c.enabled = store.boolValue(QStringLiteral("api/enabled"), enabledByDefault);
    c.bindAddress = store.stringValue(QStringLiteral("api/bindAddress"), QStringLiteral("127.0.0.1"), 64);
    // Text that is no IP address falls back to loopback, the narrowest choice. That includes host
    // names, because QHostAddress looks nothing up.
    if (QHostAddress(c.bindAddress).isNull())
        c.bindAddress = QStringLiteral("127.0.0.1");
    c.port = store.intValue(QStringLiteral("api/port"), DefaultPort, 1, 65535);
    c.https = store.boolValue(QStringLiteral("api/https"), false);
    c.certFile = store.stringValue(QStringLiteral("api/certFile"), QString(), 1024);
    c.keyFile = store.stringValue(QStringLiteral("api/keyFile"), QString(), 1024);
    c.requestsPerSecond = store.intValue(QStringLiteral("api/requestsPerSecond"), 50, 1, 100000);
    c.maxEventClients = store.intValue(QStringLiteral("api/maxEventClients"), 32, 1, 256);
    c.allowPlainHttp = store.boolValue(QStringLiteral("api/allowPlainHttp"), false);
    return c;
}

bool ApiConfig::isLoopbackBind() const
{
    return QHostAddress(bindAddress).isLoopback();
}

// Gives the reason why this configuration must not start, or an empty string when it may. start()
// asks it before opening any port, so a refused configuration listens nowhere.
QString ApiConfig::refusal() const
{
    if (https && (certFile.trimmed().isEmpty() || keyFile.trimmed().isEmpty()))
        return QCoreApplication::translate("ApiConfig", "已启用 HTTPS，但没有填写证书和私钥文件");
    if (plainHttpRefused())
        return QCoreApplication::translate("ApiConfig",
                                           "监听地址 %1 不是本机回环地址：访问令牌会以明文经过网络。"
                                           "请启用 HTTPS 并填写证书和私钥，"
                                           "或勾选“允许在此网络上使用明文 HTTP”。")
            .arg(bindAddress);
    return QString();
}

QApiServer::QApiServer(VelHalApi *hal, QObject *parent)
    : QObject(parent)
    , m_hal(hal)
    , m_names(std::make_unique<QNameTable>())
{
    m_startedAt = QDateTime::currentDateTime();
    // 48 random bits: two runs never share an identity, so an id from another run is always recognised.
    m_instance
        = QByteArray::number(QRandomGenerator::system()->generate64() & 0xFFFFFFFFFFFFull, 16).rightJustified(12, '0');
    m_uptime.start();
    m_rateClock.start();

    // In the station handlers the kept list is marked stale before the event is published: a
    // client that answers the event by fetching the list must not get the one from before the
    // change. The name is looked up with device ID 0, which means by serial alone.
    connect(hal, &VelHalApi::stationOnline, this, [this](const QString &serial) {
        m_stationList.markStale();
        publish(QStringLiteral("station.online"),
                { { QStringLiteral("serial"), serial }, { QStringLiteral("name"), stationName(serial, 0) } });
    });
    connect(hal, &VelHalApi::stationOffline, this, [this](const QString &serial) {
        m_stationList.markStale();
        publish(QStringLiteral("station.offline"),
                { { QStringLiteral("serial"), serial }, { QStringLiteral("name"), stationName(serial, 0) } });
    });
    connect(hal, &VelHalApi::stationConfigReported, this, [this](const QString &serial) {
        m_stationList.markStale();
        publish(QStringLiteral("station.config"),
                { { QStringLiteral("serial"), serial }, { QStringLiteral("name"), stationName(serial, 0) } });
    });
    connect(hal, &VelHalApi::recordingFileOpened, this,
            [this](const QString &path) { publish(QStringLiteral("recording.file.opened"), recordingEvent(path)); });
    connect(hal, &VelHalApi::recordingFileClosed, this,
            [this](const QString &path) { publish(QStringLiteral("recording.file.closed"), recordingEvent(path)); });
    connect(hal, &VelHalApi::terminalCallStatusChanged, this, [this](int id, int status) {
        publish(QStringLiteral("terminal.status"),
                { { QStringLiteral("id"), id },
                  { QStringLiteral("status"), status },
                  { QStringLiteral("talk"), ApiJson::statusTalks(status) },
                  { QStringLiteral("listen"), ApiJson::statusListens(status) } });
    });
    connect(hal, &VelHalApi::storageFloorChanged, this, [this](bool below) {
        publish(QStringLiteral("storage.floor"), { { QStringLiteral("belowFloor"), below } });
    });
    connect(hal, &VelHalApi::recordingSwitched, this, [this](bool on) {
        publish(QStringLiteral("recording.switched"), { { QStringLiteral("on"), on } });
    });
    QAlarmModel *alarms = hal->alarms();
    // Alarms acknowledged before this object existed are noted here. Otherwise their next change,
    // of whatever sort, would be told as alarm.acknowledged.
    for (const VelAlarm &a : alarms->active()) {
        if (a.acknowledged)
            m_alarmsAcknowledged.insert(a.id);
    }
    connect(alarms, &QAlarmModel::alarmRaised, this,
            [this](const VelAlarm &a) { publish(QStringLiteral("alarm.raised"), ApiJson::alarmToJson(a)); });
    connect(alarms, &QAlarmModel::alarmChanged, this, &QApiServer::publishAlarmChange);
}

// Chooses the event name by comparing the alarm with m_alarmsAcknowledged, the ids whose
// acknowledgement has been told. An alarm that is acknowledged and changes again is told as
// alarm.changed the second time.
void QApiServer::publishAlarmChange(const VelAlarm &a)
{
    // The model tells one kind of change; the stream names it, so that a client need not compare states.
    QString name = QStringLiteral("alarm.changed");
    if (a.cleared) {
        // Clearing takes precedence over acknowledging, and the id is forgotten so that the set
        // does not grow with every alarm of a long run.
        m_alarmsAcknowledged.remove(a.id);
        name = QStringLiteral("alarm.cleared");
    } else if (a.acknowledged && !m_alarmsAcknowledged.contains(a.id)) {
        m_alarmsAcknowledged.insert(a.id);
        name = QStringLiteral("alarm.acknowledged");
    }
    publish(name, ApiJson::alarmToJson(a));
}

QApiServer::~QApiServer()
{
    stopLocal();
    stop();
}

// Listens on a Unix socket at path, with a server of its own that shares routes, event ring and
// metrics with the TCP one. A listener already running is stopped first, so after a failure there
// is none. error must point to a string; it is written only on failure.
bool QApiServer::startLocal(const QString &path, QString *error)
{
    stopLocal();
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // A name as long as sun_path is refused too: the structure was zeroed, and one byte has to
    // remain as the terminating zero.
    if (name.isEmpty() || std::size_t(name.size()) >= sizeof address.sun_path) {
        *error = tr("本地套接字路径无效或过长：%1").arg(path);
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    // Non-blocking, because acceptLocal() accepts until nothing is waiting; on a blocking socket
    // the last accept would hold the GUI thread.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = tr("无法建立本地套接字：%1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // A socket left by a killed run is replaced; anything else at the name is not.
    struct stat st
    {
    };
    // lstat() does not follow links, so a symbolic link at this name is not taken for a socket,
    // even when it points to one. It stays, and bind() then fails.
    if (::lstat(name.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(name.constData());
    // Made 0660 from the start: no moment in which another user could connect.
    const mode_t before = ::umask(0117);
    // 0777 without the bits of 0117 leaves 0660, read and write for owner and group. The mask
    // holds for the whole process, so the former one is put back right after the call.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::umask(before);
    if (!bound || ::listen(fd, 64) != 0) {
        *error = tr("无法监听本地套接字 %1：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return false;
    }
    auto local = std::make_unique<ApiHttp::Server>();
    installRoutes(*local);
    ApiHttp::Limits limits;
    limits.bodyBytes = std::size_t(ApiJson::MaxBodyBytes);
    limits.headerBytes = std::size_t(ApiJson::MaxHeaderBytes);
    limits.connections = 256;
    QString why;
    // The members are set only after this succeeds. Until then the descriptor and the socket file
    // belong to this function, so the failure branch closes the one and removes the other.
    if (!local->startUnbound(limits, &why)) {
        *error = why;
        ::close(fd);
        ::unlink(name.constData());
        return false;
    }
    // A non-null m_local is the mark by which stopLocal() knows there is something to undo, so it
    // is set together with the descriptor, the path and the notifier.
    m_local = std::move(local);
    m_localListener = fd;
    m_localPath = path;
    m_localNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_localNotifier, &QSocketNotifier::activated, this, &QApiServer::acceptLocal);
    qCInfo(lcApi).noquote() << "listening on the local socket" << path << "(no token asked)";
    return true;
}

void QApiServer::acceptLocal()
{
    // One activation can stand for several waiting connections, so all are taken until accept4()
    // fails, normally because none is left.
    for (;;) {
        const int client = ::accept4(m_localListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0)
            return;
        // Refused (the connection limit): the layer has closed it.
        if (!m_local->adoptLocal(client))
            qCWarning(lcApi) << "local connection refused";
    }
}

void QApiServer::stopLocal()
{
    if (!m_local)
        return;
    // The notifier goes before the descriptor is closed: it must not watch a number the system may
    // hand out again. The listener closes before the server stops, so no new connection arrives
    // meanwhile.
    delete m_localNotifier;
    m_localNotifier = nullptr;
    ::close(m_localListener);
    m_localListener = -1;
    m_local->stop();
    m_local.reset();
    ::unlink(QFile::encodeName(m_localPath).constData());
    m_localPath.clear();
}

// Adds the time, stores the event in the ring and tells everyone interested. Both servers read the
// same ring, so an event has one number whichever way a client is connected.
void QApiServer::publish(const QString &name, const QJsonObject &data)
{
    QJsonObject withTime = data;
    withTime.insert(QStringLiteral("time"), ApiJson::isoTime(QDateTime::currentDateTime()));
    const QByteArray json = compact(withTime);
    // Appended before the streams are woken: a reader that wakes must find the event there, or it
    // would go back to sleep without it.
    const quint64 seq = m_ring.append(name.toStdString(), stdString(json));
    // The id has the form instance-number, the same that getEvents() writes to its clients, so
    // listeners inside the program and outside it can compare ids.
    emit eventPublished(m_instance + '-' + QByteArray::number(seq), name, json);
    if (m_server)
        m_server->wakeStreams();
    if (m_local)
        m_local->wakeStreams();
}

bool QApiServer::isRunning() const
{
    return m_server && m_server->isRunning();
}

// May be called while the server runs: admit() and getSystem() read the tokens on HTTP threads
// under the same mutex. Both are replaced under one lock, so no request sees a new token paired
// with an old one.
void QApiServer::setTokens(const QByteArray &readWriteToken, const QByteArray &readOnlyToken)
{
    std::lock_guard<std::mutex> lock(m_tokenMutex);
    m_readWriteToken = readWriteToken;
    m_readOnlyToken = readOnlyToken;
}

// Starts the TCP server, after stopping one that runs; a failure therefore leaves it stopped, with
// the reason in error. The checks go from the cheap ones to the port itself: token, configuration,
// certificate files, then listening.
bool QApiServer::start(const ApiConfig &config, const QByteArray &readWriteToken, const QByteArray &readOnlyToken,
                       QString *error)
{
    stop();
    // The read-write token is required, with at least 16 bytes. The read-only one may be empty:
    // ApiTokens::equals() matches nothing against an empty token, so it is then simply switched
    // off.
    if (readWriteToken.size() < 16) {
        *error = tr("没有访问令牌");
        return false;
    }
    const QString refused = config.refusal();
    if (!refused.isEmpty()) {
        *error = refused;
        return false;
    }
    m_config = config;
    setTokens(readWriteToken, readOnlyToken);
    std::string cert;
    std::string key;
    if (config.https) {
        QFile certFile(config.certFile);
        QFile keyFile(config.keyFile);
        // The shift binds tighter than the comparison: files above 1 << 20 bytes, 1 MiB, are
        // refused before they are read into memory.
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly) || certFile.size() > 1 << 20
            || keyFile.size() > 1 << 20) {
            *error = tr("无法读取证书或私钥");
            return false;
        }
        cert = stdString(certFile.readAll());
        key = stdString(keyFile.readAll());
        if (cert.empty() || key.empty()) {
            *error = tr("无法读取证书或私钥");
            return false;
        }
    }
    m_server = std::make_unique<ApiHttp::Server>();
    // Routes are in place before the port opens, so that the first request already finds them.
    installRoutes(*m_server);
    ApiHttp::Limits limits;
    limits.connections = unsigned(config.maxConnections);
    limits.connectionsPerAddress = unsigned(config.connectionsPerAddress);
    limits.bodyBytes = std::size_t(ApiJson::MaxBodyBytes);
    limits.headerBytes = std::size_t(ApiJson::MaxHeaderBytes);
    limits.requestDeadlineMs = config.requestDeadlineSec * 1000;
    limits.idleTimeoutSec = unsigned(config.idleTimeoutSec);
    limits.workers = config.workers;
    QString why;
    if (!m_server->start(config.bindAddress.toStdString(), config.port, cert, key, limits, &why)) {
        *error = config.https ? tr("无法监听 %1:%2，或证书与私钥不可用").arg(config.bindAddress).arg(config.port)
                              : tr("无法监听 %1:%2").arg(config.bindAddress).arg(config.port);
        m_server.reset();
        return false;
    }
    m_port = m_server->port();
    m_stopping = false;
    qCInfo(lcApi).nospace() << "listening on " << config.bindAddress << ':' << m_port
                            << (config.https ? " (HTTPS)" : "");
    if (!config.https && !config.isLoopbackBind())
        qCWarning(lcApi).nospace() << "plain HTTP on " << config.bindAddress
                                   << " allowed by api/allowPlainHttp: the tokens cross the network in clear";
    return true;
}

// Ends the TCP server and its requests. The order matters: handlers waiting in onGui() and readers
// of the ring have to be released before the server is stopped.
void QApiServer::stop()
{
    if (!m_server)
        return;
    // Lets the waits in onGui() end within about 50 ms. Stopping on the GUI thread while a handler
    // still waited for that thread would otherwise last until the handler's deadline.
    m_stopping = true;
    // Readers now get Closed from readAfter(), and their streams end.
    m_ring.close();
    m_server->stop();
    m_server.reset();
    m_port = 0;
    // The ring keeps its events for the next start; only the readers were sent away.
    m_ring.reopen();
}

namespace {
// The client of the write request this HTTP thread is serving; empty while it serves a read.
thread_local std::string t_writeClient;
} // namespace

// Runs userFn on this object's thread and waits for it. True means it has run to its end; false
// means it has not run and never will. Callers depend on that: their lambdas capture local
// variables by reference, which would be gone if a call given up could still run later.
bool QApiServer::onGui(const std::function<void()> &userFn)
{
    // Whatever a write changes through the facade is recorded in the site history as coming from its client.
    const QString source
        = t_writeClient.empty() ? QString() : QStringLiteral("API %1").arg(QString::fromStdString(t_writeClient));
    // The client's address was read above, on the HTTP thread, because t_writeClient is
    // thread-local and would be empty on the GUI thread. A read has no source, and the scope is
    // then given no history.
    const std::function<void()> fn = [this, source, userFn] {
        const QSiteHistory::SourceScope scope(source.isEmpty() ? nullptr : m_hal->history(), source);
        userFn();
    };
    // On the object's own thread a queued call could not run while this function waits for it, so
    // it is run directly.
    if (QThread::currentThread() == thread()) {
        fn();
        return true;
    }
    // 0 waiting, 1 taken by the GUI thread, 2 given up by the HTTP thread: exactly one of the two wins, so
    // a write is either done and answered or neither.
    struct Call
    {
        std::atomic<int> state { 0 };
        std::promise<void> done;
    };
    // Shared by the waiting thread and the queued call: after a wait was given up, the call still
    // finds the state here when its turn comes.
    auto call = std::make_shared<Call>();
    std::future<void> done = call->done.get_future();
    QMetaObject::invokeMethod(
        this,
        [call, fn] {
            int expected = 0;
            // When the waiter has already set 2, the exchange fails and fn is not touched; what it
            // captured may no longer exist.
            if (!call->state.compare_exchange_strong(expected, 1))
                return;
            fn();
            call->done.set_value();
        },
        Qt::QueuedConnection);
    // The wait is cut into 50 ms pieces so that m_stopping is noticed soon, not only once
    // guiWaitMs has passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_config.guiWaitMs);
    while (std::chrono::steady_clock::now() < deadline && !m_stopping) {
        if (done.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready)
            return true;
    }
    int expected = 0;
    // Giving up succeeds only while the state is still 0. If the GUI thread has set 1, fn is
    // running and uses this caller's variables, so returning now is not possible.
    if (call->state.compare_exchange_strong(expected, 2))
        return false;
    // The GUI thread took it just now: its work is short, wait for the result.
    done.wait();
    return true;
}

// A 204 without a body gets neither content nor a content type; other answers get their type even
// when the body is empty.
void QApiServer::send(ApiHttp::Response &res, const Reply &reply)
{
    res.status = reply.status;
    if (!reply.body.isEmpty() || reply.status != 204)
        res.set_content(stdString(reply.body), reply.contentType.constData());
}

// For bodies made anew for each request: the tag is taken from the body itself. 32 hex digits are
// the 128 bits kept of the digest.
void QApiServer::sendList(const ApiHttp::Request &req, ApiHttp::Response &res, const QByteArray &body)
{
    // A strong validator: equal bodies, equal tags; 128 bits of the digest are plenty for that.
    const std::string tag
        = '"' + stdString(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(32)) + '"';
    sendList(req, res, body, tag);
}

// For callers that already hold the tag, as getStations() does, so that a large kept body is not
// hashed for each poll.
void QApiServer::sendList(const ApiHttp::Request &req, ApiHttp::Response &res, const QByteArray &body,
                          const std::string &tag)
{
    // Set before the comparison, so that a 304 carries the tag and the cache rule too.
    res.set_header("ETag", tag);
    res.set_header("Cache-Control", "no-cache");
    const std::string match = req.get_header_value("If-None-Match");
    std::size_t at = 0;
    // Walks the comma-separated tags. For "abc", W/"def" the first comma is at 5 and gives "abc";
    // the search goes on at 6, finds no comma and takes the rest, which becomes "def" after
    // trimming and losing W/. Then at is one past the size and the loop ends.
    while (!match.empty() && at <= match.size()) {
        const std::size_t comma = std::min(match.find(',', at), match.size());
        std::string one = match.substr(at, comma - at);
        one.erase(0, one.find_first_not_of(" \t"));
        // For an entry of blanks alone the line above has emptied the string; find_last_not_of()
        // then gives npos, and npos + 1 wraps to 0, so nothing is erased beyond the end.
        one.erase(std::min(one.find_last_not_of(" \t") + 1, one.size()));
        // If-None-Match compares weakly: a W/ tag names the same body.
        if (one.compare(0, 2, "W/") == 0)
            one.erase(0, 2);
        if (one == "*" || one == tag) {
            res.status = 304;
            return;
        }
        at = comma + 1;
    }
    // Straight from the kept body: a list is hundreds of kilobytes, and each copy of it counts per request.
    res.status = 200;
    res.set_content(body.constData(), std::size_t(body.size()), "application/json");
}

void QApiServer::sendError(ApiHttp::Response &res, const ApiJson::Error &error)
{
    res.status = error.status;
    res.set_content(stdString(ApiJson::errorBody(error)), "application/json");
}

// Decides whether the handler may run. On false the answer is already complete and the caller must
// return. The order is rate, local client, token, then kind of access: requests that fail the
// token check have still been counted, and so have local ones.
bool QApiServer::admit(const ApiHttp::Request &req, ApiHttp::Response &res, Access access)
{
    const std::string token = ApiTokens::bearerOf(req.get_header_value("Authorization"));
    bool readWrite = false;
    bool readOnly = false;
    {
        std::lock_guard<std::mutex> lock(m_tokenMutex);
        // The lock covers just the comparisons. When both tokens are equal, the read-write one
        // wins, because the read-only one is compared only after it has failed.
        readWrite = ApiTokens::equals(token, m_readWriteToken);
        readOnly = !readWrite && ApiTokens::equals(token, m_readOnlyToken);
    }
    {
        // At most requestsPerSecond in any one second per token and client address: clients on one host (all
        // of them 127.0.0.1) with tokens of their own do not take each other's turn. Requests without a valid
        // token share the address's own window, so that guessing tokens is as bounded as before. The count
        // covers the slot now being filled and the ten before it: always at least the last whole second, so
        // no second ever passes more.
        const std::string key = req.remote_addr + (readWrite ? "|rw" : readOnly ? "|ro" : "|");
        std::lock_guard<std::mutex> lock(m_rateMutex);
        // Slots are numbered from the start of the clock: at 2350 ms the slot is 23. A count lies
        // at the slot number modulo RateSlots, so slot 23 uses place 1.
        const qint64 slot = m_rateClock.elapsed() / RateSlotMs;
        auto it = m_windows.find(key);
        if (it == m_windows.end()) {
            // Bounded: windows silent for a whole second are forgotten when the table grows.
            if (m_windows.size() >= 4096) {
                // A window 11 or more slots behind has no count that still matters, so dropping it
                // changes no decision. Windows used since then stay, even when the table is over
                // its mark.
                for (auto w = m_windows.begin(); w != m_windows.end();)
                    w = slot - w->second.slot >= RateSlots ? m_windows.erase(w) : std::next(w);
            }
            it = m_windows.emplace(key, Window()).first;
            it->second.slot = slot;
        }
        Window &w = it->second;
        // Empties the places of the slots passed since the last request. From slot 20 to 23 these
        // are 21, 22 and 23, at places 10, 0 and 1. After a long silence the second bound stops
        // the loop when all 11 places have been cleared once.
        for (qint64 s = w.slot + 1; s <= slot && s <= w.slot + RateSlots; ++s)
            w.counts[s % RateSlots] = 0;
        w.slot = slot;
        quint64 inWindow = 0;
        for (quint32 c : w.counts)
            inWindow += c;
        // Refused requests are not counted, as the increment comes later. With a limit of 50 all
        // used up in slot 20, requests are refused up to slot 30; in slot 31, which reuses the
        // same place, the count is gone and they pass again.
        if (inWindow >= quint64(m_config.requestsPerSecond)) {
            res.set_header("Retry-After", "1");
            sendError(res,
                      ApiJson::error(429, QStringLiteral("too_many_requests"),
                                     QStringLiteral("at most %1 requests per second").arg(m_config.requestsPerSecond)));
            return false;
        }
        ++w.counts[slot % RateSlots];
    }
    // The local socket's file mode has decided who may connect: a local operator needs no token.
    if (req.remote_addr == ApiHttp::LocalClient)
        return true;
    // 401 tells the client to bring a valid token; the 403 below is for a token that is valid but
    // may not write. The two texts for 401 separate a missing token from a wrong one.
    if (!readWrite && !readOnly) {
        res.set_header("WWW-Authenticate", "Bearer realm=\"VelMs\"");
        sendError(res,
                  ApiJson::error(401, QStringLiteral("unauthorized"),
                                 token.empty() ? QStringLiteral("send Authorization: Bearer <token>")
                                               : QStringLiteral("the token is not valid"),
                                 QStringLiteral("Authorization")));
        return false;
    }
    if (access == Access::Write && !readWrite) {
        sendError(res,
                  ApiJson::error(403, QStringLiteral("forbidden"), QStringLiteral("the read-only token may only read"),
                                 QStringLiteral("Authorization")));
        return false;
    }
    return true;
}

// Called on the GUI thread after a write has been carried out, by HTTP writes and writes from
// inside the program alike. It is the one place that marks the station list stale, logs the write
// and tells listeners.
void QApiServer::noteWrite(const std::string &clientAddress, const QString &action, const QJsonObject &details)
{
    // A configuration set through the API has no event of its own: the list shows it at the next request.
    m_stationList.markStale();
    const QString client = QString::fromStdString(clientAddress);
    // The token is never part of the details: they hold what was asked and what was done.
    qCInfo(lcApi).noquote() << "write from" << client << action << QString::fromUtf8(compact(details));
    emit writeApplied(client, action, details);
}

// Installs the same routes on either server; the handlers belong to this object, so both share all
// state. It is called once for each new server, before that server starts.
void QApiServer::installRoutes(ApiHttp::Server &s)
{
    // Wraps a handler so that it cannot run without admit(). A route added without this wrapper,
    // like the page's files below, is served with no token and no rate limit.
    auto bind = [this](void (QApiServer::*method)(const ApiHttp::Request &, ApiHttp::Response &), Access access) {
        return [this, method, access](const ApiHttp::Request &req, ApiHttp::Response &res) {
            if (!admit(req, res, access))
                return;
            // onGui() reads this to name the source of a write in the site history. It is cleared
            // afterwards because the thread goes on to serve other clients.
            t_writeClient = access == Access::Write ? req.remote_addr : std::string();
            (this->*method)(req, res);
            t_writeClient.clear();
        };
    };
    s.route("GET", "/api/v1/stations", bind(&QApiServer::getStations, Access::Read));
    // The part in brackets is what the handler reads as req.matches[1]. It cannot hold a slash, so
    // the pattern does not swallow longer paths such as a station's config.
    s.route("GET", R"(/api/v1/stations/([^/]+))", bind(&QApiServer::getStation, Access::Read));
    s.route("PATCH", R"(/api/v1/stations/([^/]+)/config)", bind(&QApiServer::patchStationConfig, Access::Write));
    s.route("POST", "/api/v1/discovery", bind(&QApiServer::postDiscovery, Access::Write));
    s.route("GET", "/api/v1/recording", bind(&QApiServer::getRecording, Access::Read));
    s.route("PUT", "/api/v1/recording", bind(&QApiServer::putRecording, Access::Write));
    s.route("GET", "/api/v1/recordings", bind(&QApiServer::getRecordings, Access::Read));
    s.route("GET", R"(/api/v1/recordings/([^/]+)/audio)", bind(&QApiServer::getRecordingAudio, Access::Read));
    s.route("GET", "/api/v1/terminals", bind(&QApiServer::getTerminals, Access::Read));
    s.route("POST", "/api/v1/terminals", bind(&QApiServer::postTerminal, Access::Write));
    s.route("PATCH", "/api/v1/terminals", bind(&QApiServer::patchTerminals, Access::Write));
    s.route("GET", R"(/api/v1/terminals/([^/]+))", bind(&QApiServer::getTerminal, Access::Read));
    s.route("PATCH", R"(/api/v1/terminals/([^/]+))", bind(&QApiServer::patchTerminal, Access::Write));
    s.route("DELETE", R"(/api/v1/terminals/([^/]+))", bind(&QApiServer::deleteTerminal, Access::Write));
    s.route("GET", "/api/v1/map", bind(&QApiServer::getMap, Access::Read));
    s.route("GET", "/api/v1/map/image", bind(&QApiServer::getMapImage, Access::Read));
    s.route("GET", "/api/v1/system", bind(&QApiServer::getSystem, Access::Read));
    s.route("GET", "/api/v1/alarms", bind(&QApiServer::getAlarms, Access::Read));
    s.route("POST", "/api/v1/alarms/acknowledge", bind(&QApiServer::postAlarmsAcknowledge, Access::Write));
    // Needs one segment more than /api/v1/alarms/acknowledge, so the two routes do not take each
    // other's requests.
    s.route("POST", R"(/api/v1/alarms/([^/]+)/acknowledge)", bind(&QApiServer::postAlarmAcknowledge, Access::Write));
    s.route("GET", "/api/v1/events", bind(&QApiServer::getEvents, Access::Read));
    s.route("GET", "/metrics", bind(&QApiServer::getMetrics, Access::Read));
    s.route("GET", "/favicon.ico", [](const ApiHttp::Request &, ApiHttp::Response &res) { res.status = 204; });
    // The floor page itself needs no token: it asks for one and sends it with every API request.
    s.route("GET", R"(/|/app\.css|/js/[a-z0-9]+\.js)", [this](const ApiHttp::Request &req, ApiHttp::Response &res) {
        // The pattern admits any script name of lower-case letters and digits; whether such a file
        // exists is known only to the page, hence the 404 here.
        if (!m_webPage.serve(req.path, res))
            sendError(res, ApiJson::error(404, QStringLiteral("not_found"), QStringLiteral("no such resource")));
    });

    // Answers the layer makes itself (no route, body or headers too large, busy) get a JSON body too.
    s.setErrorBody([](int status, const char *code, const char *message) {
        return stdString(ApiJson::errorBody(ApiJson::error(status, QLatin1String(code), QString::fromUtf8(message))));
    });
    // seconds: from the whole request received to its answer made; -1 for one the layer refused before routing.
    s.setLogger([this](const ApiHttp::Request &req, int status, double seconds) {
        m_metrics.observeRequest(req.method, req.path, status, seconds);
        // Method, path and status only: headers (the token) are never logged.
        qCDebug(lcApi).nospace() << req.method.c_str() << ' ' << req.path.c_str() << ' ' << status << " from "
                                 << req.remote_addr.c_str();
    });
}

// Maps device IDs to the stations that have them now. Recordings are named by device ID only, so
// this is how they get a serial and a name. Should two stations report the same ID, the later one
// in the list wins. GUI thread only.
QHash<int, QApiServer::RecordingOwner> QApiServer::recordingOwners()
{
    QHash<int, RecordingOwner> out;
    for (const VelStationState &st : m_hal->getAllBsStates())
        out.insert(int(st.config.DevID), { st.serial, stationName(st.serial, st.config.DevID) });
    return out;
}

QJsonObject QApiServer::recordingEvent(const QString &path)
{
    // The event's data comes from the file name alone. A name the recorder's rule does not fit
    // gives an empty object, and the event then carries just its time.
    ApiJson::RecordingKey key;
    QJsonObject o;
    if (!QRecordPath::parseFileName(QFileInfo(path).fileName(), &key.devId, &key.type, &key.zoneMagic, &key.groupId,
                                    &key.indexTime))
        return o;
    const RecordingOwner owner = recordingOwners().value(key.devId);
    o.insert(QStringLiteral("id"), ApiJson::recordingId(key));
    o.insert(QStringLiteral("devId"), key.devId);
    o.insert(QStringLiteral("serial"), owner.serial);
    // Without a station that has this device ID, the serial stays empty and the name is looked up
    // by ID in the name table.
    o.insert(QStringLiteral("name"), owner.name.isEmpty() ? m_names->getNameByDevID(unsigned(key.devId)) : owner.name);
    return o;
}

// A name given to the serial comes first, one given to the device ID second. An ID of 0 means that
// none is known and skips the second step; with neither the result is empty.
QString QApiServer::stationName(const QString &serial, unsigned devId)
{
    QString name = m_names->getNameBySerial(serial);
    if (name.isEmpty() && devId)
        name = m_names->getNameByDevID(devId);
    return name;
}

// Gathers in one GUI run what stationJson() needs, as copies, so that the HTTP thread can format
// them without touching the facade. An empty serial means all stations; otherwise the result has
// the matching entries or is empty.
QVector<QApiServer::StationCopy> QApiServer::copyStations(const QString &serial)
{
    QVector<StationCopy> out;
    for (const VelStationState &st : m_hal->getAllBsStates()) {
        if (!serial.isEmpty() && st.serial != serial)
            continue;
        StationCopy c;
        c.state = st;
        c.name = stationName(st.serial, st.config.DevID);
        c.maintenance = m_hal->getPanoUseStatus(st.serial) == PANO_DEV_USE_MAINTENANCE;
        out.append(c);
    }
    return out;
}

// Works on the copy and on the time passed in, not on the facade, so it may run on either thread.
// lastSeen is counted back from now: 2500 ms of silence at 12:00:10 gives 12:00:07.5. A negative
// silence counts as 0, so the time never lies after now.
QJsonObject QApiServer::stationJson(const StationCopy &s, const QDateTime &now)
{
    const BS_CONFIG &cfg = s.state.config;
    return QJsonObject {
        { QStringLiteral("serial"), s.state.serial },
        { QStringLiteral("devId"), qint64(cfg.DevID) },
        { QStringLiteral("devIdSum"), qint64(cfg.DevIDSum) },
        { QStringLiteral("type"), cfg.DevType },
        { QStringLiteral("name"), s.name },
        { QStringLiteral("address"), ipText(cfg.IPAddress) },
        { QStringLiteral("online"), s.state.online },
        { QStringLiteral("lastSeen"), ApiJson::isoTime(now.addMSecs(-qMax<qint64>(0, s.state.silentMs))) },
        { QStringLiteral("maintenance"), s.maintenance },
        { QStringLiteral("config"), ApiJson::configToJson(cfg) },
    };
}

void QApiServer::refreshStationList()
{
    // Asked again on the GUI thread: several HTTP threads may have found the list stale at the
    // same moment, and each queued a refresh. The first one rebuilds it, the others find it fresh
    // and return.
    if (m_stationList.isFresh(m_uptime.elapsed()))
        return;
    const QDateTime local = QDateTime::currentDateTime();
    // A fixed offset: no time-zone look-up per station.
    m_stationList.refresh(copyStations(), local.toOffsetFromUtc(local.offsetFromUtc()), m_uptime.elapsed());
}

void QApiServer::getStations(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    // Pollers are served the kept answer; the GUI thread is asked only when it is stale.
    std::shared_ptr<const ApiStationSnapshot::Answer> answer;
    // The shared pointer keeps this answer alive while it is being sent, even if a refresh puts a
    // new one in its place meanwhile.
    if (m_stationList.isFresh(m_uptime.elapsed()))
        answer = m_stationList.answer();
    if (!answer) {
        if (!onGui([this] { refreshStationList(); }))
            return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
        answer = m_stationList.answer();
    }
    sendList(req, res, answer->body(), answer->etag());
}

void QApiServer::getStation(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    const std::string serial = req.matches[1];
    // Text that cannot be a serial gets the same 404 as an unknown station, without troubling the
    // GUI thread.
    if (!ApiJson::isSerialSegment(serial))
        return sendError(res,
                         ApiJson::error(404, QStringLiteral("not_found"), QStringLiteral("no such station"),
                                        QStringLiteral("serial")));
    QVector<StationCopy> copies;
    if (!onGui([&] { copies = copyStations(QString::fromStdString(serial)); }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    if (copies.isEmpty())
        return sendError(res,
                         ApiJson::error(404, QStringLiteral("not_found"), QStringLiteral("no such station"),
                                        QStringLiteral("serial")));
    send(res, { 200, compact(stationJson(copies.first(), QDateTime::currentDateTime())) });
}

// Lays the fields given over the station's present configuration and sends the result to the
// station. The answer is 202: it shows what was sent, and the station's own report comes later as
// a station.config event. Exactly one of applied and err tells how the GUI part ended.
void QApiServer::patchStationConfig(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    const std::string serialText = req.matches[1];
    if (!ApiJson::isSerialSegment(serialText))
        return sendError(res,
                         ApiJson::error(404, QStringLiteral("not_found"), QStringLiteral("no such station"),
                                        QStringLiteral("serial")));
    QJsonObject patch;
    ApiJson::Error err;
    if (!ApiJson::parseObject(req.body, &patch, &err))
        return sendError(res, err);
    const QString serial = QString::fromStdString(serialText);
    Reply reply;
    bool applied = false;
    QJsonObject sent;
    QStringList changed;
    // Reading the present configuration, merging and sending happen in one GUI run. Split over
    // two, a change made in between would be overwritten with old values.
    if (!onGui([&] {
            char buffer[SERIAL_BUFFER_SIZE] = {};
            // The buffer is zeroed and one byte shorter is copied, so the text is terminated
            // whatever its length.
            std::strncpy(buffer, serialText.c_str(), sizeof buffer - 1);
            const PBS_CONFIG current = m_hal->getBsConfig(buffer);
            if (!current) {
                err = ApiJson::error(404, QStringLiteral("not_found"), QStringLiteral("no such station"),
                                     QStringLiteral("serial"));
                return;
            }
            if (!m_hal->isLinkUp()) {
                err = ApiJson::error(503, QStringLiteral("link_down"), QStringLiteral("the device link is down"));
                return;
            }
            BS_CONFIG next;
            // Works on a copy, next; the station's current configuration is only read. A patch
            // that fails the check therefore leaves nothing half changed.
            if (!ApiJson::applyConfigPatch(patch, current->DevType, *current, &next, &changed, &err))
                return;
            if (m_hal->setBsConfig(buffer, &next) != 0) {
                err = ApiJson::error(404, QStringLiteral("not_found"), QStringLiteral("no such station"),
                                     QStringLiteral("serial"));
                return;
            }
            applied = true;
            sent = ApiJson::configToJson(next);
            noteWrite(
                req.remote_addr, QStringLiteral("station.config"),
                { { QStringLiteral("serial"), serial }, { QStringLiteral("changed"), QJsonObject::fromVariantMap([&] {
                                                              // The note holds just the fields that changed, with
                                                              // the values sent, not the whole configuration.
                                                              QVariantMap m;
                                                              for (const QString &k : changed)
                                                                  m.insert(k, sent.value(k).toVariant());
                                                              return m;
                                                          }()) } });
        }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    // Each early return above has filled err, so there is an answer for every way the write can
    // fail.
    if (!applied)
        return sendError(res, err);
    send(res,
         { 202,
           compact({ { QStringLiteral("serial"), serial },
                     { QStringLiteral("changed"), QJsonArray::fromStringList(changed) },
                     { QStringLiteral("sent"), sent } }) });
}

void QApiServer::postDiscovery(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    // The starting value of -1 counts as failure, so a discovery that was not sent cannot be
    // mistaken for one that was.
    int result = -1;
    bool up = false;
    if (!onGui([&] {
            up = m_hal->isLinkUp();
            if (!up)
                return;
            result = m_hal->sendAutoDiscovery();
            noteWrite(req.remote_addr, QStringLiteral("discovery"), {});
        }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    if (!up || result != 0)
        return sendError(res,
                         ApiJson::error(503, QStringLiteral("link_down"), QStringLiteral("the device link is down")));
    send(res, { 202, compact({ { QStringLiteral("sent"), true } }) });
}

namespace {
// The recording id of a file the recorder names; empty for any other path.
QString recordingIdOfPath(const QString &path)
{
    ApiJson::RecordingKey key;
    if (!QRecordPath::parseFileName(QFileInfo(path).fileName(), &key.devId, &key.type, &key.zoneMagic, &key.groupId,
                                    &key.indexTime))
        return QString();
    return ApiJson::recordingId(key);
}

// Reads the recorder's state on the GUI thread. openFiles lists each open path, openRecordings
// only those whose name gives a recording id, so the second list can be the shorter one.
QJsonObject recordingStatus(VelHalApi *hal)
{
    const QStringList files = hal->openRecordingFiles();
    QJsonArray ids;
    for (const QString &f : files) {
        const QString id = recordingIdOfPath(f);
        if (!id.isEmpty())
            ids.append(id);
    }
    return { { QStringLiteral("on"), hal->getReocrdStatus() == 1 },
             { QStringLiteral("openFiles"), QJsonArray::fromStringList(files) },
             { QStringLiteral("openRecordings"), ids } };
}
}

void QApiServer::getRecording(const ApiHttp::Request &, ApiHttp::Response &res)
{
    QJsonObject status;
    if (!onGui([&] { status = recordingStatus(m_hal); }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    send(res, { 200, compact(status) });
}

void QApiServer::putRecording(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    QJsonObject body;
    ApiJson::Error err;
    bool on = false;
    if (!ApiJson::parseObject(req.body, &body, &err) || !ApiJson::parseRecordingSwitch(body, &on, &err))
        return sendError(res, err);
    QJsonObject status;
    // The body was checked on the HTTP thread already; the GUI thread only switches and reads the
    // state back, so the answer shows the recorder after the write.
    if (!onGui([&] { status = applyRecordingWrite(req.remote_addr, on); }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    send(res, { 200, compact(status) });
}

// The part of a recording write shared by the HTTP route and writeRecording(). It must run on the
// GUI thread. The old state is read before switching, so that the note can tell a real change from
// a repeated request.
QJsonObject QApiServer::applyRecordingWrite(const std::string &client, bool on)
{
    const bool was = m_hal->getReocrdStatus() == 1;
    if (on)
        m_hal->openRecord();
    else
        m_hal->closeRecord();
    noteWrite(client, QStringLiteral("recording.switch"),
              { { QStringLiteral("on"), on }, { QStringLiteral("was"), was } });
    return recordingStatus(m_hal);
}

// Lists the recordings that start in a time window, filtered by up to four numbers. The index
// query runs on the GUI thread; parsing the rows and asking the disk for sizes happen on the HTTP
// thread, so a long list does not hold up the screen.
void QApiServer::getRecordings(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    auto bad = [&](const QString &field, const QString &message) {
        sendError(res, ApiJson::error(400, QStringLiteral("bad_parameter"), message, field));
    };
    const QDateTime from = ApiJson::parseIsoTime(QString::fromStdString(req.get_param_value("from")));
    const QDateTime to = ApiJson::parseIsoTime(QString::fromStdString(req.get_param_value("to")));
    if (!from.isValid())
        return bad(QStringLiteral("from"), QStringLiteral("an ISO 8601 date-time is expected"));
    if (!to.isValid())
        return bad(QStringLiteral("to"), QStringLiteral("an ISO 8601 date-time is expected"));
    // A window that is empty or runs backwards is refused like one that is too long; the bound
    // keeps a single query from reading the whole index.
    if (to <= from || from.daysTo(to) > MaxWindowDays)
        return bad(QStringLiteral("to"), QStringLiteral("must lie after from, at most 31 days"));
    // given is kept apart from value because 0 is a valid number for all four filters and cannot
    // stand for "not asked".
    struct Filter
    {
        const char *name;
        int min;
        int max;
        bool given = false;
        int value = 0;
    } filters[]
        = { { "devId", 0, 0xFFFFFF }, { "type", 0, 1 }, { "zoneMagic", 0, INT_MAX }, { "groupId", 0, INT_MAX } };
    for (Filter &f : filters) {
        if (!req.has_param(f.name))
            continue;
        if (!ApiJson::parseIdSegment(req.get_param_value(f.name), f.min, f.max, &f.value))
            return bad(QLatin1String(f.name),
                       QStringLiteral("a number from %1 to %2 is expected").arg(f.min).arg(f.max));
        f.given = true;
    }
    int limit = 1000;
    if (req.has_param("limit")
        && !ApiJson::parseIdSegment(req.get_param_value("limit"), 1, MaxRecordingsListed, &limit))
        return bad(QStringLiteral("limit"), QStringLiteral("a number from 1 to 5000 is expected"));

    // The index stores local wall-clock time.
    const QString start = QRecordPath::indexTime(from.toLocalTime());
    const QString end = QRecordPath::indexTime(to.toLocalTime());
    QList<QSqlRecord> rows;
    QHash<int, RecordingOwner> owners;
    // Rows and owners come from the same GUI run, so the names fit the stations known when the
    // rows were read.
    if (!onGui([&] {
            rows = m_hal->findRecordRows(start, end);
            owners = recordingOwners();
        }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    QJsonArray out;
    bool truncated = false;
    for (const QSqlRecord &row : qAsConst(rows)) {
        ApiJson::RecordingKey key;
        if (!QRecordPath::parseRow(row, &key.devId, &key.type, &key.zoneMagic, &key.groupId, &key.indexTime))
            continue;
        // Same order as filters above: the loop pairs the two arrays by position, so a new filter
        // has to be added to both at the same place.
        const int values[] = { key.devId, key.type, key.zoneMagic, key.groupId };
        bool match = true;
        for (int i = 0; i < 4; ++i)
            match = match && (!filters[i].given || filters[i].value == values[i]);
        if (!match || key.type < 0 || key.type > 1)
            continue;
        // Tested after the filters and before adding. With a limit of 2 and two matching rows
        // truncated stays false; only a third matching row sets it.
        if (out.size() >= limit) {
            truncated = true;
            break;
        }
        const QString path = QRecordPath::filePath(key.devId, key.type, key.zoneMagic, key.groupId, key.indexTime);
        // The size is 0 when the file is gone. The row is listed all the same, with 0 bytes and 0
        // seconds.
        const qint64 bytes = QFileInfo(path).size();
        const QDateTime startTime = QDateTime::fromString(key.indexTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const RecordingOwner owner = owners.value(key.devId);
        // The length follows from the size: 16000 samples a second of 2 bytes each, so 320000
        // bytes are 10 s.
        out.append(QJsonObject { { QStringLiteral("id"), ApiJson::recordingId(key) },
                                 { QStringLiteral("devId"), key.devId },
                                 { QStringLiteral("serial"), owner.serial },
                                 { QStringLiteral("name"), owner.name },
                                 { QStringLiteral("type"), key.type },
                                 { QStringLiteral("zoneMagic"), key.zoneMagic },
                                 { QStringLiteral("groupId"), key.groupId },
                                 { QStringLiteral("start"), ApiJson::isoTime(startTime) },
                                 { QStringLiteral("bytes"), bytes },
                                 { QStringLiteral("seconds"), double(bytes) / (16000.0 * 2) } });
    }
    sendList(req, res, compact({ { QStringLiteral("recordings"), out }, { QStringLiteral("truncated"), truncated } }));
}

// Sends a recording as a WAV file: a header made here, followed by the raw samples from disk. The
// content callback runs after this function has returned, so it holds the file and the header
// itself.
void QApiServer::getRecordingAudio(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    ApiJson::RecordingKey key;
    if (!ApiJson::parseRecordingId(QString::fromStdString(req.matches[1]), &key))
        return sendError(res,
                         ApiJson::error(400, QStringLiteral("bad_parameter"), QStringLiteral("not a recording id"),
                                        QStringLiteral("id")));
    // The path comes from the naming rule alone, never from the request text: it cannot leave the station's
    // directory.
    const QString path = QRecordPath::filePath(key.devId, key.type, key.zoneMagic, key.groupId, key.indexTime);
    // Shared by both callbacks below, which keep the file open until the answer has ended.
    auto file = std::make_shared<QFile>(path);
    if (path.isEmpty() || !file->open(QIODevice::ReadOnly))
        return sendError(res,
                         ApiJson::error(404, QStringLiteral("not_found"), QStringLiteral("no such recording"),
                                        QStringLiteral("id")));
    // A file still being written grows: the answer covers the whole frames present now.
    const qint64 pcmBytes = qMin<qint64>(file->size() - file->size() % 2, 0xFFFFFFFFll - 36);
    const QByteArray header = ApiJson::wavHeader(quint32(pcmBytes));
    // Fixed before sending starts: header and stream must agree on the length, so samples written
    // later are not part of this answer.
    const std::size_t total = std::size_t(header.size() + pcmBytes);
    res.set_header("Content-Disposition",
                   QStringLiteral("attachment; filename=\"%1.wav\"").arg(ApiJson::recordingId(key)).toStdString());
    res.set_content_provider(
        total, "audio/wav",
        [file, header](std::size_t offset, std::size_t length, ApiHttp::DataSink &sink) {
            // 64 KiB at a time: the file is streamed, never loaded whole.
            constexpr std::size_t Chunk = 64 * 1024;
            const std::size_t headerBytes = std::size_t(header.size());
            // Offsets count from the start of the WAV file, header first. A call that begins
            // inside the header sends header bytes only; the samples follow with the next offset.
            if (offset < headerBytes) {
                const std::size_t n = qMin(length, headerBytes - offset);
                return sink.write(header.constData() + offset, n);
            }
            if (!file->seek(qint64(offset - headerBytes)))
                return false;
            // Reading no more than length keeps the answer within the total announced, even if the
            // file has grown since.
            QByteArray chunk = file->read(qint64(qMin(length, Chunk)));
            // Nothing read means an error or a file that became shorter; ending here avoids being
            // called for the same offset again and again.
            if (chunk.isEmpty())
                return false;
            return sink.write(chunk.constData(), std::size_t(chunk.size()));
        },
        [file](bool) { file->close(); });
}

namespace {
// Joins each stored terminal with its present status in the call control. It reads the whole table
// at each call and uses the facade, so it belongs on the GUI thread.
QVector<ApiJson::TerminalRecord> terminalsOf(VelHalApi *hal)
{
    QVector<ApiJson::TerminalRecord> out;
    for (const QSqlRecord &r : hal->findAllRecord()) {
        ApiJson::TerminalRecord t;
        t.id = r.value(QStringLiteral("ID")).toInt();
        t.name = r.value(QStringLiteral("Name")).toString();
        t.status = hal->getTerminalStatusByID(unsigned(t.id));
        out.append(t);
    }
    return out;
}

// Searches the full list; out is written only when the terminal is found. A second call after a
// change therefore fetches the new state, which the writes below use to check their effect.
bool findTerminal(VelHalApi *hal, int id, ApiJson::TerminalRecord *out)
{
    for (const ApiJson::TerminalRecord &t : terminalsOf(hal)) {
        if (t.id == id) {
            *out = t;
            return true;
        }
    }
    return false;
}

ApiJson::Error noSuchTerminal()
{
    return ApiJson::error(404, QStringLiteral("not_found"), QStringLiteral("no such terminal"), QStringLiteral("id"));
}
}

void QApiServer::getTerminals(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    QVector<ApiJson::TerminalRecord> terminals;
    if (!onGui([&] { terminals = terminalsOf(m_hal); }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    QJsonArray out;
    for (const auto &t : qAsConst(terminals))
        out.append(ApiJson::terminalToJson(t));
    sendList(req, res, compact({ { QStringLiteral("terminals"), out } }));
}

void QApiServer::getTerminal(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    int id = 0;
    // A number outside 1 to 65535 cannot belong to a terminal, so it gets the same 404 as an
    // unknown one.
    if (!ApiJson::parseIdSegment(req.matches[1], 1, 65535, &id))
        return sendError(res, noSuchTerminal());
    ApiJson::TerminalRecord t;
    bool found = false;
    if (!onGui([&] { found = findTerminal(m_hal, id, &t); }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    if (!found)
        return sendError(res, noSuchTerminal());
    send(res, { 200, compact(ApiJson::terminalToJson(t)) });
}

void QApiServer::postTerminal(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    QJsonObject body;
    ApiJson::Error err;
    int id = 0;
    QString name;
    if (!ApiJson::parseObject(req.body, &body, &err) || !ApiJson::parseNewTerminal(body, &id, &name, &err))
        return sendError(res, err);
    bool added = false;
    ApiJson::TerminalRecord t;
    if (!onGui([&] {
            // saveTerminalInfoToDB() also renames a stored terminal, as applyTerminalChanges()
            // uses it. Without this check a POST with a known number would quietly change that
            // terminal's name.
            if (findTerminal(m_hal, id, &t)) {
                err = ApiJson::error(409, QStringLiteral("duplicate"), QStringLiteral("a terminal has this number"),
                                     QStringLiteral("id"));
                return;
            }
            m_hal->saveTerminalInfoToDB(unsigned(id), name);
            // The store says nothing about a failed insert: only a row that is there counts.
            if (!findTerminal(m_hal, id, &t)) {
                err = ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the terminal store refused the row"));
                return;
            }
            m_hal->addTerminalToManager(unsigned(id));
            // Read again after registering, so that the answer shows the status the terminal has
            // now and not the one from before.
            findTerminal(m_hal, id, &t);
            added = true;
            noteWrite(req.remote_addr, QStringLiteral("terminal.add"),
                      { { QStringLiteral("id"), id }, { QStringLiteral("name"), name } });
        }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    if (!added)
        return sendError(res, err);
    send(res, { 201, compact(ApiJson::terminalToJson(t)) });
}

// Applies one change or many, as a whole or not at all as far as checks and names go: first all
// items are checked, then names are stored, then statuses are switched. Steps that can be refused
// come before those that cannot be taken back. On success after and notes have one entry per item,
// in order; on false err is filled. GUI thread only.
bool QApiServer::applyTerminalChanges(const QVector<ApiJson::TerminalBulkItem> &items, bool bulk,
                                      QVector<ApiJson::TerminalRecord> *after, QJsonArray *notes, ApiJson::Error *err)
{
    struct Plan
    {
        ApiJson::TerminalRecord before;
        ApiJson::TerminalChange change;
    };
    QVector<Plan> plans;
    bool anySwitch = false;
    // Every change is checked against the terminals as they are before anything is applied.
    for (int i = 0; i < items.size(); ++i) {
        const ApiJson::TerminalBulkItem &item = items.at(i);
        // In a bulk request an error names its item: a bad id in the third one is reported as
        // "terminals[2].id".
        const QString at = bulk ? QStringLiteral("terminals[%1].").arg(i) : QString();
        Plan plan;
        if (!findTerminal(m_hal, item.id, &plan.before)) {
            *err = noSuchTerminal();
            err->field = at + QStringLiteral("id");
            return false;
        }
        // A terminal stored with an ID the call control cannot address is listed but never changed.
        if (!ApiJson::parseTerminalChange(item.change, plan.before.status, &plan.change, err)
            || !ApiJson::checkTerminalId(item.id, err)) {
            err->field = at + (err->field.isEmpty() ? QStringLiteral("id") : err->field);
            return false;
        }
        anySwitch = anySwitch || plan.change.switches;
        plans.append(plan);
    }
    // The device link is needed for switching only; a request that just renames goes through while
    // the link is down.
    if (anySwitch && !m_hal->isLinkUp()) {
        *err = ApiJson::error(503, QStringLiteral("link_down"), QStringLiteral("the device link is down"));
        return false;
    }
    // Renames first: the store can refuse one, and then the ones before it are put back and nothing is switched.
    for (int i = 0; i < plans.size(); ++i) {
        const Plan &plan = plans.at(i);
        // An unchanged name is not written. The undo loop below tests the same condition, so that
        // it touches only the rows written here.
        if (!plan.change.renames || plan.change.name == plan.before.name)
            continue;
        m_hal->saveTerminalInfoToDB(unsigned(plan.before.id), plan.change.name);
        // The store does not report a refused name, so it is read back and compared.
        if (m_hal->findNameById(unsigned(plan.before.id)) == plan.change.name)
            continue;
        // Puts back the names of the items before this one. If the third rename fails, the first
        // and the second get their old names again, and no status has been touched yet.
        for (int j = 0; j < i; ++j) {
            const Plan &done = plans.at(j);
            if (done.change.renames && done.change.name != done.before.name)
                m_hal->saveTerminalInfoToDB(unsigned(done.before.id), done.before.name);
        }
        *err = ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the terminal store refused the name"));
        return false;
    }
    for (const Plan &plan : qAsConst(plans)) {
        const int id = plan.before.id;
        if (plan.change.switches) {
            // A stored terminal that is not registered with the call control yet is registered first.
            if (plan.before.status == TERMINAL_CALL_UNREGISTERED)
                m_hal->addTerminalToManager(unsigned(id));
            m_hal->setTerminalStatusByID(unsigned(id), TERMINAL_CALL_STATUS(plan.change.status));
        }
        // Read after the change: the answer and the note show the status that was really reached,
        // which need not be the one asked for.
        ApiJson::TerminalRecord now;
        findTerminal(m_hal, id, &now);
        after->append(now);
        QJsonObject note { { QStringLiteral("id"), id } };
        if (plan.change.switches) {
            // The notes hold old and new value side by side. applyTerminalWrite() also uses the
            // presence of "status" to tell a switch from a rename.
            note.insert(QStringLiteral("was"), plan.before.status);
            note.insert(QStringLiteral("status"), now.status);
        }
        if (plan.change.renames) {
            note.insert(QStringLiteral("wasName"), plan.before.name);
            note.insert(QStringLiteral("name"), now.name);
        }
        notes->append(note);
    }
    return true;
}

void QApiServer::patchTerminal(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    int id = 0;
    if (!ApiJson::parseIdSegment(req.matches[1], 1, 65535, &id))
        return sendError(res, noSuchTerminal());
    QJsonObject body;
    ApiJson::Error err;
    if (!ApiJson::parseObject(req.body, &body, &err))
        return sendError(res, err);
    bool applied = false;
    QVector<ApiJson::TerminalRecord> after;
    if (!onGui([&] { applied = applyTerminalWrite(req.remote_addr, id, body, &after, &err); }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    if (!applied)
        return sendError(res, err);
    // One item went in, and a successful call adds one record per item, so first() has something
    // to return.
    send(res, { 200, compact(ApiJson::terminalToJson(after.first())) });
}

// The part of a single terminal write shared by the PATCH route and writeTerminal(). The body is
// checked inside, against the terminal's present status, so it must run on the GUI thread.
bool QApiServer::applyTerminalWrite(const std::string &client, int id, const QJsonObject &body,
                                    QVector<ApiJson::TerminalRecord> *after, ApiJson::Error *err)
{
    QJsonArray notes;
    if (!applyTerminalChanges({ { id, body } }, false, after, &notes, err))
        return false;
    const QJsonObject note = notes.first().toObject();
    // A change that both switches and renames is noted as terminal.set, with the old and new name
    // among its details.
    noteWrite(client,
              note.contains(QStringLiteral("status")) ? QStringLiteral("terminal.set")
                                                      : QStringLiteral("terminal.rename"),
              note);
    return true;
}

void QApiServer::patchTerminals(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    QJsonObject body;
    ApiJson::Error err;
    QVector<ApiJson::TerminalBulkItem> items;
    if (!ApiJson::parseObject(req.body, &body, &err) || !ApiJson::parseTerminalBulk(body, &items, &err))
        return sendError(res, err);
    bool applied = false;
    QVector<ApiJson::TerminalRecord> after;
    if (!onGui([&] {
            QJsonArray notes;
            // The whole set is applied in one GUI run and noted as one write; nothing is noted
            // when it was refused.
            applied = applyTerminalChanges(items, true, &after, &notes, &err);
            if (applied)
                noteWrite(req.remote_addr, QStringLiteral("terminal.bulk"), { { QStringLiteral("terminals"), notes } });
        }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    if (!applied)
        return sendError(res, err);
    QJsonArray out;
    for (const ApiJson::TerminalRecord &t : qAsConst(after))
        out.append(ApiJson::terminalToJson(t));
    send(res, { 200, compact({ { QStringLiteral("terminals"), out } }) });
}

void QApiServer::deleteTerminal(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    int id = 0;
    if (!ApiJson::parseIdSegment(req.matches[1], 1, 65535, &id))
        return sendError(res, noSuchTerminal());
    bool removed = false;
    if (!onGui([&] {
            ApiJson::TerminalRecord t;
            if (!findTerminal(m_hal, id, &t))
                return;
            // The stored row goes first. If the store refuses, the terminal stays registered with
            // the call control, so the two do not drift apart.
            if (m_hal->deleteTerminalInfoFromDB(unsigned(id)) != 0)
                return;
            m_hal->removeTerminalFromManager(unsigned(id));
            removed = true;
            // The name comes from the record read before the removal; afterwards there would be
            // none to put in the note.
            noteWrite(req.remote_addr, QStringLiteral("terminal.remove"),
                      { { QStringLiteral("id"), id }, { QStringLiteral("name"), t.name } });
        }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    if (!removed)
        return sendError(res, noSuchTerminal());
    res.status = 204;
}

void QApiServer::getMap(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    QJsonArray placements;
    if (!onGui([&] {
            for (const QString &serial : m_hal->getPanoAllBsSrial()) {
                QByteArray latin = serial.toLatin1();
                // getBsStatus() takes a character buffer, so the serial is copied into a zeroed
                // one, cut to leave the terminating zero.
                char buffer[SERIAL_BUFFER_SIZE] = {};
                std::strncpy(buffer, latin.constData(), sizeof buffer - 1);
                placements.append(QJsonObject {
                    { QStringLiteral("serial"), serial },
                    { QStringLiteral("name"), m_hal->getPanoBsName(serial) },
                    { QStringLiteral("x"), m_hal->getPanoBsRx(serial) },
                    { QStringLiteral("y"), m_hal->getPanoBsRy(serial) },
                    { QStringLiteral("width"), m_hal->getPanoBsWidth(serial) },
                    { QStringLiteral("height"), m_hal->getPanoBsHeight(serial) },
                    { QStringLiteral("maintenance"), m_hal->getPanoUseStatus(serial) == PANO_DEV_USE_MAINTENANCE },
                    { QStringLiteral("online"), m_hal->getBsStatus(buffer) == 1 },
                });
            }
        }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    sendList(req, res, compact({ { QStringLiteral("placements"), placements } }));
}

// Sends the map's background picture. Only the path and the pixel limit come from the GUI thread;
// the file is read and checked here on the HTTP thread, which may take its time.
void QApiServer::getMapImage(const ApiHttp::Request &, ApiHttp::Response &res)
{
    // The map is the site's own picture; a file larger than this is not a map and is not sent.
    constexpr qint64 MaxMapBytes = 32 * 1024 * 1024;
    QString path;
    qint64 maxPixels = 0;
    if (!onGui([&] {
            path = m_hal->getPanoBsMapBackgroundPath();
            maxPixels = PanoImageBound::maxPixels(PanoImageBound::Kind::Map);
        }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return sendError(res, ApiJson::error(404, QStringLiteral("not_found"), QStringLiteral("the map has no image")));
    // Checked before readAll(), so that a huge file is not loaded just to be refused.
    if (file.size() > MaxMapBytes)
        return sendError(
            res, ApiJson::error(404, QStringLiteral("not_found"), QStringLiteral("the map image is too large")));
    const QByteArray bytes = file.readAll();
    // A picture that declares more pixels than the monitor takes would stall the page that decodes it.
    if (!PanoImageBound::checkBytes(bytes, QStringLiteral("Map.png"), maxPixels).isEmpty())
        return sendError(
            res, ApiJson::error(404, QStringLiteral("not_found"), QStringLiteral("the map image is too large")));
    // The type comes from the file's first bytes, not from its name. A picture that is neither PNG
    // nor JPEG goes out as plain bytes, and nosniff keeps the browser from guessing.
    const char *type = bytes.startsWith("\x89PNG") ? "image/png"
        : bytes.startsWith("\xFF\xD8")             ? "image/jpeg"
                                                   : "application/octet-stream";
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(bytes.constData(), std::size_t(bytes.size()), type);
}

void QApiServer::getSystem(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    // What the caller's token allows, so that a client (the floor page) can offer only what it may do.
    bool readWrite = false;
    {
        std::lock_guard<std::mutex> lock(m_tokenMutex);
        readWrite = ApiTokens::equals(ApiTokens::bearerOf(req.get_header_value("Authorization")), m_readWriteToken);
    }
    QJsonObject o;
    if (!onGui([&] {
            o = QJsonObject {
                { QStringLiteral("version"), QStringLiteral(VELMS_VERSION) },
                { QStringLiteral("startedAt"), ApiJson::isoTime(m_startedAt) },
                { QStringLiteral("uptimeSeconds"), m_uptime.elapsed() / 1000 },
                { QStringLiteral("linkUp"), m_hal->isLinkUp() },
                { QStringLiteral("receiveBufferBytes"), m_hal->receiveBufferGranted() },
                { QStringLiteral("datagramsDropped"), qint64(m_hal->framesDroppedByBounds()) },
                { QStringLiteral("diskFreeBytes"), m_hal->diskFreeBytes() },
                { QStringLiteral("openStreams"), m_hal->openRecordingFiles().size() },
                { QStringLiteral("eventClients"), m_eventClients.load() },
            };
        }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    o.insert(QStringLiteral("access"), readWrite ? QStringLiteral("read-write") : QStringLiteral("read-only"));
    send(res, { 200, compact(o) });
}

namespace {
ApiJson::Error busy()
{
    return ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy"));
}

ApiJson::Error noSuchAlarm(const QString &field)
{
    return ApiJson::error(404, QStringLiteral("not_found"), QStringLiteral("no such alarm"), field);
}

QJsonArray alarmArray(const QVector<VelAlarm> &alarms)
{
    QJsonArray out;
    for (const VelAlarm &a : alarms)
        out.append(ApiJson::alarmToJson(a));
    return out;
}
} // namespace

void QApiServer::getAlarms(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    // Optional filter: one state.
    QString state;
    if (req.has_param("state")) {
        state = QString::fromStdString(req.get_param_value("state"));
        if (state != QLatin1String("active") && state != QLatin1String("acknowledged")
            && state != QLatin1String("cleared"))
            return sendError(res,
                             ApiJson::error(400, QStringLiteral("bad_parameter"),
                                            QStringLiteral("active, acknowledged or cleared is expected"),
                                            QStringLiteral("state")));
    }
    QVector<VelAlarm> active;
    QVector<VelAlarm> cleared;
    if (!onGui([&] {
            active = m_hal->alarms()->active();
            cleared = m_hal->alarms()->cleared();
        }))
        return sendError(res, busy());
    // Both counts cover all active alarms, whatever the filter: with state=cleared a client still
    // learns how many alarms wait for attention.
    int unacknowledged = 0;
    QVector<VelAlarm> listed;
    listed.reserve(active.size() + cleared.size());
    for (const VelAlarm &a : qAsConst(active)) {
        unacknowledged += a.acknowledged ? 0 : 1;
        if (state.isEmpty() || ApiJson::alarmStateName(a.state()) == state)
            listed.append(a);
    }
    // The cleared alarms are walked from the back, since the model's list has the newest last.
    if (state.isEmpty() || state == QLatin1String("cleared")) {
        // Most recent first, after the active ones.
        for (auto it = cleared.crbegin(); it != cleared.crend(); ++it)
            listed.append(*it);
    }
    sendList(req, res,
             compact({ { QStringLiteral("alarms"), alarmArray(listed) },
                       { QStringLiteral("activeCount"), active.size() },
                       { QStringLiteral("unacknowledgedCount"), unacknowledged } }));
}

// Acknowledges the ids and returns the alarms for which the model accepted it; others are left out
// without an error, so callers check first where that matters. Each one gets its own history
// entry, the whole call a single write note. GUI thread only.
QVector<VelAlarm> QApiServer::acknowledgeAlarms(const std::string &clientAddress, const QVector<quint64> &ids)
{
    QAlarmModel *model = m_hal->alarms();
    QVector<VelAlarm> done;
    QJsonArray told;
    for (quint64 id : ids) {
        if (!model->acknowledge(id))
            continue;
        // Fetched after acknowledging, so that the copy returned shows the new state.
        const VelAlarm a = model->alarm(id);
        done.append(a);
        told.append(qint64(id));
        m_hal->history()->record(
            QString::fromLatin1(QSiteHistory::KindAlarmAcknowledge),
            QAlarmModel::kindName(a.kind) + QLatin1Char(' ') + a.subject,
            { { QStringLiteral("state"), QStringLiteral("active"), QStringLiteral("acknowledged") } });
    }
    if (!done.isEmpty())
        noteWrite(clientAddress, QStringLiteral("alarm.acknowledge"), { { QStringLiteral("ids"), told } });
    return done;
}

void QApiServer::postAlarmAcknowledge(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    int idValue = 0;
    // parseIdSegment() yields an int, hence the bound of INT_MAX, though the model's ids are
    // wider.
    if (!ApiJson::parseIdSegment(req.matches[1], 1, INT_MAX, &idValue))
        return sendError(res, noSuchAlarm(QStringLiteral("id")));
    const quint64 id = quint64(idValue);
    VelAlarm alarm;
    if (!onGui([&] {
            alarm = m_hal->alarms()->alarm(id);
            // Only an active, unacknowledged alarm is acted on. The alarm is read again
            // afterwards, since the first copy still shows the old state.
            if (alarm.isValid() && !alarm.cleared && !alarm.acknowledged) {
                acknowledgeAlarms(req.remote_addr, { id });
                alarm = m_hal->alarms()->alarm(id);
            }
        }))
        return sendError(res, busy());
    if (!alarm.isValid())
        return sendError(res, noSuchAlarm(QStringLiteral("id")));
    if (alarm.cleared)
        return sendError(res,
                         ApiJson::error(409, QStringLiteral("alarm_cleared"),
                                        QStringLiteral("the alarm was cleared: there is nothing to acknowledge"),
                                        QStringLiteral("id")));
    // Acknowledged already (by anyone): the same answer, nothing done again.
    send(res, { 200, compact(ApiJson::alarmToJson(alarm)) });
}

void QApiServer::postAlarmsAcknowledge(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    QJsonObject body;
    ApiJson::Error err;
    // No body at all stands for {}: every active alarm.
    if (!req.body.empty() && !ApiJson::parseObject(req.body, &body, &err))
        return sendError(res, err);
    QVector<quint64> ids;
    bool all = false;
    // Parsing sets either ids or all. An omitted body reaches this point as an empty object and
    // takes the same way as {}.
    if (!ApiJson::parseAlarmAcknowledge(body, &ids, &all, &err))
        return sendError(res, err);
    QVector<VelAlarm> done;
    bool checked = false;
    if (!onGui([&] { checked = applyAlarmAcknowledge(req.remote_addr, ids, all, &done, &err); }))
        return sendError(res, busy());
    if (!checked)
        return sendError(res, err);
    send(res, { 200, compact({ { QStringLiteral("acknowledged"), alarmArray(done) } }) });
}

// Checks and acknowledges in one GUI run, so that no alarm can be cleared between the two. ids is
// taken by value because the case of all fills it here. On false nothing has been acknowledged.
bool QApiServer::applyAlarmAcknowledge(const std::string &client, QVector<quint64> ids, bool all,
                                       QVector<VelAlarm> *done, ApiJson::Error *err)
{
    QAlarmModel *model = m_hal->alarms();
    if (all) {
        for (const VelAlarm &a : model->active()) {
            if (!a.acknowledged)
                ids.append(a.id);
        }
    } else {
        // Whole or nothing: every id named must be an alarm that is still active.
        for (quint64 id : qAsConst(ids)) {
            const VelAlarm a = model->alarm(id);
            if (!a.isValid()) {
                *err = noSuchAlarm(QStringLiteral("ids"));
                // The general text is replaced by one that names the id, as a request can hold
                // many.
                err->message = QStringLiteral("no alarm %1").arg(id);
                return false;
            }
            if (a.cleared) {
                *err = ApiJson::error(409, QStringLiteral("alarm_cleared"),
                                      QStringLiteral("alarm %1 was cleared").arg(id), QStringLiteral("ids"));
                return false;
            }
        }
    }
    *done = acknowledgeAlarms(client, ids);
    return true;
}

// Collects all figures in one GUI run, so that they belong to the same moment; formatting the text
// then happens on the HTTP thread.
void QApiServer::getMetrics(const ApiHttp::Request &, ApiHttp::Response &res)
{
    ApiMetricsSnapshot s;
    if (!onGui([&] {
            for (const VelStationState &state : m_hal->getAllBsStates()) {
                ApiMetricsSnapshot::Station st;
                st.serial = state.serial;
                st.name = stationName(state.serial, state.config.DevID);
                st.up = state.online;
                st.maintenance = m_hal->getPanoUseStatus(state.serial) == PANO_DEV_USE_MAINTENANCE;
                st.lastSeen = state.lastSeen;
                s.stations.append(st);
            }
            s.reportsReceived = m_hal->reportsReceived();
            s.reportsIgnored = m_hal->reportsIgnored();
            s.receiveBufferDrops = m_hal->receiveBufferDrops();
            s.framesDroppedByBounds = m_hal->framesDroppedByBounds();
            s.voiceFramesReceived = m_hal->voiceFramesReceived();
            s.voiceFramesRecorded = m_hal->voiceFramesRecorded();
            s.recordingsWritten = m_hal->recordingsWritten();
            s.streamsOpen = m_hal->openRecordingFiles().size();
            s.diskFreeBytes = m_hal->diskFreeBytes();
            s.recordingSwitch = m_hal->getReocrdStatus() == 1 ? 1 : 0;
            QMap<QString, int> byKind;
            // Each kind starts at 0. A kind without active alarms is thus reported as 0 and does
            // not vanish from the metrics, which a monitoring rule could not tell from a failed
            // query.
            for (VelAlarmKind kind :
                 { VelAlarmKind::StationOffline, VelAlarmKind::StorageBelowFloor, VelAlarmKind::RecordIndexUnusable,
                   VelAlarmKind::RecordingFileFailed, VelAlarmKind::LogFileFailed, VelAlarmKind::SettingsFileFailed,
                   VelAlarmKind::Generic })
                byKind.insert(QAlarmModel::kindName(kind), 0);
            for (const VelAlarm &a : m_hal->alarms()->active())
                ++byKind[QAlarmModel::kindName(a.kind)];
            for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
                s.alarmsActive.append({ it.key(), it.value() });
            // Optional: an owner who has set a source can add figures that this class has no
            // access to. It is called on the GUI thread, after the fields above have been filled.
            if (m_metricsSource)
                m_metricsSource(&s);
        }))
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("the program is busy")));
    s.eventClients = m_eventClients.load();
    s.eventClientsDropped = m_eventClientsDropped.load();
    res.set_content(stdString(m_metrics.format(s, ProcessStats::read())), ApiMetrics::ContentType);
}

namespace {
// True when the text from position from to its end is 1 to maxDigits decimal digits. from may be
// at most the text's size; "abc-" with from 4 leaves nothing and is false.
bool isDigits(const std::string &text, std::size_t from, std::size_t maxDigits)
{
    const std::size_t n = text.size() - from;
    if (n == 0 || n > maxDigits)
        return false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}
} // namespace

// Opens an event stream. Without Last-Event-ID it starts with the next new event; with an id of
// this run it replays what came after it; with an id of another run it reports a gap and goes on
// from now.
void QApiServer::getEvents(const ApiHttp::Request &req, ApiHttp::Response &res)
{
    const quint64 last = m_ring.lastId();
    quint64 cursor = last;
    bool replay = false;
    // Told first: the client's id is of another run of the program (or of a version before ids named their run).
    std::string reset;
    if (req.has_header("Last-Event-ID")) {
        const std::string text = req.get_header_value("Last-Event-ID");
        const std::size_t dash = text.find('-');
        // The part before the dash has to equal this run's identity in full. Numbers start anew
        // with each run, so without the comparison an old id could silently skip or repeat events.
        const bool ours = dash != std::string::npos && text.compare(0, dash, m_instance.constData()) == 0;
        bool wellFormed = false;
        if (dash == std::string::npos) {
            // A bare number is accepted as an id but never counts as ours, so its client gets the
            // gap message and not a 400.
            wellFormed = isDigits(text, 0, 19);
        } else {
            wellFormed = dash >= 1 && dash <= 16 && isDigits(text, dash + 1, 19);
            for (std::size_t i = 0; wellFormed && i < dash; ++i)
                wellFormed = (text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'z');
        }
        if (!wellFormed)
            return sendError(res,
                             ApiJson::error(400, QStringLiteral("bad_parameter"),
                                            QStringLiteral("Last-Event-ID must be an event id"),
                                            QStringLiteral("Last-Event-ID")));
        if (ours) {
            // With at most 19 digits the value stays below 9999999999999999999 or equals it, which
            // fits in 64 bits, so stoull() cannot overflow.
            const quint64 v = std::stoull(text.substr(dash + 1));
            // An id beyond the newest event is brought back to it: with 120 as the last number,
            // 500 becomes 120. The client would otherwise wait for numbers not reached yet.
            cursor = qMin(v, last);
            replay = true;
        } else {
            // Carries an id of this run, so a client that reconnects later sends one that can be
            // replayed. oldestId is last + 1, the first event it can now receive.
            reset = "event: replay.gap\nid: " + stdString(m_instance) + '-' + std::to_string(last)
                + "\ndata: {\"oldestId\":" + std::to_string(last + 1) + ",\"instance\":\"" + stdString(m_instance)
                + "\"}\n\n";
        }
    }
    // Counting first and comparing the old value lets just one of two simultaneous clients take
    // the last place. With a limit of 32 the 33rd gets 32 back, is refused and gives its count
    // back.
    if (m_eventClients.fetch_add(1) >= m_config.maxEventClients) {
        m_eventClients.fetch_sub(1);
        return sendError(res, ApiJson::error(503, QStringLiteral("busy"), QStringLiteral("too many event clients")));
    }
    res.set_header("Cache-Control", "no-cache");
    // What one connection remembers between two pulls. It is shared with the callback because this
    // function returns long before the stream ends.
    struct Position
    {
        quint64 cursor;
        bool firstRead;
        std::string prefix;
    };
    auto at = std::make_shared<Position>(Position { cursor, replay, reset });
    const std::string instance = stdString(m_instance);
    // Called by the HTTP layer whenever the client can take more; never waits: with nothing to send the
    // connection sleeps until the next publish() or the keep-alive comment.
    res.set_event_stream(
        "text/event-stream",
        [this, at, instance](std::string *out) {
            // Returning false ends the stream; true with nothing added keeps it open until it is
            // woken.
            if (m_stopping)
                return false;
            *out += at->prefix;
            at->prefix.clear();
            std::vector<ApiEventRing::Event> events;
            quint64 oldest = 0;
            // The first read of a replay may go back over the whole ring; later ones must keep up.
            const bool replaying = at->firstRead;
            // The largest std::size_t means no limit: a client that replays is behind by design
            // and must not be dropped for it.
            const std::size_t allowance = replaying ? std::size_t(-1) : EventAllowance;
            at->firstRead = false;
            const ApiEventRing::Read r = m_ring.readAfter(at->cursor, allowance, 0, &events, &oldest);
            // Only readers dropped for being slow are counted, not those sent away because the
            // ring was closed.
            if (r == ApiEventRing::Read::TooSlow)
                m_eventClientsDropped.fetch_add(1);
            if (r == ApiEventRing::Read::Closed || r == ApiEventRing::Read::TooSlow)
                return false;
            // Some events after the cursor are no longer kept. The stream goes on with the oldest
            // one left, and the client is told its number, so it can fetch the full state again.
            if (r == ApiEventRing::Read::Gap)
                *out += "event: replay.gap\ndata: {\"oldestId\":" + std::to_string(oldest) + "}\n\n";
            for (const ApiEventRing::Event &e : events) {
                // Tested before each event, so a pull can exceed the mark by one event at most.
                // Events left over are not lost: the cursor stands at the last one written, and
                // the next pull reads them again.
                if (out->size() >= EventPullBytes) {
                    // The rest of a replay follows on the next pull, which must not count it as lagging.
                    at->firstRead = replaying;
                    break;
                }
                *out += "id: " + instance + '-' + std::to_string(e.id) + "\nevent: " + e.name + "\ndata: " + e.data
                    + "\n\n";
                at->cursor = e.id;
            }
            return true;
        },
        [this] { m_eventClients.fetch_sub(1); });
}

// For callers inside the program on the GUI thread: builds the stations anew and does not use the
// kept answer. One time is taken for all, so their lastSeen values can be compared.
QJsonArray QApiServer::stationsJson()
{
    const QDateTime now = QDateTime::currentDateTime();
    QJsonArray out;
    for (const StationCopy &c : copyStations())
        out.append(stationJson(c, now));
    return out;
}

QJsonObject QApiServer::stationJsonOf(const QString &serial)
{
    // copyStations() takes an empty serial to mean every station, so the first of them would be
    // returned here without this test.
    if (serial.isEmpty())
        return QJsonObject();
    const QVector<StationCopy> copies = copyStations(serial);
    return copies.isEmpty() ? QJsonObject() : stationJson(copies.first(), QDateTime::currentDateTime());
}

QJsonArray QApiServer::terminalsJson()
{
    QJsonArray out;
    for (const ApiJson::TerminalRecord &t : terminalsOf(m_hal))
        out.append(ApiJson::terminalToJson(t));
    return out;
}

QJsonObject QApiServer::terminalJsonOf(int id)
{
    ApiJson::TerminalRecord t;
    // An unknown number gives an empty object, as an unknown serial does in stationJsonOf().
    return findTerminal(m_hal, id, &t) ? ApiJson::terminalToJson(t) : QJsonObject();
}

// The write for callers inside the program: same checks, notes and errors as the PATCH route.
// after is set only on success. Must be called on the GUI thread, since nothing here goes through
// onGui().
bool QApiServer::writeTerminal(const QString &client, int id, const QJsonObject &change, QJsonObject *after,
                               ApiJson::Error *err)
{
    // Takes the place of the scope that onGui() opens for HTTP writes: the site history names
    // client as the source as long as this object lives, so it has to stand before the write.
    const QSiteHistory::SourceScope scope(m_hal->history(), client);
    QVector<ApiJson::TerminalRecord> now;
    if (!applyTerminalWrite(client.toStdString(), id, change, &now, err))
        return false;
    *after = ApiJson::terminalToJson(now.first());
    return true;
}

QJsonObject QApiServer::writeRecording(const QString &client, bool on)
{
    // Has to outlive the call below, so that what the recorder's switch adds to the history is put
    // down to client.
    const QSiteHistory::SourceScope scope(m_hal->history(), client);
    return applyRecordingWrite(client.toStdString(), on);
}

// Acknowledges the ids given, or every active alarm when all is set, under the same
// whole-or-nothing rule as the HTTP route. done receives the acknowledged alarms and is left alone
// on failure, when err holds the reason.
bool QApiServer::writeAlarmAcknowledge(const QString &client, QVector<quint64> ids, bool all, QJsonArray *done,
                                       ApiJson::Error *err)
{
    const QSiteHistory::SourceScope scope(m_hal->history(), client);
    QVector<VelAlarm> acknowledged;
    if (!applyAlarmAcknowledge(client.toStdString(), std::move(ids), all, &acknowledged, err))
        return false;
    *done = alarmArray(acknowledged);
    return true;
}
