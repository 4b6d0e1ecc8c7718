#include "VelHalApi.h"
#include "common/QAlarmListDlg.h"
#include "common/QPathNoticeDlg.h"
#include "devcfg/QBsCfgDlg.h"
#include "devcfg/QCtCfgDlg.h"
#include "devcfg/QDevCfgLink.h"
#include "devcfg/QDtCfgDlg.h"
#include "devcfg/QIfCfgDlg.h"
#include "devcfg/QRpCfgDlg.h"
#include "history/QSiteExportDlg.h"
#include "history/QSiteHistoryDlg.h"
#include "history/QSiteImportDlg.h"
#include "netmonitor/QNetMonitorExtendDlg.h"
#include "netmonitor/QPanoBsEditDbDlg.h"
#include "netmonitor/QPanoDeviceCfgDlg.h"
#include "settings/QSystemSettingsDlg.h"
#include "shell/MainWindow.h"
#include "support/NetNsTestMain.h"
#include "support/TestAppDir.h"
#include "terminal/QTermianlEditDlg.h"
#include "voice/QPlayerDlg.h"
#include "voice/QRecordExportDlg.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

namespace {

const QString Serial = QStringLiteral("0A0B0C0D0E0F101112131401");

// Buttons a person can see and use: what the walk below looks at.
QList<QAbstractButton *> shownButtons(QWidget *root)
{
    QList<QAbstractButton *> shown;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if (b->isVisibleTo(root) && !b->inherits("QTabBar") && !b->parent()->inherits("QTabBar"))
            shown << b;
    }
    return shown;
}

// The widgets Tab visits, in the order it visits them, from the window itself round to it again.
QList<QWidget *> tabStops(QWidget *window)
{
    QList<QWidget *> stops;
    QWidget *w = window;
    while ((w = w->nextInFocusChain()) != window) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            stops << w;
    }
    return stops;
}

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), w->objectName());
}

} // namespace

// Every page and dialog of the program, built as the program builds them, over the real library: what the
// operator reaches with the mouse (a tooltip on every button that shows only an image) and with the
// keyboard (Enter applies, Esc closes, Tab follows the layout).
class tst_EveryWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void imageOnlyButtonsSayWhatTheyDo_data();
    void imageOnlyButtonsSayWhatTheyDo();
    void enterAppliesEscClosesTabFollowsTheLayout_data();
    void enterAppliesEscClosesTabFollowsTheLayout();

private:
    QWidget *build(const QString &which);

    std::unique_ptr<TestAppDir> m_appDir;
    std::unique_ptr<VelHalApi> m_api;
    std::unique_ptr<FacadeDevCfgLink> m_link;
    std::unique_ptr<MainWindow> m_window;
    QString m_recording;
};

void tst_EveryWindow::initTestCase()
{
    m_appDir.reset(new TestAppDir);
    QVERIFY(m_appDir->isValid());
    m_api = std::make_unique<VelHalApi>();
    QCOMPARE(m_api->VelHalInitial(), 0);
    m_link = std::make_unique<FacadeDevCfgLink>(m_api.get());
    m_api->AddPanoBs(Serial, 100, 100, 64, 64, QStringLiteral("bs_online.png"), QStringLiteral("bs_offline.png"),
                     QStringLiteral("bs_maintenance.png"), PANO_DEV_USE_NORMAL, QStringLiteral("演播室"));
    m_recording = m_appDir->filePath(QStringLiteral("take.snd"));
    QFile f(m_recording);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3200, '\0'));
}

void tst_EveryWindow::cleanupTestCase()
{
    m_link.reset();
    m_api.reset();
    m_appDir.reset();
}

