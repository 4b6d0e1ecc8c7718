#include "netmonitor/QPanoImageCache.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

class tst_QPanoImageCache : public QObject
{
    Q_OBJECT
private slots:
    void decodesOnceWhileTheFileIsUnchanged();
    void replacedFileShowsInTheNextRound();
    void missingOrBrokenFileGivesNullPixmap();

private:
    static bool writeImage(const QString &path, const QSize &size, QColor colour, const QDateTime &modified);
};

bool tst_QPanoImageCache::writeImage(const QString &path, const QSize &size, QColor colour, const QDateTime &modified)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "PNG"))
        return false;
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
    QVERIFY(cache.pixmap(dir.path()).isNull());

    const QString path = dir.filePath("broken.png");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    f.close();
    QVERIFY(cache.pixmap(path).isNull());
    QCOMPARE(cache.decodeCount(), 1);

    // A vanished file is forgotten: the item shows no image rather than a stale one.
    QVERIFY(writeImage(path, QSize(10, 10), Qt::green, QDateTime::currentDateTime()));
    cache.nextRound();
    QVERIFY(!cache.pixmap(path).isNull());
    QVERIFY(QFile::remove(path));
    cache.nextRound();
    QVERIFY(cache.pixmap(path).isNull());
}

QTEST_MAIN(tst_QPanoImageCache)
#include "tst_QPanoImageCache.moc"
