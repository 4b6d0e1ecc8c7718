#include "common/HalApiGlobal.h"
#include "shell/MainWindow.h"
#include "support/NetNsTestMain.h"
#include "common/QCodeConvert.h"
#include "shell/PlatformRights.h"
#include "shell/Startup.h"
#include "support/TestAppDir.h"
#include "VelHalApi.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QTableView>

#include "devcfg/QBsListDlg.h"
#include <QTextCodec>

#include <cstring>
#include <memory>

namespace {

// Answers the question box the moment it appears and remembers what it showed.
class QuestionAnswerer : public QObject
{
public:
    explicit QuestionAnswerer(QMessageBox::StandardButton answer)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            ++shown;
            title = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            hasParent = box->parentWidget() != nullptr;
            box->button(answer)->click();
        });
        m_timer.start(5);
    }
    int shown = 0;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    bool hasParent = true;

private:
    QTimer m_timer;
};

bool anyMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<MainWindow *>(w))
            return true;
    }
    return false;
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT
private slots:
    void withoutRightsAsksAndEnds_data();
    void withoutRightsAsksAndEnds();
    void elevatedBuildsTheFacadeBeforeTheWindow();
    void elevatedLaunchCommand_data();
    void elevatedLaunchCommand();

private:
    QTemporaryDir m_home;
};

void tst_Startup::withoutRightsAsksAndEnds_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("restarts");
    QTest::newRow("no") << int(QMessageBox::No) << 0;
    QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
}

void tst_Startup::withoutRightsAsksAndEnds()
{
    QFETCH(int, answer);
    QFETCH(int, restarts);

    int restarted = 0;
    int checked = 0;
    Startup::Platform platform { [&] {
                                    ++checked;
                                    return false;
                                },
                                 [&] { ++restarted; } };
    QuestionAnswerer answerer { QMessageBox::StandardButton(answer) };
    QCOMPARE(Startup::startUp(*qApp, platform.isElevated(), platform), -1);

    QCOMPARE(checked, 1);
    QCOMPARE(answerer.shown, 1);
    QCOMPARE(answerer.title, QStringLiteral("权限不足"));
    QCOMPARE(answerer.text, QStringLiteral("程序必须管理员权限运行，是否自动以管理员重新启动？"));
    QCOMPARE(answerer.buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(!answerer.hasParent);
    QCOMPARE(restarted, restarts);
    QVERIFY(!g_halApi);
    QVERIFY(!anyMainWindow());
}

void tst_Startup::elevatedBuildsTheFacadeBeforeTheWindow()
{
    // An application directory under folders with Chinese names: the log file the facade creates at start-up
    // must land there, which it cannot if file names are encoded as GB2312.
    TestAppDir appDir(TestAppDir::WithDatabase, QStringLiteral("演播室/管理软件"));
    QVERIFY(appDir.isValid());

    int restarted = 0;
    Startup::Platform platform { [] { return true; }, [&] { ++restarted; } };
    QuestionAnswerer answerer(QMessageBox::No);

    bool sawWindow = false;
    bool facadeReady = false;
    int rowsFromFacade = -1;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<MainWindow *>(w);
            if (!window || !window->isVisible())
                continue;
            sawWindow = true;
            facadeReady = g_halApi != nullptr;
            // The device list connected to the facade while the window was built: a report reaches it.
            BS_CONFIG cfg;
            std::memset(&cfg, 0, sizeof cfg);
            char serial[] = "0102030405060708090A0B0C";
            emit g_halApi->reportBsConfigToUi(serial, &cfg);
            auto *list = window->findChild<QBsListDlg *>();
            list->model()->flush();
            rowsFromFacade = list->model()->rowCount();
            window->close();
        }
    });
    probe.start(10);

    QCOMPARE(Startup::startUp(*qApp, true, platform), 0);
    probe.stop();

    QCOMPARE(answerer.shown, 0);
    QCOMPARE(restarted, 0);
    QVERIFY(sawWindow);
    QVERIFY(facadeReady);
    QCOMPARE(rowsFromFacade, 1);
    QVERIFY(!qApp->windowIcon().isNull());
    QVERIFY(!anyMainWindow());

    const QStringList logs = QDir(appDir.path() + "/log").entryList(QDir::Files);
    QVERIFY2(!logs.isEmpty(), qPrintable("no log file in " + appDir.path() + "/log"));

    // Local 8-bit text handed to the library is GB2312 ("中" held as its UTF-8 bytes becomes D6 D0).
    char out[128];
    QCodeConvert().utf8ToLocal(QString::fromLatin1("\xE4\xB8\xAD"), out);
    QCOMPARE(QByteArray(out), QByteArray("\xD6\xD0"));
}

void tst_Startup::elevatedLaunchCommand_data()
{
    QFile cookie(m_home.path() + "/.Xauthority");
    QVERIFY(cookie.open(QIODevice::WriteOnly));
    cookie.close();

    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("command");

    const QString exe = QStringLiteral("/opt/演播室/VelMsUi");
    QTest::newRow("X11") << QStringList { "DISPLAY=:0", "XAUTHORITY=/home/op/.Xauthority", "HOME=/home/op" }
                         << QStringList { "pkexec", "env", "DISPLAY=:0", "XAUTHORITY=/home/op/.Xauthority", exe };
    QTest::newRow("Wayland socket name made absolute")
        << QStringList { "WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/user/1000" }
        << QStringList { "pkexec", "env", "WAYLAND_DISPLAY=/run/user/1000/wayland-0", exe };
    QTest::newRow("nothing to pass") << QStringList { "PATH=/usr/bin" } << QStringList { "pkexec", "env", exe };
    QTest::newRow("cookie of the user's home")
        << QStringList { "DISPLAY=:1", "HOME=" + m_home.path() }
        << QStringList { "pkexec", "env", "DISPLAY=:1", "XAUTHORITY=" + m_home.path() + "/.Xauthority", exe };
    QTest::newRow("no cookie in the home")
        << QStringList { "DISPLAY=:1", "HOME=/nonexistent" } << QStringList { "pkexec", "env", "DISPLAY=:1", exe };
}

void tst_Startup::elevatedLaunchCommand()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, command);

    QProcessEnvironment env;
    for (const QString &kv : environment)
        env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    QCOMPARE(PlatformRights::elevatedLaunchCommand(QStringLiteral("/opt/演播室/VelMsUi"), env), command);
}

VELMS_NETNS_TEST_MAIN(tst_Startup)
#include "tst_Startup.moc"
