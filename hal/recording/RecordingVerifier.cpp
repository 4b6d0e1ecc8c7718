/*
 * Compares a data directory with its manifests and collects every difference as a Finding rather
 * than stopping at the first. verify first walks the manifests in name order, checking signature
 * and link of each and building a table of the files that should exist; it then hashes those files
 * and last looks for voice files the table lacks. The table must be complete before the files are
 * judged, since a later manifest can replace or remove an earlier entry. Only a missing
 * precondition, such as no public key, sets error and ends the run early.
 */
#include "RecordingVerifier.h"

#include "RecordingDigest.h"
#include "RecordingManifest.h"
#include "RecordingSeal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include <sodium.h>

#include <vector>

namespace RecordingVerifier {

namespace {
constexpr char VoiceFolder[] = "voice";
constexpr qint64 ReadChunk = 1 << 20;

// ok tells a failure from a file that is merely empty, as both give an empty array. A file above
// max counts as a failure.
QByteArray readBounded(const QString &path, qint64 max, bool *ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly) && f.size() <= max;
    return *ok ? f.read(max) : QByteArray();
}

// Kinds not named here count as chain findings in the exit code, so a new file kind has to be
// added.
bool isFileKind(Kind k)
{
    return k == Kind::Missing || k == Kind::Altered || k == Kind::Truncated || k == Kind::Unlisted;
}
}

// The codes are combined as bits: one missing file and one broken link give 1 | 2 = 3, and more of
// the same change nothing. An error gives 4 alone, whatever was found.
int Report::exitCode() const
{
    if (!error.isEmpty())
        return ExitCannotCheck;
    int code = ExitClean;
    for (const Finding &f : findings)
        code |= isFileKind(f.kind) ? ExitFileFindings : ExitChainFindings;
    return code;
}

QString kindText(Kind kind)
{
    // Without a default case, a compiler that checks switches over enums can point out a kind left
    // out.
    switch (kind) {
    case Kind::Missing:
        return QStringLiteral("missing");
    case Kind::Altered:
        return QStringLiteral("altered");
    case Kind::Truncated:
        return QStringLiteral("truncated");
    case Kind::Unlisted:
        return QStringLiteral("unlisted");
    case Kind::BadSignature:
        return QStringLiteral("bad-signature");
    case Kind::BrokenLink:
        return QStringLiteral("broken-link");
    case Kind::Unreadable:
        return QStringLiteral("unreadable");
    }
    return QString();
}

// Reads in chunks of 1 MiB, so memory use does not grow with the recording. size is set only on
// success; a read error midway gives an empty text, not the hash of a part.
QString fileSha256(const QString &path, qint64 *size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // The recorder's own hash, so that both agree by construction and the check runs as fast as it can.
    RecordingDigest digest;
    if (!digest.isValid())
        return QString();
    std::vector<char> buffer(ReadChunk);
    qint64 total = 0;
    for (;;) {
        const qint64 n = f.read(buffer.data(), ReadChunk);
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        digest.add(buffer.data(), n);
        total += n;
    }
    *size = total;
    return digest.finish();
}

