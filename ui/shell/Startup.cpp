#include "Startup.h"

#include "MainWindow.h"
#include "PlatformRights.h"
#include "ProcessLimits.h"
#include "VelHalApi.h"
#include "common/UiLanguage.h"

#include "DataModes.h"
#include "QApiServer.h"
#include "QAppDir.h"
#include "history/QSiteHistory.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTcpSocket>
#include <QTextCodec>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcStartup, "velms.ui.shell")

namespace {
// How long the host of another PC's lock has to answer.
constexpr int HostCheckMs = 2000;

// The one facade of the process while the program runs (made by startUp), for the exit handler below.
VelHalApi *s_facade = nullptr;

// A lost display connection (the X server or compositor gone at the end of a session) makes Qt call exit()
// from inside the event loop: startUp never returns, so the recordings are closed here instead.
void closeRecordingsAtExit()
{
    if (VelHalApi *facade = s_facade) {
        s_facade = nullptr;
        facade->shutDownRecording(Startup::ExitBudgetMs);
    }
}
} // namespace

namespace Startup {

Platform systemPlatform()
{
    return { &PlatformRights::isProcessElevated, &PlatformRights::restartElevated };
}

int run(int &argc, char **argv, const Platform &platform, const std::function<void(VelHalApi *)> &facadeReady)
{
    // Before anything is written: owner and group only until the data directory's own modes are decided.
    DataModes(DataModes::Private).applyCreationMask();
    // Before the application object exists, as nothing else may run without the rights decided.
    const bool elevated = platform.isElevated();
    prepareEnvironment();
    QApplication app(argc, argv);
    // Names the user's data location (~/.local/share/velms) and the lock's owner.
    QCoreApplication::setApplicationName(QStringLiteral("velms"));
    // Before anything opens a file (the settings store among them): every path is formed from it.
    const QString problem = setUpDataDirectory(app.arguments());
    UiLanguage::installFromSettings(app);
    if (!problem.isEmpty()) {
        qCCritical(lcStartup).noquote() << "data directory unusable:" << problem;
        const QString text = QCoreApplication::translate("Startup", "数据目录无法准备：\n%1").arg(problem);
        if (!canPromptHere(app.arguments())) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            return 1;
        }
        QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("Startup", "无法启动"), text,
                        QMessageBox::Ok);
        execWithTimeout(box, PromptTimeoutMs, QMessageBox::Ok);
        return 1;
    }
    return startUp(app, elevated, platform, facadeReady);
}

