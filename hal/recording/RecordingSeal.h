#pragma once

#include "VelHalApiGlobal.h"

#include <QByteArray>
#include <QString>

// The signing key of the recording manifests and the signatures over them, in minisign's formats, so that the
// site checks the manifests with the independent `minisign` tool: the public key file is "Ed" || key id (8) ||
// Ed25519 public key (32), base64, under an untrusted comment; a signature is "ED" || key id || Ed25519
// signature of the file's BLAKE2b-512 hash, a trusted comment, and the global signature over the signature and
// that comment. The secret key is this system's own file, readable by its owner only, never logged.
namespace RecordingSeal {

// File names inside the data directory.
constexpr char SecretKeyFile[] = "velms.key";
constexpr char PublicKeyFile[] = "velms.pub";
// A signature file is the signed file's name with this ending.
constexpr char SignatureSuffix[] = ".minisig";

struct Key
{
    QByteArray keyId; // 8 bytes
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes (libsodium's seed || public key)
    bool isValid() const { return keyId.size() == 8 && publicKey.size() == 32 && secretKey.size() == 64; }
};

// Hex SHA-256 of `data`.
VELHALAPI_EXPORT QString sha256Hex(const QByteArray &data);

// Loads the key pair of `dir`, or makes one when there is no secret key yet (an old public key is kept beside
// as velms-<key id>.pub, so that the manifests it signed still verify). The secret key file is made owner-only
// and put back to owner-only when found otherwise; the public key file is rewritten when missing or not the
// secret key's. Empty, or the problem.
VELHALAPI_EXPORT QString loadOrCreate(const QString &dir, Key *key);
// The public key file's text, in minisign's format.
VELHALAPI_EXPORT QByteArray publicKeyText(const Key &key);
// The key id as minisign shows it: 16 hex digits of the little-endian number.
VELHALAPI_EXPORT QString keyIdText(const QByteArray &keyId);
// A .minisig text for `content`. The trusted comment is one line (line breaks are replaced).
VELHALAPI_EXPORT QByteArray sign(const Key &key, const QByteArray &content, const QString &trustedComment);
// Checks a .minisig text against the content and a public key text. Empty when it holds, else why not.
VELHALAPI_EXPORT QString verify(const QByteArray &content, const QByteArray &signatureText,
                                const QByteArray &publicKeyFileText);

} // namespace RecordingSeal
