/*
 * Makes the API's bearer tokens, cuts them out of an Authorization header and compares them with a
 * stored one.
 */
#include "ApiTokens.h"

#include <QRandomGenerator>

#include <openssl/crypto.h>

namespace ApiTokens {

const char ReadWriteKey[] = "api/token";
const char ReadOnlyKey[] = "api/readToken";

QByteArray generate()
{
    QByteArray raw(32, 0);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(raw.data()),
                                         reinterpret_cast<quint32 *>(raw.data() + raw.size()));
    // 32 bytes encode to 44 base64 characters, the last a padding sign; dropping it leaves 43.
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool equals(const std::string &given, const QByteArray &expected)
{
    // An unset token matches nothing; otherwise an empty guess would equal it.
    if (expected.isEmpty())
        return false;
    // A guess of another length is compared against the token itself, so that the work done is the same.
    const bool sameLength = given.size() == std::size_t(expected.size());
    const char *data = sameLength ? given.data() : expected.constData();
    const int differs = CRYPTO_memcmp(data, expected.constData(), std::size_t(expected.size()));
    return sameLength && differs == 0;
}

std::string bearerOf(const std::string &headerValue)
{
    // The scheme is matched in exactly this case. "Bearer " alone, 7 characters, gives an empty
    // token.
    static const std::string prefix = "Bearer ";
    if (headerValue.size() <= prefix.size() || headerValue.size() > 512)
        return {};
    if (headerValue.compare(0, prefix.size(), prefix) != 0)
        return {};
    return headerValue.substr(prefix.size());
}

} // namespace ApiTokens