void prepareEnvironment()
{
    // Nothing in the program draws with OpenGL, yet on X11 the first window loads the GL integration and the
    // driver libraries behind it, which takes longer than building every page. A setting made by the user wins.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

int startUp(QApplication &app, bool elevated, const Platform &platform,
            const std::function<void(VelHalApi *)> &facadeReady)
{
    if (!elevated)
        return refuseWithoutRights(platform);

    applyLocalCodec();
    // Before the first file or socket: descriptors, SIGPIPE and the creation mask hold for everything after.
    ProcessLimits::apply();
    const bool prompts = platform.canPrompt ? platform.canPrompt() : canPromptHere(app.arguments());
    // The engine of this PC already owns the link and records: a second link would take half of every
    // station's datagrams, wherever its data directory is.
    const QString engineDir = qEnvironmentVariableIsSet("VELMS_ENGINE_RUNTIME_DIR")
        ? qEnvironmentVariable("VELMS_ENGINE_RUNTIME_DIR")
        : QString::fromLatin1(EngineRuntimeDir);
    if (const qint64 enginePid = runningEngine(engineDir)) {
        const quint16 apiPort
            = quint16(SettingsStore::shared().intValue(QStringLiteral("api/port"), ApiConfig::DefaultPort, 1, 65535));
        const QString text = engineRefusal(enginePid, apiPort);
        qCWarning(lcStartup).noquote() << "engine runs here:" << text;
        if (!prompts) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            return 2;
        }
        QMessageBox box(QMessageBox::Information, QCoreApplication::translate("Startup", "VelMs 引擎正在运行"), text,
                        QMessageBox::Close);
        QPushButton *web
            = box.addButton(QCoreApplication::translate("Startup", "打开现场网页"), QMessageBox::AcceptRole);
        box.setDefaultButton(web);
        execWithTimeout(box, PromptTimeoutMs, QMessageBox::Close);
        if (box.clickedButton() == web)
            QDesktopServices::openUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(apiPort)));
        return 2;
    }
    LockHolder holder;
    std::unique_ptr<QLockFile> lock(lockDataDirectory(&holder));
    bool tookOver = false;
    if (!lock) {
        const qint64 takeoverAfterMs
            = qint64(SettingsStore::shared().intValue(QLatin1String(LockTakeoverKey), DefaultLockTakeoverMinutes,
                                                      MinLockTakeoverMinutes, MaxLockTakeoverMinutes))
            * 60 * 1000;
        const quint16 apiPort
            = quint16(SettingsStore::shared().intValue(QStringLiteral("api/port"), ApiConfig::DefaultPort, 1, 65535));
        const auto answers = platform.hostAnswers
            ? platform.hostAnswers
            : std::function<bool(const QString &)>(
                [apiPort](const QString &host) { return hostAnswers(host, apiPort, HostCheckMs); });
        const LockVerdict verdict = judgeLock(holder, QSysInfo::machineHostName(), takeoverAfterMs, answers);
        if (verdict == LockVerdict::MayTakeOver && prompts) {
            QMessageBox ask(QMessageBox::Question, QCoreApplication::translate("Startup", "接管数据目录"),
                            takeoverQuestion(holder), QMessageBox::Yes | QMessageBox::No);
            ask.setDefaultButton(QMessageBox::No);
            if (execWithTimeout(ask, PromptTimeoutMs, QMessageBox::No) == QMessageBox::Yes) {
                lock = std::make_unique<QLockFile>(holder.path);
                lock->setStaleLockTime(0);
                // The other PC's file goes; a lock that changed meanwhile (someone else took it) is not taken.
                tookOver = lock->removeStaleLockFile() && lock->tryLock(0);
                if (!tookOver)
                    lock.reset();
            }
        }
        if (!lock) {
            const QString text = lockRefusal(holder, verdict, takeoverAfterMs, prompts);
            qCWarning(lcStartup).noquote() << "data directory locked:" << text;
            if (!prompts) {
                std::fprintf(stderr, "%s\n", qPrintable(text));
                return 2;
            }
            QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("Startup", "VelMs 已在运行"), text,
                            QMessageBox::Ok);
            execWithTimeout(box, PromptTimeoutMs, QMessageBox::Ok);
            return 2;
        }
    }
    // The lock's age tells a PC that meets it whether anything still runs behind it.
    QTimer lockRefresh;
    lockRefresh.setInterval(LockRefreshMs);
    QObject::connect(&lockRefresh, &QTimer::timeout, [path = holder.path] { refreshLock(path); });
    lockRefresh.start();
    // Every page finds the library ready: the facade exists and is initialised before any window.
    auto facade = std::make_unique<VelHalApi>();
    facade->VelHalInitial();
    facade->restoreRecordingSwitch();
    facade->startCallControlBroadcast();
    if (tookOver) {
        qCWarning(lcStartup).noquote() << "took over the lock" << holder.path << "of process" << holder.pid << "on"
                                       << holder.host << "unrefreshed for" << holder.ageMs << "ms";
        facade->history()->record(QString::fromLatin1(QSiteHistory::KindLockTakeover),
                                  QDir::toNativeSeparators(holder.path),
                                  { { QStringLiteral("host"), holder.host, QSysInfo::machineHostName() },
                                    { QStringLiteral("pid"), QString::number(holder.pid),
                                      QString::number(QCoreApplication::applicationPid()) },
                                    { QStringLiteral("age"), ageText(holder.ageMs), QString() } },
                                  QCoreApplication::translate("Startup", "启动"));
    }
    if (facadeReady)
        facadeReady(facade.get());
    app.setWindowIcon(QIcon(QStringLiteral(":/images/images/exeicon.png")));
    s_facade = facade.get();
    static bool exitHandlerSet = false;
    if (!exitHandlerSet)
        exitHandlerSet = std::atexit(closeRecordingsAtExit) == 0;
    int rc = 0;
    {
        MainWindow window(facade.get());
        // The session asks to save before it ends the program (which may then be killed without a signal).
        QObject::connect(&app, &QGuiApplication::commitDataRequest, facade.get(),
                         [f = facade.get()] { f->flushRecordings(ExitBudgetMs); });
        if (const int page = startPage(app.arguments()); page >= 0)
            window.showPage(page);
        window.show();
        PlatformRights::quitOnTermination();
        const int granted = facade->receiveBufferGranted();
        const int wanted = facade->receiveBufferWanted();
        qCInfo(lcStartup) << "receive buffer" << granted << "bytes of" << wanted << "asked";
        showStartNotices(&window,
                         startNotices(granted, wanted, QAppDir::path(), QAppDir::writeProblem(QAppDir::path())),
                         SettingsStore::shared().takeProblems());
        rc = app.exec();
    }
    // Every way out (SIGTERM, SIGINT, the window closed, the session's end) comes here once the event loop
    // has ended and the pages are gone: every open recording gets its last frames before the process ends.
    s_facade = nullptr;
    if (!facade->shutDownRecording(ExitBudgetMs)) {
        qCCritical(lcStartup) << "recordings not all written within" << ExitBudgetMs << "ms at exit";
        // Its writer may be inside a write that never returns: the process ends without waiting for it.
        (void)facade.release();
    }
    return rc;
}

