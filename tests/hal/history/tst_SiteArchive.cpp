/*
 * Packs chosen entry names and contents into a zip, reads the images back and compares the outcome
 * with the row's expectation. An empty refusal means every name and byte string must return in
 * order; otherwise the read must fail with a message containing the refusal. The bound for station
 * images comes from the shared settings store, so the test installs its own store before reading
 * and withdraws it afterwards.
 */
#include "history/SiteArchive.h"
#include "settings/SettingsStore.h"
#include "support/TestImages.h"

#include <QTemporaryDir>
#include <QtTest>

// The images a site archive brings: only where the map keeps them, only images, only within their bounds.
class tst_SiteArchive : public QObject
{
    Q_OBJECT
private slots:
    void imagesAreConfinedAndBounded_data();
    void imagesAreConfinedAndBounded();
};

namespace {
// Real small images, told apart by what follows their end (a reader stops at the end chunk).
QByteArray png(const char *tail)
{
    return TestImages::png() + tail;
}
} // namespace

void tst_SiteArchive::imagesAreConfinedAndBounded_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("contents");
    QTest::addColumn<QString>("refusal"); // empty: read
    QTest::addColumn<int>("stationMegapixels"); // the setting; 0: not set
    const QByteArray jpeg = TestImages::image("JPG");
    QTest::newRow("map and station images")
        << QStringList { "panorama/Map.png", "panorama/images/on.png", "panorama/images/off.jpg" }
        << QList<QByteArray> { png("map"), png("on"), jpeg } << "" << 0;
    QTest::newRow("a file beside the images")
        << QStringList { "config/NameTable.txt" } << QList<QByteArray> { png("x") } << "config/NameTable.txt" << 0;
    // The name begins with the image folder but resolves to VelMs.db at the archive's root, so
    // comparing the prefix is not enough.
    QTest::newRow("a way out of the image folder") << QStringList { "panorama/images/../../VelMs.db" }
                                                   << QList<QByteArray> { png("x") } << "不是地图或站点图片的位置" << 0;
    QTest::newRow("a folder inside the image folder")
        << QStringList { "panorama/images/a/b.png" } << QList<QByteArray> { png("x") } << "不是地图或站点图片的位置"
        << 0;
    QTest::newRow("another map name") << QStringList { "panorama/map.jpg" } << QList<QByteArray> { jpeg }
                                      << "不是地图或站点图片的位置" << 0;
    QTest::newRow("text named like an image")
        << QStringList { "panorama/Map.png" } << QList<QByteArray> { "<svg/>" } << "不是 PNG" << 0;
    // leftJustified pads the PNG with zero bytes to one byte past the bound.
    QTest::newRow("one image too large") << QStringList { "panorama/images/big.png" }
                                         << QList<QByteArray> { png("").leftJustified(
                                                int(SiteArchive::MaxImageBytes) + 1, '\0') }
                                         << "过大" << 0;
    // Each of the five is exactly at the bound for one image, so the refusal can come only from
    // their sum.
    QTest::newRow("images together too large")
        << QStringList { "panorama/images/1.png", "panorama/images/2.png", "panorama/images/3.png",
                         "panorama/images/4.png", "panorama/images/5.png" }
        << QVector<QByteArray>(5, png("").leftJustified(int(SiteArchive::MaxImageBytes), '\0')).toList() << "合计" << 0;
    // A kilobyte of zip can declare gigapixels: the header is read, nothing is decoded.
    QTest::newRow("map declaring 20000 x 20000 pixels")
        << QStringList { "panorama/Map.png" } << QList<QByteArray> { TestImages::hugePng(20000, 20000) }
        << "“panorama/Map.png”为 20000×20000 像素" << 0;
    // 8192 × 8192 is 64 × 1048576, so a megapixel counts as 2^20 here and the bound itself is
    // still accepted.
    QTest::newRow("map at its bound") << QStringList { "panorama/Map.png" }
                                      << QList<QByteArray> { TestImages::hugePng(8192, 8192) } << "" << 0;
    QTest::newRow("map one row beyond its bound")
        << QStringList { "panorama/Map.png" } << QList<QByteArray> { TestImages::hugePng(8192, 8193) }
        << "超过上限 64 百万像素" << 0;
    // 2048 × 1024 is 2 × 1048576 pixels: over the 1 megapixel that holds without a setting, and
    // exactly at the bound in the next row, which sets 2.
    QTest::newRow("station image the size of a map")
        << QStringList { "panorama/images/on.png" } << QList<QByteArray> { TestImages::hugePng(2048, 1024) }
        << "超过上限 1 百万像素" << 0;
    QTest::newRow("station image within a raised bound")
        << QStringList { "panorama/images/on.png" } << QList<QByteArray> { TestImages::hugePng(2048, 1024) } << "" << 2;
    // The first 8 bytes are the PNG signature, so the file passes as PNG, but no header chunk
    // follows to give a size.
    QTest::newRow("image whose header gives no size")
        << QStringList { "panorama/images/on.png" } << QList<QByteArray> { png("").left(8) + "broken" }
        << "尺寸无法从文件头读出" << 0;
}

void tst_SiteArchive::imagesAreConfinedAndBounded()
{
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, contents);
    QFETCH(QString, refusal);
    QFETCH(int, stationMegapixels);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SettingsStore settings(dir.filePath("VelMs.ini"));
    if (stationMegapixels > 0)
        settings.setValue("panorama/maxImageMegapixels", stationMegapixels);
    SettingsStore::setShared(&settings);
    // Declared after settings, so it runs before that store is destroyed, also when a failed check
    // returns early.
    const auto restore = qScopeGuard([] { SettingsStore::setShared(nullptr); });
    QList<QPair<QString, QString>> files;
    for (int i = 0; i < names.size(); ++i) {
        // Source files are named by index, because an entry name with ".." or folders in it would
        // not work as a file name in this directory.
        QFile f(dir.filePath(QString::number(i)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents.at(i));
        files.append({ names.at(i), f.fileName() });
    }
    const QString zip = dir.filePath("site.zip");
    QString error;
    QVERIFY2(SiteArchive::write(zip, "{}", files, &error), qPrintable(error));

    // One entry is there beforehand: a refused read must leave it alone, and a successful one must
    // replace it, since the count then has to equal the number of names.
    QList<SiteImage> images { { "untouched", {} } };
    const bool ok = SiteArchive::readImages(zip, &images, &error);
    QCOMPARE(ok, refusal.isEmpty());
    if (!ok) {
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(images.size(), 1);
        QCOMPARE(images.first().name, QString("untouched"));
        return;
    }
    QCOMPARE(images.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(images.at(i).name, names.at(i));
        QCOMPARE(images.at(i).bytes, contents.at(i));
    }
}

QTEST_GUILESS_MAIN(tst_SiteArchive)
#include "tst_SiteArchive.moc"
