/*
 * Runs the start-up code for real inside the test process, or as separate programs where two of
 * them must meet, and checks what the operator sees and what is left on disk. Startup::startUp
 * blocks in its own event loop until the window closes or the start is refused, so the tests set
 * up polling timers beforehand; these answer boxes, inspect the main window and close it from
 * inside that loop. The results used are 0 for a normal run, 2 for a refused data directory and -1
 * for missing rights. Tests that install a shared SettingsStore take it out again before it goes
 * out of scope.
 */
#include "VelHalApi.h"
#include "common/QCodeConvert.h"
#include "shell/MainWindow.h"
#include "shell/PlatformRights.h"
#include "shell/Startup.h"
#include "support/AppProcess.h"
#include "support/NetNsTestMain.h"
#include "support/TestAppDir.h"
#include "support/TestFrames.h"

#include "settings/SettingsStore.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QMessageBox>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTcpServer>
#include <QUdpSocket>

#include "devcfg/QBsListDlg.h"
#include <QTextCodec>

#include <csignal>
#include <cstring>
#include <memory>

namespace {

// Answers the question box the moment it appears and remembers what it showed.
class QuestionAnswerer : public QObject
{
public:
    // Must be created before the call that shows the box, because that call blocks and only the
    // box's own event loop keeps this timer running. The answer has to be a button the box really
    // has, as the click goes straight to it.
    explicit QuestionAnswerer(QMessageBox::StandardButton answer)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, answer] {
            // A tick may come before the box is up or after it has closed; both find no message
            // box and do nothing.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Counts boxes, not ticks: the click below closes the box, so the next tick no longer
            // finds it. The texts are copied before the click, while the box is certainly still
            // open.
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
    // Starts as true so that a test expecting a box without a parent fails when no box came at
    // all.
    bool hasParent = true;

private:
    QTimer m_timer;
};

// Hidden windows count too, since topLevelWidgets() also lists those not shown. A false result
// therefore means that no main window exists, not merely that none is visible.
bool anyMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<MainWindow *>(w))
            return true;
    }
    return false;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot named with _data first, to
// fill the rows for the slot of the same name. A pair must keep its names in step, or the rows are
// not found.
class tst_Startup : public QObject
{
    Q_OBJECT
private slots:
    void withoutRightsAsksAndEnds_data();
    void withoutRightsAsksAndEnds();
    void elevatedBuildsTheFacadeBeforeTheWindow();
    void systemPlatformNeverAsksForRootOnLinux();
    void startNotices_data();
    void startNotices();
    void secondInstanceOnTheSameDataDirectoryIsRefused();
    void receiveBufferNoticeCanBeSilenced();
    void closingTheWindowWritesWhatTheRecorderGathered();
    void canPrompt_data();
    void canPrompt();
    void startPage_data();
    void startPage();
    void anUnansweredBoxClosesItself();
    void secondProgramEndsAtOnceUnattended_data();
    void secondProgramEndsAtOnceUnattended();
    void anotherPcsOldLockIsTakenOverOnlyWhenConfirmed_data();
    void anotherPcsOldLockIsTakenOverOnlyWhenConfirmed();
    void lockRefusalNamesTheFileAndWhy_data();
    void lockRefusalNamesTheFileAndWhy();
    void hostCheckOnTheNetwork_data();
    void hostCheckOnTheNetwork();
    void aRunningProgramRefreshesItsLock();
    void anUnattendedStartDoesNotTakeOverAndSaysWhy();

private:
    QTemporaryDir m_home;
};

