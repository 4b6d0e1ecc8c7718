#pragma once

// The site file: one versioned JSON document with everything the program knows of a site (each device's
// last reported configuration, the terminals, the map placements, the name table, the settings without
// secrets). Pure functions: a snapshot to bytes and back. Reading checks every value where it enters, so
// that a restore never starts from a half-understood file.

#include "VelHalApiGlobal.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

struct SiteDevice
{
    QString serial;
    int type = 0;
    QString name;
    QMap<QString, QString> fields; // key -> value text (decimal, or dotted for addresses)
};

struct SiteTerminal
{
    int id = 0;
    QString name;
    int status = 1; // a TERMINAL_CALL_STATUS value
};

struct SitePlacement
{
    QString serial;
    int x = 0, y = 0, width = 0, height = 0;
    QString onlineImage, offlineImage, maintenanceImage;
    int useStatus = 1;
    QString name;
    bool operator==(const SitePlacement &o) const;
    bool operator!=(const SitePlacement &o) const { return !(*this == o); }
};

struct SiteSnapshot
{
    QString exportedAt; // ISO 8601, informative only
    QList<SiteDevice> devices;
    QList<SiteTerminal> terminals;
    QList<SitePlacement> placements;
    QList<QPair<QString, QString>> nameTable; // serial, name
    QMap<QString, QVariant> settings;
    // Whether the file carried a name table and settings at all: a file without them leaves both alone on
    // restore, while an empty one empties them.
    bool hasNameTable = false;
    bool hasSettings = false;
    // Secret settings an older file carried, left out when it was read (never restored).
    QStringList ignoredSecrets;
    // Stored terminals a snapshot could not include because their ID is outside 1-255 (a file may not carry
    // them: the call control cannot address them). Never written to the file; the exporter names them.
    QList<SiteTerminal> terminalsLeftOut;
};

namespace SiteFile {

constexpr int FormatVersion = 1;
// Bounds of what a file may hold: a site is at most the registry's 1000 stations; everything larger is
// not a file this program wrote.
constexpr qint64 MaxFileBytes = 8 * 1024 * 1024;
// Arrays and objects nest four deep in a written file; more is refused before anything is built.
constexpr int MaxNesting = 16;
constexpr int MaxDevices = 1000;
constexpr int MaxTerminals = 256;
constexpr int MaxPlacements = 1000;
constexpr int MaxNameEntries = 10000;
constexpr int MaxSettings = 1000;
constexpr int MaxTextLength = 256;
constexpr int MaxSettingLength = 4096;
constexpr int MaxCoordinate = 100000;

VELHALAPI_EXPORT QByteArray toJson(const SiteSnapshot &snapshot);
// Reads a site file; false with a message naming the problem (in Chinese, for the operator), and `out`
// untouched, when anything in it is wrong: not JSON, another format or version, a value of the wrong type
// or out of range, an unknown key, too large, an image name that is a path.
VELHALAPI_EXPORT bool parse(const QByteArray &bytes, SiteSnapshot *out, QString *error);
// The checks of parse() on a document already read (parse() = size bound + JSON reader + this).
VELHALAPI_EXPORT bool parseDocument(const QJsonDocument &doc, SiteSnapshot *out, QString *error);
// Whether a settings key is never exported: secrets (tokens, passwords, keys, what the settings store marks
// secret: the alarm webhook's address) and the state this PC keeps for itself (SettingsStore::isLocalKey).
VELHALAPI_EXPORT bool isSecretKey(const QString &key);
// Whether `name` is a bare image file name (no folder, no way out of the image folder).
VELHALAPI_EXPORT bool isPlainFileName(const QString &name);

} // namespace SiteFile
