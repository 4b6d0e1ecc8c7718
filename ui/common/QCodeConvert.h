#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTextCodec;

// Turns a Qt string into the NUL-terminated GB2312 bytes that the library's operations take
// (serial numbers, dotted addresses). Used as a short-lived local object.
class QCodeConvert : public QObject
{
    Q_OBJECT
public:
    explicit QCodeConvert(QObject *parent = nullptr);

    // Writes at most outSize - 1 bytes and a NUL into out and returns out. The callers' buffers hold
    // 128 bytes; a longer result (an operator can type far more into a line edit) is cut, never overrun.
    char *utf8ToLocal(QString text, char *out, int outSize = 128);

    // The whole conversion, without a bound.
    QByteArray toLocal(const QString &text) const;

private:
    QTextCodec *m_utf8 = nullptr;
    QTextCodec *m_gb2312 = nullptr;
};

// The text as the library's operations take it (serials, dotted addresses): the bytes utf8ToLocal writes,
// as many as the text needs, NUL-terminated through constData(). For a char* argument pass data().
QByteArray localText(const QString &text);
