/*
 * Runs a kept station list through refresh, change and refresh again, and compares its body byte
 * for byte with one rendered from scratch. The change comes from the data row as a function that
 * edits the stations and the wall clock together. Freshness is tested with plain millisecond
 * counts handed in by the test, so nothing has to wait.
 */
#include "ApiStationSnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cstring>
#include <functional>

// The kept station list against the list written anew: every change a refresh must notice.
class tst_ApiStationSnapshot : public QObject
{
    Q_OBJECT
private slots:
    void refreshedAnswerIsTheListWrittenAnew_data();
    void refreshedAnswerIsTheListWrittenAnew();
    void staleByEventOrAge();
};

namespace {
// The index makes the stations differ: station(1) gets DevID 101, channel 1, type 1 and 1000 ms of
// silence, while 0 and 2 share type 0.
ApiStationCopy station(int i)
{
    ApiStationCopy s;
    s.state.serial = QStringLiteral("0A0B0C0D0E0F1011121314%1").arg(i, 2, 10, QLatin1Char('0'));
    // Zeroed first, so that fields not set below have a definite value.
    std::memset(&s.state.config, 0, sizeof s.state.config);
    s.state.config.DevID = unsigned(100 + i);
    s.state.config.DevIDSum = unsigned(200 + i);
    s.state.config.DevType = i % 2;
    s.state.config.Channel = i;
    s.state.config.IPAddress = 0x0100007F;
    s.state.online = true;
    s.state.silentMs = 1000 * i;
    s.name = QStringLiteral("基站%1").arg(i);
    return s;
}

using Change = std::function<void(QVector<ApiStationCopy> &, QDateTime &)>;
}
// QTest columns need a registered metatype; the macro has to stand at global scope, hence outside
// the namespace above.
Q_DECLARE_METATYPE(Change)

void tst_ApiStationSnapshot::refreshedAnswerIsTheListWrittenAnew_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("nothing changed") << Change([](QVector<ApiStationCopy> &, QDateTime &) {});
    QTest::newRow("a station registered") << Change([](QVector<ApiStationCopy> &s, QDateTime &) { s << station(7); });
    // Removes the middle one, so the last station moves up a place.
    QTest::newRow("a station dropped") << Change([](QVector<ApiStationCopy> &s, QDateTime &) { s.remove(1); });
    // The same three stations in the order 1, 2, 0: a comparison by content without order would
    // miss it.
    QTest::newRow("dropped and registered again last")
        << Change([](QVector<ApiStationCopy> &s, QDateTime &) { s << s.takeAt(0); });
    // The quotes have to be escaped, or the JSON parse in the test fails.
    QTest::newRow("renamed") << Change([](QVector<ApiStationCopy> &s, QDateTime &) { s[2].name = "演播室\"A\""; });
    QTest::newRow("a report with another configuration")
        << Change([](QVector<ApiStationCopy> &s, QDateTime &) { s[1].state.config.Channel = 42; });
    QTest::newRow("another address") << Change(
        [](QVector<ApiStationCopy> &s, QDateTime &) { s[0].state.config.IPAddress = 0x0200000A; });
    QTest::newRow("offline") << Change([](QVector<ApiStationCopy> &s, QDateTime &) { s[0].state.online = false; });
    QTest::newRow("in maintenance") << Change([](QVector<ApiStationCopy> &s, QDateTime &) { s[2].maintenance = true; });
    QTest::newRow("heard again") << Change([](QVector<ApiStationCopy> &s, QDateTime &) { s[2].state.silentMs = 0; });
    // Clock and silence grow by the same 300 ms, so now minus silence stays the same moment.
    QTest::newRow("0.3 s later, nobody heard") << Change([](QVector<ApiStationCopy> &s, QDateTime &now) {
        now = now.addMSecs(300);
        for (ApiStationCopy &c : s)
            c.state.silentMs += 300;
    });
    // Station 0 was last heard at 31.980 instead of 30.500; for the other two that moment stays.
    QTest::newRow("1.5 s later, one heard") << Change([](QVector<ApiStationCopy> &s, QDateTime &now) {
        now = now.addMSecs(1500);
        for (ApiStationCopy &c : s)
            c.state.silentMs += 1500;
        s[0].state.silentMs = 20;
    });
    // The same instant written as 11:20:30.5 at +09:00 instead of 10:20:30.5 at +08:00.
    QTest::newRow("another offset from UTC") << Change(
        [](QVector<ApiStationCopy> &, QDateTime &now) { now = now.toOffsetFromUtc(now.offsetFromUtc() + 3600); });
}

void tst_ApiStationSnapshot::refreshedAnswerIsTheListWrittenAnew()
{
    QFETCH(Change, change);
    QVector<ApiStationCopy> stations { station(0), station(1), station(2) };
    // Half a second into a second: the last-seen times fall on both sides of whole seconds as time goes on.
    QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(10, 20, 30, 500), Qt::OffsetFromUTC, 8 * 3600);
    ApiStationSnapshot snapshot;
    snapshot.refresh(stations, now, 0);
    QCOMPARE(snapshot.answer()->body(), ApiStationSnapshot::render(stations, now));

    // Applied after the first refresh, so the second one starts from a kept list that is out of
    // date.
    change(stations, now);
    snapshot.refresh(stations, now, 1);
    const QByteArray expected = ApiStationSnapshot::render(stations, now);
    QCOMPARE(snapshot.answer()->body(), expected);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(expected, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(doc.object().value("stations").toArray().size(), stations.size());
    // Equal bodies, equal tags; the tag follows the body.
    ApiStationSnapshot fresh;
    fresh.refresh(stations, now, 0);
    QCOMPARE(snapshot.answer()->etag(), fresh.answer()->etag());
}

void tst_ApiStationSnapshot::staleByEventOrAge()
{
    ApiStationSnapshot snapshot(1000);
    // With nothing kept yet, even time 0 is not fresh.
    QVERIFY(!snapshot.isFresh(0));
    QVERIFY(!snapshot.answer());
    const QDateTime now = QDateTime::currentDateTime();
    // Kept at 5000 with a maximum age of 1000: 5999 is still fresh, 6000 is not.
    snapshot.refresh({ station(0) }, now, 5000);
    QVERIFY(snapshot.isFresh(5000));
    QVERIFY(snapshot.isFresh(5999));
    QVERIFY(!snapshot.isFresh(6000));
    snapshot.markStale();
    QVERIFY(!snapshot.isFresh(5000));
    // Kept for requests that are let through while the GUI thread makes the next one.
    QVERIFY(snapshot.answer());
    // Held as a string of its own, to compare after the next refresh.
    const std::string before = snapshot.answer()->etag();
    snapshot.refresh({ station(0), station(1) }, now, 5100);
    QVERIFY(snapshot.isFresh(5100));
    QVERIFY(snapshot.answer()->etag() != before);
}

QTEST_APPLESS_MAIN(tst_ApiStationSnapshot)
#include "tst_ApiStationSnapshot.moc"
