/*
 * Checks ApiJson and ApiTokens through plain function calls, with no server or socket involved.
 * Most tests are table-driven: a slot ending in _data declares typed columns and adds rows, and Qt
 * Test runs the slot of the same name once per row, where QFETCH picks up each column by name and
 * type. The tests that take JSON bodies share one shape: the text goes in, a bool says whether it
 * was accepted, and on refusal the test looks at the ApiJson::Error. Configurations, recording ids
 * and times are also written back and compared with the input.
 */
#include "ApiJson.h"
#include "ApiTokens.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

#include <cstring>

// The API's pure pieces: configuration patches against the dialogs' ranges, the terminal and recording forms,
// times, tokens.
class tst_ApiJson : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds the slots through the meta-object and pairs them by name, so a renamed test
    // needs its _data slot renamed with it.
    void bodiesAreOneUnambiguousObject_data();
    void bodiesAreOneUnambiguousObject();
    void configPatchFollowsTheDialogOfTheType_data();
    void configPatchFollowsTheDialogOfTheType();
    void terminalPatchKeepsWhatIsNotNamed_data();
    void terminalPatchKeepsWhatIsNotNamed();
    void newTerminalIdIsAnAddressableOne_data();
    void newTerminalIdIsAnAddressableOne();
    void recordingIdRoundTripsAndRefusesOtherText_data();
    void recordingIdRoundTripsAndRefusesOtherText();
    void timesCarryTheirOffset_data();
    void timesCarryTheirOffset();
    void tokensCompareWholly_data();
    void tokensCompareWholly();
    void tokensAreFreshEachTime();
    void wavHeaderDescribesTheData();
};

// The same field is tried under several device types, because its range, and whether it exists at
// all, depends on the type. A failing row gives the field that the error must name.
void tst_ApiJson::configPatchFollowsTheDialogOfTheType_data()
{
    QTest::addColumn<int>("devType");
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("failingField"); // empty: accepted
    // Channel 0 is accepted for type 0 and refused for type 1, so one shared range would fail one
    // of these two rows.
    QTest::newRow("BS channel 0") << 0 << QByteArray(R"({"Channel":0})") << "";
    QTest::newRow("RP channel 0") << 1 << QByteArray(R"({"Channel":0})") << "Channel";
    QTest::newRow("RP channel 100") << 1 << QByteArray(R"({"Channel":100})") << "";
    // A field that the type does not have is refused under its own name instead of being dropped
    // silently.
    QTest::newRow("CT has no channel") << 4 << QByteArray(R"({"Channel":5})") << "Channel";
    QTest::newRow("DT local id 99") << 5 << QByteArray(R"({"LocalId":99,"GroupId":32})") << "";
    QTest::newRow("DT group id 33") << 5 << QByteArray(R"({"GroupId":33})") << "GroupId";
    // The running modes form a set and not a range: for type 1, 4 is accepted while the smaller 2
    // is refused.
    QTest::newRow("RP running mode 4") << 1 << QByteArray(R"({"RunningMode":4})") << "";
    QTest::newRow("RP running mode 2 is a placeholder") << 1 << QByteArray(R"({"RunningMode":2})") << "RunningMode";
    QTest::newRow("BS running mode 4") << 0 << QByteArray(R"({"RunningMode":4})") << "RunningMode";
    QTest::newRow("IF port 65535") << 6 << QByteArray(R"({"AtemPort":65535,"AtemIp":"192.168.1.2"})") << "";
    QTest::newRow("IF port 65536") << 6 << QByteArray(R"({"AtemPort":65536})") << "AtemPort";
    QTest::newRow("CT has no switcher address") << 4 << QByteArray(R"({"AtemIp":"1.2.3.4"})") << "AtemIp";
    QTest::newRow("address with leading zero") << 0 << QByteArray(R"({"IPAddress":"10.0.0.01"})") << "IPAddress";
    QTest::newRow("address with three parts") << 0 << QByteArray(R"({"IPAddress":"10.0.1"})") << "IPAddress";
    QTest::newRow("address as a number") << 0 << QByteArray(R"({"IPAddress":167772161})") << "IPAddress";
    QTest::newRow("call magic above") << 0 << QByteArray(R"({"CallMagic":1000000000})") << "CallMagic";
    // 1e300 fits no integer type, and converting it to one is undefined in C++, so the range has
    // to be checked while the value is still a double.
    QTest::newRow("huge number") << 0 << QByteArray(R"({"ZoneMagic":1e300})") << "ZoneMagic";
    QTest::newRow("boolean for a number") << 0 << QByteArray(R"({"DhcpEnable":true})") << "DhcpEnable";
    // The error names DevType although the patch does not contain it: the type itself is refused,
    // whatever field is sent.
    QTest::newRow("matrix has no dialog") << 2 << QByteArray(R"({"ZoneMagic":1})") << "DevType";
}

