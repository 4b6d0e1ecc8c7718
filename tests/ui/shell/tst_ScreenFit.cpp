#include "EveryDialog.h"
#include "VelHalApi.h"
#include "common/QAlarmBar.h"
#include "common/QAlarmListDlg.h"
#include "common/UiLanguage.h"
#include "devcfg/QDevCfgLink.h"
#include "settings/QSystemSettingsDlg.h"
#include "shell/MainWindow.h"
#include "shell/QWTitle.h"
#include "support/NetNs.h"
#include "support/TestAppDir.h"
#include "support/XSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

const QString Serial = QStringLiteral("0A0B0C0D0E0F101112131401");
// The screen of this run: VELMS_TEST_SCREEN (device pixels, "1366x768"), QT_SCALE_FACTOR and VELMS_TEST_WM
// ("openbox" or "none") and VELMS_TEST_LANG ("zh" or "en") come from the test's registration, one run per screen.
QSize g_screen;
bool g_wm = false;
QString g_noSession;
QString g_language;

QString text(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The main window's title bar and alarm bar, on the screen.
QRect header(const MainWindow *window)
{
    QRect r;
    for (const QWidget *w : { static_cast<const QWidget *>(window->findChild<QWTitle *>()),
                              static_cast<const QWidget *>(window->findChild<QAlarmBar *>()) }) {
        if (w && w->isVisible())
            r |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    return r;
}

// A field or button shown lower than its text needs (a form pressed into too small a window), or empty.
QString squeezedField(const QWidget *window)
{
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible()
            || !(w->inherits("QLineEdit") || w->inherits("QComboBox") || w->inherits("QAbstractButton")))
            continue;
        // An image button of a fixed size is drawn for it.
        if (w->maximumHeight() <= w->height())
            continue;
        if (w->height() < w->minimumSizeHint().height() - 1)
            return QStringLiteral("%1 \"%2\" %3 pixels high, needs %4")
                .arg(QLatin1String(w->metaObject()->className()), w->objectName())
                .arg(w->height())
                .arg(w->minimumSizeHint().height());
    }
    return QString();
}

} // namespace

// Every window of the program on the screens operators have: 1366x768, 1920x1080 and 1920x1080 at twice the scale
// (960x540 in the program's own pixels), with and without a window manager. Each window, frame included, lies
// inside the screen's available area; a dialog opened over the main window leaves its title bar and alarm bar
// in sight; maximising fills the available area and no more.
class tst_ScreenFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void windowLiesInsideTheScreen_data();
    void windowLiesInsideTheScreen();
    void maximisedFillsTheAvailableArea();

private:
    QWidget *build(const QString &which);

    std::unique_ptr<TestAppDir> m_appDir;
    std::unique_ptr<VelHalApi> m_api;
    std::unique_ptr<FacadeDevCfgLink> m_link;
    std::unique_ptr<MainWindow> m_window;
    QString m_recording;
    QRect m_placed;
    QRect m_header;
};

void tst_ScreenFit::initTestCase()
{
    if (!g_noSession.isEmpty())
        QSKIP(qPrintable(g_noSession));
    const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1.0;
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), g_screen / scale);
    m_appDir = std::make_unique<TestAppDir>();
    QVERIFY(m_appDir->isValid());
    m_api = std::make_unique<VelHalApi>();
    QCOMPARE(m_api->VelHalInitial(), 0);
    m_link = std::make_unique<FacadeDevCfgLink>(m_api.get());
    m_api->AddPanoBs(Serial, 100, 100, 64, 64, QStringLiteral("bs_online.png"), QStringLiteral("bs_offline.png"),
                     QStringLiteral("bs_maintenance.png"), PANO_DEV_USE_NORMAL, QStringLiteral("演播室"));
    m_api->alarms()->raise(VelAlarmKind::StationOffline, Serial, QStringLiteral("基站离线"));
    m_recording = m_appDir->filePath(QStringLiteral("take.snd"));
    QFile f(m_recording);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3200, '\0'));
    // Placed as at a first start: its own size, centred, inside the screen.
    m_window = std::make_unique<MainWindow>(m_api.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::qWait(g_wm ? 500 : 100);
    m_placed = m_window->geometry();
    m_header = header(m_window.get());
}

void tst_ScreenFit::cleanupTestCase()
{
    m_window.reset();
    m_link.reset();
    m_api.reset();
    m_appDir.reset();
}

void tst_ScreenFit::cleanup()
{
    if (m_window && m_window->isShownMaximised()) {
        m_window->showMaximisedOrNormal(false);
        QTRY_VERIFY(!m_window->isShownMaximised());
        // Back where it was before the next window opens over it.
        QTRY_COMPARE(m_window->geometry(), m_placed);
        QTRY_COMPARE(header(m_window.get()), m_header);
    }
}

QWidget *tst_ScreenFit::build(const QString &which)
{
    if (which == QLatin1String("main window"))
        return m_window.get();
    if (which == QLatin1String("system settings"))
        return m_window->openSystemSettings();
    if (which == QLatin1String("alarm list"))
        return m_window->openAlarmList();
    return EveryDialog::build(which,
                              { m_window.get(), m_api.get(), m_link.get(), m_recording, m_appDir->path(), Serial });
}

