#pragma once

#include <QHash>
#include <QString>

// The texts the history views show for the library's names: configuration keys as the dialogs label them,
// kinds of entry, restore lines and their outcomes.
namespace HistoryTexts {

// A configuration key, a setting's key or another recorded field by the name the operator knows it by; a key
// nobody named comes back as it is.
QString fieldName(const QString &key);
// A setting's key ("recording/offAlarmMinutes") by its label in 系统设置; empty when the key has none.
QString settingName(const QString &key);
// What an entry is about, as shown: a device as "name（serial）" when names (serial, upper case → name) knows
// it, a setting by its label, an acknowledged alarm by its kind and its device.
QString objectText(const QString &kind, const QString &object, const QHash<QString, QString> &names);
// A serial with its name beside it ("演播室（0A0B…）"), or the serial alone when the name is unknown.
QString deviceText(const QString &serial, const QHash<QString, QString> &names);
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