void tst_Startup::withoutRightsAsksAndEnds_data()
{
    // The button is carried as an int, which needs no metatype registration, and is cast back in
    // the test.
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
    // The two callbacks only count, so answering Yes restarts nothing and merely raises the
    // counter.
    Startup::Platform platform { [&] {
                                    ++checked;
                                    return false;
                                },
                                 [&] { ++restarted; } };
    QuestionAnswerer answerer { QMessageBox::StandardButton(answer) };
    int facades = 0;
    // The test itself asks isElevated() once, for the argument. The count of 1 checked below thus
    // shows that startUp relies on that argument and does not ask again.
    QCOMPARE(Startup::startUp(*qApp, platform.isElevated(), platform, [&](VelHalApi *) { ++facades; }), -1);

    QCOMPARE(checked, 1);
    QCOMPARE(answerer.shown, 1);
    QCOMPARE(answerer.title, QStringLiteral("权限不足"));
    QCOMPARE(answerer.text, QStringLiteral("程序必须管理员权限运行，是否自动以管理员重新启动？"));
    QCOMPARE(answerer.buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(!answerer.hasParent);
    // Only Yes leads to a restart, but both answers end this process with -1 and without a facade
    // or a window.
    QCOMPARE(restarted, restarts);
    QCOMPARE(facades, 0);
    QVERIFY(!anyMainWindow());
}

void tst_Startup::elevatedBuildsTheFacadeBeforeTheWindow()
{
    // An application directory under folders with Chinese names: the log file the facade creates at start-up
    // must land there, which it cannot if file names are encoded as GB2312.
    TestAppDir appDir(TestAppDir::WithDatabase, QStringLiteral("演播室/管理软件"));
    QVERIFY(appDir.isValid());

    int restarted = 0;
    // Rights are given here, so neither the restart counter nor the answerer should ever move; the
    // answerer is there to keep an unexpected question from blocking the test.
    Startup::Platform platform { [] { return true; }, [&] { ++restarted; } };
    QuestionAnswerer answerer(QMessageBox::No);

    bool sawWindow = false;
    VelHalApi *facade = nullptr;
    bool facadeReady = false;
    // Both figures start at -1, which neither expected value equals, so a probe or callback that
    // never ran cannot pass for a good result.
    int rowsFromFacade = -1;
    int switchAtStart = -1;
    QTimer probe;
    // startUp does not return while the window is open, so everything about the living window is
    // checked from this timer, and closing the window is what lets the test go on.
    connect(&probe, &QTimer::timeout, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<MainWindow *>(w);
            // The window already exists while it is being built; waiting until it is visible keeps
            // the probe from looking at a half-finished one.
            if (!window || !window->isVisible())
                continue;
            sawWindow = true;
            facadeReady = facade != nullptr;
            // The device list connected to the facade while the window was built: a report reaches it.
            BS_CONFIG cfg;
            // Every field of the report is zero, so the row can only come from the serial number
            // that goes with it.
            std::memset(&cfg, 0, sizeof cfg);
            char serial[] = "0102030405060708090A0B0C";
            emit facade->reportBsConfigToUi(serial, &cfg);
            auto *list = window->findChild<QBsListDlg *>();
            // Flushed by hand so that the count on the next line does not depend on when the list
            // would get round to it.
            list->model()->flush();
            rowsFromFacade = list->model()->rowCount();
            window->close();
        }
    });
    probe.start(10);

    QCOMPARE(Startup::startUp(*qApp, true, platform,
                              [&](VelHalApi *api) {
                                  // The callback gets the facade at the point between its creation
                                  // and that of the window. A failed QVERIFY here leaves only the
                                  // lambda, but it still marks the test as failed.
                                  QVERIFY(!anyMainWindow());
                                  facade = api;
                                  // Read at once, before a window exists that could change the
                                  // switch.
                                  switchAtStart = api->getReocrdStatus();
                              }),
             0);
    probe.stop();

    QCOMPARE(answerer.shown, 0);
    QCOMPARE(restarted, 0);
    QVERIFY(sawWindow);
    QVERIFY(facadeReady);
    QCOMPARE(rowsFromFacade, 1);
    // A first start records (the switch as last left; nothing was left yet).
    QCOMPARE(switchAtStart, 1);
    QVERIFY(!qApp->windowIcon().isNull());
    // The window must be destroyed by the time startUp returns, not just closed.
    QVERIFY(!anyMainWindow());

    const QStringList logs = QDir(appDir.path() + "/log").entryList(QDir::Files);
    QVERIFY2(!logs.isEmpty(), qPrintable("no log file in " + appDir.path() + "/log"));

    // Local 8-bit text handed to the library is GB2312 ("中" held as its UTF-8 bytes becomes D6 D0).
    char out[128];
    // fromLatin1 turns each of the three bytes into one character, so the string holds U+00E4,
    // U+00B8 and U+00AD rather than the one Chinese character. The conversion has to gather them
    // into bytes again before decoding.
    QCodeConvert().utf8ToLocal(QString::fromLatin1("\xE4\xB8\xAD"), out);
    // QByteArray(out) reads up to the first zero byte, so this also needs the output to end right
    // after the two bytes.
    QCOMPARE(QByteArray(out), QByteArray("\xD6\xD0"));
}

void tst_Startup::systemPlatformNeverAsksForRootOnLinux()
{
#ifdef Q_OS_LINUX
    // Whatever the user: the test itself runs as root, an operator does not, and neither may be asked.
    const Startup::Platform platform = Startup::systemPlatform();
    // The result must not depend on the user running the test, so the real platform is asked and
    // not a substitute.
    QVERIFY(platform.isElevated());
#else
    QSKIP("the rights test of Windows asks for elevation");
#endif
}

