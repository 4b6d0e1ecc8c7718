/*
 * Checks a file-backed image cache by writing PNG files to a temporary directory, asking for their
 * pixmaps and comparing the pixmap, its cache key and the running decode count. Time moves in
 * rounds: a lookup's answer holds until `nextRound()`, after which a file with a new modification
 * time or size is read again. An image whose declared dimensions pass the bound for its kind
 * yields a placeholder, a refusal text and a signal instead of a decode. That bound can come from
 * the shared settings, which one test replaces and puts back.
 */
#include "netmonitor/QPanoImageCache.h"
#include "settings/SettingsStore.h"
#include "support/TestImages.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class tst_QPanoImageCache : public QObject
{
    Q_OBJECT
private slots:
    void decodesOnceWhileTheFileIsUnchanged();
    void replacedFileShowsInTheNextRound();
    void missingOrBrokenFileGivesNullPixmap();
    void imageBeyondItsBoundIsNeverDecoded_data();
    void imageBeyondItsBoundIsNeverDecoded();

private:
    // Returns false if the image can't be saved or its time can't be set, so callers wrap it in
    // `QVERIFY`.
    static bool writeImage(const QString &path, const QSize &size, QColor colour, const QDateTime &modified);
};

bool tst_QPanoImageCache::writeImage(const QString &path, const QSize &size, QColor colour, const QDateTime &modified)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "PNG"))
        return false;
    // The time is set after saving, since saving stamps the file with the current time. ReadWrite
    // keeps the PNG's contents, where WriteOnly alone would truncate them.
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(modified, QFileDevice::FileModificationTime);
}

void tst_QPanoImageCache::decodesOnceWhileTheFileIsUnchanged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("on.png");
    QVERIFY(writeImage(path, QSize(40, 30), Qt::green, QDateTime::currentDateTime().addSecs(-60)));

    QPanoImageCache cache;
    const QPixmap first = cache.pixmap(path);
    QCOMPARE(first.size(), QSize(40, 30));
    // Ten of the 50 lookups start a new round (i = 0, 5, ... 45). An equal cache key means the
    // very same pixmap data, not just an equal picture.
    for (int i = 0; i < 50; ++i) {
        if (i % 5 == 0)
            cache.nextRound();
        QCOMPARE(cache.pixmap(path).cacheKey(), first.cacheKey());
    }
    QCOMPARE(cache.decodeCount(), 1);
}

void tst_QPanoImageCache::replacedFileShowsInTheNextRound()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("on.png");
    const QDateTime t0 = QDateTime::currentDateTime().addSecs(-60);
    QVERIFY(writeImage(path, QSize(40, 30), Qt::green, t0));

    QPanoImageCache cache;
    QCOMPARE(cache.pixmap(path).toImage().pixelColor(0, 0), QColor(Qt::green));

    // Same size on disk, a later modification time: decoded again once the round is over.
    QVERIFY(writeImage(path, QSize(40, 30), Qt::red, t0.addSecs(1)));
    // The file is already red, but the round in which green was handed out isn't over.
    QCOMPARE(cache.pixmap(path).toImage().pixelColor(0, 0), QColor(Qt::green));
    cache.nextRound();
    QCOMPARE(cache.pixmap(path).toImage().pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(cache.decodeCount(), 2);

    // Another image written within the same timestamp still differs in size.
    QVERIFY(writeImage(path, QSize(80, 60), Qt::blue, t0.addSecs(1)));
    cache.nextRound();
    QCOMPARE(cache.pixmap(path).size(), QSize(80, 60));
    QCOMPARE(cache.decodeCount(), 3);
}