Report verify(const QString &dataDir, const QString &publicKeyFile)
{
    Report report;
    if (sodium_init() < 0) {
        report.error = QStringLiteral("the crypto library did not start");
        return report;
    }
    // Absolute, so that the names it reports are relative to it whichever way it was given.
    const QDir data(QFileInfo(dataDir).absoluteFilePath());
    if (dataDir.isEmpty() || !data.exists()) {
        report.error = QStringLiteral("no data directory %1").arg(dataDir);
        return report;
    }
    const QString keyPath
        = publicKeyFile.isEmpty() ? data.filePath(QLatin1String(RecordingSeal::PublicKeyFile)) : publicKeyFile;
    bool ok = false;
    const QByteArray publicKey = readBounded(keyPath, 4096, &ok);
    if (!ok) {
        report.error = QStringLiteral("cannot read the public key %1").arg(keyPath);
        return report;
    }

    const QString folder = data.filePath(QLatin1String(RecordingManifest::Folder));
    const QString prefix = QLatin1String(RecordingManifest::Folder) + QLatin1Char('/');
    // The latest listing of each path, from the validly signed manifests.
    QHash<QString, RecordingManifest::Entry> listed;
    // What the next manifest is compared with: the raw bytes, since the link is a hash over them,
    // plus number and name.
    QByteArray previousBytes;
    int previousSequence = 0;
    QString previousName;
    bool havePrevious = false;
    for (const QString &name : RecordingManifest::list(folder)) {
        ++report.manifests;
        const QString rel = prefix + name;
        const QByteArray bytes = readBounded(QDir(folder).filePath(name), RecordingManifest::MaxBytes, &ok);
        RecordingManifest::Manifest m;
        QString why;
        if (!ok || !RecordingManifest::decode(bytes, &m, &why)) {
            report.findings.append({ Kind::Unreadable, rel, ok ? why : QStringLiteral("cannot be read") });
            // What follows cannot link to it; its bytes are still what the next one names.
            previousBytes = bytes;
            previousName = name;
            havePrevious = true;
            // An undecoded manifest has no known number, so -1 switches off the number check for
            // the next one; the hash check still applies.
            previousSequence = -1;
            continue;
        }
        const QByteArray signature
            = readBounded(QDir(folder).filePath(name + QLatin1String(RecordingSeal::SignatureSuffix)), 4096, &ok);
        // A signature file that is absent, unopenable or above 4096 bytes is reported the same
        // way.
        const QString sigWhy = ok ? RecordingSeal::verify(bytes, signature, publicKey) : QStringLiteral("no signature");
        if (!sigWhy.isEmpty())
            report.findings.append({ Kind::BadSignature, rel, sigWhy });
        if (!havePrevious) {
            // A whole chain starts with number 1 and names nothing before it; anything else means
            // its beginning is not there.
            if (!m.previous.isEmpty() || m.sequence != 1)
                report.findings.append(
                    { Kind::BrokenLink, rel,
                      QStringLiteral("the first manifest present is number %1 and names %2: "
                                     "the ones before it are gone")
                          .arg(m.sequence)
                          .arg(m.previousName.isEmpty() ? QStringLiteral("none") : m.previousName) });
        } else {
            const QString previousHash = RecordingSeal::sha256Hex(previousBytes);
            // At most one link finding per manifest: the number is looked at only when the hash
            // fits. Number 5 correctly naming the bytes of number 3 is still reported.
            if (m.previous != previousHash)
                report.findings.append(
                    { Kind::BrokenLink, rel,
                      QStringLiteral("names %1 (%2) before it, but %3 is there with another hash")
                          .arg(m.previousName.isEmpty() ? QStringLiteral("none") : m.previousName,
                               m.previous.isEmpty() ? QStringLiteral("-") : m.previous.left(16), previousName) });
            else if (previousSequence >= 0 && m.sequence != previousSequence + 1)
                report.findings.append(
                    { Kind::BrokenLink, rel,
                      QStringLiteral("number %1 follows number %2").arg(m.sequence).arg(previousSequence) });
        }
        // Done for a badly signed manifest too, so that the next one is checked against its real
        // neighbour and one bad signature does not also show up as a broken link.
        previousBytes = bytes;
        previousName = name;
        previousSequence = m.sequence;
        havePrevious = true;
        // Entries of a badly signed manifest stay out of the table, so a voice file listed nowhere
        // else is reported as unlisted.
        if (!sigWhy.isEmpty())
            continue;
        // insert replaces an earlier entry for the same path. Files go before removals, so a path
        // in both lists of one manifest ends up removed.
        for (const RecordingManifest::Entry &e : qAsConst(m.files))
            listed.insert(e.path, e);
        // A deletion the recorder listed accounts for the file; a later listing (reopened) counts again.
        for (const RecordingManifest::Removal &r : qAsConst(m.removed))
            listed.remove(r.path);
    }

    // Every listed file, in path order so that the report reads the same each run.
    QStringList paths = listed.keys();
    // QHash gives its keys in no fixed order.
    std::sort(paths.begin(), paths.end());
    for (const QString &path : qAsConst(paths)) {
        const RecordingManifest::Entry &e = listed[path];
        const QString full = data.filePath(path);
        ++report.filesChecked;
        if (!QFileInfo(full).isFile()) {
            report.findings.append({ Kind::Missing, path, QString() });
            continue;
        }
        qint64 size = 0;
        // The size decides before the hash: with 1000 bytes listed, 400 found is truncated and
        // 1200 is altered; only at exactly 1000 does the hash decide.
        const QString hash = fileSha256(full, &size);
        if (hash.isEmpty())
            report.findings.append({ Kind::Missing, path, QStringLiteral("cannot be read") });
        else if (size < e.size)
            report.findings.append({ Kind::Truncated, path, QStringLiteral("%1 of %2 bytes").arg(size).arg(e.size) });
        else if (size > e.size)
            report.findings.append(
                { Kind::Altered, path, QStringLiteral("%1 bytes, %2 listed").arg(size).arg(e.size) });
        else if (hash != e.sha256)
            report.findings.append({ Kind::Altered, path, QStringLiteral("content differs from its hash") });
    }
    // Every file of the voice folder is in some manifest.
    QStringList unlisted;
    // Hidden and System are asked for so that files a plain listing leaves out are reported as
    // well.
    QDirIterator it(data.filePath(QLatin1String(VoiceFolder)), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The lookup is by exact text, so the path must have the manifests' form, relative to the
        // data directory. A file whose removal was listed but which is still there is no longer in
        // the table and counts as unlisted.
        const QString rel = data.relativeFilePath(it.next());
        if (!listed.contains(rel))
            unlisted.append(rel);
    }
    std::sort(unlisted.begin(), unlisted.end());
    for (const QString &rel : qAsConst(unlisted))
        report.findings.append({ Kind::Unlisted, rel, QString() });
    return report;
}

} // namespace RecordingVerifier