void tst_ApiJson::configPatchFollowsTheDialogOfTheType()
{
    QFETCH(int, devType);
    QFETCH(QByteArray, patch);
    QFETCH(QString, failingField);
    BS_CONFIG current;
    // Clears the padding bytes too, since the memcmp at the end compares the whole record and not
    // its members.
    std::memset(&current, 0, sizeof current);
    current.DevType = devType;
    // Differs from the 0 that the first row sends, so that row makes a real change. The other
    // accepted rows set fields away from their present values as well.
    current.Channel = 3;
    BS_CONFIG next = current;
    QStringList changed;
    ApiJson::Error err;
    // A row's patch must be well-formed, because fromJson turns malformed text into an empty
    // object.
    const QJsonObject body = QJsonDocument::fromJson(patch).object();
    const bool ok = ApiJson::applyConfigPatch(body, devType, current, &next, &changed, &err);
    if (failingField.isEmpty()) {
        QVERIFY2(ok, qPrintable(err.field + ": " + err.message));
        // One entry per field sent: the row with AtemPort and AtemIp must report two.
        QCOMPARE(changed.size(), body.size());
        // Reading back through configToJson ties both directions together: a field must leave
        // under the name and JSON type with which it was accepted.
        const QJsonObject after = ApiJson::configToJson(next);
        for (auto it = body.begin(); it != body.end(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
    } else {
        QVERIFY(!ok);
        QCOMPARE(err.status, 400);
        QCOMPARE(err.field, failingField);
        // Refused whole: the output record is untouched.
        QCOMPARE(std::memcmp(&next, &current, sizeof next), 0);
    }
}

// The rows fix the status codes: 1 is none, 2 talk, 3 listen and 4 both. A patch starts from the
// current code and switches only the flags it names, so 4 with talk off leaves listen, which is 3.
// A next of -1 means the patch is refused.
void tst_ApiJson::terminalPatchKeepsWhatIsNotNamed_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<int>("next");
    QTest::newRow("both on, talk off") << 4 << QByteArray(R"({"talk":false})") << 3;
    QTest::newRow("both on, listen off") << 4 << QByteArray(R"({"listen":false})") << 2;
    QTest::newRow("none, listen on") << 1 << QByteArray(R"({"listen":true})") << 3;
    QTest::newRow("talk, both off") << 2 << QByteArray(R"({"talk":false,"listen":false})") << 1;
    // Codes outside 1 to 4 start with both flags off: 0 with talk on gives 2, and 9 in the next
    // row with listen on gives 3.
    QTest::newRow("unregistered counts as none") << 0 << QByteArray(R"({"talk":true})") << 2;
    QTest::newRow("unknown status counts as none") << 9 << QByteArray(R"({"listen":true})") << 3;
    QTest::newRow("empty") << 4 << QByteArray("{}") << -1;
    // One unknown field refuses the whole patch, even though the talk beside it is valid.
    QTest::newRow("other field") << 4 << QByteArray(R"({"talk":true,"mute":true})") << -1;
    QTest::newRow("text") << 4 << QByteArray(R"({"talk":"yes"})") << -1;
}

void tst_ApiJson::terminalPatchKeepsWhatIsNotNamed()
{
    QFETCH(int, current);
    QFETCH(QByteArray, patch);
    QFETCH(int, next);
    int out = -1;
    ApiJson::Error err;
    const bool ok = ApiJson::parseTerminalPatch(QJsonDocument::fromJson(patch).object(), current, &out, &err);
    // Accepted results are 1 to 4, which leaves -1 free as the mark for a refusal.
    QCOMPARE(ok, next >= 0);
    if (ok)
        QCOMPARE(out, next);
    else
        QCOMPARE(err.status, 400);
}

void tst_ApiJson::newTerminalIdIsAnAddressableOne_data()
{
    QTest::addColumn<QByteArray>("body");
    // 0 can serve as the mark because it is itself outside the accepted range.
    QTest::addColumn<int>("id"); // 0: refused as out of range
    QTest::newRow("1") << QByteArray(R"({"id":1,"name":"a"})") << 1;
    QTest::newRow("255") << QByteArray(R"({"id":255,"name":"a"})") << 255;
    QTest::newRow("0") << QByteArray(R"({"id":0,"name":"a"})") << 0;
    QTest::newRow("256") << QByteArray(R"({"id":256,"name":"a"})") << 0;
    // Cut to one byte, 300 becomes 300 - 256 = 44, the number of a different terminal. The check
    // must therefore come before any narrowing.
    QTest::newRow("300, sent as 44") << QByteArray(R"({"id":300,"name":"a"})") << 0;
    QTest::newRow("65535") << QByteArray(R"({"id":65535,"name":"a"})") << 0;
    QTest::newRow("negative") << QByteArray(R"({"id":-1,"name":"a"})") << 0;
}

// The call control addresses terminals 1-255 (one byte each): a larger number is refused with the range.
void tst_ApiJson::newTerminalIdIsAnAddressableOne()
{
    QFETCH(QByteArray, body);
    QFETCH(int, id);
    // Starts at a value that no accepted id has, so the comparison after a refusal shows that the
    // output was not written.
    int got = -1;
    QString name;
    ApiJson::Error err;
    const bool ok = ApiJson::parseNewTerminal(QJsonDocument::fromJson(body).object(), &got, &name, &err);
    QCOMPARE(ok, id != 0);
    if (ok) {
        QCOMPARE(got, id);
        return;
    }
    QCOMPARE(got, -1);
    QCOMPARE(err.status, 400);
    QCOMPARE(err.code, QStringLiteral("out_of_range"));
    QCOMPARE(err.field, QStringLiteral("id"));
    // Only the start of the message is fixed, so more text may follow the range.
    QVERIFY2(err.message.startsWith(QStringLiteral("allowed: 1 to 255")), qPrintable(err.message));
}

// An id is five parts joined by dots, the last a date and time of 14 digits. Each refused row
// breaks one rule: the range of a part, the calendar, or the single way of writing a number.
void tst_ApiJson::recordingIdRoundTripsAndRefusesOtherText_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "986637.0.3.5.20261221093005" << true;
    QTest::newRow("negative zone") << "1.1.-3.5.20261221093005" << true;
    QTest::newRow("type 2") << "1.2.3.5.20261221093005" << false;
    // 30 February has the right number of digits, so counting digits is not enough and the date
    // itself must be checked.
    QTest::newRow("no such day") << "1.0.3.5.20260230093005" << false;
    QTest::newRow("path") << "../../etc/passwd" << false;
    // 16777216 is 2^24, the first value that no longer fits 24 bits.
    QTest::newRow("DevID above 24 bits") << "16777216.0.3.5.20261221093005" << false;
    QTest::newRow("zone beyond int") << "1.0.99999999999.5.20261221093005" << false;
    QTest::newRow("empty") << "" << false;
    // Read as a number this equals 986637 and would be written back without the zero. Accepting it
    // would give one recording two ids; the same goes for -0 in the next row.
    QTest::newRow("leading zero") << "0986637.0.3.5.20261221093005" << false;
    QTest::newRow("minus zero") << "1.0.-0.5.20261221093005" << false;
    QTest::newRow("zero") << "0.0.0.0.20261221093005" << true;
}

