#include "Startup.h"

#include "MainWindow.h"
#include "PlatformRights.h"
#include "ProcessLimits.h"
#include "VelHalApi.h"
#include "common/UiLanguage.h"

#include "DataModes.h"
#include "QAppDir.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTextCodec>
#include <QTranslator>

#include <memory>

Q_LOGGING_CATEGORY(lcStartup, "velms.ui.shell")

namespace {
// The one facade of the process, made by startUp; never freed, as the link and the recorder run until the end.
VelHalApi *s_facade = nullptr;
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
        QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("Startup", "无法启动"),
                        QCoreApplication::translate("Startup", "数据目录无法准备：\n%1").arg(problem), QMessageBox::Ok);
        box.exec();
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
    QString holder;
    const std::unique_ptr<QLockFile> lock(lockDataDirectory(&holder));
    if (!lock) {
        qCWarning(lcStartup).noquote() << "another instance runs on" << QAppDir::path() << holder;
        QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("Startup", "VelMs 已在运行"),
                        QCoreApplication::translate("Startup",
                                                    "VelMs 已在运行（%1），使用同一数据目录 %2。\n"
                                                    "两个进程共用一个端口会分走彼此的数据报，本次启动已取消。")
                            .arg(holder, QDir::toNativeSeparators(QAppDir::path())),
                        QMessageBox::Ok);
        box.exec();
        return 2;
    }
    // Every page finds the library ready: the facade exists and is initialised before any window.
    s_facade = new VelHalApi;
    s_facade->VelHalInitial();
    if (facadeReady)
        facadeReady(s_facade);
    app.setWindowIcon(QIcon(QStringLiteral(":/images/images/exeicon.png")));

    MainWindow window(s_facade);
    window.show();
    PlatformRights::quitOnTermination();
    const int granted = s_facade->receiveBufferGranted();
    const int wanted = s_facade->receiveBufferWanted();
    qCInfo(lcStartup) << "receive buffer" << granted << "bytes of" << wanted << "asked";
    showStartNotices(&window, startNotices(granted, wanted, QAppDir::path(), QAppDir::writeProblem(QAppDir::path())),
                     SettingsStore::shared().takeProblems());
    return app.exec();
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
    auto lock = std::make_unique<QLockFile>(QAppDir::filePath(QStringLiteral("\\VelMs.lock")));
    // A lock left by a crashed process is taken over at once (QLockFile checks that its process is gone).
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock.release();
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock->getLockInfo(&pid, &host, &app))
        *holder = QCoreApplication::translate("Startup", "进程 %1，主机 %2").arg(pid).arg(host);
    else
        *holder = QCoreApplication::translate("Startup", "锁文件 %1")
                      .arg(QDir::toNativeSeparators(QAppDir::filePath(QStringLiteral("\\VelMs.lock"))));
    return nullptr;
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
    if (box.exec() == QMessageBox::Yes && platform.restartElevated)
        platform.restartElevated();
    return -1;
}

void applyLocalCodec()
{
#ifdef Q_OS_WIN
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("gb2312"));
#endif
}

} // namespace Startup
