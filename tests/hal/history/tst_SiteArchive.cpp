#include "history/SiteArchive.h"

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
QByteArray png(const char *tail)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + tail;
}
} // namespace

void tst_SiteArchive::imagesAreConfinedAndBounded_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("contents");
    QTest::addColumn<QString>("refusal"); // empty: read
    const QByteArray jpeg("\xff\xd8\xff\xe0jpeg", 8);
    QTest::newRow("map and station images")
        << QStringList { "panorama/Map.png", "panorama/images/on.png", "panorama/images/off.jpg" }
        << QList<QByteArray> { png("map"), png("on"), jpeg } << "";
    QTest::newRow("a file beside the images")
        << QStringList { "config/NameTable.txt" } << QList<QByteArray> { png("x") } << "config/NameTable.txt";
    QTest::newRow("a way out of the image folder") << QStringList { "panorama/images/../../VelMs.db" }
                                                   << QList<QByteArray> { png("x") } << "不是地图或站点图片的位置";
    QTest::newRow("a folder inside the image folder")
        << QStringList { "panorama/images/a/b.png" } << QList<QByteArray> { png("x") } << "不是地图或站点图片的位置";
    QTest::newRow("another map name") << QStringList { "panorama/map.jpg" } << QList<QByteArray> { jpeg }
                                      << "不是地图或站点图片的位置";
    QTest::newRow("text named like an image")
        << QStringList { "panorama/Map.png" } << QList<QByteArray> { "<svg/>" } << "不是 PNG";
    QTest::newRow("one image too large") << QStringList { "panorama/images/big.png" }
                                         << QList<QByteArray> { png("").leftJustified(
                                                int(SiteArchive::MaxImageBytes) + 1, '\0') }
                                         << "过大";
    QTest::newRow("images together too large")
        << QStringList { "panorama/images/1.png", "panorama/images/2.png", "panorama/images/3.png",
                         "panorama/images/4.png", "panorama/images/5.png" }
        << QVector<QByteArray>(5, png("").leftJustified(int(SiteArchive::MaxImageBytes), '\0')).toList() << "合计";
}

void tst_SiteArchive::imagesAreConfinedAndBounded()
{
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, contents);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QList<QPair<QString, QString>> files;
    for (int i = 0; i < names.size(); ++i) {
        QFile f(dir.filePath(QString::number(i)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents.at(i));
        files.append({ names.at(i), f.fileName() });
    }
    const QString zip = dir.filePath("site.zip");
    QString error;
    QVERIFY2(SiteArchive::write(zip, "{}", files, &error), qPrintable(error));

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