void tst_EveryWindow::init()
{
    m_window.reset(new MainWindow(m_api.get()));
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_EveryWindow::cleanup()
{
    m_window.reset();
}

QWidget *tst_EveryWindow::build(const QString &which)
{
    if (which.startsWith(QLatin1String("page "))) {
        m_window->findChild<QAbstractButton *>(which.mid(5))->click();
        return m_window.get();
    }
    if (which == QLatin1String("system settings"))
        return m_window->openSystemSettings();
    if (which == QLatin1String("alarm list"))
        return m_window->openAlarmList();
    QDialog *dlg = nullptr;
    if (which == QLatin1String("add terminal"))
        dlg = new QTermianlEditDlg(m_window.get());
    else if (which == QLatin1String("player"))
        dlg = new QPlayerDlg(m_recording, m_window.get());
    else if (which == QLatin1String("recording export"))
        dlg = new QRecordExportDlg(3, m_window.get());
    else if (which == QLatin1String("folder path"))
        dlg = new QPathNoticeDlg(QStringLiteral("没有文件管理器"), m_appDir->path(), m_window.get());
    else if (which == QLatin1String("site history"))
        dlg = new QSiteHistoryDlg(m_api->history(), m_window.get());
    else if (which == QLatin1String("site export"))
        dlg = new QSiteExportDlg(m_api.get(), m_window.get());
    else if (which == QLatin1String("site import"))
        dlg = new QSiteImportDlg(m_api.get(), QSiteRestore::DefaultConfirmTimeoutMs, m_window.get());
    else if (which == QLatin1String("placement list"))
        dlg = new QPanoBsEditDbDlg(m_api.get(), m_window.get());
    else if (which == QLatin1String("placement editor"))
        dlg = new QPanoDeviceCfgDlg(m_api.get(), Serial, m_window.get());
    else if (which == QLatin1String("monitor window"))
        dlg = new QNetMonitorExtendDlg(m_api.get(), m_window.get());
    else if (which == QLatin1String("base station"))
        dlg = new QBsCfgDlg(Serial, m_window.get(), m_link.get());
    else if (which == QLatin1String("repeater"))
        dlg = new QRpCfgDlg(Serial, m_window.get(), m_link.get());
    else if (which == QLatin1String("controller"))
        dlg = new QCtCfgDlg(Serial, m_window.get(), m_link.get());
    else if (which == QLatin1String("talk terminal"))
        dlg = new QDtCfgDlg(Serial, m_window.get(), m_link.get());
    else if (which == QLatin1String("interface"))
        dlg = new QIfCfgDlg(Serial, m_window.get(), m_link.get());
    if (dlg) {
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->show();
    }
    return dlg;
}

void tst_EveryWindow::imageOnlyButtonsSayWhatTheyDo_data()
{
    QTest::addColumn<QString>("which");
    for (const char *w : { "page btnBsManager", "page btnNetCtrl", "page btnVoiceManager", "page tbtnTerminalManager",
                           "system settings",   "alarm list",      "add terminal",         "player",
                           "recording export",  "folder path",     "site history",         "site export",
                           "site import",       "placement list",  "placement editor",     "monitor window",
                           "base station",      "repeater",        "controller",           "talk terminal",
                           "interface" })
        QTest::newRow(w) << QString::fromLatin1(w);
}

void tst_EveryWindow::imageOnlyButtonsSayWhatTheyDo()
{
    QFETCH(QString, which);
    // A tile on the terminal page, whose buttons are images too.
    if (which == QLatin1String("page tbtnTerminalManager"))
        m_api->saveTerminalInfoToDB(7, QStringLiteral("导演"));
    QPointer<QWidget> window = build(which);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QStringList silent;
    const QList<QAbstractButton *> buttons = shownButtons(window);
    QVERIFY(!buttons.isEmpty());
    for (QAbstractButton *b : buttons) {
        // A tool button draws its text when it has no icon, whatever its style.
        auto *tool = qobject_cast<QToolButton *>(b);
        const bool iconOnly = tool && !tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonIconOnly;
        if (!b->text().trimmed().isEmpty() && !iconOnly)
            continue;
        if (b->toolTip().trimmed().isEmpty())
            silent << describe(b);
    }
    QVERIFY2(silent.isEmpty(), qPrintable(QStringLiteral("no tooltip: ") + silent.join(QStringLiteral(", "))));
    if (window != m_window.get())
        window->close();
}

void tst_EveryWindow::enterAppliesEscClosesTabFollowsTheLayout_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("applies"); // the button Enter clicks in a field; empty: Enter clicks nothing
    QTest::newRow("system settings") << "system settings"
                                     << "btnOk";
    QTest::newRow("alarm list") << "alarm list"
                                << "";
    QTest::newRow("add terminal") << "add terminal"
                                  << "btnAdd";
    QTest::newRow("player") << "player"
                            << "btnOpen";
    QTest::newRow("recording export") << "recording export"
                                      << "导出";
    QTest::newRow("folder path") << "folder path"
                                 << "确定";
    QTest::newRow("site history") << "site history"
                                  << "btnSearch";
    QTest::newRow("site export") << "site export"
                                 << "btnExport";
    QTest::newRow("site import") << "site import"
                                 << "btnOpen";
    QTest::newRow("placement list") << "placement list"
                                    << "";
    QTest::newRow("placement editor") << "placement editor"
                                      << "m_btnSet";
    QTest::newRow("monitor window") << "monitor window"
                                    << "";
}

