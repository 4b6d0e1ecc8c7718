/*
 * Tests the text conversions in WireText: two address parsers, a formatter and a hex digit reader.
 * The lenient parser follows inet_addr, octal, hex and shortened forms included, and returns the
 * address itself; the strict one takes four plain decimal parts only and reports success apart
 * from the address. Addresses stay in network byte order throughout, so they compare directly with
 * what the system calls return. Each _data slot fills a table, and the slot of the same name
 * without the suffix runs once per row.
 */
#include "WireText.h"

#include <QtTest>

#include <arpa/inet.h>
#include <cstring>

// The one dotted-address parser checked against the system's inet_addr, which is the reference for every
// text a device reports or an operator types; and the formatter against inet_ntoa.
class tst_WireText : public QObject
{
    Q_OBJECT
private slots:
    void parserMatchesTheSystemOne_data();
    void parserMatchesTheSystemOne();
    void parserStopsAtTheGivenLength_data();
    void parserStopsAtTheGivenLength();
    void firstPartIsFirstByteInMemory();
    void strictParserAcceptsWhatInetPtonDoes_data();
    void strictParserAcceptsWhatInetPtonDoes();
    void strictParserTakesQStrings_data();
    void strictParserTakesQStrings();
    void formatterMatchesTheSystemOne_data();
    void formatterMatchesTheSystemOne();
    void hexDigits_data();
    void hexDigits();
};

void tst_WireText::parserMatchesTheSystemOne_data()
{
    QTest::addColumn<QByteArray>("text");
    for (const char *t : { "192.168.1.10",
                           "0.0.0.0",
                           "255.255.255.255",
                           "010.1.1.1",
                           "0x0A.1.1.1",
                           "10.1",
                           "10.1.2",
                           "167772161",
                           "3232235826",
                           "127.1",
                           "10.1.258",
                           "a.b.c.d",
                           "",
                           "1.2.3.4.5",
                           "256.1.1.1",
                           "1.2.3.256",
                           "1.2.65535",
                           "1.2.65536",
                           "08.1.1.1",
                           "09",
                           "1.2.3.4 trailing",
                           "1.2.3.4\t",
                           "1.2.3.4\n",
                           "1.2.3.4x",
                           " 1.2.3.4",
                           "0x",
                           "0X",
                           "0x.1.2.3",
                           "0xg",
                           "0x1g",
                           "0xffffffff",
                           "0x100000000",
                           "4294967295",
                           "4294967296",
                           "99999999999999999999",
                           "1..2.3",
                           "1.2.3.",
                           ".1.2.3",
                           "-1.2.3.4",
                           "+1.2.3.4",
                           "0X1f.0.0.1",
                           "07.0.0.01",
                           "0377.0377.0377.0377",
                           "0400.0.0.1",
                           "1.0xff.0.1",
                           "1.0x100.0.1",
                           "00000001.2.3.4" })
        QTest::newRow(*t ? t : "(empty)") << QByteArray(t);
}

void tst_WireText::parserMatchesTheSystemOne()
{
    QFETCH(QByteArray, text);
    const quint32 expected = inet_addr(text.constData());
    QCOMPARE(WireText::parseDottedAddress(text.constData(), text.size()), expected);
    QCOMPARE(WireText::parseDottedAddress(text.constData()), expected);
}

void tst_WireText::parserStopsAtTheGivenLength_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("sameAs");
    // A report's value is a span of a larger text: what lies behind it is not part of the address.
    QTest::newRow("value before the next line") << QByteArray("10.1.2.3\nNetmask") << 8 << QByteArray("10.1.2.3");
    QTest::newRow("cut inside a part") << QByteArray("10.1.2.34") << 8 << QByteArray("10.1.2.3");
    QTest::newRow("cut after a dot") << QByteArray("10.1.2.3") << 7 << QByteArray("10.1.2.");
    // The span ends right behind the prefix: the 1f that follows in the buffer must not be taken
    // as its digits, which would give 0.0.0.31.
    QTest::newRow("cut after 0x") << QByteArray("0x1f") << 2 << QByteArray("0x");
    // The size 11 is eight address characters, the NUL and two more digits; without it QByteArray
    // would end at the NUL and the span would reach past its data.
    QTest::newRow("NUL inside the span") << QByteArray("10.1.2.3\0"
                                                       "99",
                                                       11)
                                         << 11 << QByteArray("10.1.2.3");
    QTest::newRow("no length") << QByteArray("10.1.2.3") << 0 << QByteArray("");
}

void tst_WireText::parserStopsAtTheGivenLength()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, length);
    QFETCH(QByteArray, sameAs);
    QCOMPARE(WireText::parseDottedAddress(buffer.constData(), length), quint32(inet_addr(sameAs.constData())));
}