void tst_ApiJson::recordingIdRoundTripsAndRefusesOtherText()
{
    QFETCH(QString, id);
    QFETCH(bool, valid);
    ApiJson::RecordingKey key;
    QCOMPARE(ApiJson::parseRecordingId(id, &key), valid);
    // The key has meaning only after a successful parse. Writing it back must give the very same
    // text, which keeps one id per recording.
    if (valid)
        QCOMPARE(ApiJson::recordingId(key), id);
}

void tst_ApiJson::timesCarryTheirOffset_data()
{
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QString>("text");
    // UTC is written as +00:00 and not with the letter Z, so a reader finds an offset in the same
    // place as in the other rows.
    QTest::newRow("UTC") << QDateTime(QDate(2026, 12, 21), QTime(9, 30, 5), Qt::UTC) << "2026-12-21T09:30:05+00:00";
    QTest::newRow("+08:00") << QDateTime(QDate(2026, 12, 21), QTime(9, 30, 5), Qt::OffsetFromUTC, 8 * 3600)
                            << "2026-12-21T09:30:05+08:00";
    // The sign covers hours and minutes together: -(5 * 3600 + 1800) is -19800 seconds, written
    // -05:30 and not -04:30.
    QTest::newRow("-05:30") << QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0), Qt::OffsetFromUTC, -(5 * 3600 + 1800))
                            << "2026-01-02T00:00:00-05:30";
}

