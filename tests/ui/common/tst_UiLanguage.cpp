/*
 * Checks how the user interface picks Chinese or English and that an installed translation really
 * changes the texts. The choice is tested first as a plain function of setting and system locale,
 * then by installing translators on the running application, and last through a settings file.
 * Translators belong to the one application object that the tests share, so tests that install
 * them clear them before and after; a leftover English one would break the next Chinese
 * expectation. One test reads the translation source file itself, so it also covers texts that no
 * table row names.
 */
#include "common/UiLanguage.h"
#include "settings/SettingsStore.h"
#include "support/TestAppDir.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

using UiLanguage::Language;

// Test columns are kept in a QVariant, which needs the enumeration declared as a metatype; without
// it the Language columns do not compile.
Q_DECLARE_METATYPE(UiLanguage::Language)

class tst_UiLanguage : public QObject
{
    Q_OBJECT
private slots:
    void choose_data();
    void choose();
    void englishReplacesTheChineseTexts_data();
    void englishReplacesTheChineseTexts();
    void everyChineseTextHasAnEnglishOne();
    void settingPicksTheLanguage_data();
    void settingPicksTheLanguage();

private:
    void removeTranslators();
};

// Finds translators as child objects of the application, so one with another parent would stay
// installed. findChildren returns a separate list, which is why deleting children inside the loop
// does not disturb the iteration.
void tst_UiLanguage::removeTranslators()
{
    for (QTranslator *t : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

void tst_UiLanguage::choose_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QLocale>("system");
    QTest::addColumn<Language>("language");
    QTest::addColumn<bool>("valid");

    const QLocale zh(QLocale::Chinese, QLocale::China);
    const QLocale en(QLocale::English, QLocale::UnitedKingdom);
    const QLocale de(QLocale::German, QLocale::Germany);
    QTest::newRow("auto on a Chinese system") << "auto" << zh << Language::Chinese << true;
    QTest::newRow("auto on an English system") << "auto" << en << Language::English << true;
    // Chinese is the default and not English: among the systems listed here only the English one
    // turns auto into English.
    QTest::newRow("auto on another language stays Chinese") << "auto" << de << Language::Chinese << true;
    QTest::newRow("auto on the C locale stays Chinese") << "auto" << QLocale::c() << Language::Chinese << true;
    // An empty setting counts as valid. It follows the system without being reported as a mistake.
    QTest::newRow("missing means auto") << "" << en << Language::English << true;
    QTest::newRow("en on a Chinese system") << "en" << zh << Language::English << true;
    QTest::newRow("zh on an English system") << "zh" << en << Language::Chinese << true;
    // On a Chinese system English can only come from the setting, so this row fails if " EN " is
    // taken for an unknown value.
    QTest::newRow("case and blanks are forgiven") << " EN " << zh << Language::English << true;
    // An unknown value still yields a usable language, the one auto would give, and the flag alone
    // tells the caller about it.
    QTest::newRow("unknown value falls back to auto") << "fr" << en << Language::English << false;
    // The setting has to be a code, not a language's name, so "english" does not select English.
    QTest::newRow("unknown value on a Chinese system") << "english" << zh << Language::Chinese << false;
}

void tst_UiLanguage::choose()
{
    QFETCH(QString, setting);
    QFETCH(QLocale, system);
    QFETCH(Language, language);
    QFETCH(bool, valid);
    // Starts as the opposite of the expected value, so a call that leaves the flag untouched
    // fails.
    bool wasValid = !valid;
    QCOMPARE(UiLanguage::choose(setting, system, &wasValid), language);
    QCOMPARE(wasValid, valid);
}

void tst_UiLanguage::englishReplacesTheChineseTexts_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("english");

    // The context is part of the lookup key, so the rows use different ones: a model class, the
    // name used for namespace texts, and a dialog whose text comes from a form.
    QTest::newRow("device list state") << "QBsListModel"
                                       << "在线"
                                       << "Online";
    QTest::newRow("device type (namespace texts)") << "DevCfg"
                                                   << "无线主机"
                                                   << "Wireless base";
    QTest::newRow("form text from a .ui") << "QBsListDlg"
                                          << "刷新"
                                          << "Refresh";
    QTest::newRow("placeholder kept") << "QBsListModel"
                                      << "%1秒前"
                                      << "%1 s ago";
}