// The strict parser's set is inet_pton's, and on that set inet_aton (the devices' reading) gives the same
// address: no accepted text can mean one address to the operator and another to a device.
void tst_WireText::strictParserAcceptsWhatInetPtonDoes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    const struct
    {
        const char *text;
        bool accepted;
    } rows[] = {
        { "192.168.1.10", true }, { "0.0.0.0", true },     { "255.255.255.255", true },  { "10.77.0.2", true },
        { "1.0.10.100", true },   { "010.1.1.1", false },  { "192.168.001.010", false }, { "00.1.2.3", false },
        { "1.2.3.04", false },    { "08.1.1.1", false },   { "0x1.2.3.4", false },       { "0X1f.0.0.1", false },
        { "256.1.1.1", false },   { "1.2.3.256", false },  { "1.2.3", false },           { "1.2.3.4.5", false },
        { "1..3.4", false },      { "1.2.3.4.", false },   { ".1.2.3.4", false },        { "", false },
        { " 1.2.3.4", false },    { "1.2.3.4 ", false },   { "1.2.3.4\n", false },       { "-1.2.3.4", false },
        { "+1.2.3.4", false },    { "0001.2.3.4", false }, { "1000.2.3.4", false },      { "1.2.3.1a", false },
        { "a.b.c.d", false },     { "4294967295", false }, { "1.2.65535", false },       { "127.1", false },
        { "1.2.3.4567", false },
    };
    for (const auto &row : rows) {
        QTest::newRow(*row.text ? row.text : "(empty)") << QByteArray(row.text) << row.accepted;
    }
}

void tst_WireText::strictParserAcceptsWhatInetPtonDoes()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    in_addr pton {};
    // The table's flag is checked against inet_pton first, so a wrong row fails here before the
    // parser is asked.
    QCOMPARE(inet_pton(AF_INET, text.constData(), &pton) == 1, accepted);

    // A recognisable start value shows whether a refused text leaves the caller's variable
    // untouched.
    quint32 address = 0x12345678u;
    QCOMPARE(WireText::parseStrictAddress(text.constData(), text.size(), &address), accepted);
    if (!accepted) {
        QCOMPARE(address, 0x12345678u);
        return;
    }
    in_addr aton {};
    QVERIFY(inet_aton(text.constData(), &aton));
    QCOMPARE(address, quint32(pton.s_addr));
    QCOMPARE(address, quint32(aton.s_addr));
}

void tst_WireText::strictParserTakesQStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << QStringLiteral("10.77.0.2") << true;
    QTest::newRow("leading zero") << QStringLiteral("10.077.0.2") << false;
    // U+FF12 is a digit to QChar::isDigit, yet only ASCII digits count in an address.
    QTest::newRow("full-width digit") << QStringLiteral("10.77.0.\uFF12") << false;
    QTest::newRow("NUL inside") << QString::fromLatin1("10.7\0.0.2", 9) << false;
    QTest::newRow("too long") << QStringLiteral("10.77.0.2.......") << false;
}

void tst_WireText::strictParserTakesQStrings()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    quint32 address = 0;
    QCOMPARE(WireText::parseStrictAddress(text, &address), accepted);
    // Accepted texts hold only ASCII digits and dots, so toLatin1 loses nothing.
    if (accepted)
        QCOMPARE(address, quint32(inet_addr(text.toLatin1().constData())));
}

void tst_WireText::firstPartIsFirstByteInMemory()
{
    // Reading the integer's bytes in memory order gives the same result on little-endian and
    // big-endian hosts, where its numeric value would differ.
    const quint32 a = WireText::parseDottedAddress("192.168.1.50");
    QCOMPARE(reinterpret_cast<const uchar *>(&a)[0], uchar(192));
    QCOMPARE(reinterpret_cast<const uchar *>(&a)[3], uchar(50));
    // A null pointer is a valid argument here and counts as no address.
    QCOMPARE(WireText::parseDottedAddress(nullptr), WireText::AddressNone);
}

void tst_WireText::formatterMatchesTheSystemOne_data()
{
    QTest::addColumn<QByteArray>("dotted");
    for (const char *t : { "0.0.0.0", "255.255.255.255", "10.77.0.2", "192.168.100.200", "1.10.100.9" })
        QTest::newRow(t) << QByteArray(t);
}

void tst_WireText::formatterMatchesTheSystemOne()
{
    QFETCH(QByteArray, dotted);
    in_addr a;
    a.s_addr = inet_addr(dotted.constData());
    char out[WireText::DottedAddressCapacity];
    // Filling the buffer first exposes a missing terminator, which zero bytes already in the
    // buffer could hide.
    std::memset(out, 'x', sizeof out);
    const int n = WireText::formatDottedAddress(a.s_addr, out);
    QCOMPARE(QByteArray(out), QByteArray(inet_ntoa(a)));
    QCOMPARE(n, dotted.size());
}

void tst_WireText::hexDigits_data()
{
    QTest::addColumn<char>("c");
    QTest::addColumn<int>("value");
    QTest::newRow("0") << '0' << 0;
    QTest::newRow("9") << '9' << 9;
    QTest::newRow("a") << 'a' << 10;
    QTest::newRow("f") << 'f' << 15;
    QTest::newRow("A") << 'A' << 10;
    QTest::newRow("F") << 'F' << 15;
    QTest::newRow("g") << 'g' << -1;
    QTest::newRow("G") << 'G' << -1;
    // This row and the next three are the ASCII neighbours of the digit ranges: / comes just
    // before 0, : just after 9, @ just before A and ` just before a. A range check off by one
    // would accept them.
    QTest::newRow("/") << '/' << -1;
    QTest::newRow(":") << ':' << -1;
    QTest::newRow("@") << '@' << -1;
    QTest::newRow("`") << '`' << -1;
    QTest::newRow("NUL") << '\0' << -1;
}

void tst_WireText::hexDigits()
{
    QFETCH(char, c);
    QFETCH(int, value);
    QCOMPARE(WireText::hexDigit(c), value);
}

QTEST_GUILESS_MAIN(tst_WireText)
#include "tst_WireText.moc"
