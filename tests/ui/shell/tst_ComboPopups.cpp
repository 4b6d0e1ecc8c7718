/*
 * Opens combo boxes in real X windows and measures how far each pop-up lies from its box. main
 * prepares the network namespace and the X session before QApplication exists; initTestCase then
 * builds the API, the link and the main window that all rows share. Each row builds or selects a
 * window, may move or drag it, and walks through its usable combo boxes. Window positions come
 * from xwininfo, so a wrong belief inside Qt cannot hide a misplaced pop-up.
 */
#include "VelHalApi.h"
#include "devcfg/QBsCfgDlg.h"
#include "devcfg/QDevCfgLink.h"
#include "netmonitor/QPanoDeviceCfgDlg.h"
#include "shell/MainWindow.h"
#include "support/NetNs.h"
#include "support/TestAppDir.h"
#include "support/XSession.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// The station added in initTestCase and the dialogs opened in build must use the same serial.
const QString Serial = QStringLiteral("0A0B0C0D0E0F101112131401");
// Why the X session could not be set up; empty when the test runs under Xvfb with openbox.
QString g_noSession;

// Where the X server itself has a window's top-left corner (not what Qt believes): xwininfo asks the server.
QPoint serverPosition(const QWidget *window)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(window->winId()) });
    // Covers a missing xwininfo as well as a slow one. INT_MIN marks the failure, since 0 and
    // negative values are real positions.
    if (!p.waitForFinished(5000))
        return QPoint(INT_MIN, INT_MIN);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    // The optional minus sign matters for a window that reaches past the left edge of the screen.
    const QRegularExpressionMatch x
        = QRegularExpression(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)")).match(out);
    const QRegularExpressionMatch y
        = QRegularExpression(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)")).match(out);
    if (!x.hasMatch() || !y.hasMatch())
        return QPoint(INT_MIN, INT_MIN);
    return QPoint(x.captured(1).toInt(), y.captured(1).toInt());
}

// The distance between two rectangles, 0 when they touch or overlap.
int gap(const QRect &a, const QRect &b)
{
    // QRect::bottom() is top + height - 1: a combo at top 100 with height 24 ends at 123, so a
    // pop-up at top 126 gives dy = 3. Where the rectangles overlap along an axis, both differences
    // are negative or zero and the result is 0.
    const int dx = qMax(0, qMax(a.left() - b.right(), b.left() - a.right()));
    const int dy = qMax(0, qMax(a.top() - b.bottom(), b.top() - a.bottom()));
    // The larger axis distance counts, not the diagonal: dx 3 and dy 4 give 4.
    return qMax(dx, dy);
}

} // namespace

// Under a real window manager, the pop-up of every combo box of the frameless windows opens at its combo, wherever
// the window was placed or dragged to (the positions are the X server's, not Qt's).
class tst_ComboPopups : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void popupOpensAtItsCombo_data();
    void popupOpensAtItsCombo();

private:
    QWidget *build(const QString &which);

    std::unique_ptr<TestAppDir> m_appDir;
    std::unique_ptr<VelHalApi> m_api;
    std::unique_ptr<FacadeDevCfgLink> m_link;
    std::unique_ptr<MainWindow> m_window;
};

