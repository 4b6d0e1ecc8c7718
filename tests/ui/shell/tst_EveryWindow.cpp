#include "EveryDialog.h"
#include "VelHalApi.h"
#include "common/QAlarmListDlg.h"
#include "common/UiDateTime.h"
#include "common/UiLanguage.h"
#include "devcfg/QDevCfgLink.h"
#include "netmonitor/QPanoStationDetailsDlg.h"
#include "settings/QSystemSettingsDlg.h"
#include "shell/MainWindow.h"
#include "support/NetNsTestMain.h"
#include "support/TestAppDir.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTranslator>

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

// The width a text takes on one line: the widest of its lines, without the blanks it ends with; rich text
// as the reader sees it.
int textWidth(const QFontMetrics &fm, QString text)
{
    if (Qt::mightBeRichText(text)) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    text.remove(QLatin1Char('&')); // mnemonics are not drawn
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QString shown = line;
        while (!shown.isEmpty() && shown.back().isSpace())
            shown.chop(1);
        widest = qMax(widest, fm.horizontalAdvance(shown));
    }
    return widest;
}

// The room a widget's style gives its text, and the width the text needs; room < 0: not a text to check.
struct Fit
{
    int room = -1;
    int needed = 0;
    QString text;
};

Fit fitOf(QWidget *w)
{
    Fit f;
    const QFontMetrics fm(w->font());
    if (auto *label = qobject_cast<QLabel *>(w)) {
        // A word-wrapped label breaks its lines where they end; a picture is no text.
        // A label that draws its text cut short with an ellipsis (the title on a narrow screen) is not clipped.
        if (label->wordWrap() || label->text().trimmed().isEmpty() || label->pixmap()
            || label->property("elidesText").toBool())
            return f;
        f.text = label->text();
        f.room = label->contentsRect().width() - 2 * label->margin() - qMax(0, label->indent());
        f.needed = textWidth(fm, f.text);
    } else if (auto *button = qobject_cast<QPushButton *>(w)) {
        if (button->text().trimmed().isEmpty())
            return f;
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        opt.icon = button->icon();
        opt.iconSize = button->iconSize();
        if (button->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        if (button->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
        if (button->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        f.text = button->text();
        f.room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button).width();
        f.needed = textWidth(fm, f.text) + (opt.icon.isNull() ? 0 : opt.iconSize.width() + 4);
    } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
        auto *button = static_cast<QAbstractButton *>(w);
        if (button->text().trimmed().isEmpty())
            return f;
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        opt.icon = button->icon();
        opt.iconSize = button->iconSize();
        const bool check = qobject_cast<QCheckBox *>(w);
        f.text = button->text();
        f.room
            = button->style()
                  ->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, button)
                  .width();
        f.needed = textWidth(fm, f.text) + (opt.icon.isNull() ? 0 : opt.iconSize.width() + 4);
    } else if (auto *tool = qobject_cast<QToolButton *>(w)) {
        const bool textShown = tool->icon().isNull() || tool->toolButtonStyle() != Qt::ToolButtonIconOnly;
        if (!textShown || tool->text().trimmed().isEmpty())
            return f;
        // The room is the width less what the size hint adds to the label: padding and borders (a style sheet's
        // included), but not the 3 px of air each side that the common style's hint keeps round the label.
        const bool beside = !tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
        f.text = tool->text();
        f.needed = fm.size(Qt::TextShowMnemonic, f.text).width() + (beside ? tool->iconSize().width() + 4 : 0);
        f.room = tool->width() - qMax(0, tool->sizeHint().width() - f.needed - 6);
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        if (edit->placeholderText().isEmpty())
            return f;
        // As the field lays out its text: the style's contents, the text margins, two pixels each side.
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.rect = edit->contentsRect();
        opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        const QMargins margins = edit->textMargins();
        f.text = edit->placeholderText();
        f.room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).width() - margins.left()
            - margins.right() - 2 * 2;
        f.needed = textWidth(fm, f.text);
    }
    return f;
}

} // namespace

Q_DECLARE_METATYPE(UiLanguage::Language)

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
    void titleIsTheWindowsOwn_data();
    void titleIsTheWindowsOwn();
    void textsAreNotClipped_data();
    void textsAreNotClipped();