void tst_ApiJson::timesCarryTheirOffset()
{
    QFETCH(QDateTime, instant);
    QFETCH(QString, text);
    QCOMPARE(ApiJson::isoTime(instant), text);
    // Compared as instants, so the parsed value may use another time specification than the row.
    // The rows hold whole seconds because the text has no place for a fraction.
    QCOMPARE(ApiJson::parseIsoTime(text).toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
}

void tst_ApiJson::tokensCompareWholly_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << QByteArray("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG") << true;
    // The first 42 characters are equal, so a comparison that stops early or looks only at the
    // length would accept this row.
    QTest::newRow("last character differs") << QByteArray("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFH") << false;
    QTest::newRow("prefix") << QByteArray("abcdefghijklmnopqrstuvwxyz0123456789ABCDEF") << false;
    QTest::newRow("longer") << QByteArray("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGx") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void tst_ApiJson::tokensCompareWholly()
{
    QFETCH(QByteArray, given);
    QFETCH(bool, equal);
    // Must stay equal to the row called same. Its 43 characters are also the length that
    // generate() returns.
    const QByteArray token("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG");
    QCOMPARE(ApiTokens::equals(given.toStdString(), token), equal);
    // No token set: nothing matches, not even an empty guess.
    QVERIFY(!ApiTokens::equals(given.toStdString(), QByteArray()));
    // The rest after the scheme comes back unchanged, and for the empty row that is an empty
    // string. The scheme is matched by case: in lower case it yields an empty string too, which
    // equals() refuses.
    QCOMPARE(ApiTokens::bearerOf("Bearer " + given.toStdString()), given.toStdString());
    QCOMPARE(ApiTokens::bearerOf("bearer " + token.toStdString()), std::string());
}

void tst_ApiJson::tokensAreFreshEachTime()
{
    const QByteArray a = ApiTokens::generate();
    const QByteArray b = ApiTokens::generate();
    // 32 bytes in base64 without padding: 30 bytes give 40 characters and the last 2 give 3 more,
    // 43 in all.
    QCOMPARE(a.size(), 43);
    QVERIFY(a != b);
    // fromBase64 skips characters outside the URL alphabet by default. One such character would
    // leave 42, enough for only 31 bytes, so the size checks the alphabet as well.
    QCOMPARE(QByteArray::fromBase64(a, QByteArray::Base64UrlEncoding).size(), 32);
}

// A QJsonObject holds one value per key, so a repeated key would lose a value unnoticed. These
// rows require it to be refused by name, while errors of syntax or depth leave the field empty.
void tst_ApiJson::bodiesAreOneUnambiguousObject_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("messageHas");
    QTest::newRow("flat object") << QByteArray(R"({"id":7,"name":"a"})") << true << QString() << QString();
    // Keys must be unique within one object only, so k may appear in both a and b.
    QTest::newRow("same key in sibling objects")
        << QByteArray(R"({"a":{"k":1},"b":{"k":2}})") << true << QString() << QString();
    QTest::newRow("key repeated with arrays") << QByteArray(R"({"id":1,"name":["7"],"name":["7"]})") << false << "name"
                                              << "twice";
    QTest::newRow("key repeated with numbers") << QByteArray(R"({"a":1,"a":2})") << false << "a"
                                               << "twice";
    QTest::newRow("key repeated through an escape") << QByteArray(R"({"ab":1,"\u0061b":2})") << false << "ab"
                                                    << "twice";
    QTest::newRow("key repeated in a nested object") << QByteArray(R"({"x":{"k":{},"k":[]}})") << false << "k"
                                                     << "twice";
    // The offset counts bytes from 0: the brace that wrongly closes the array is at 8. The first
    // error wins, so the later repeat of a is not reported.
    QTest::newRow("repeat after a syntax error is not reached")
        << QByteArray(R"({"a":[1,}, "a":[2]})") << false << QString() << "offset 8";
    // The outer object counts as a level: with seven arrays inside it the depth is eight, the
    // deepest accepted. The next row has one array more.
    QTest::newRow("nesting at the bound") << QByteArray(R"({"a":[[[[[[[1]]]]]]]})") << true << QString() << QString();
    QTest::newRow("nesting past the bound")
        << QByteArray(R"({"a":[[[[[[[[1]]]]]]]]})") << false << QString() << "nested too deeply";
    QTest::newRow("array body") << QByteArray("[1,2]") << false << QString() << "one JSON object";
    QTest::newRow("trailing bytes") << QByteArray(R"({"a":1} x)") << false << QString() << "offset 8";
    // Not a raw string, so that \xff becomes the single byte 0xFF, which never occurs in UTF-8.
    QTest::newRow("ill-formed UTF-8") << QByteArray("{\"a\":\"\xff\"}") << false << QString() << "malformed JSON";
}

