#pragma once

// Pure pieces of the control API: JSON of the library's records, checking of request bodies, error bodies,
// the metrics text. No sockets, no library objects: the server and the fuzzer call these.

#include "VelHalDef.h"
#include "alarms/QAlarmModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <string>

namespace ApiJson {

// The largest request body accepted (413 beyond).
constexpr int MaxBodyBytes = 64 * 1024;
// Header lines of one request in total (names and values); beyond: 431.
constexpr int MaxHeaderBytes = 8 * 1024;
// JSON nesting is refused beyond this depth: every body the API takes is one flat object.
constexpr int MaxNestingDepth = 8;

struct Error
{
    int status = 0;
    QString code;
    QString field;
    QString message;
};

// {"error":{"status":...,"code":...,"field":...,"message":...}}
QByteArray errorBody(const Error &error);
Error error(int status, const QString &code, const QString &message, const QString &field = QString());

// ISO 8601 with the offset of the instant's own zone, e.g. "2026-12-21T09:30:05+08:00" ("+00:00" at UTC).
QString isoTime(const QDateTime &instant);
// An ISO 8601 date-time with or without offset (without: local time); invalid on anything else.
QDateTime parseIsoTime(const QString &text);

// The body as one JSON object: false with a 400 (malformed_json) or 413 error otherwise.
bool parseObject(const std::string &body, QJsonObject *out, Error *err);

// All fields of a configuration by their key names; addresses as dotted text.
QJsonObject configToJson(const BS_CONFIG &cfg);
// The same object written straight as compact JSON text (the station list writes a thousand of them: building
// QJsonObjects first costs tens of milliseconds there).
void appendConfigJson(QByteArray &out, const BS_CONFIG &cfg);
// A JSON string literal of the text, quotes included.
void appendJsonString(QByteArray &out, const QString &text);

// Applies a partial configuration to a copy of `current` for a device of `devType`: every field is checked
// (known, shown by that type's dialog, of the right type, in the dialog's range) before anything changes.
// True with `next` and the changed field names, or false with a 400 error naming the field.
bool applyConfigPatch(const QJsonObject &patch, int devType, const BS_CONFIG &current, BS_CONFIG *next,
                      QStringList *changed, Error *err);

// Call-control status and the two booleans of the API: talk = send, listen = receive.
bool statusTalks(int status);
bool statusListens(int status);
int statusOf(bool talk, bool listen);

struct TerminalRecord
{
    int id = 0;
    QString name;
    int status = TERMINAL_CALL_UNREGISTERED;
};
QJsonObject terminalToJson(const TerminalRecord &t);

// A terminal ID the call control can address (1-255); else a 400 out_of_range naming the range and "id".
bool checkTerminalId(qint64 id, Error *err);
// {"id": 1..255, "name": at most 64 characters}.
bool parseNewTerminal(const QJsonObject &body, int *id, QString *name, Error *err);
// {"talk"?: bool, "listen"?: bool}, at least one: the status after applying it to `current` (a status outside
// 1-4, unregistered included, counts as neither).
bool parseTerminalPatch(const QJsonObject &body, int current, int *next, Error *err);
// A terminal's change: {"talk"?: bool, "listen"?: bool, "name"?: at most 64 characters}, at least one.
struct TerminalChange
{
    bool switches = false; // talk or listen named
    int status = 0; // the status after it (when switches)
    bool renames = false;
    QString name;
};
bool parseTerminalChange(const QJsonObject &body, int current, TerminalChange *change, Error *err);
// The most terminals one bulk write names (every ID the call control addresses).
constexpr int MaxBulkTerminals = 255;
struct TerminalBulkItem
{
    int id = 0;
    QJsonObject change; // checked by parseTerminalChange once the terminal's state is known
};
// {"terminals": [{"id": 1..65535, talk/listen/name...}, ...]}: 1 to MaxBulkTerminals distinct ids. Errors
// name the item ("terminals[3].id").
bool parseTerminalBulk(const QJsonObject &body, QVector<TerminalBulkItem> *items, Error *err);
// {"on": bool}
bool parseRecordingSwitch(const QJsonObject &body, bool *on, Error *err);

// An alarm of the library's list: id, kind name, subject, texts, state and the times of each step.
QJsonObject alarmToJson(const VelAlarm &alarm);
// "active", "acknowledged" or "cleared".
QString alarmStateName(VelAlarm::State state);
// The most alarms one acknowledgement names.
constexpr int MaxAlarmIds = 1000;
// {} (every active alarm) or {"ids": [id, ...]} with 1 to MaxAlarmIds distinct ids (each 1 or more).
bool parseAlarmAcknowledge(const QJsonObject &body, QVector<quint64> *ids, bool *all, Error *err);

// A path segment that must be a number in [min, max].
bool parseIdSegment(const std::string &text, int min, int max, int *value);
// A serial as a path segment: 1 to 27 letters and digits.
bool isSerialSegment(const std::string &text);

// A recording's id: "<DevID>.<Type>.<ZoneMagic>.<GroupID>.<yyyyMMddhhmmss>".
struct RecordingKey
{
    int devId = 0;
    int type = 0;
    int zoneMagic = 0;
    int groupId = 0;
    QString indexTime; // "yyyy-MM-dd hh:mm:ss"
};
QString recordingId(const RecordingKey &key);
bool parseRecordingId(const QString &id, RecordingKey *key);

// The 44-byte header of a WAV file holding `dataBytes` of 16 kHz 16-bit mono PCM.
QByteArray wavHeader(quint32 dataBytes);

} // namespace ApiJson