void tst_EveryWindow::enterAppliesEscClosesTabFollowsTheLayout()
{
    QFETCH(QString, which);
    QFETCH(QString, applies);
    QPointer<QWidget> dlg = build(which);
    QVERIFY(dlg);
    dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dlg));

    // Tab: top to bottom, and left to right within a row.
    const QList<QWidget *> stops = tabStops(dlg);
    QVERIFY(!stops.isEmpty());
    for (int i = 1; i < stops.size(); ++i) {
        const QRect a(stops.at(i - 1)->mapTo(dlg, QPoint()), stops.at(i - 1)->size());
        const QRect b(stops.at(i)->mapTo(dlg, QPoint()), stops.at(i)->size());
        const bool sameRow = qAbs(a.top() - b.top()) < qMin(a.height(), b.height()) / 2;
        const bool after = sameRow ? b.left() > a.left() : b.top() > a.top();
        QVERIFY2(after,
                 qPrintable(QStringLiteral("Tab goes from %1 at (%2,%3) to %4 at (%5,%6)")
                                .arg(describe(stops.at(i - 1)))
                                .arg(a.left())
                                .arg(a.top())
                                .arg(describe(stops.at(i)))
                                .arg(b.left())
                                .arg(b.top())));
    }

    // Enter in every field clicks the applying button, never a close button. The buttons' own work is
    // cut off so that the dialog stays for the next field.
    QList<QAbstractButton *> buttons = shownButtons(dlg);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAbstractButton *b : buttons) {
        QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
        spies.push_back(std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));
    }
    QList<QWidget *> fields;
    for (QWidget *w : stops) {
        if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QPlainTextEdit *>(w) && !qobject_cast<QTextEdit *>(w))
            fields << w;
    }
    // A dialog of buttons only: Enter reaches the dialog itself.
    if (fields.isEmpty())
        fields << dlg;
    for (QWidget *field : qAsConst(fields)) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QStringList clicked;
        for (int i = 0; i < buttons.size(); ++i) {
            if (!spies.at(i)->isEmpty())
                clicked << (buttons.at(i)->objectName().isEmpty() ? buttons.at(i)->text()
                                                                  : buttons.at(i)->objectName());
            spies.at(i)->clear();
        }
        QVERIFY2(clicked.join(QLatin1Char(',')) == applies,
                 qPrintable(
                     QStringLiteral("Enter in %1 clicked [%2]").arg(describe(field), clicked.join(QLatin1Char(',')))));
        QVERIFY2(dlg && dlg->isVisible(), qPrintable(describe(field)));
    }

    // Esc closes from wherever the focus is.
    QWidget *focus = dlg->focusWidget() ? dlg->focusWidget() : dlg.data();
    QTest::keyClick(focus, Qt::Key_Escape);
    QTRY_VERIFY(!dlg || !dlg->isVisible());
}

VELMS_NETNS_TEST_MAIN(tst_EveryWindow)
#include "tst_EveryWindow.moc"