void tst_Startup::startNotices_data()
{
    // The columns are the buffer size granted, the reason the data directory cannot be written
    // (empty when it can), and which of the two notices must then appear.
    QTest::addColumn<int>("granted");
    QTest::addColumn<QString>("writeProblem");
    QTest::addColumn<bool>("bufferNotice");
    QTest::addColumn<bool>("dirNotice");
    QTest::newRow("full buffer, writable") << 33554432 << QString() << false << false;
    // 212992 is below the 33554432 asked for, so the notice is due. A grant of 0 in the next row
    // is smaller still, yet counts as no measurement and gives none.
    QTest::newRow("capped at the kernel default") << 212992 << QString() << true << false;
    QTest::newRow("link not up: no figure to complain about") << 0 << QString() << false << false;
    QTest::newRow("read-only volume") << 33554432 << QString("Read-only file system") << false << true;
    // The two notices are independent: neither hides the other.
    QTest::newRow("both") << 212992 << QString("Permission denied") << true << true;
}

void tst_Startup::startNotices()
{
    QFETCH(int, granted);
    QFETCH(QString, writeProblem);
    QFETCH(bool, bufferNotice);
    QFETCH(bool, dirNotice);
    // The size asked for is the same in all rows, 33554432 bytes or 32 MiB; only the granted size
    // and the write problem vary.
    const Startup::StartNotices n = Startup::startNotices(granted, 33554432, "/srv/录音", writeProblem);
    QCOMPARE(!n.receiveBuffer.isEmpty(), bufferNotice);
    QCOMPARE(!n.dataDirectory.isEmpty(), dirNotice);
    if (bufferNotice) {
        // The operator must see the figure actually granted, 212992 in these rows, next to the
        // command that raises it.
        QVERIFY2(n.receiveBuffer.contains(QString::number(granted)), qPrintable(n.receiveBuffer));
        // The exact fix, on one line, with the figure the link asks for.
        QVERIFY2(n.receiveBuffer.contains(PlatformRights::receiveBufferFix(33554432)), qPrintable(n.receiveBuffer));
        QVERIFY(PlatformRights::receiveBufferFix(33554432).contains("net.core.rmem_max=33554432"));
        QVERIFY(!PlatformRights::receiveBufferFix(33554432).contains('\n'));
    }
    if (dirNotice) {
        QVERIFY2(n.dataDirectory.contains("/srv/录音"), qPrintable(n.dataDirectory));
        // The system's own reason is passed on word for word, so the operator can tell a read-only
        // volume from missing permissions.
        QVERIFY2(n.dataDirectory.contains(writeProblem), qPrintable(n.dataDirectory));
    }
}

void tst_Startup::secondInstanceOnTheSameDataDirectoryIsRefused()
{
    TestAppDir appDir(TestAppDir::WithDatabase);
    QVERIFY(appDir.isValid());
    QString holder;
    // The caller owns the returned lock and keeps the directory for as long as the object lives. A
    // null pointer means refused, with the reason in holder.
    std::unique_ptr<QLockFile> first(Startup::lockDataDirectory(&holder));
    QVERIFY(first);
    QVERIFY(QFile::exists(appDir.filePath("\\VelMs.lock")));

    // The same process stands in for the second instance: QLockFile refuses a lock file that is
    // already held, even when the holder is the process asking.
    std::unique_ptr<QLockFile> second(Startup::lockDataDirectory(&holder));
    QVERIFY(!second);
    // The holder is this very process, so its own number must appear in the text.
    QVERIFY2(holder.contains(QString::number(QCoreApplication::applicationPid())), qPrintable(holder));

    // The whole start-up refuses too, before the facade exists. Offscreen nobody could answer a box: none is
    // shown, the refusal goes to stderr (checked on the real program in secondProgramEndsAtOnceUnattended).
    QuestionAnswerer answerer(QMessageBox::Ok);
    Startup::Platform platform { [] { return true; }, [] {} };
    int facades = 0;
    QElapsedTimer t;
    t.start();
    // Rights are in order here, so the 2 can only come from the lock that first still holds.
    QCOMPARE(Startup::startUp(*qApp, true, platform, [&](VelHalApi *) { ++facades; }), 2);
    // A box left unanswered would stay for a minute (PromptTimeoutMs), so five seconds tell a
    // refusal at once from one that waits.
    QVERIFY2(t.elapsed() < 5000, "the refusal waited");
    QCOMPARE(answerer.shown, 0);
    QCOMPARE(facades, 0);

    // Once the first is gone, the next start takes the directory.
    first.reset();
    // Destroying the QLockFile releases it and removes its file, so nothing stale is in the way of
    // the third.
    std::unique_ptr<QLockFile> third(Startup::lockDataDirectory(&holder));
    QVERIFY(third);
}