private:
    QWidget *build(const QString &which);
    // Installs the language as the program does at start and builds the main window again in it, as large as
    // a 1366×768 screen.
    void useLanguage(UiLanguage::Language language);
    void addEveryWindowInBothLanguages();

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
    for (QTranslator *t : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

void tst_EveryWindow::useLanguage(UiLanguage::Language language)
{
    m_window.reset();
    for (QTranslator *t : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    QVERIFY(UiLanguage::install(*qApp, language));
    m_window.reset(new MainWindow(m_api.get()));
    // The offscreen screen of Qt 5 cannot be given a size. On a 1366×768 screen the window opens at its first
    // size, 1200×750, the narrowest it is unless the operator shrinks it; the dialogs have their own sizes.
    m_window->resize(1200, 750);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

QWidget *tst_EveryWindow::build(const QString &which)
{
    if (which.startsWith(QLatin1String("page "))) {
        // "page A/B": the page's button, then the button of one of its own views.
        for (const QString &button : which.mid(5).split(QLatin1Char('/')))
            m_window->findChild<QAbstractButton *>(button)->click();
        return m_window.get();
    }
    if (which == QLatin1String("system settings"))
        return m_window->openSystemSettings();
    if (which == QLatin1String("alarm list"))
        return m_window->openAlarmList();
    if (QDialog *common = EveryDialog::build(
            which, { m_window.get(), m_api.get(), m_link.get(), m_recording, m_appDir->path(), Serial }))
        return common;
    QDialog *dlg = nullptr;
    if (which == QLatin1String("station details")) {
        auto *details = new QPanoStationDetailsDlg(m_window.get());
        PanoStationDetails d;
        d.serial = Serial;
        d.name = QStringLiteral("演播室");
        d.type = QStringLiteral("无线主机");
        d.state = QStringLiteral("离线");
        d.lastReport = UiDateTime::dateTimeText(QDateTime::currentDateTime());
        d.use = QStringLiteral("正常使用");
        d.configurable = true;
        details->setDetails(d);
        dlg = details;
    }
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

void tst_EveryWindow::addEveryWindowInBothLanguages()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<UiLanguage::Language>("language");
    for (const char *w : { "page btnBsManager",
                           "page btnNetCtrl",
                           "page btnVoiceManager",
                           "page tbtnTerminalManager",
                           "system settings",
                           "alarm list",
                           "add terminal",
                           "player",
                           "recording export",
                           "folder path",
                           "site history",
                           "site export",
                           "site import",
                           "placement list",
                           "placement editor",
                           "monitor window",
                           "base station",
                           "repeater",
                           "controller",
                           "talk terminal",
                           "interface",
                           "station details",
                           "page btnVoiceManager/btnRecordManager",
                           "page btnVoiceManager/btnLiveListen" }) {
        QTest::addRow("%s, Chinese", w) << QString::fromLatin1(w) << UiLanguage::Language::Chinese;
        QTest::addRow("%s, English", w) << QString::fromLatin1(w) << UiLanguage::Language::English;
    }
}

void tst_EveryWindow::titleIsTheWindowsOwn_data()
{
    addEveryWindowInBothLanguages();
}

// The task bar and the window switcher show each window by its title: never a form's placeholder, an old
// product name, or Chinese in the English interface.
void tst_EveryWindow::titleIsTheWindowsOwn()
{
    QFETCH(QString, which);
    QFETCH(UiLanguage::Language, language);
    useLanguage(language);
    QPointer<QWidget> window = build(which);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QString title = window->windowTitle().trimmed();
    QVERIFY2(!title.isEmpty(), "no title");
    static const QStringList placeholders { QStringLiteral("Dialog"), QStringLiteral("Form"),
                                            QStringLiteral("MainWindow"), QStringLiteral("Widget") };
    QVERIFY2(!placeholders.contains(title), qPrintable(title));
    QVERIFY2(!title.contains(QLatin1String("ZAMO"), Qt::CaseInsensitive), qPrintable(title));
    if (language == UiLanguage::Language::English)
        QVERIFY2(!title.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))), qPrintable(title));
    if (window != m_window.get())
        window->close();
}

void tst_EveryWindow::textsAreNotClipped_data()
{
    addEveryWindowInBothLanguages();
}

// Every label, button and placeholder a window shows has the width its text takes in its font, within the
// margins its style keeps. Word-wrapped labels are left out: they take more lines instead.
void tst_EveryWindow::textsAreNotClipped()
{
    QFETCH(QString, which);
    QFETCH(UiLanguage::Language, language);
    useLanguage(language);
    if (which == QLatin1String("page tbtnTerminalManager"))
        m_api->saveTerminalInfoToDB(7, QStringLiteral("导演"));
    QPointer<QWidget> window = build(which);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
    QStringList clipped;
    QStringList clippedOnVoicePage;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        const Fit f = fitOf(w);
        if (f.room < 0 || f.needed <= f.room)
            continue;
        const QString text = QStringLiteral("%1 \"%2\": %3 px for %4 px in a window of %5×%6")
                                 .arg(describe(w), f.text)
                                 .arg(f.room)
                                 .arg(f.needed)
                                 .arg(window->width())
                                 .arg(window->height());
        bool onVoicePage = false;
        for (QWidget *p = w; p && !onVoicePage; p = p->parentWidget())
            onVoicePage = p->inherits("QVoiceManagerDlg");
        (onVoicePage ? clippedOnVoicePage : clipped) << text;
    }
    for (const QString &c : clipped + clippedOnVoicePage)
        qWarning().noquote() << c;
    // For a person to look at what was measured: VELMS_CLIP_SHOTS=folder saves each window as drawn.
    const QString shots = qEnvironmentVariable("VELMS_CLIP_SHOTS");
    if (!shots.isEmpty())
        window->grab().save(QStringLiteral("%1/%2.png").arg(shots, QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY2(clipped.isEmpty(), qPrintable(QStringLiteral("%1 texts clipped").arg(clipped.size())));
    QVERIFY2(clippedOnVoicePage.isEmpty(),
             qPrintable(QStringLiteral("%1 texts clipped on the voice page").arg(clippedOnVoicePage.size())));
    if (window != m_window.get())
        window->close();
}

VELMS_NETNS_TEST_MAIN(tst_EveryWindow)
#include "tst_EveryWindow.moc"
