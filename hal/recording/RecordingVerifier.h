#pragma once

#include "VelHalApiGlobal.h"

#include <QList>
#include <QString>

// Checks a data directory's recordings against its signed manifests: walks the chain (each manifest signed by
// the site's key, each naming the one before by its SHA-256) and the files (each listed file there, as long and
// with the hash listed; every file of the voice folder listed in some manifest, the latest listing counting).
// Reads files only; bounded by the manifest bounds.
namespace RecordingVerifier {

enum class Kind {
    // Files.
    Missing,
    Altered, // same length, other content, or longer than listed
    Truncated, // shorter than listed
    Unlisted, // in the voice folder, in no (validly signed) manifest
    // The chain.
    BadSignature, // signature missing or not the key's; the manifest's entries are not trusted
    BrokenLink, // does not name the manifest before it (one removed, reordered or altered)
    Unreadable, // not a manifest of this format
};

struct Finding
{
    Kind kind;
    // The file or manifest, relative to the data directory.
    QString name;
    QString detail;
};

// Exit codes of velms-verify, also what exitCode() gives.
constexpr int ExitClean = 0;
constexpr int ExitFileFindings = 1; // files missing, altered, truncated or unlisted
constexpr int ExitChainFindings = 2; // the chain broken; 3 = both
constexpr int ExitCannotCheck = 4; // no data directory or no public key

struct Report
{
    QList<Finding> findings;
    int manifests = 0;
    int filesChecked = 0;
    // Set when nothing could be checked.
    QString error;
    int exitCode() const;
};

// The public key defaults to the data directory's velms.pub; a site keeps its own copy and gives it here, since
// a key beside the files can be replaced with them.
VELHALAPI_EXPORT Report verify(const QString &dataDir, const QString &publicKeyFile = QString());
// "missing", "altered", … as velms-verify prints them.
VELHALAPI_EXPORT QString kindText(Kind kind);
// Hex SHA-256 of a file and its size read; empty when it cannot be read.
VELHALAPI_EXPORT QString fileSha256(const QString &path, qint64 *size);

} // namespace RecordingVerifier