void tst_Startup::receiveBufferNoticeCanBeSilenced()
{
    TestAppDir appDir(TestAppDir::WithoutDatabase);
    SettingsStore store(appDir.filePath("\\VelMs.ini"));
    // The shared store is a plain pointer to the local above, and the choice made in the box has
    // to be remembered there for the second call.
    SettingsStore::setShared(&store);
    // A bare widget is enough as a parent: the boxes become its children and are found by object
    // name.
    QWidget window;
    // Without a write problem only the buffer notice is filled in, so the first call shows just
    // that box.
    const Startup::StartNotices notices = Startup::startNotices(212992, 33554432, appDir.path(), QString());

    Startup::showStartNotices(&window, notices, {});
    auto *box = window.findChild<QMessageBox *>("boxReceiveBuffer");
    QVERIFY(box);
    QVERIFY2(box->isVisible() && !box->isModal(), "the notice must not block the window");
    QVERIFY(box->checkBox());
    // The tick is set before OK is clicked, since the click finishes the box and the choice is
    // taken from it then.
    box->checkBox()->setChecked(true);
    box->button(QMessageBox::Ok)->click();
    // The box goes away through the event loop and not within the click, so this has to wait for
    // it.
    QTRY_VERIFY(!window.findChild<QMessageBox *>("boxReceiveBuffer"));

    // The same notices are passed again, so only the remembered choice can keep the box away. The
    // settings problem shows that the choice silences the buffer notice alone.
    Startup::showStartNotices(&window, notices, { "ui/language: bad" });
    QVERIFY2(!window.findChild<QMessageBox *>("boxReceiveBuffer"), "shown again after 不再显示");
    auto *problems = window.findChild<QMessageBox *>("boxSettingsProblems");
    QVERIFY(problems);
    QVERIFY(problems->text().contains("ui/language: bad"));
    // Taken out before the local store is destroyed, or later tests would reach a dead object.
    SettingsStore::setShared(nullptr);
}

void tst_Startup::closingTheWindowWritesWhatTheRecorderGathered()
{
    TestAppDir appDir(TestAppDir::WithDatabase);
    QVERIFY(appDir.isValid());
    const char serial[] = "A1B2C3D4E5F60718293A4B5C";
    // Zeroed first because calcDevID below is given the whole buffer length, not the length of the
    // text.
    char serialBuf[SERIAL_BUFFER_SIZE] = {};
    qstrncpy(serialBuf, serial, sizeof serialBuf);
    // Voice frames name their station by this number and not by the serial, so it has to be
    // computed from the same serial the report carries.
    const unsigned int devID = calcDevID(serialBuf, SERIAL_BUFFER_SIZE, DEV_ID_BITS);
    // Seven frames: far less than a second's gathering, so none of them is written before the exit.
    constexpr int Frames = 7;
    QUdpSocket station;
    // Binding to the loopback address gives the datagrams that source address; port 0 lets the
    // system pick a free port.
    QVERIFY(station.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    auto send = [&station](const QByteArray &datagram) {
        station.writeDatagram(datagram, QHostAddress(QStringLiteral("224.0.0.100")), 23458);
    };

    VelHalApi *facade = nullptr;
    QString file;
    // Stages of the probe: 0 report the station, 1 wait until the facade knows it and send the
    // voice frames, 2 wait until all are counted and close the window, 3 done.
    int step = 0;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        MainWindow *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *m = qobject_cast<MainWindow *>(w); m && m->isVisible())
                window = m;
        }
        // The facade arrives through the startUp callback and the window later still; until both
        // are there, nothing is sent.
        if (!window || !facade)
            return;
        if (step == 0) {
            send(TestFrames::report(QByteArray("Serial:") + serial + "\nDevType:0\nZoneMagic:1234\n"));
            step = 1;
        } else if (step == 1 && facade->getBsConfig(serialBuf)) {
            // The frames wait until the facade can return the station's configuration, as
            // datagrams alone give no sign of having been handled. Each block is filled with one
            // value; only its length matters here.
            QByteArray block(TestFrames::VoiceBlockSize, '\x11');
            for (int i = 0; i < Frames; ++i)
                send(TestFrames::voiceFrame(TestFrames::CmdRelayVoice, DEV_TYPE_BS, devID, 5, 1234, block));
            step = 2;
        } else if (step == 2 && facade->voiceFramesRecorded() == quint64(Frames)) {
            // The file name is taken before the window closes, while the recording is still open
            // and listed. The count of seven says the frames have reached the recorder, not that
            // they are on disk.
            file = facade->openRecordingFiles().value(0);
            window->close();
            step = 3;
        }
    });
    probe.start(10);
    Startup::Platform platform { [] { return true; }, [] {} };
    QCOMPARE(Startup::startUp(*qApp, true, platform, [&](VelHalApi *api) { facade = api; }), 0);
    probe.stop();
    // Shows that the run ended through the last stage and not because the window closed for some
    // other reason.
    QCOMPARE(step, 3);
    QVERIFY(!file.isEmpty());
    // Size is checked after startUp has returned, so the exit must have written the rest. Seven
    // blocks and not a byte more also means that the file holds bare voice data without a header.
    QCOMPARE(QFileInfo(file).size(), qint64(Frames) * TestFrames::VoiceBlockSize);
}