QString setUpDataDirectory(const QStringList &args)
{
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QAppDir::Layout layout = QAppDir::resolve(args, qEnvironmentVariable("VELMS_DATA_DIR"),
                                                    QCoreApplication::applicationDirPath(), userData);
    const QString problem = QAppDir::setUp(layout);
    qCInfo(lcStartup).noquote() << "data directory" << layout.dataDir
                                << (layout.installed ? "(installed program)" : "(portable)") << QAppDir::modes().name();
    return problem;
}

QLockFile *lockDataDirectory(QString *holder)
{
    LockHolder h;
    QLockFile *lock = lockDataDirectory(&h);
    if (!lock) {
        const QString file = QDir::toNativeSeparators(h.path);
        *holder = h.known
            ? QCoreApplication::translate("Startup", "进程 %1，主机 %2，锁文件 %3").arg(h.pid).arg(h.host, file)
            : QCoreApplication::translate("Startup", "锁文件 %1").arg(file);
    }
    return lock;
}

QLockFile *lockDataDirectory(LockHolder *holder)
{
    holder->path = QAppDir::filePath(QStringLiteral("\\VelMs.lock"));
    auto lock = std::make_unique<QLockFile>(holder->path);
    // A lock left by a crashed process of this PC is taken over at once (QLockFile checks that its process is
    // gone); one of another PC only by judgeLock() and the operator.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock.release();
    QString app;
    holder->known = lock->getLockInfo(&holder->pid, &holder->host, &app);
    const QFileInfo info(holder->path);
    holder->ageMs = info.exists() ? qMax<qint64>(0, info.lastModified().msecsTo(QDateTime::currentDateTime())) : -1;
    return nullptr;
}

void refreshLock(const QString &path)
{
    QFile f(path);
    // Only the time changes: the holder's lines stay as QLockFile wrote them.
    if (!f.open(QIODevice::ReadWrite)
        || !f.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime))
        qCWarning(lcStartup).noquote() << "cannot refresh the lock" << path << f.errorString();
}

LockVerdict judgeLock(const LockHolder &holder, const QString &localHost, qint64 takeoverAfterMs,
                      const std::function<bool(const QString &host)> &hostAnswers)
{
    // A lock without a readable holder, or of this PC, is QLockFile's to judge: it has found the process alive.
    if (!holder.known || holder.host.isEmpty() || holder.host == localHost)
        return LockVerdict::Held;
    if (holder.ageMs < 0 || holder.ageMs < takeoverAfterMs)
        return LockVerdict::Recent;
    return hostAnswers(holder.host) ? LockVerdict::HostAnswers : LockVerdict::MayTakeOver;
}

bool hostAnswers(const QString &host, quint16 port, int timeoutMs)
{
    QTcpSocket socket;
    QEventLoop loop;
    bool answered = false;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
        answered = true;
        loop.quit();
    });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        // A refusal is the host's own answer; a silence, an unreachable net or an unknown name is none.
        answered = e == QAbstractSocket::ConnectionRefusedError;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    socket.connectToHost(host, port);
    if (socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    socket.abort();
    return answered;
}

qint64 runningEngine(const QString &runtimeDir)
{
    QFile f(QDir(runtimeDir).filePath(QLatin1String(EnginePidFile)));
    // A pid and a newline; anything longer is not the engine's file.
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = f.read(32).trimmed().toLongLong(&ok);
    if (!ok || pid <= 1)
        return 0;
#ifdef Q_OS_UNIX
    // The engine runs as its own user: a live process of another user answers EPERM.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return 0;
#endif
    return pid;
}

