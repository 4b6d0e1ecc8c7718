/*
 * Keeps an Ed25519 key pair on disk and uses it to sign and check byte contents. loadOrCreate
 * reads or makes the pair and hands out a Key; sign turns that Key and some content into a
 * four-line signature text; verify takes the content, that text and the public key file's text, so
 * it needs no Key. Nothing is remembered between calls, and loadOrCreate, sign and verify each
 * start libsodium themselves through ready(). Problems come back as text, where empty means
 * success, except that sign answers failure with an empty array.
 */
#include "RecordingSeal.h"

#include "QAppDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordingSeal {

namespace {
// Differs from KeyAlgorithm only in the case of the second letter, and startsWith compares case,
// so the two must not be swapped: verify expects this one in the signature and the other in the
// public key.
constexpr char SignatureAlgorithm[] = "ED"; // Ed25519 over the BLAKE2b-512 hash of the file
constexpr char KeyAlgorithm[] = "Ed";
constexpr char SecretHeader[] = "velms manifest signing key (Ed25519), keep private";
// Key files and signatures are a few lines; anything larger is not one.
constexpr qint64 MaxKeyFileBytes = 4096;
constexpr qint64 MaxSignatureBytes = 4096;

// sodium_init gives 0 on the first start and 1 when already started, so both count as ready.
bool ready()
{
    // Thread-safe and idempotent; -1 only when the system has no randomness source.
    return sodium_init() >= 0;
}

// Gives an empty array with why set when the file cannot be opened or is too large; an empty file
// gives an empty array too, but leaves why alone. The read is capped as well, in case the file
// grows after its size was taken.
QByteArray readSmall(const QString &path, qint64 max, QString *why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = f.errorString();
        return QByteArray();
    }
    if (f.size() > max) {
        *why = QStringLiteral("larger than %1 bytes").arg(max);
        return QByteArray();
    }
    return f.read(max);
}

// The old name is unlinked first because O_EXCL refuses one that exists. loadOrCreate gets here
// when QFileInfo::exists says no, which it also does for a symbolic link whose target is gone;
// unlink removes that link itself.
bool writeSecret(const QString &path, const QByteArray &data, QString *why)
{
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    // The data directory's mode for secrets (0600; 0660 in a directory its operators' group shares, whose every
    // operator's program signs), given at creation with O_EXCL: never readable by others, not even for a moment.
    const mode_t mode = mode_t(QAppDir::modes().secretMode());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The umask can take bits away from the mode given to open: 0660 under a umask of 022 arrives
    // as 0640. fchmod sets the exact mode, which a directory shared by a group depends on.
    bool ok = ::fchmod(fd, mode) == 0;
    qint64 done = 0;
    // write may take only part of the data, so the loop goes on from done. An interrupted call is
    // repeated; a return of 0 counts as failure, so the loop cannot spin without progress.
    while (ok && done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, std::size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    // fsync stands first in the condition so that it runs even after a failed write; success is
    // reported only once the key has been flushed, before anything is signed with it.
    ok = ::fsync(fd) == 0 && ok;
    if (!ok)
        *why = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return ok;
}

// QSaveFile writes to a temporary file and renames it on commit, so a reader finds the old text or
// the new one whole.
bool writePublic(const QString &path, const QByteArray &text, QString *why)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        *why = f.errorString();
        return false;
    }
    return true;
}

// The base64 line after the comment line, decoded; empty when absent or not base64.
QByteArray decodedLine(const QList<QByteArray> &lines, int index)
{
    if (index >= lines.size())
        return QByteArray();
    // trimmed() drops a carriage return left by an editor with CRLF line ends. Any other stray
    // character makes the decoding fail, and the callers' size checks then turn the empty result
    // down.
    const auto result
        = QByteArray::fromBase64Encoding(lines.at(index).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return result ? *result : QByteArray();
}
}

// Gives 64 lower-case digits. Hashes are compared as plain text elsewhere, so the letter case
// matters.
QString sha256Hex(const QByteArray &data)
{
    unsigned char out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(out, reinterpret_cast<const unsigned char *>(data.constData()),
                       static_cast<unsigned long long>(data.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), sizeof out).toHex());
}

