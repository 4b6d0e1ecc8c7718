#include "QCodeConvert.h"

#include <QTextCodec>

#include <cstring>

QCodeConvert::QCodeConvert(QObject *parent)
    : QObject(parent)
    , m_utf8(QTextCodec::codecForName("utf-8"))
    , m_gb2312(QTextCodec::codecForName("gb2312"))
{
}

QByteArray QCodeConvert::toLocal(const QString &text) const
{
    // One byte per character (characters above Latin-1 become '?'), read as UTF-8, written as GB2312:
    // plain ASCII such as serials and dotted addresses comes out unchanged.
    return m_gb2312->fromUnicode(m_utf8->toUnicode(text.toLatin1()));
}

char *QCodeConvert::utf8ToLocal(QString text, char *out, int outSize)
{
    if (outSize <= 0)
        return out;
    const QByteArray local = toLocal(text);
    const int n = qMin(local.size(), outSize - 1);
    std::memcpy(out, local.constData(), static_cast<size_t>(n));
    out[n] = '\0';
    return out;
}

QByteArray localText(const QString &text)
{
    return QCodeConvert().toLocal(text);
}
