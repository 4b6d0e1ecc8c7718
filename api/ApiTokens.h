#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// The API's bearer tokens: drawn from the system's random source, kept in the settings store as secrets,
// compared in constant time.
namespace ApiTokens {
// Settings keys of the read-write and the read-only token.
extern const char ReadWriteKey[];
extern const char ReadOnlyKey[];

// 32 random bytes from the operating system, base64url without padding (43 characters).
QByteArray generate();
// Compares without an early exit, so the time taken says nothing about how much of a guess was right.
bool equals(const std::string &given, const QByteArray &expected);
// The token from an "Authorization: Bearer <token>" header value; empty when the value has another form.
std::string bearerOf(const std::string &headerValue);
}