void tst_QPanoImageCache::missingOrBrokenFileGivesNullPixmap()
{
    QTemporaryDir dir;
    QPanoImageCache cache;
    QVERIFY(cache.pixmap(QString()).isNull());
    QVERIFY(cache.pixmap(dir.filePath("none.png")).isNull());
    // A directory exists on disk, yet it must give a null pixmap just as an absent file does.
    QVERIFY(cache.pixmap(dir.path()).isNull());

    const QString path = dir.filePath("broken.png");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    f.close();
    QVERIFY(cache.pixmap(path).isNull());
    // Four lookups have given null by now, with a single decode among them.
    QCOMPARE(cache.decodeCount(), 1);

    // A vanished file is forgotten: the item shows no image rather than a stale one.
    QVERIFY(writeImage(path, QSize(10, 10), Qt::green, QDateTime::currentDateTime()));
    cache.nextRound();
    QVERIFY(!cache.pixmap(path).isNull());
    QVERIFY(QFile::remove(path));
    cache.nextRound();
    QVERIFY(cache.pixmap(path).isNull());
}

void tst_QPanoImageCache::imageBeyondItsBoundIsNeverDecoded_data()
{
    // The kind travels as an int and is cast back in the test, so the enum needs no metatype
    // registration.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("declared");
    QTest::addColumn<int>("stationMegapixels"); // the setting; 0: not set
    QTest::addColumn<QSize>("placeholder");
    const int map = int(PanoImageBound::Kind::Map), station = int(PanoImageBound::Kind::Station);
    QTest::newRow("map of 20000 x 20000") << map << QSize(20000, 20000) << 0 << QSize(1800, 950);
    QTest::newRow("station image of 4000 x 3000") << station << QSize(4000, 3000) << 0 << QSize(32, 32);
    // 4096 x 4097 is 16,781,312 pixels, one row more than 16 x 1024 x 1024 = 16,777,216, so it
    // passes the raised bound even with binary megapixels.
    QTest::newRow("station image beyond a raised bound") << station << QSize(4096, 4097) << 16 << QSize(32, 32);
}

void tst_QPanoImageCache::imageBeyondItsBoundIsNeverDecoded()
{
    QFETCH(int, kind);
    QFETCH(QSize, declared);
    QFETCH(int, stationMegapixels);
    QFETCH(QSize, placeholder);
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath("VelMs.ini"));
    if (stationMegapixels > 0)
        settings.setValue("panorama/maxImageMegapixels", stationMegapixels);
    SettingsStore::setShared(&settings);
    // Declared after `settings`, so it runs first on leaving the test, early returns of failed
    // checks included: the shared pointer is cleared before the store it points to is destroyed.
    const auto restore = qScopeGuard([] { SettingsStore::setShared(nullptr); });

    // A hundred bytes that would take gigabytes once decoded.
    const QString path = dir.filePath("bomb.png");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray bomb = TestImages::hugePng(quint32(declared.width()), quint32(declared.height()));
    QVERIFY(bomb.size() < 200);
    f.write(bomb);
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    f.close();

    QPanoImageCache cache;
    // Connected before the first lookup, which is the one expected to emit.
    QSignalSpy refused(&cache, &QPanoImageCache::imageRefused);
    const auto k = PanoImageBound::Kind(kind);
    QCOMPARE(cache.pixmap(path, k).size(), placeholder);
    QCOMPARE(cache.decodeCount(), 0);
    const QString size = QString("%1×%2").arg(declared.width()).arg(declared.height());
    QVERIFY2(cache.refusal(path).contains("bomb.png") && cache.refusal(path).contains(size),
             qPrintable(cache.refusal(path)));
    // Named once per version of the file, not at every tick.
    for (int i = 0; i < 5; ++i) {
        cache.nextRound();
        QCOMPARE(cache.pixmap(path, k).size(), placeholder);
    }
    // Six lookups over six rounds, one signal.
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().at(0).toString(), path);

    // The operator puts a proper image in its place: taken at the next round, the refusal gone.
    QVERIFY(writeImage(path, QSize(40, 30), Qt::green, QDateTime::currentDateTime()));
    // Created only now, so it counts the change that clears the refusal and not the one that set
    // it.
    QSignalSpy changed(&cache, &QPanoImageCache::refusalsChanged);
    cache.nextRound();
    QCOMPARE(cache.pixmap(path, k).size(), QSize(40, 30));
    QCOMPARE(cache.refusal(path), QString());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(cache.decodeCount(), 1);
}

// `QPixmap` needs a GUI application object, which this macro creates before running the slots.
QTEST_MAIN(tst_QPanoImageCache)
#include "tst_QPanoImageCache.moc"
