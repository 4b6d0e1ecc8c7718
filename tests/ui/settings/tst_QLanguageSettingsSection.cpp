/*
 * Drives the language section against a SettingsStore in a temporary directory, then follows its
 * result into UiLanguage. One test loads a stored text and checks the combo box; another applies a
 * choice, reopens the file and installs the language from it, and the last checks the note beside
 * the box. Translators on the application and the shared store are process-wide state, so cleanup
 * resets both between tests.
 */
#include "settings/QLanguageSettingsSection.h"

#include "common/UiLanguage.h"
#include "settings/SettingsStore.h"

#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using UiLanguage::Language;

// Qt Test carries column values in a QVariant, so addColumn and QFETCH need the enum registered as
// a metatype.
Q_DECLARE_METATYPE(UiLanguage::Language)

// 语言 in 系统设置: the three choices round-trip through "ui/language", and the next start reads them.
class tst_QLanguageSettingsSection : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void loadShowsTheStoredChoice_data();
    void loadShowsTheStoredChoice();
    void theNextStartUsesTheChoice_data();
    void theNextStartUsesTheChoice();
    void noteSaysWhenTheChoiceTakesEffect();
};

void tst_QLanguageSettingsSection::cleanup()
{
    // findChildren returns a list of its own, so deleting the translators while looping does not
    // disturb it. One left installed would still translate texts in the next test.
    for (QTranslator *t : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    // theNextStartUsesTheChoice shares a store that is a local variable; this drops the pointer
    // before another test could use it.
    SettingsStore::setShared(nullptr);
}

void tst_QLanguageSettingsSection::loadShowsTheStoredChoice_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("absent is follow the system") << QString() << "auto";
    QTest::newRow("zh") << "zh"
                        << "zh";
    QTest::newRow("en") << "en"
                        << "en";
    QTest::newRow("auto") << "auto"
                          << "auto";
    // The blanks and the capitals are both ignored: " EN " selects the entry whose data is "en".
    QTest::newRow("case and blanks as the start reads them") << " EN "
                                                             << "en";
    QTest::newRow("unknown is auto, as at start") << "fr"
                                                  << "auto";
}

void tst_QLanguageSettingsSection::loadShowsTheStoredChoice()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("VelMs.ini"));
    if (!stored.isNull())
        store.setValue(QLatin1String(UiLanguage::SettingKey), stored);
    QLanguageSettingsSection section;
    section.load(store);
    auto *combo = section.findChild<QComboBox *>("comboLanguage");
    QVERIFY(combo);
    // An unknown stored value such as "fr" must not add a fourth entry.
    QCOMPARE(combo->count(), 3);
    // The item data is compared, not the visible text, so the check does not depend on the
    // interface language.
    QCOMPARE(combo->currentData().toString(), shown);
}

void tst_QLanguageSettingsSection::theNextStartUsesTheChoice_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << "en" << Language::English << "Offline";
    QTest::newRow("Chinese") << "zh" << Language::Chinese << "离线";
}

// What the start does (UiLanguage::installFromSettings) with what the section wrote.
void tst_QLanguageSettingsSection::theNextStartUsesTheChoice()
{
    QFETCH(QString, choice);
    QFETCH(Language, language);
    QFETCH(QString, text);
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("VelMs.ini"));
    {
        QLanguageSettingsSection section;
        section.load(store);
        auto *combo = section.findChild<QComboBox *>("comboLanguage");
        // findData returns -1 for a choice the box lacks, which would clear the selection and make
        // the stored value differ from the choice below.
        combo->setCurrentIndex(combo->findData(choice));
        section.apply(store);
    }
    SettingsStore reread(store.fileName());
    // With an empty fallback, a key that was never written cannot pass for a choice.
    QCOMPARE(reread.stringValue(QLatin1String(UiLanguage::SettingKey), QString(), 16), choice);
    SettingsStore::setShared(&reread);
    QCOMPARE(UiLanguage::installFromSettings(*qApp), language);
    // The Chinese text is the lookup key itself, and translate returns the key when no translator
    // has an entry. The English row is therefore the one that proves a translation was loaded.
    QCOMPARE(QCoreApplication::translate("QBsListModel", "离线"), text);
}

void tst_QLanguageSettingsSection::noteSaysWhenTheChoiceTakesEffect()
{
    // Fixes the language in use, which decides both which note is right and the language it is
    // written in.
    QVERIFY(UiLanguage::install(*qApp, Language::Chinese));
    QLanguageSettingsSection section;
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    auto *combo = section.findChild<QComboBox *>("comboLanguage");
    auto *note = section.findChild<QLabel *>("labLanguageNote");
    QVERIFY(combo && note);
    QVERIFY(note->isVisible());
    // The language in use: a change waits for the next start.
    combo->setCurrentIndex(combo->findData(QStringLiteral("zh")));
    QCOMPARE(note->text(), QStringLiteral("更改语言后，重新启动程序才生效。"));
    // Another language: this window stays as it is until then.
    combo->setCurrentIndex(combo->findData(QStringLiteral("en")));
    QCOMPARE(note->text(), QStringLiteral("重新启动程序后，界面切换为所选语言。"));
}

QTEST_MAIN(tst_QLanguageSettingsSection)
#include "tst_QLanguageSettingsSection.moc"
