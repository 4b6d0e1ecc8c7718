#pragma once

#include <QByteArray>
#include <QString>

struct evp_md_ctx_st;

// The running SHA-256 of a recording, through OpenSSL's EVP interface: it uses the processor's SHA
// instructions where there are any (about four times libsodium's portable code on this team's machines), and
// the writer hashes every byte of every talk path. Not copyable; one per file.
struct RecordingDigest
{
    RecordingDigest();
    ~RecordingDigest();
    RecordingDigest(const RecordingDigest &) = delete;
    RecordingDigest &operator=(const RecordingDigest &) = delete;

    // False when the library could not start the hash (then nothing is hashed and finish() is empty).
    bool isValid() const { return m_ctx != nullptr; }
    void add(const char *data, qint64 length);
    // Lower-case hex of the hash of everything added; the digest is spent afterwards.
    QString finish();

private:
    evp_md_ctx_st *m_ctx = nullptr;
};
