/*
 * Checks the conversion of a QString that holds one byte per character into local bytes, once into
 * a caller's buffer with utf8ToLocal() and once as a QByteArray with localText(). The buffer form
 * cuts the text to fit; the other keeps it whole.
 */
#include "common/QCodeConvert.h"

#include <QtTest>

#include <cstring>

class tst_QCodeConvert : public QObject
{
    Q_OBJECT
private slots:
    void asciiPassesUnchanged_data();
    void asciiPassesUnchanged();
    void latin1SpelledUtf8BecomesGb2312();
    void longTextIsCutNotOverrun();
    void localTextIsTheSameConversionUncut();
};

void tst_QCodeConvert::asciiPassesUnchanged_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("address") << "192.168.0.1";
    QTest::newRow("serial") << "0123456789abcdefABCDEF01";
    QTest::newRow("empty") << "";
    // The longest text that fits a buffer of 128 with its closing NUL.
    QTest::newRow("127 bytes") << QString(127, QLatin1Char('7'));
}

void tst_QCodeConvert::asciiPassesUnchanged()
{
    QFETCH(QString, text);
    char out[128];
    // Filled with a letter first, so a missing NUL makes strlen() differ from the text's length.
    // For the empty text the NUL must be at out[0].
    std::memset(out, 'x', sizeof out);
    char *result = QCodeConvert().utf8ToLocal(text, out);
    QCOMPARE(result, out);
    QCOMPARE(std::strlen(out), size_t(text.size()));
    QCOMPARE(QByteArray(out), text.toLatin1());
}

void tst_QCodeConvert::latin1SpelledUtf8BecomesGb2312()
{
    // "中" is E4 B8 AD in UTF-8 and D6 D0 in GB2312; held one byte per character it converts to GB2312.
    const QString spelled = QString::fromLatin1("\xE4\xB8\xAD");
    char out[128];
    QCodeConvert().utf8ToLocal(spelled, out);
    QCOMPARE(QByteArray(out), QByteArray("\xD6\xD0"));
}

void tst_QCodeConvert::longTextIsCutNotOverrun()
{
    // Larger than the 128 passed as the limit, so a write beyond the limit lands in this array and
    // shows in out[128]. Of the 300 characters 127 are kept, with the NUL at out[127].
    char out[140];
    std::memset(out, 'x', sizeof out);
    QCodeConvert().utf8ToLocal(QString(300, QLatin1Char('1')), out, 128);
    QCOMPARE(std::strlen(out), size_t(127));
    QCOMPARE(out[128], 'x');
}

void tst_QCodeConvert::localTextIsTheSameConversionUncut()
{
    QCOMPARE(localText(QStringLiteral("192.168.0.1")), QByteArray("192.168.0.1"));
    QCOMPARE(localText(QString::fromLatin1("A\xE4\xB8\xAD")), QByteArray("A\xD6\xD0"));
    // What an operator types beyond the old buffers' 127 bytes is kept, and the bytes stay NUL-terminated.
    const QByteArray longText = localText(QString(300, QLatin1Char('1')));
    QCOMPARE(longText, QByteArray(300, '1'));
    QCOMPARE(std::strlen(longText.constData()), size_t(300));
}

QTEST_MAIN(tst_QCodeConvert)
#include "tst_QCodeConvert.moc"
