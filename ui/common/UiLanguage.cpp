/*
 * Chooses the interface language from the stored setting and the system locale, installs the
 * translators it needs and keeps the outcome in one variable that current() returns.
 * installFromSettings() runs the whole chain. Install before building windows, since a text
 * already fetched with tr() does not change by itself.
 */
#include "UiLanguage.h"

#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcUiLanguage, "velms.ui.common.language")

namespace UiLanguage {

namespace {
// Set only where install() succeeds, so a failed switch leaves it as it was.
Language g_current = Language::Chinese;
} // namespace

Language current()
{
    return g_current;
}

Language choose(const QString &setting, const QLocale &system, bool *valid)
{
    const QString value = setting.trimmed().toLower();
    // Empty counts as valid and acts as "auto"; " EN " has already become "en" here.
    const bool known = value == QLatin1String("zh") || value == QLatin1String("en") || value == QLatin1String("auto")
        || value.isEmpty();
    if (valid)
        *valid = known;
    if (value == QLatin1String("zh"))
        return Language::Chinese;
    if (value == QLatin1String("en"))
        return Language::English;
    // Reached by "auto", empty and unknown values alike: a German system gets Chinese.
    return system.language() == QLocale::English ? Language::English : Language::Chinese;
}

bool install(QCoreApplication &app, Language language)
{
    // Parented to the application: they must outlive every window, and go with it.
    auto *qtTexts = new QTranslator(&app);
    const QString qtDir = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (language == Language::Chinese) {
        // The interface is Chinese: Qt's own texts (message-box buttons, context menus) must be too.
        if (qtTexts->load(QStringLiteral("qtbase_zh_CN"), qtDir))
            app.installTranslator(qtTexts);
        // Reached even when Qt's file did not load: the program's own texts are Chinese without a
        // translator.
        g_current = Language::Chinese;
        return true;
    }
    delete qtTexts;
    auto *own = new QTranslator(&app);
    if (!own->load(QStringLiteral(":/translations/velms_en.qm"))) {
        qCWarning(lcUiLanguage) << "English translation not found; the interface stays Chinese";
        delete own;
        return false;
    }
    app.installTranslator(own);
    g_current = Language::English;
    return true;
}

Language installFromSettings(QCoreApplication &app)
{
    const QString key = QLatin1String(SettingKey);
    const QString setting = SettingsStore::shared().stringValue(key, QStringLiteral("auto"), 16);
    bool valid = true;
    Language language = choose(setting, QLocale::system(), &valid);
    if (!valid)
        qCWarning(lcUiLanguage) << "ui/language must be zh, en or auto; using auto";
    // Only English can fail, so the fallback is Chinese.
    if (!install(app, language))
        language = Language::Chinese;
    return language;
}

} // namespace UiLanguage