void tst_ApiJson::bodiesAreOneUnambiguousObject()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QFETCH(QString, field);
    QFETCH(QString, messageHas);
    QJsonObject object;
    ApiJson::Error err;
    QCOMPARE(ApiJson::parseObject(body.toStdString(), &object, &err), accepted);
    if (accepted) {
        // Qt's own parser is the reference: the added checks may refuse a body but must not alter
        // an accepted one.
        QCOMPARE(object, QJsonDocument::fromJson(body).object());
        return;
    }
    QCOMPARE(err.status, 400);
    QCOMPARE(err.code, QStringLiteral("malformed_json"));
    QCOMPARE(err.field, field);
    QVERIFY2(err.message.contains(messageHas), qPrintable(err.message));
    // A refused body leaves nothing behind, not even the members that came before the error.
    QVERIFY(object.isEmpty());
}

void tst_ApiJson::wavHeaderDescribesTheData()
{
    const QByteArray h = ApiJson::wavHeader(64000);
    QCOMPARE(h.size(), 44);
    QCOMPARE(h.left(4), QByteArray("RIFF"));
    QCOMPARE(h.mid(8, 8), QByteArray("WAVEfmt "));
    // Reads four bytes, lowest first, as WAV stores numbers. The cast to uchar matters where char
    // is signed: 64000 is 0xFA00, and its byte 0xFA would otherwise be extended with ones and
    // spoil the sum.
    auto u32 = [&](int at) {
        return quint32(uchar(h[at])) | quint32(uchar(h[at + 1])) << 8 | quint32(uchar(h[at + 2])) << 16
            | quint32(uchar(h[at + 3])) << 24;
    };
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36 bytes of header plus the
    // data.
    QCOMPARE(u32(4), quint32(36 + 64000));
    QCOMPARE(u32(24), quint32(16000));
    // Bytes per second: 16000 samples of 2 bytes each, so the 64000 bytes of data last two
    // seconds.
    QCOMPARE(u32(28), quint32(32000));
    QCOMPARE(h.mid(36, 4), QByteArray("data"));
    QCOMPARE(u32(40), quint32(64000));
}

// Runs without a GUI application, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_ApiJson)
#include "tst_ApiJson.moc"