void tst_ScreenFit::windowLiesInsideTheScreen_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("mainMaximised");
    const QString screen = QStringLiteral("%1x%2%3 %4")
                               .arg(g_screen.width())
                               .arg(g_screen.height())
                               .arg(qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                        ? QStringLiteral("@") + qEnvironmentVariable("QT_SCALE_FACTOR")
                                        : QString())
                               .arg(g_wm ? QStringLiteral("openbox") : QStringLiteral("no window manager"))
        + QLatin1Char(' ') + g_language;
    for (const char *w :
         { "main window", "system settings", "alarm list", "add terminal", "player", "recording export", "folder path",
           "site history", "site export", "site import", "placement list", "placement editor", "monitor window",
           "base station", "repeater", "controller", "talk terminal", "interface" }) {
        for (bool maximised : { false, true }) {
            if (maximised && qstrcmp(w, "main window") == 0)
                continue;
            QTest::newRow(qPrintable(QStringLiteral("%1, %2, main window %3")
                                         .arg(QLatin1String(w), screen,
                                              maximised ? QStringLiteral("maximised") : QStringLiteral("as placed"))))
                << QString::fromLatin1(w) << maximised;
        }
    }
}

void tst_ScreenFit::windowLiesInsideTheScreen()
{
    QFETCH(QString, which);
    QFETCH(bool, mainMaximised);
    if (mainMaximised) {
        m_window->showMaximisedOrNormal(true);
        QTRY_VERIFY(m_window->isShownMaximised());
        // Maximised by the window manager, or by the window itself without one.
        QTRY_COMPARE(m_window->frameGeometry(), m_window->screen()->availableGeometry());
        QTest::qWait(200);
    }
    QPointer<QWidget> window = build(which);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The window manager frames and places the window a moment after it is mapped.
    QTest::qWait(g_wm ? 500 : 100);
    const QRect area = window->screen()->availableGeometry();
    QTRY_VERIFY2_WITH_TIMEOUT(area.contains(window->frameGeometry()),
                              qPrintable(QStringLiteral("frame %1 outside the available area %2, at least %3")
                                             .arg(text(window->frameGeometry()), text(area))
                                             .arg(QStringLiteral("%1x%2")
                                                      .arg(window->minimumSizeHint().width())
                                                      .arg(window->minimumSizeHint().height()))),
                              2000);
    // Not squeezed below what its layout needs: nothing overlaps or is cut.
    const QSize least = window->minimumSizeHint();
    QVERIFY2(window->width() >= least.width() && window->height() >= least.height(),
             qPrintable(QStringLiteral("%1x%2, its layout needs %3x%4")
                            .arg(window->width())
                            .arg(window->height())
                            .arg(least.width())
                            .arg(least.height())));
    // Nor is any field or button squeezed: the settings, page by page.
    auto *sections = window->findChild<QListWidget *>(QStringLiteral("listSections"));
    for (int page = 0; page < (sections ? sections->count() : 1); ++page) {
        if (sections) {
            sections->setCurrentRow(page);
            QTest::qWait(50);
        }
        const QString squeezed = squeezedField(window);
        QVERIFY2(squeezed.isEmpty(), qPrintable(squeezed));
    }
    if (window != m_window.get()) {
        // The operator sees the alarms and the recording state while a dialog is open.
        const QRect keep = header(m_window.get());
        QVERIFY(!keep.isEmpty());
        QVERIFY2(!window->frameGeometry().intersects(keep),
                 qPrintable(QStringLiteral("frame %1 (window %2) covers the title bar and alarm bar %3")
                                .arg(text(window->frameGeometry()), text(window->geometry()), text(keep))));
        window->close();
        QTRY_VERIFY(!window || !window->isVisible());
    }
}

void tst_ScreenFit::maximisedFillsTheAvailableArea()
{
    const QRect area = m_window->screen()->availableGeometry();
    QAbstractButton *maximise
        = m_window->findChild<QWTitle *>()->findChild<QAbstractButton *>(QStringLiteral("btnMax"));
    maximise->click();
    QTRY_VERIFY(m_window->isShownMaximised());
    QTRY_COMPARE(m_window->frameGeometry(), area);
    // And back where it was, with or without a window manager.
    maximise->click();
    QTRY_VERIFY(!m_window->isShownMaximised());
    QTRY_COMPARE(m_window->geometry(), m_placed);
}

int main(int argc, char *argv[])
{
    QString nsError;
    if (!NetNs::enterPrivate(&nsError)) {
        std::fprintf(stderr, "FAIL! cannot create a private network namespace: %s\n", qPrintable(nsError));
        return 1;
    }
    const QList<QByteArray> size = qgetenv("VELMS_TEST_SCREEN").split('x');
    g_screen = size.size() == 2 ? QSize(size.at(0).toInt(), size.at(1).toInt()) : QSize(1366, 768);
    g_wm = qgetenv("VELMS_TEST_WM") == "openbox";
    XSession session;
    if (session.start(g_screen, g_wm))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        g_noSession = session.why();
    QApplication app(argc, argv);
    // Longer English texts make wider windows.
    const QString language = qEnvironmentVariable("VELMS_TEST_LANG", QStringLiteral("zh"));
    g_language = language;
    if (!UiLanguage::install(app, UiLanguage::choose(language, QLocale::c()))) {
        std::fprintf(stderr, "FAIL! no translation for %s\n", qPrintable(language));
        return 1;
    }
    tst_ScreenFit tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_ScreenFit.moc"