void tst_Startup::canPrompt_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<bool>("display");
    QTest::addColumn<bool>("prompts");
    const QStringList plain { "VelMsUi" };
    const QStringList noPrompt { "VelMsUi", "--no-prompt" };
    // A desktop start needs no terminal, because the display is enough to show a box.
    QTest::newRow("desktop start") << plain << "xcb" << false << true << true;
    QTest::newRow("from a terminal") << plain << "xcb" << true << true << true;
    QTest::newRow("--no-prompt on a desktop") << noPrompt << "xcb" << true << true << false;
    // The platform outweighs the rest: offscreen allows no prompt even with both a terminal and a
    // display.
    QTest::newRow("offscreen") << plain << "offscreen" << true << true << false;
    QTest::newRow("minimal") << plain << "minimal" << true << false << false;
    // Without a display it is the terminal that shows somebody is there: the same platform prompts
    // with one and stays silent without.
    QTest::newRow("framebuffer from a terminal") << plain << "linuxfb" << true << false << true;
    QTest::newRow("framebuffer from an autostart") << plain << "linuxfb" << false << false << false;
}

void tst_Startup::startPage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("page");
    QTest::newRow("none asked") << QStringList { "VelMsUi" } << -1;
    // The switch is found behind other arguments too, and its name is turned into the page's
    // index; -1 stands for no page asked for.
    QTest::newRow("map") << QStringList { "VelMsUi", "--data-dir", "d", "--page", "map" } << 1;
    QTest::newRow("terminals") << QStringList { "VelMsUi", "--page", "terminals" } << 3;
    // Names are compared with their case, so "Map" is as unknown as any other wrong name and gives
    // -1, not an error.
    QTest::newRow("unknown name") << QStringList { "VelMsUi", "--page", "Map" } << -1;
    // With --page as the last argument there is no name to read, which must end in -1 and not in a
    // read past the list.
    QTest::newRow("name missing") << QStringList { "VelMsUi", "--page" } << -1;
}

void tst_Startup::startPage()
{
    QFETCH(QStringList, args);
    QFETCH(int, page);
    QCOMPARE(Startup::startPage(args), page);
}

void tst_Startup::canPrompt()
{
    QFETCH(QStringList, args);
    QFETCH(QString, platform);
    QFETCH(bool, terminal);
    QFETCH(bool, display);
    QFETCH(bool, prompts);
    // All four facts are passed in as arguments, so every combination can be tried without such a
    // display or terminal.
    QCOMPARE(Startup::canPrompt(args, platform, terminal, display), prompts);
}

void tst_Startup::anUnansweredBoxClosesItself()
{
    QMessageBox box(QMessageBox::Question, "接管", "接管？", QMessageBox::Yes | QMessageBox::No);
    QElapsedTimer t;
    t.start();
    // Nobody answers this box, so the fallback comes back once the 300 ms are over.
    QCOMPARE(Startup::execWithTimeout(box, 300, QMessageBox::No), QMessageBox::No);
    // The lower bound leaves 50 ms because a Qt timer may fire slightly early; the upper one is
    // wide enough for a busy machine.
    QVERIFY2(t.elapsed() >= 250 && t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(!box.isVisible());
    QVERIFY(Startup::PromptTimeoutMs == 60000);

    // An answer before the time is the answer.
    QuestionAnswerer answerer(QMessageBox::Yes);
    // The answerer above is made only after the first box is done, as it would otherwise have
    // answered that one as well.
    QMessageBox again(QMessageBox::Question, "接管", "接管？", QMessageBox::Yes | QMessageBox::No);
    // The answer, Yes, differs from the fallback, No, so the result tells which of the two was
    // returned.
    QCOMPARE(Startup::execWithTimeout(again, 10000, QMessageBox::No), QMessageBox::Yes);
    QCOMPARE(answerer.shown, 1);
}

void tst_Startup::secondProgramEndsAtOnceUnattended_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("offscreen") << "offscreen" << QStringList();
    QTest::newRow("--no-prompt") << "minimal" << QStringList { "--no-prompt" };
}