// Bytes 01 02 03 04 05 06 07 08 become "0807060504030201".
QString keyIdText(const QByteArray &keyId)
{
    // minisign prints the 8 bytes as one little-endian 64-bit number.
    QByteArray reversed(keyId);
    std::reverse(reversed.begin(), reversed.end());
    return QString::fromLatin1(reversed.toHex().toUpper());
}

// The encoded part is 2 + 8 + 32 = 42 bytes, the size verify insists on. The same key must give
// the same text every time, since loadOrCreate compares it with the file to decide whether to
// rewrite.
QByteArray publicKeyText(const Key &key)
{
    return "untrusted comment: minisign public key " + keyIdText(key.keyId).toLatin1() + "\n"
        + (QByteArray(KeyAlgorithm) + key.keyId + key.publicKey).toBase64() + "\n";
}

// key is assigned only at the very end, so after a problem the caller's Key is as it was.
QString loadOrCreate(const QString &dir, Key *key)
{
    if (!ready())
        return QStringLiteral("the crypto library did not start");
    const QString secretPath = QDir(dir).filePath(QLatin1String(SecretKeyFile));
    const QString publicPath = QDir(dir).filePath(QLatin1String(PublicKeyFile));
    QString why;
    Key k;
    if (QFileInfo::exists(secretPath)) {
        const QByteArray text = readSmall(secretPath, MaxKeyFileBytes, &why);
        const QList<QByteArray> lines = text.split('\n');
        const QByteArray raw = decodedLine(lines, 1);
        // 8 bytes of key id and 64 of secret key make 72. A file that could not be read decodes to
        // nothing and fails here too, with the reason added. An existing but damaged key file is
        // reported and never replaced by a new pair.
        if (raw.size() != 8 + int(crypto_sign_SECRETKEYBYTES))
            return QStringLiteral("%1 is not a signing key file%2")
                .arg(secretPath, why.isEmpty() ? QString() : QStringLiteral(": ") + why);
        k.keyId = raw.left(8);
        k.secretKey = raw.mid(8);
        // libsodium's secret key ends with the public key, so the public key file is not needed to
        // load the pair and can be rebuilt from it below.
        k.publicKey = k.secretKey.right(int(crypto_sign_PUBLICKEYBYTES));
        // Someone widened the mode: the key goes back to the secret mode (its owner, or the sharing group).
        struct stat st;
        // Only bits beyond the secret mode count: with 0600 wanted, 0644 leaves 0044 over and is
        // reset, while 0400 leaves nothing and stays.
        const mode_t mode = mode_t(QAppDir::modes().secretMode());
        if (::stat(QFile::encodeName(secretPath).constData(), &st) == 0 && (st.st_mode & 0777 & ~mode) != 0
            && st.st_uid == ::geteuid())
            ::chmod(QFile::encodeName(secretPath).constData(), mode);
    } else {
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        k.keyId.resize(8);
        randombytes_buf(k.keyId.data(), 8);
        k.publicKey = QByteArray(reinterpret_cast<const char *>(pk), sizeof pk);
        k.secretKey = QByteArray(reinterpret_cast<const char *>(sk), sizeof sk);
        // Wipes the stack copy now that k holds the bytes.
        sodium_memzero(sk, sizeof sk);
        const QByteArray text = QByteArray(SecretHeader) + "\n" + (k.keyId + k.secretKey).toBase64() + "\n";
        if (!writeSecret(secretPath, text, &why))
            return QStringLiteral("cannot write %1: %2").arg(secretPath, why);
        // The manifests signed by an earlier key still verify with its public key, kept under its id.
        if (QFileInfo::exists(publicPath)) {
            const QByteArray old = decodedLine(readSmall(publicPath, MaxKeyFileBytes, &why).split('\n'), 1);
            // Bytes 2 to 9 of the 42 are the key id, after the two algorithm letters. Must run
            // before the public key file is rewritten below, which would overwrite the old key.
            const QString oldId = old.size() == 42 ? keyIdText(old.mid(2, 8)) : QStringLiteral("unknown");
            QFile::rename(publicPath, QDir(dir).filePath(QStringLiteral("velms-%1.pub").arg(oldId)));
        }
    }
    const QByteArray wanted = publicKeyText(k);
    QString readWhy;
    // A missing file reads as empty and so differs from the wanted text; a file already right is
    // not touched.
    if (readSmall(publicPath, MaxKeyFileBytes, &readWhy) != wanted && !writePublic(publicPath, wanted, &why))
        return QStringLiteral("cannot write %1: %2").arg(publicPath, why);
    *key = k;
    return QString();
}

