#pragma once

#include <QString>

// The texts the history views show for the library's names: configuration keys as the dialogs label them,
// kinds of entry, restore lines and their outcomes.
namespace HistoryTexts {

QString fieldName(const QString &key);
QString kindName(const QString &kind);
QString restoreKindName(int kind);
QString presenceName(int presence);
QString outcomeName(int outcome);
// A field's value as the operator reads it (terminal statuses and switches by name where they have one).
QString valueText(const QString &key, const QString &value);
// Where an entry came from: the library's own name for this machine in the interface language, any other
// source as it was recorded.
QString sourceName(const QString &source);
// A restore entry's per-device result ("confirmed", "offline", ...) as shown.
QString restoreResultText(const QString &result);

} // namespace HistoryTexts