// Looks the same text up with no translator, with English and with Chinese installed. The first
// and last expect the source text itself, because translate returns its source when no translator
// knows it.
void tst_UiLanguage::englishReplacesTheChineseTexts()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, english);

    removeTranslators();
    // translate takes char pointers, so the bytes are held in named arrays that outlive all three
    // lookups.
    const QByteArray ctx = context.toUtf8();
    const QByteArray src = source.toUtf8();
    // Proves the starting point; with a translator left over from before, the English comparison
    // could pass without the install below.
    QCOMPARE(QCoreApplication::translate(ctx.constData(), src.constData()), source);
    QVERIFY(UiLanguage::install(*qApp, Language::English));
    QCOMPARE(QCoreApplication::translate(ctx.constData(), src.constData()), english);
    removeTranslators();
    // Choosing Chinese has to report success too, although the texts stay as they are in the
    // source.
    QVERIFY(UiLanguage::install(*qApp, Language::Chinese));
    QCOMPARE(QCoreApplication::translate(ctx.constData(), src.constData()), source);
    removeTranslators();
}

// A Chinese text without a finished English one would show Chinese to an engineer who cannot read it; a
// translation that lost a placeholder would show "%1" or drop the number.
void tst_UiLanguage::everyChineseTextHasAnEnglishOne()
{
    QFile file(QStringLiteral(VELMS_TS_FILE));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QXmlStreamReader xml(&file);
    // U+4E00 to U+9FFF holds the common Chinese characters. A text with nothing but full-width
    // punctuation does not count as Chinese.
    const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    // One digit only, so %12 would be compared as %1.
    const QRegularExpression placeholder(QStringLiteral("%\\d"));
    QString context;
    QString source;
    QStringList problems;
    int texts = 0;
    // Relies on the order in the file: a context's name precedes its messages and a source
    // precedes its translation, so both variables are current when a translation is reached.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // Has to be read before readElementText, which moves the reader off the start element
            // and so away from its attributes.
            const bool unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            const QString text = xml.readElementText();
            if (!source.contains(chinese))
                continue;
            ++texts;
            QStringList wanted;
            QStringList got;
            for (auto it = placeholder.globalMatch(source); it.hasNext();)
                wanted << it.next().captured();
            for (auto it = placeholder.globalMatch(text); it.hasNext();)
                got << it.next().captured();
            // Sorted because a translation may reorder its placeholders: %2 before %1 is accepted
            // for %1 before %2. Repeats stay in the lists, so %1 used twice instead of once is a
            // difference.
            wanted.sort();
            got.sort();
            if (unfinished || text.isEmpty() || text.contains(chinese) || wanted != got)
                problems << context + QLatin1String(": ") + source + QLatin1String(" -> ") + text;
        }
    }
    // atEnd is also true after a parse error, so without this check a broken file would pass on
    // the part read before the break.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // A file without Chinese texts would leave the problem list empty as well and pass for the
    // wrong reason.
    QVERIFY(texts > 0);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void tst_UiLanguage::settingPicksTheLanguage_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("text");

    QTest::newRow("en") << "en" << Language::English << "Offline";
    QTest::newRow("zh") << "zh" << Language::Chinese << "离线";
}

// Goes from a stored value to a translated text: the value is written to a store in the test's
// directory, the store is made the shared one, and installFromSettings, which is given only the
// application, has to find it there.
void tst_UiLanguage::settingPicksTheLanguage()
{
    QFETCH(QString, setting);
    QFETCH(Language, language);
    QFETCH(QString, text);

    TestAppDir dir(TestAppDir::WithoutDatabase);
    SettingsStore store(dir.path() + QStringLiteral("/VelMs.ini"));
    store.setValue(QLatin1String(UiLanguage::SettingKey), setting);
    SettingsStore::setShared(&store);
    removeTranslators();
    QCOMPARE(UiLanguage::installFromSettings(*qApp), language);
    // The shared pointer refers to a local object, so it is taken back before store goes out of
    // scope.
    SettingsStore::setShared(nullptr);
    QCOMPARE(QCoreApplication::translate("QBsListModel", "离线"), text);
    removeTranslators();
}

QTEST_MAIN(tst_UiLanguage)
#include "tst_UiLanguage.moc"
