#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

// The language of the interface. Chinese is the source of every text and the default; English comes from
// the translation compiled into the program. Setting "ui/language": "zh", "en" or "auto" (the default:
// English on a system whose locale is English, Chinese on any other).
namespace UiLanguage {

enum class Language { Chinese, English };

constexpr const char *SettingKey = "ui/language";

// A value outside the three falls back to "auto"; *valid (when given) tells whether it was one of them.
Language choose(const QString &setting, const QLocale &system, bool *valid = nullptr);

// Installs the program's translation and Qt's own texts in the language on app (kept until it quits).
// False when the English translation could not be loaded (the interface then stays Chinese).
bool install(QCoreApplication &app, Language language);

// The language installed last (Chinese before any install).
Language current();

// choose() with the settings store's value and the system locale, then install(). Bad values of the setting
// are reported by the store like any other.
Language installFromSettings(QCoreApplication &app);

} // namespace UiLanguage