QString engineRefusal(qint64 pid, quint16 apiPort)
{
    return QCoreApplication::translate("Startup",
                                       "VelMs 引擎（velmsd，进程 %1）正在本机运行：录音、告警和设备链路都由它负责，"
                                       "关闭本窗口也不会中断。\n"
                                       "桌面程序不再启动第二个链路（否则会分走基站的数据报）。"
                                       "现场网页在 http://127.0.0.1:%2/ 。")
        .arg(pid)
        .arg(apiPort);
}

QString ageText(qint64 ms)
{
    const qint64 minutes = qMax<qint64>(0, ms) / 60000;
    const qint64 days = minutes / (24 * 60);
    const qint64 hours = minutes / 60 % 24;
    if (days > 0)
        return QCoreApplication::translate("Startup", "%1 天 %2 小时").arg(days).arg(hours);
    if (hours > 0)
        return QCoreApplication::translate("Startup", "%1 小时 %2 分钟").arg(hours).arg(minutes % 60);
    return QCoreApplication::translate("Startup", "%1 分钟").arg(minutes);
}

QString takeoverQuestion(const LockHolder &holder)
{
    return QCoreApplication::translate("Startup",
                                       "数据目录 %1 被主机 %2 上的进程 %3 锁定（锁文件 %4），锁已 %5 未更新，"
                                       "主机 %2 也没有应答。\n"
                                       "若那台电脑已不再使用这个数据目录，可以由本机接管。接管吗？")
        .arg(QDir::toNativeSeparators(QAppDir::path()), holder.host)
        .arg(holder.pid)
        .arg(QDir::toNativeSeparators(holder.path), ageText(holder.ageMs));
}

QString lockRefusal(const LockHolder &holder, LockVerdict verdict, qint64 takeoverAfterMs, bool canPrompt)
{
    const QString file = QDir::toNativeSeparators(holder.path);
    const QString who = holder.known
        ? QCoreApplication::translate("Startup", "进程 %1，主机 %2，锁文件 %3").arg(holder.pid).arg(holder.host, file)
        : QCoreApplication::translate("Startup", "锁文件 %1").arg(file);
    QString text = QCoreApplication::translate("Startup",
                                               "VelMs 已在运行（%1），使用同一数据目录 %2。\n"
                                               "两个进程共用一个端口会分走彼此的数据报，本次启动已取消。")
                       .arg(who, QDir::toNativeSeparators(QAppDir::path()));
    switch (verdict) {
    case LockVerdict::Held:
        break;
    case LockVerdict::Recent:
        text += QLatin1Char('\n')
            + QCoreApplication::translate("Startup",
                                          "锁由另一台电脑 %1 持有，%2 前更新过；超过 %3 未更新且该主机没有应答时，"
                                          "可以在启动时接管。")
                  .arg(holder.host, ageText(holder.ageMs), ageText(takeoverAfterMs));
        break;
    case LockVerdict::HostAnswers:
        text += QLatin1Char('\n')
            + QCoreApplication::translate("Startup", "锁已 %1 未更新，但主机 %2 仍有应答，因此不接管。")
                  .arg(ageText(holder.ageMs), holder.host);
        break;
    case LockVerdict::MayTakeOver:
        text += QLatin1Char('\n')
            + (canPrompt ? QCoreApplication::translate("Startup", "未接管。")
                         : QCoreApplication::translate("Startup",
                                                       "锁已 %1 未更新，主机 %2 没有应答；接管需要有人确认，"
                                                       "请在桌面上启动（不带 --no-prompt）。")
                               .arg(ageText(holder.ageMs), holder.host));
        break;
    }
    return text;
}

StartNotices startNotices(int granted, int wanted, const QString &dataDir, const QString &writeProblem)
{
    StartNotices n;
    if (granted > 0 && granted < wanted) {
        n.receiveBuffer
            = QCoreApplication::translate("Startup",
                                          "系统只给了链路 %1 字节的接收缓冲区（需要 %2 字节），满负荷时可能丢失语音。\n"
                                          "以管理员执行下面一行即可永久解决：\n%3")
                  .arg(granted)
                  .arg(wanted)
                  .arg(PlatformRights::receiveBufferFix(wanted));
    }
    if (!writeProblem.isEmpty()) {
        n.dataDirectory = QCoreApplication::translate("Startup", "数据目录 %1 无法写入（%2），录音和设置无法保存。")
                              .arg(QDir::toNativeSeparators(dataDir), writeProblem);
    }
    return n;
}