// An invalid key gives an empty array, which callers must check for. What is signed is the 64-byte
// BLAKE2b hash, not the content itself.
QByteArray sign(const Key &key, const QByteArray &content, const QString &trustedComment)
{
    if (!ready() || !key.isValid())
        return QByteArray();
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(content.constData()),
                       static_cast<unsigned long long>(content.size()), nullptr, 0);
    const auto *sk = reinterpret_cast<const unsigned char *>(key.secretKey.constData());
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);
    QString comment = trustedComment;
    comment.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // The bytes signed below must be exactly the bytes written out, because verify takes them from
    // the line untrimmed.
    const QByteArray trusted = comment.toUtf8();
    // The global signature binds the trusted comment to the file's signature.
    const QByteArray global = QByteArray(reinterpret_cast<const char *>(sig), sizeof sig) + trusted;
    unsigned char globalSig[crypto_sign_BYTES];
    crypto_sign_detached(globalSig, nullptr, reinterpret_cast<const unsigned char *>(global.constData()),
                         static_cast<unsigned long long>(global.size()), sk);
    return "untrusted comment: signature from velms secret key " + keyIdText(key.keyId).toLatin1() + "\n"
        + (QByteArray(SignatureAlgorithm) + key.keyId + QByteArray(reinterpret_cast<const char *>(sig), sizeof sig))
              .toBase64()
        + "\ntrusted comment: " + trusted + "\n"
        + QByteArray(reinterpret_cast<const char *>(globalSig), sizeof globalSig).toBase64() + "\n";
}

// Checks run from shape to key id to signatures, and the first that fails gives the answer. The
// size and prefix tests come before the pointer arithmetic, which relies on at least 10 bytes
// being there.
QString verify(const QByteArray &content, const QByteArray &signatureText, const QByteArray &publicKeyFileText)
{
    if (!ready())
        return QStringLiteral("the crypto library did not start");
    if (signatureText.size() > MaxSignatureBytes || publicKeyFileText.size() > MaxKeyFileBytes)
        return QStringLiteral("signature or public key file too large");
    const QByteArray pub = decodedLine(publicKeyFileText.split('\n'), 1);
    if (pub.size() != 2 + 8 + int(crypto_sign_PUBLICKEYBYTES) || !pub.startsWith(KeyAlgorithm))
        return QStringLiteral("not a public key");
    const QList<QByteArray> lines = signatureText.split('\n');
    const QByteArray sig = decodedLine(lines, 1);
    // 2 + 8 + 64 = 74 bytes. A signature marked "Ed", minisign's kind over the unhashed file, is
    // turned down here.
    if (sig.size() != 2 + 8 + int(crypto_sign_BYTES) || !sig.startsWith(SignatureAlgorithm))
        return QStringLiteral("not a signature of this kind");
    // The id only serves to give a clearer answer than a failed signature; the proof is the check
    // against the public key below.
    if (sig.mid(2, 8) != pub.mid(2, 8))
        return QStringLiteral("signed by another key (%1)").arg(keyIdText(sig.mid(2, 8)));
    const auto *pk = reinterpret_cast<const unsigned char *>(pub.constData() + 10);
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(content.constData()),
                       static_cast<unsigned long long>(content.size()), nullptr, 0);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(sig.constData() + 10), digest,
                                    sizeof digest, pk)
        != 0)
        return QStringLiteral("the signature does not match the file");
    static const QByteArray prefix("trusted comment: ");
    if (lines.size() < 4 || !lines.at(2).startsWith(prefix))
        return QStringLiteral("no trusted comment");
    // Rebuilds what sign signed the second time: the 64 signature bytes without letters and key
    // id, then the comment without its prefix.
    const QByteArray global = sig.mid(10) + lines.at(2).mid(prefix.size());
    const QByteArray globalSig = decodedLine(lines, 3);
    if (globalSig.size() != int(crypto_sign_BYTES)
        || crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(globalSig.constData()),
                                       reinterpret_cast<const unsigned char *>(global.constData()),
                                       static_cast<unsigned long long>(global.size()), pk)
            != 0)
        return QStringLiteral("the trusted comment was altered");
    return QString();
}

} // namespace RecordingSeal
