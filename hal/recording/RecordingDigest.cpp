#include "RecordingDigest.h"

#include <openssl/evp.h>

RecordingDigest::RecordingDigest()
    : m_ctx(EVP_MD_CTX_new())
{
    if (m_ctx && EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(m_ctx);
        m_ctx = nullptr;
    }
}

RecordingDigest::~RecordingDigest()
{
    EVP_MD_CTX_free(m_ctx);
}

void RecordingDigest::add(const char *data, qint64 length)
{
    if (m_ctx && length > 0)
        EVP_DigestUpdate(m_ctx, data, std::size_t(length));
}

QString RecordingDigest::finish()
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!m_ctx || EVP_DigestFinal_ex(m_ctx, out, &size) != 1)
        return QString();
    EVP_MD_CTX_free(m_ctx);
    m_ctx = nullptr;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), int(size)).toHex());
}