void tst_Startup::secondProgramEndsAtOnceUnattended()
{
    QFETCH(QString, platform);
    QFETCH(QStringList, args);
    QTemporaryDir data;
    QVERIFY(data.isValid());
    AppProcess first;
    QVERIFY(first.start(data.path()));
    // The second program may start only when the first has the directory. Its line about the
    // receive buffer serves as the sign that it has come far enough.
    QVERIFY2(first.waitForOutput("receive buffer", 20000), qPrintable(first.output()));

    AppProcess second;
    QElapsedTimer t;
    t.start();
    // Both programs share one data directory, which is what makes them collide; the platform is
    // set for the second alone.
    QVERIFY(second.start(data.path(), args, { "QT_QPA_PLATFORM=" + platform }));
    QVERIFY2(second.waitForExit(10000), "the second program waits");
    QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(second.exitCode(), 2);
    const QString said = second.output();
    QVERIFY2(said.contains("VelMs 已在运行"), qPrintable(said));
    // The refusal must name the first program's process, so the operator can find it.
    QVERIFY2(said.contains(QString::number(first.process().processId())), qPrintable(said));
    // The first has to have survived the other's attempt: it still ends in good order on SIGTERM,
    // with exit code 0.
    first.signal(SIGTERM);
    QVERIFY(first.waitForExit(15000));
    QCOMPARE(first.exitCode(), 0);
}

namespace {
// A lock as QLockFile writes it (pid, application, host), left by another PC `ageMinutes` ago.
bool forgeLock(const QString &path, const QString &host, qint64 ageMinutes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The process number belongs to the other PC, so it says nothing about any process here. The
    // text holds no time: the file's modification time alone makes the lock old, and 2880 minutes
    // put it 172800 seconds back.
    f.write("4242\nvelms\n" + host.toUtf8() + "\n");
    // Written out first: a flush at close would make the file new again.
    return f.flush()
        && f.setFileTime(QDateTime::currentDateTime().addSecs(-ageMinutes * 60), QFileDevice::FileModificationTime);
}

QByteArray firstLine(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed() : QByteArray("<none>");
}
} // namespace

void tst_Startup::anotherPcsOldLockIsTakenOverOnlyWhenConfirmed_data()
{
    QTest::addColumn<int>("ageMinutes");
    QTest::addColumn<int>("takeoverMinutes"); // the setting; 0: not set
    QTest::addColumn<bool>("hostAnswers");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("hostChecked");
    QTest::addColumn<int>("result");
    const int yes = QMessageBox::Yes, no = QMessageBox::No;
    // The checks come in a fixed order: age first, then the host, then the question. A row that
    // stops early therefore expects the later steps not to happen at all.
    QTest::newRow("2 days, silent host, confirmed") << 2880 << 0 << false << yes << true << true << 0;
    QTest::newRow("2 days, silent host, declined") << 2880 << 0 << false << no << true << true << 2;
    // The row would answer Yes, but a host that answers ends the matter before anyone is asked.
    QTest::newRow("2 days, the host answers") << 2880 << 0 << true << yes << false << true << 2;
    QTest::newRow("5 minutes: another PC may run") << 5 << 0 << false << yes << false << false << 2;
    // With the limit set to 2 the five-minute lock is old enough, so the host check and the
    // question follow.
    QTest::newRow("5 minutes, takeover after 2") << 5 << 2 << false << yes << true << true << 0;
    // A setting of 1 is not accepted and 10 applies instead; 5 minutes are below that, so the lock
    // counts as recent.
    QTest::newRow("a bad setting falls back to 10") << 5 << 1 << false << yes << false << false << 2;
}