namespace {
constexpr const char *HideBufferNoticeKey = "startup/hideReceiveBufferNotice";

void showLater(QMessageBox *box)
{
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: the window stays usable; the box only informs.
    box->setWindowModality(Qt::NonModal);
    box->show();
}
} // namespace

void showStartNotices(QWidget *window, const StartNotices &notices, const QStringList &settingsProblems)
{
    SettingsStore &settings = SettingsStore::shared();
    if (!notices.receiveBuffer.isEmpty()) {
        qCWarning(lcStartup).noquote() << notices.receiveBuffer;
        if (!settings.boolValue(QLatin1String(HideBufferNoticeKey), false)) {
            auto *box = new QMessageBox(QMessageBox::Information, QCoreApplication::translate("Startup", "接收缓冲区"),
                                        notices.receiveBuffer, QMessageBox::Ok, window);
            box->setObjectName(QStringLiteral("boxReceiveBuffer"));
            box->setTextInteractionFlags(Qt::TextSelectableByMouse);
            auto *dontShow = new QCheckBox(QCoreApplication::translate("Startup", "不再显示"), box);
            box->setCheckBox(dontShow);
            QObject::connect(box, &QMessageBox::finished, box, [dontShow] {
                if (dontShow->isChecked())
                    SettingsStore::shared().setValue(QLatin1String(HideBufferNoticeKey), true);
            });
            showLater(box);
        }
    }
    if (!notices.dataDirectory.isEmpty()) {
        qCWarning(lcStartup).noquote() << notices.dataDirectory;
        auto *box = new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("Startup", "数据目录"),
                                    notices.dataDirectory, QMessageBox::Ok, window);
        box->setObjectName(QStringLiteral("boxDataDirectory"));
        showLater(box);
    }
    if (!settingsProblems.isEmpty()) {
        auto *box = new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("Startup", "设置"),
                                    QCoreApplication::translate("Startup", "设置文件中有无效的值，已使用默认值：\n%1")
                                        .arg(settingsProblems.join(QLatin1Char('\n'))),
                                    QMessageBox::Ok, window);
        box->setObjectName(QStringLiteral("boxSettingsProblems"));
        showLater(box);
    }
}

int refuseWithoutRights(const Platform &platform)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("Startup", "权限不足"),
                    QCoreApplication::translate("Startup", "程序必须管理员权限运行，是否自动以管理员重新启动？"),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::NoButton);
    if (execWithTimeout(box, PromptTimeoutMs, QMessageBox::No) == QMessageBox::Yes && platform.restartElevated)
        platform.restartElevated();
    return -1;
}

bool canPrompt(const QStringList &args, const QString &platformName, bool stdinIsTerminal, bool displaySet)
{
    if (args.contains(QLatin1String("--no-prompt")))
        return false;
    if (platformName == QLatin1String("offscreen") || platformName == QLatin1String("minimal"))
        return false;
    return stdinIsTerminal || displaySet;
}

int startPage(const QStringList &args)
{
    const int at = args.indexOf(QStringLiteral("--page"));
    if (at < 0 || at + 1 >= args.size())
        return -1;
    static const QStringList names { QStringLiteral("devices"), QStringLiteral("map"), QStringLiteral("recordings"),
                                     QStringLiteral("terminals") };
    return names.indexOf(args.at(at + 1));
}

bool canPromptHere(const QStringList &args)
{
#ifdef Q_OS_UNIX
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
#else
    const bool terminal = true;
#endif
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return canPrompt(args, QGuiApplication::platformName(), terminal, display);
}

QMessageBox::StandardButton execWithTimeout(QMessageBox &box, int timeoutMs, QMessageBox::StandardButton onTimeout)
{
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &box, [&box, &timedOut] {
        timedOut = true;
        // done() rather than close(): a box without an escape button ignores being closed.
        box.done(0);
    });
    timer.start(timeoutMs);
    const int answer = box.exec();
    if (timedOut) {
        qCWarning(lcStartup).noquote() << "nobody answered" << box.windowTitle() << "within" << timeoutMs << "ms";
        return onTimeout;
    }
    return QMessageBox::StandardButton(answer);
}

void applyLocalCodec()
{
#ifdef Q_OS_WIN
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("gb2312"));
#endif
}

} // namespace Startup
