#pragma once

// A check of JSON text before Qt's reader sees it. Qt 5.15 loses the first value of a key given twice in
// one object when that value is an array or an object, so text from outside (a request body, a site file,
// a database row) could grow the process a little with every read. A key given twice is ambiguous anyway
// (parsers disagree on which one wins), so such text is refused, as is nesting beyond a bound.

#include "VelHalApiGlobal.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <cstddef>

namespace JsonGate {

struct Refusal
{
    enum Kind { None, Malformed, RepeatedKey, TooDeep };
    Kind kind = None;
    // Offset of the offending byte (Malformed), or of the object's key (RepeatedKey, TooDeep: the byte
    // where the check stopped).
    qint64 offset = 0;
    // The key given twice, unescaped (RepeatedKey).
    QString key;
};

// True when the bytes are one well-formed JSON text whose objects repeat no key (compared after
// unescaping) and whose arrays and objects nest at most maxDepth deep.
VELHALAPI_EXPORT bool check(const char *data, std::size_t size, int maxDepth, Refusal *why);

// Qt's document of text that passed the check; a null document and the refusal otherwise.
VELHALAPI_EXPORT QJsonDocument parse(const QByteArray &text, int maxDepth, Refusal *why);

} // namespace JsonGate