void tst_Startup::anotherPcsOldLockIsTakenOverOnlyWhenConfirmed()
{
    QFETCH(int, ageMinutes);
    QFETCH(int, takeoverMinutes);
    QFETCH(bool, hostAnswers);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, hostChecked);
    QFETCH(int, result);
    TestAppDir appDir(TestAppDir::WithDatabase);
    QVERIFY(appDir.isValid());
    SettingsStore store(appDir.filePath("\\VelMs.ini"));
    SettingsStore::setShared(&store);
    // The temporary QSettings writes its change when it is destroyed at the end of this statement,
    // so the value is in the file before startUp runs. With 0 the key stays absent.
    if (takeoverMinutes > 0)
        QSettings(store.fileName(), QSettings::IniFormat).setValue(Startup::LockTakeoverKey, takeoverMinutes);
    const QString lockPath = appDir.filePath("\\VelMs.lock");
    QVERIFY(forgeLock(lockPath, "otherpc", ageMinutes));

    // Every box is answered: the question with the row's answer, a refusal with its one button.
    QStringList questions;
    QStringList refusals;
    QByteArray lockWhileRunning;
    QTimer boxes;
    // One timer plays the operator for the whole run: it answers whatever box is up and, once none
    // is, closes the main window so that startUp can return.
    connect(&boxes, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // Only the takeover question has a Yes button; a box without one is taken for a
            // refusal.
            if (box->button(QMessageBox::Yes)) {
                questions << box->text();
                box->button(QMessageBox::StandardButton(answer))->click();
            } else {
                refusals << box->text();
                box->button(QMessageBox::Ok)->click();
            }
            return;
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<MainWindow *>(w); window && window->isVisible()) {
                // Read while the program is still running, because the lock file goes away with
                // the lock on exit.
                lockWhileRunning = firstLine(lockPath);
                window->close();
            }
        }
    });
    boxes.start(5);
    QStringList checkedHosts;
    // The host check is replaced by one that notes the name and gives the row's answer, so no
    // network is involved. Boxes are expected here, unlike in
    // secondInstanceOnTheSameDataDirectoryIsRefused, which passes only the first two callbacks.
    Startup::Platform platform { [] { return true; }, [] {},
                                 [&](const QString &host) {
                                     checkedHosts << host;
                                     return hostAnswers;
                                 },
                                 [] { return true; } };
    const int rc = Startup::startUp(*qApp, true, platform);
    boxes.stop();
    // Done before the checks, because a failing QCOMPARE returns from the test and would leave the
    // shared pointer on a destroyed store.
    SettingsStore::setShared(nullptr);

    QCOMPARE(rc, result);
    // The host is asked exactly once, by the name in the lock, and not at all when the lock is too
    // recent.
    QCOMPARE(checkedHosts, hostChecked ? QStringList { "otherpc" } : QStringList());
    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (asked) {
        // The other PC, its process, the lock file and how long it went without a refresh.
        const QString q = questions.first();
        QVERIFY2(q.contains("otherpc") && q.contains("4242") && q.contains(QDir::toNativeSeparators(lockPath)),
                 qPrintable(q));
        // The age in the question has to agree with the file's time: 5 minutes are 300000 ms, put
        // into words by the same function.
        QVERIFY2(q.contains(Startup::ageText(qint64(ageMinutes) * 60000)), qPrintable(q));
    }
    // A connection name of its own keeps this apart from the connections the program opens.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "takeover history");
    int takeovers = -1;
    QString changes;
    {
        db.setDatabaseName(appDir.filePath("\\VelMs.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // An aggregate query returns one row even when nothing matches, so next() succeeds and the
        // count is 0. With a single takeover, MAX simply gives that row's text.
        QVERIFY(q.exec("SELECT COUNT(*), MAX(Changes), MAX(Object) FROM SiteHistory WHERE Kind = 'lock-takeover'"));
        QVERIFY(q.next());
        takeovers = q.value(0).toInt();
        changes = q.value(1).toString() + ' ' + q.value(2).toString();
    }
    db.close();
    // Qt wants no query and no copy of the connection left when it is removed: the inner block has
    // ended the query, and this drops the copy.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("takeover history");
    if (result == 0) {
        QCOMPARE(refusals.size(), 0);
        // The forged 4242 has been replaced by this process's number, so the directory was really
        // taken and not just used.
        QCOMPARE(lockWhileRunning, QByteArray::number(QCoreApplication::applicationPid()));
        QCOMPARE(takeovers, 1);
        QVERIFY2(changes.contains("otherpc") && changes.contains("VelMs.lock"), qPrintable(changes));
    } else {
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().contains(QDir::toNativeSeparators(lockPath)), qPrintable(refusals.first()));
        // The other PC's lock is left as it was.
        QCOMPARE(firstLine(lockPath), QByteArray("4242"));
        QVERIFY(takeovers <= 0);
    }
}

void tst_Startup::lockRefusalNamesTheFileAndWhy_data()
{
    QTest::addColumn<int>("verdict");
    QTest::addColumn<bool>("prompts");
    QTest::addColumn<QString>("why");
    // This row has no reason of its own to look for, and contains() is true for an empty string;
    // the path, host and process are still checked.
    QTest::newRow("held here") << int(Startup::LockVerdict::Held) << true << QString();
    QTest::newRow("recent") << int(Startup::LockVerdict::Recent) << true << "10 分钟";
    QTest::newRow("host answers") << int(Startup::LockVerdict::HostAnswers) << true << "仍有应答";
    // This lock could be taken over, but with nobody to ask it ends as a refusal, and the text has
    // to point to the switch that rules out prompts.
    QTest::newRow("unattended") << int(Startup::LockVerdict::MayTakeOver) << false << "--no-prompt";
}

