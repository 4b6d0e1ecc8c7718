#include "apictl/QApiSettingsSection.h"
#include "settings/QSystemSettingsDlg.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The control API's settings section on a settings file of its own: what it validates, and that a token is
// shown only when made here and stored as a secret on 确定.
class tst_QApiSettingsSection : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void validateNamesTheField_data();
    void validateNamesTheField();
    void tokenIsShownOnceAndStoredOnApply();
    void refusedStoredSettingsAreNamed();
    void valuesRoundTripThroughTheStore();
    void sectionInTheDialog();

private:
    template<typename T> T *child(const char *name) { return m_section->findChild<T *>(QLatin1String(name)); }
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<QApiSettingsSection> m_section;
};

void tst_QApiSettingsSection::init()
{
    QVERIFY(m_dir.isValid());
    QFile::remove(m_dir.filePath("VelMs.ini"));
    m_store = std::make_unique<SettingsStore>(m_dir.filePath("VelMs.ini"));
    m_section = std::make_unique<QApiSettingsSection>(nullptr);
    m_section->load(*m_store);
}

void tst_QApiSettingsSection::validateNamesTheField_data()
{
    QTest::addColumn<QString>("bind");
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("webhookUrl");
    QTest::addColumn<QString>("problemStart"); // empty: valid
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("allowPlain");
    QTest::newRow("defaults") << "127.0.0.1" << false << ""
                              << "" << false << false;
    QTest::newRow("any address") << "0.0.0.0" << false << ""
                                 << "" << false << false;
    QTest::newRow("host name") << "localhost" << false << ""
                               << "监听地址" << false << false;
    QTest::newRow("IPv6") << "::1" << false << ""
                          << "监听地址" << false << false;
    QTest::newRow("HTTPS without files") << "10.0.0.5" << true << ""
                                         << "证书文件" << false << false;
    QTest::newRow("webhook ftp") << "127.0.0.1" << false << "ftp://x/hook"
                                 << "Webhook 地址" << false << false;
    QTest::newRow("webhook without host") << "127.0.0.1" << false << "http://"
                                          << "Webhook 地址" << false << false;
    QTest::newRow("webhook http") << "127.0.0.1" << false << "http://10.0.0.9:8080/alarm"
                                  << "" << false << false;
    // With the API on, an address beyond this computer needs HTTPS or the explicit permission.
    QTest::newRow("on, LAN, plain") << "10.0.0.5" << false << ""
                                    << "监听地址 10.0.0.5 不是本机地址" << true << false;
    QTest::newRow("on, every address, plain") << "0.0.0.0" << false << ""
                                              << "监听地址 0.0.0.0 不是本机地址" << true << false;
    QTest::newRow("on, LAN, plain allowed") << "10.0.0.5" << false << ""
                                            << "" << true << true;
    QTest::newRow("on, loopback, plain") << "127.0.0.1" << false << ""
                                         << "" << true << false;
}

void tst_QApiSettingsSection::validateNamesTheField()
{
    QFETCH(QString, bind);
    QFETCH(bool, https);
    QFETCH(QString, webhookUrl);
    QFETCH(QString, problemStart);
    QFETCH(bool, enabled);
    QFETCH(bool, allowPlain);
    child<QCheckBox>("chkApiEnabled")->setChecked(enabled);
    child<QCheckBox>("chkApiAllowPlainHttp")->setChecked(allowPlain);
    child<QLineEdit>("editApiBind")->setText(bind);
    child<QCheckBox>("chkApiHttps")->setChecked(https);
    child<QCheckBox>("chkAlarmWebhook")->setChecked(!webhookUrl.isEmpty());
    child<QLineEdit>("editAlarmWebhookUrl")->setText(webhookUrl);
    const QString problem = m_section->validate();
    if (problemStart.isEmpty())
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    else
        QVERIFY2(problem.startsWith(problemStart), qPrintable(problem));
    // The warning stays in the section for as long as plain HTTP is allowed beyond this computer.
    const bool warned = enabled && allowPlain && !https && !QHostAddress(bind).isLoopback();
    QCOMPARE(!child<QLabel>("labApiPlainHttpWarning")->isHidden(), warned);
}