void tst_ComboPopups::initTestCase()
{
    // A skip in initTestCase skips the whole test case, so without a session no row runs.
    if (!g_noSession.isEmpty())
        QSKIP(qPrintable(g_noSession));
    m_appDir = std::make_unique<TestAppDir>();
    QVERIFY(m_appDir->isValid());
    m_api = std::make_unique<VelHalApi>();
    QCOMPARE(m_api->VelHalInitial(), 0);
    m_link = std::make_unique<FacadeDevCfgLink>(m_api.get());
    // Placed before the main window is built, so the station already exists when a dialog is
    // opened for it.
    m_api->AddPanoBs(Serial, 100, 100, 64, 64, QStringLiteral("bs_online.png"), QStringLiteral("bs_offline.png"),
                     QStringLiteral("bs_maintenance.png"), PANO_DEV_USE_NORMAL, QStringLiteral("演播室"));
    m_window = std::make_unique<MainWindow>(m_api.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_ComboPopups::cleanupTestCase()
{
    // The reverse of the order of creation: the window and the link were both built on the API
    // object.
    m_window.reset();
    m_link.reset();
    m_api.reset();
    m_appDir.reset();
}

QWidget *tst_ComboPopups::build(const QString &which)
{
    if (which == QLatin1String("recordings page")) {
        // The first click brings up the page and the second one of its views. What comes back is
        // the shared main window, which the test must not close.
        m_window->findChild<QAbstractButton *>(QStringLiteral("btnVoiceManager"))->click();
        m_window->findChild<QAbstractButton *>(QStringLiteral("btnRecordManager"))->click();
        return m_window.get();
    }
    QWidget *dlg = nullptr;
    if (which == QLatin1String("base station"))
        dlg = new QBsCfgDlg(Serial, m_window.get(), m_link.get());
    else if (which == QLatin1String("placement editor"))
        dlg = new QPanoDeviceCfgDlg(m_api.get(), Serial, m_window.get());
    if (dlg) {
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->show();
    }
    return dlg;
}

void tst_ComboPopups::popupOpensAtItsCombo_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QPoint>("moveTo");
    QTest::addColumn<QPoint>("drag");

    // Makes three rows per window. A null point means "leave it", so (0,0) cannot be used as a
    // target or a drag distance.
    for (const char *which : { "base station", "placement editor", "recordings page" }) {
        QTest::newRow(qPrintable(QStringLiteral("%1 where it opens").arg(which))) << which << QPoint() << QPoint();
        QTest::newRow(qPrintable(QStringLiteral("%1 moved").arg(which))) << which << QPoint(150, 60) << QPoint();
        QTest::newRow(qPrintable(QStringLiteral("%1 dragged").arg(which))) << which << QPoint() << QPoint(40, 30);
    }
}

void tst_ComboPopups::popupOpensAtItsCombo()
{
    QFETCH(QString, which);
    QFETCH(QPoint, moveTo);
    QFETCH(QPoint, drag);

    // The dialogs delete themselves on closing; QPointer turns null then instead of dangling.
    QPointer<QWidget> window = build(which);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (!moveTo.isNull())
        window->move(moveTo);
    if (!drag.isNull()) {
        // With the window's own drag code: a press on its empty top edge, a move, a release.
        const QPoint grab(window->width() / 2, 8);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, grab);
        // Built by hand because the event must say that the left button is held during the move.
        // The global position is the grab point plus the drag, taken before the window has moved.
        QMouseEvent move(QEvent::MouseMove, grab + drag, window->mapToGlobal(grab) + drag, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(window, &move);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, grab + drag);
    }
    // The window manager moves windows asynchronously, so give it time before any position is
    // read.
    QTest::qWait(300);

    int looked = 0;
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        // Hidden, disabled and empty boxes offer no pop-up to measure.
        if (!combo->isVisible() || !combo->isEnabled() || combo->count() == 0)
            continue;
        const QPoint windowAt = serverPosition(window);
        QVERIFY(windowAt.x() != INT_MIN);
        // The origin comes from the server and only the offset inside the window from Qt, so the
        // expected place holds even if Qt has the window's position wrong.
        const QRect comboRect(windowAt + combo->mapTo(window, QPoint()), combo->size());
        combo->showPopup();
        // The list view sits inside a top-level container, and that container is the window the
        // server knows.
        QWidget *popup = combo->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QTest::qWait(100);
        // Measured before hidePopup, while the pop-up is still on the screen.
        const QRect popupRect(serverPosition(popup), popup->size());
        combo->hidePopup();
        // Waits until it is gone, so that the next box starts without an open pop-up.
        QTRY_VERIFY(!popup->isVisible());
        QVERIFY2(gap(popupRect, comboRect) <= 10,
                 qPrintable(QStringLiteral("%1: pop-up at (%2,%3) %4x%5, combo at (%6,%7) %8x%9")
                                .arg(combo->objectName())
                                .arg(popupRect.x())
                                .arg(popupRect.y())
                                .arg(popupRect.width())
                                .arg(popupRect.height())
                                .arg(comboRect.x())
                                .arg(comboRect.y())
                                .arg(comboRect.width())
                                .arg(comboRect.height())));
        ++looked;
    }
    // Without this, a window whose boxes were all skipped would pass with nothing measured.
    QVERIFY2(looked > 0, "no combo box to look at");
    // The main window serves the later rows too, so only the dialogs are closed.
    if (window != m_window.get())
        window->close();
}

// Order matters here: QApplication picks its platform when constructed, so the session must be up
// and QT_QPA_PLATFORM set by then. The session is declared before the application and is therefore
// destroyed after it.
int main(int argc, char *argv[])
{
    QString nsError;
    if (!NetNs::enterPrivate(&nsError)) {
        std::fprintf(stderr, "FAIL! cannot create a private network namespace: %s\n", qPrintable(nsError));
        return 1;
    }
    XSession session;
    if (session.start(QSize(1366, 768), true))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        g_noSession = session.why();
    QApplication app(argc, argv);
    tst_ComboPopups tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_ComboPopups.moc"