void tst_Startup::lockRefusalNamesTheFileAndWhy()
{
    QFETCH(int, verdict);
    QFETCH(bool, prompts);
    QFETCH(QString, why);
    Startup::LockHolder h;
    h.path = "/srv/录音/VelMs.lock";
    h.known = true;
    h.pid = 4242;
    h.host = "otherpc";
    // Two days and three hours, 183600000 ms, which ageText must give back in both units.
    h.ageMs = qint64(2) * 24 * 3600 * 1000 + 3 * 3600 * 1000;
    // The limit is handed over in milliseconds: 600000 appears in the "recent" text as 10 minutes.
    const QString text = Startup::lockRefusal(h, Startup::LockVerdict(verdict), 10 * 60000, prompts);
    QVERIFY2(text.contains(QDir::toNativeSeparators(h.path)) && text.contains("otherpc") && text.contains("4242"),
             qPrintable(text));
    QVERIFY2(text.contains(why), qPrintable(text));
    QCOMPARE(Startup::ageText(h.ageMs), QStringLiteral("2 天 3 小时"));
}

void tst_Startup::hostCheckOnTheNetwork_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("listen");
    QTest::addColumn<bool>("answers");
    // This test runs in a network namespace of its own: nothing leaves the machine.
    QTest::newRow("a host that refuses the port") << "127.0.0.1" << false << true;
    // A refusal and an accepted connection both prove that a machine is there, so both count as an
    // answer; only silence or an unknown name does not.
    QTest::newRow("a host that accepts it") << "127.0.0.1" << true << true;
    QTest::newRow("no route to the host") << "10.123.45.67" << false << false;
    QTest::newRow("a name nobody knows") << "otherpc.invalid" << false << false;
}

void tst_Startup::hostCheckOnTheNetwork()
{
    QFETCH(QString, host);
    QFETCH(bool, listen);
    QFETCH(bool, answers);
    QTcpServer server;
    // Listening comes first in every row, to get a free port number. Closing the server again then
    // leaves a port that is known and has no listener.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    if (!listen)
        server.close();
    QElapsedTimer t;
    t.start();
    // The 1500 ms limit the check; the bound below is wider because looking up the name takes time
    // too.
    QCOMPARE(Startup::hostAnswers(host, port, 1500), answers);
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
}

void tst_Startup::aRunningProgramRefreshesItsLock()
{
    TestAppDir appDir(TestAppDir::WithoutDatabase);
    QString holder;
    std::unique_ptr<QLockFile> lock(Startup::lockDataDirectory(&holder));
    QVERIFY(lock);
    const QString path = appDir.filePath("\\VelMs.lock");
    // Kept to show later that the refresh changes the file's time and nothing in it.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    {
        QFile f(path);
        // Opened for reading and writing, which does not cut the file short; setFileTime needs an
        // open file.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }
    Startup::refreshLock(path);
    // The file was two days old a moment ago, so less than a minute can only come from the
    // refresh.
    QVERIFY(QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) < 60);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // Still this process's lock: a second start is refused.
    std::unique_ptr<QLockFile> second(Startup::lockDataDirectory(&holder));
    QVERIFY(!second);
    QVERIFY2(holder.contains(QDir::toNativeSeparators(path)), qPrintable(holder));
}

void tst_Startup::anUnattendedStartDoesNotTakeOverAndSaysWhy()
{
    // The real program on the offscreen platform, with the production host check (inside this test's network
    // namespace "otherpc" resolves to nothing, so it does not answer).
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString lockPath = data.filePath("VelMs.lock");
    // 2880 minutes, far beyond the ten-minute default, so it is not the lock's age that causes the
    // refusal.
    QVERIFY(forgeLock(lockPath, "otherpc", 2 * 24 * 60));
    AppProcess app;
    QVERIFY(app.start(data.path()));
    // Shorter than the minute a box would wait, so a program that asked a question fails here.
    QVERIFY2(app.waitForExit(15000), "the program waits");
    QCOMPARE(app.exitCode(), 2);
    const QString said = app.output();
    QVERIFY2(said.contains(QDir::toNativeSeparators(lockPath)) && said.contains("otherpc"), qPrintable(said));
    QVERIFY2(said.contains("--no-prompt") && said.contains(Startup::ageText(qint64(2) * 24 * 3600 * 1000)),
             qPrintable(said));
    // The other PC's number is still in the lock: a refused start must leave the file alone.
    QCOMPARE(firstLine(lockPath), QByteArray("4242"));
}

VELMS_NETNS_TEST_MAIN(tst_Startup)
#include "tst_Startup.moc"
