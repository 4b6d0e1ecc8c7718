#include "link/ReportCache.h"
#include "link/WxConfigCodec.h"
#include "link/WxLink.h"

#include <QtTest>
#include <cstring>

namespace {
// What one decode leaves behind: the answer and both outputs byte for byte, untouched ones included.
struct Outcome
{
    bool reported = false;
    QByteArray serial;
    QByteArray cfg;
    bool operator==(const Outcome &o) const { return reported == o.reported && serial == o.serial && cfg == o.cfg; }
};

template<typename Decode>
Outcome run(Decode decode, const QByteArray &text, int length)
{
    char serial[SERIAL_BUFFER_SIZE];
    BS_CONFIG cfg;
    std::memset(serial, 0x55, sizeof serial);
    std::memset(&cfg, 0xAA, sizeof cfg);
    Outcome o;
    o.reported = decode(text.isNull() ? nullptr : text.constData(), length, serial, &cfg);
    o.serial = QByteArray(serial, sizeof serial);
    o.cfg = QByteArray(reinterpret_cast<const char *>(&cfg), sizeof cfg);
    return o;
}

Outcome direct(const QByteArray &text, int length)
{
    return run(WxConfigCodec::decodeReport, text, length);
}

Outcome cached(ReportCache &cache, const QByteArray &text, int length)
{
    return run([&](const char *t, int n, char *s, BS_CONFIG *c) { return cache.decode(t, n, s, c); }, text, length);
}

QByteArray report(const char *serial, int channel, int type = 1)
{
    return QByteArray("Serial:") + serial + "\nDevType:" + QByteArray::number(type)
        + "\nChannel:" + QByteArray::number(channel) + "\n";
}
} // namespace

class tst_ReportCache : public QObject
{
    Q_OBJECT
private slots:
    void answersAsTheDecoderDoes_data();
    void answersAsTheDecoderDoes();
    void staysWithinItsBound();
};

void tst_ReportCache::answersAsTheDecoderDoes_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("again");
    QTest::addColumn<int>("length"); // -2: the text's own size

    const QByteArray plain = report("AB12", 7);
    QTest::newRow("a report") << plain << plain << -2;
    QTest::newRow("a panel's report") << report("P1", 3, 3) << report("P1", 3, 3) << -2;
    QTest::newRow("the same text, other bytes after its NUL")
        << plain + QByteArray("\0Channel:9\n", 11) << plain + QByteArray("\0XXXXXXXXXX", 11) << -2;
    QTest::newRow("a shorter length cuts the text") << plain + "Channel:9\n" << plain + "Channel:8\n" << plain.size();
    QByteArray full = plain;
    full.append(QByteArray(WxLink::MaxPayload - full.size() - 2, ' ')).append("\n9");
    QTest::newRow("a full-size payload loses its last byte") << full << full.left(full.size() - 1) + "8"
                                                             << WxLink::MaxPayload;
    QTest::newRow("negative length") << plain << plain << -1;
    QTest::newRow("length beyond the largest payload") << full + "x" << full + "x" << WxLink::MaxPayload + 1;
    QTest::newRow("empty") << QByteArray("") << QByteArray("") << 0;
    QTest::newRow("no text") << QByteArray() << QByteArray() << 0;
}

void tst_ReportCache::answersAsTheDecoderDoes()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, again);
    QFETCH(int, length);
    const int firstLength = length == -2 ? first.size() : length;
    const int againLength = length == -2 ? again.size() : length;
    ReportCache cache;
    // Once as a new text, then as one seen before.
    QCOMPARE(cached(cache, first, firstLength), direct(first, firstLength));
    QCOMPARE(cached(cache, again, againLength), direct(again, againLength));
    QCOMPARE(cached(cache, first, firstLength), direct(first, firstLength));
    QVERIFY(cache.size() <= 1);
}

void tst_ReportCache::staysWithinItsBound()
{
    ReportCache cache(3);
    // A station whose report changes, among others that come and go: each answer is the current text's.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 7; ++i) {
            const QByteArray text = report(QByteArray::number(i).constData(), (i + round) % 4);
            QCOMPARE(cached(cache, text, text.size()), direct(text, text.size()));
            QVERIFY(cache.size() <= cache.capacity());
        }
    }
    QCOMPARE(cache.capacity(), 3);
}

QTEST_APPLESS_MAIN(tst_ReportCache)
#include "tst_ReportCache.moc"
