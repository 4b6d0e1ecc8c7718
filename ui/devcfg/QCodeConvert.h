#pragma once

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

private:
    QTextCodec *m_utf8 = nullptr;
    QTextCodec *m_gb2312 = nullptr;
};
