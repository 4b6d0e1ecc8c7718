#include "Startup.h"

#include "common/HalApiGlobal.h"
#include "MainWindow.h"
#include "PlatformRights.h"
#include "ProcessLimits.h"
#include "common/UiLanguage.h"
#include "VelHalApi.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTextCodec>
#include <QTranslator>

namespace Startup {

Platform systemPlatform()
{
    return { &PlatformRights::isProcessElevated, &PlatformRights::restartElevated };
}

int run(int &argc, char **argv, const Platform &platform)
{
    // Before the application object exists, as nothing else may run without the rights decided.
    const bool elevated = platform.isElevated();
    prepareEnvironment();
    QApplication app(argc, argv);
    UiLanguage::installFromSettings(app);
    return startUp(app, elevated, platform);
}

void prepareEnvironment()
{
    // Nothing in the program draws with OpenGL, yet on X11 the first window loads the GL integration and the
    // driver libraries behind it, which takes longer than building every page. A setting made by the user wins.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

int startUp(QApplication &app, bool elevated, const Platform &platform)
{
    if (!elevated)
        return refuseWithoutRights(platform);

    applyLocalCodec();
    // Before the first file or socket: descriptors, SIGPIPE and the creation mask hold for everything after.
    ProcessLimits::apply();
    // Every page finds the library ready: the facade exists and is initialised before any window.
    g_halApi = new VelHalApi;
    g_halApi->VelHalInitial();
    app.setWindowIcon(QIcon(QStringLiteral(":/images/images/exeicon.png")));

    MainWindow window;
    window.show();
    return app.exec();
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