void tst_QApiSettingsSection::refusedStoredSettingsAreNamed()
{
    // A settings file edited by hand: the API on beyond loopback, plain. The server does not start on it, and the
    // section says why and how to fix it.
    m_store->setValue("api/enabled", true);
    m_store->setValue("api/bindAddress", QStringLiteral("10.0.0.5"));
    QApiSettingsSection section(nullptr);
    section.load(*m_store);
    auto *refused = section.findChild<QLabel *>("labApiStoredRefused");
    QVERIFY(!refused->isHidden());
    QVERIFY2(refused->text().contains(QStringLiteral("HTTPS")), qPrintable(refused->text()));
    QVERIFY2(refused->text().contains(QStringLiteral("允许在此网络上使用明文 HTTP")), qPrintable(refused->text()));
    // Allowed explicitly: nothing refused, the warning instead.
    m_store->setValue("api/allowPlainHttp", true);
    QApiSettingsSection allowed(nullptr);
    allowed.load(*m_store);
    QVERIFY(allowed.findChild<QLabel *>("labApiStoredRefused")->isHidden());
    QVERIFY(!allowed.findChild<QLabel *>("labApiPlainHttpWarning")->isHidden());
}

void tst_QApiSettingsSection::tokenIsShownOnceAndStoredOnApply()
{
    // No token yet: one is made and shown, copyable, but stored only on apply.
    auto *token = child<QLineEdit>("editToken");
    const QString shown = token->text();
    QCOMPARE(shown.size(), 43);
    QVERIFY(child<QPushButton>("btnCopyToken")->isEnabled());
    QVERIFY(!m_store->contains("api/token"));
    QTest::mouseClick(child<QPushButton>("btnCopyToken"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), shown);
    m_section->apply(*m_store);
    QCOMPARE(m_store->stringValue("api/token"), shown);

    // Opened again: the stored token is not shown, nor copyable.
    QApiSettingsSection again(nullptr);
    again.load(*m_store);
    auto *token2 = again.findChild<QLineEdit *>("editToken");
    QVERIFY(!token2->text().contains(shown));
    QVERIFY(!again.findChild<QPushButton *>("btnCopyToken")->isEnabled());
    // Renewing shows a new one; applying replaces the stored one.
    QTest::mouseClick(again.findChild<QPushButton *>("btnRenewToken"), Qt::LeftButton);
    const QString renewed = token2->text();
    QCOMPARE(renewed.size(), 43);
    QVERIFY(renewed != shown);
    again.apply(*m_store);
    QCOMPARE(m_store->stringValue("api/token"), renewed);
    // The file is the owner's alone.
    QCOMPARE(QFile::permissions(m_store->fileName()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

void tst_QApiSettingsSection::valuesRoundTripThroughTheStore()
{
    child<QCheckBox>("chkApiEnabled")->setChecked(true);
    child<QLineEdit>("editApiBind")->setText("0.0.0.0");
    child<QSpinBox>("spinApiPort")->setValue(9100);
    child<QCheckBox>("chkApiAllowPlainHttp")->setChecked(true);
    child<QCheckBox>("chkAlarmJournal")->setChecked(true);
    child<QSpinBox>("spinAlarmHoldOff")->setValue(30);
    m_section->apply(*m_store);
    QApiSettingsSection again(nullptr);
    again.load(*m_store);
    QVERIFY(again.findChild<QCheckBox *>("chkApiEnabled")->isChecked());
    QCOMPARE(again.findChild<QLineEdit *>("editApiBind")->text(), QStringLiteral("0.0.0.0"));
    QCOMPARE(again.findChild<QSpinBox *>("spinApiPort")->value(), 9100);
    QVERIFY(again.findChild<QCheckBox *>("chkApiAllowPlainHttp")->isChecked());
    QVERIFY(!again.findChild<QLabel *>("labApiPlainHttpWarning")->isHidden());
    QVERIFY(again.findChild<QCheckBox *>("chkAlarmJournal")->isChecked());
    QCOMPARE(again.findChild<QSpinBox *>("spinAlarmHoldOff")->value(), 30);
}

// The section as the operator sees it, inside the 系统设置 dialog (also what the screenshots are taken of).
void tst_QApiSettingsSection::sectionInTheDialog()
{
    QSystemSettingsDlg dlg(*m_store);
    dlg.addSection(new QApiSettingsSection(nullptr));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.sections().size(), 1);
    QCOMPARE(dlg.sections().at(0)->title(), QStringLiteral("控制接口"));
    const int holdMs = qEnvironmentVariableIntValue("VELMS_SHOW_MS");
    if (holdMs > 0)
        QTest::qWait(holdMs);
    QVERIFY(dlg.applyAll());
    QVERIFY(m_store->contains("api/token"));
}

QTEST_MAIN(tst_QApiSettingsSection)
#include "tst_QApiSettingsSection.moc"
