#pragma once

#include "RecordingSeal.h"
#include "VelHalApiGlobal.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The signed manifests of the closed recordings, in the data directory's "manifests" folder: each lists the
// files closed since the one before (path relative to the data directory, size, SHA-256, first and last frame
// times) and names the one before by its SHA-256, so that the manifests form a chain that a removed, reordered
// or altered manifest breaks. Each has its minisign signature beside it.
namespace RecordingManifest {

constexpr char Folder[] = "manifests";
constexpr char Format[] = "velms-manifest/1";
// What a manifest may hold and weigh: bounds for a file read back, far above ten minutes of 500 talk paths.
constexpr int MaxEntries = 100000;
constexpr qint64 MaxBytes = 64 * 1024 * 1024;

struct Entry
{
    QString path;
    qint64 size = 0;
    QString sha256;
    qint64 firstFrameMs = 0;
    qint64 lastFrameMs = 0;
};

// A listed recording deleted since (retention, low space): accounted for, not missing.
struct Removal
{
    QString path;
    qint64 removedMs = 0;
    QString why;
};

struct Manifest
{
    int sequence = 0;
    QString created;
    // SHA-256 of the previous manifest's bytes and its file name; empty for the first.
    QString previous;
    QString previousName;
    QList<Entry> files;
    QList<Removal> removed;
};

VELHALAPI_EXPORT QByteArray encode(const Manifest &manifest);
// False, with why, for anything that is not a manifest of this format within the bounds.
VELHALAPI_EXPORT bool decode(const QByteArray &bytes, Manifest *manifest, QString *why);
// "<sequence, 8 digits>-<UTC time>.json": the names sort in the order of the chain.
VELHALAPI_EXPORT QString fileName(int sequence, const QDateTime &utc);
// The manifest files of `folder`, in the order of their names.
VELHALAPI_EXPORT QStringList list(const QString &folder);

// Writes the next manifest of the chain for `files` into dataDir's folder, with its signature (written
// first: a manifest never stands without one). Empty, or the problem (nothing is left half-written). name
// gets the file name.
VELHALAPI_EXPORT QString writeNext(const QString &dataDir, const RecordingSeal::Key &key, const QList<Entry> &files,
                                   const QList<Removal> &removed, const QDateTime &utcNow, QString *name);

} // namespace RecordingManifest
