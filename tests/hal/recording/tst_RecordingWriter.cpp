#include "IntegrityFixture.h"
#include "recording/RecordingBounds.h"
#include "recording/RecordingSeal.h"
#include "recording/RecordingWriter.h"
#include "support/TestAppDir.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <sys/stat.h>

// The writer thread: the order of what was handed over, closes announced on the owner's thread once the file
// holds everything, and a stalled disk that neither stops the caller nor grows the queue beyond its bound.
class tst_RecordingWriter : public QObject
{
    Q_OBJECT
private slots:
    void writesInOrderAndAnnouncesTheClose();
    void stalledDiskNeitherBlocksNorGrowsTheQueue();
    void shutdownWritesEverythingHandedOver();
    void theWaitAtExitIsBounded();
    void writesHandedOverDuringAnOpeningFollowIt_data();
    void writesHandedOverDuringAnOpeningFollowIt();
    void theBoundFollowsThePaths();
    void aClosedRecordingsHashCoversTheWholeFile_data();
    void aClosedRecordingsHashCoversTheWholeFile();
    void aManifestListsEachCloseOnce();
    void aRecordRefusedAtItsCloseGoesInLater();
};

namespace {
constexpr int kFrame = 640;

// `frames` frames, frame i filled with the byte (first + i).
QByteArray frames(int count, char first)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QByteArray(kFrame, char(first + i));
    return out;
}

bool append(RecordingWriter &writer, const std::shared_ptr<RecordingFile> &file, const QByteArray &data)
{
    const int count = data.size() / kFrame;
    std::unique_ptr<char[]> copy(new char[std::size_t(data.size())]);
    std::memcpy(copy.get(), data.constData(), std::size_t(data.size()));
    std::unique_ptr<int[]> ends(new int[std::size_t(count)]);
    for (int i = 0; i < count; ++i)
        ends[std::size_t(i)] = (i + 1) * kFrame;
    return writer.append(file, std::move(copy), data.size(), std::move(ends), count);
}

std::shared_ptr<RecordingFile> openFile(const QString &path)
{
    auto file = std::make_shared<RecordingFile>();
    file->file.setFileName(path);
    if (!file->file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return nullptr;
    return file;
}

// A pipe stands for a disk that stopped: a write beyond its buffer waits until the other end reads. Null when
// the pipe cannot be made or opened.
std::shared_ptr<RecordingFile> openStalled(const QString &fifo)
{
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        return nullptr;
    return openFile(fifo);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

void tst_RecordingWriter::writesInOrderAndAnnouncesTheClose()
{
    QTemporaryDir dir;
    RecordingWriter writer;
    const QString pathA = dir.filePath("a.snd"), pathB = dir.filePath("b.snd");
    auto a = openFile(pathA), b = openFile(pathB);
    QVERIFY(a && b);
    QByteArray sentA, sentB;
    for (int i = 0; i < 20; ++i) {
        const QByteArray fa = frames(3, char(i * 3)), fb = frames(2, char(100 + i * 2));
        QVERIFY(append(writer, a, fa));
        QVERIFY(append(writer, b, fb));
        sentA += fa;
        sentB += fb;
    }
    QStringList announced;
    QList<QByteArray> heldWhenAnnounced;
    QThread *announcedOn = nullptr;
    writer.close(a, [&] {
        announced << pathA;
        heldWhenAnnounced << readAll(pathA);
        announcedOn = QThread::currentThread();
    });
    QTRY_COMPARE(announced, QStringList { pathA });
    QCOMPARE(announcedOn, QThread::currentThread());
    QCOMPARE(heldWhenAnnounced.at(0), sentA);
    QVERIFY(!a->file.isOpen());
    writer.waitIdle();
    QCOMPARE(readAll(pathB), sentB);
    QCOMPARE(writer.queuedBytes(), qint64(0));
}

void tst_RecordingWriter::stalledDiskNeitherBlocksNorGrowsTheQueue()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("stalled");
    auto stalled = openStalled(fifo);
    QVERIFY(stalled);
    RecordingBounds bounds;
    const QByteArray big = frames(200, 0); // beyond the pipe's buffer
    const qint64 bound = big.size() + 40 * kFrame;
    RecordingWriter writer(&bounds, bound);
    QVERIFY(append(writer, stalled, big));
    // The thread waits in the big write, which counts until it is done; what follows queues up to the
    // bound, then is dropped and counted, and the caller never waits.
    // The note names the bound and what waits: a burst of paths and a stalled disk read apart.
    // Whether the thread has picked up the big write yet depends on its wake-up.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("^recording writes at their bound of %1 bytes: 10 voice "
                                          "frames dropped, %1 bytes waiting in (4 writes behind one in "
                                          "progress|5 writes, none in progress)$")
                               .arg(bound)));
    int queued = 0;
    while (queued < 100 && append(writer, stalled, frames(10, 1)))
        ++queued;
    QCOMPARE(queued, 4);
    QCOMPARE(writer.queuedBytes(), bound);
    QCOMPARE(bounds.framesDropped(), quint64(10));
    QVERIFY(!append(writer, stalled, frames(1, 1)));
    QCOMPARE(writer.framesDropped(), quint64(11));

    // The disk comes back: everything queued arrives, in order.
    QFile reader(fifo);
    QVERIFY(reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QByteArray got;
    const int expected = big.size() + 4 * 10 * kFrame;
    QTRY_VERIFY((got += reader.read(expected - got.size()), got.size() == expected));
    QCOMPARE(got.left(big.size()), big);
    QCOMPARE(got.mid(big.size()), frames(10, 1) + frames(10, 1) + frames(10, 1) + frames(10, 1));
    writer.waitIdle();
    QCOMPARE(writer.queuedBytes(), qint64(0));
}

void tst_RecordingWriter::shutdownWritesEverythingHandedOver()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.snd");
    bool announced = false;
    QByteArray sent;
    {
        RecordingWriter writer;
        auto c = openFile(path);
        QVERIFY(c);
        for (int i = 0; i < 50; ++i) {
            sent += frames(5, char(i));
            QVERIFY(append(writer, c, frames(5, char(i))));
        }
        writer.close(c, [&] { announced = true; });
    }
    QCOMPARE(readAll(path), sent);
    // The owner is gone with the writer: nobody is told any more.
    QCoreApplication::processEvents();
    QVERIFY(!announced);
}

void tst_RecordingWriter::theWaitAtExitIsBounded()
{
    // The exit waits for the writer at most its budget: a stalled volume (a pipe nobody reads) does not hold it.
    QTemporaryDir dir;
    const QString fifo = dir.filePath("stalled");
    auto stalled = openStalled(fifo);
    QVERIFY(stalled);
    RecordingWriter writer;
    const QByteArray big = frames(200, 0);
    QVERIFY(append(writer, stalled, big));
    QElapsedTimer t;
    t.start();
    QVERIFY(!writer.waitIdleFor(300));
    QVERIFY2(t.elapsed() >= 250 && t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));

    // Once the volume takes the data, the same wait ends as soon as all is written.
    QFile reader(fifo);
    QVERIFY(reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QByteArray got;
    QTRY_VERIFY((got += reader.read(big.size() - got.size()), got.size() == big.size()));
    QVERIFY(writer.waitIdleFor(5000));
    QCOMPARE(got, big);
}

void tst_RecordingWriter::writesHandedOverDuringAnOpeningFollowIt_data()
{
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("withRow");
    QTest::newRow("opens, no row asked") << true << false;
    QTest::newRow("opens, its row into a missing index") << true << true;
    // A regular file where the folder must be: nothing opens, and nothing meant for the file is written.
    QTest::newRow("folder is a file") << false << false;
}

void tst_RecordingWriter::writesHandedOverDuringAnOpeningFollowIt()
{
    QFETCH(bool, opens);
    QFETCH(bool, withRow);
    QTemporaryDir dir;
    // The writer is held in a write to a stalled disk while the opening and the writes after it are handed over.
    const QString fifo = dir.filePath("stalled");
    auto stalled = openStalled(fifo);
    QVERIFY(stalled);
    RecordingWriter writer;
    QSignalSpy faults(&writer, &RecordingWriter::writeFaultChanged);
    const QByteArray big = frames(200, 0);
    QVERIFY(append(writer, stalled, big));

    const QString folder = dir.filePath("station");
    if (!opens) {
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    auto file = std::make_shared<RecordingFile>();
    file->path = folder + "/a.snd";
    QList<RecordingWriter::Opened> told;
    RecordingWriter::Row row;
    row.DevID = 7;
    row.time = "2025-01-02 03:04:05";
    writer.open(file, { folder }, withRow ? &row : nullptr,
                [&](const RecordingWriter::Opened &outcome) { told << outcome; });
    QByteArray sent;
    for (int i = 0; i < 10; ++i) {
        sent += frames(3, char(i * 3));
        QVERIFY(append(writer, file, frames(3, char(i * 3))));
    }
    bool closeTold = false;
    writer.close(file, [&] { closeTold = true; });
    QVERIFY(!QFile::exists(file->path));
    QCOMPARE(told.size(), 0);

    QFile reader(fifo);
    QVERIFY(reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QByteArray got;
    QTRY_VERIFY((got += reader.read(big.size() - got.size()), got.size() == big.size()));
    writer.waitIdle();
    QTRY_COMPARE(told.size(), 1);
    QCOMPARE(told.at(0).opened, opens);
    QCOMPARE(told.at(0).rowTried, opens && withRow);
    // The temporary directory has no database: the row is refused, the file is recorded all the same.
    QCOMPARE(told.at(0).rowWritten, false);
    if (opens) {
        QCOMPARE(readAll(file->path), sent);
        QVERIFY(SafeFile::namesFile(file->path, told.at(0).id));
        QTRY_VERIFY(closeTold);
    } else {
        QCOMPARE(told.at(0).why, QStringLiteral("Not a directory"));
        QCoreApplication::processEvents();
        QVERIFY2(!closeTold, "the close of a file that never opened was told");
    }
    QCOMPARE(faults.size(), 0);
    QCOMPARE(writer.queuedBytes(), qint64(0));
}

void tst_RecordingWriter::theBoundFollowsThePaths()
{
    RecordingWriter writer(nullptr, RecordingWriter::DefaultMaxQueuedBytes);
    writer.setMaxPaths(RecordingBounds::DefaultMaxPathsTotal);
    QCOMPARE(writer.maxQueuedBytes(), RecordingWriter::DefaultMaxQueuedBytes);
    // 4000 paths that started together hand over 4000 gatherings of a second each within milliseconds.
    writer.setMaxPaths(4000);
    QVERIFY(writer.maxQueuedBytes() >= qint64(4000) * 2 * 32000);
    writer.setMaxPaths(1);
    QCOMPARE(writer.maxQueuedBytes(), RecordingWriter::DefaultMaxQueuedBytes);
}

void tst_RecordingWriter::aClosedRecordingsHashCoversTheWholeFile_data()
{
    QTest::addColumn<int>("opens");
    QTest::newRow("one opening") << 1;
    // A path reopened within its second appends to the file of the same name: the record is of both parts.
    QTest::newRow("reopened within its second") << 2;
}

void tst_RecordingWriter::aClosedRecordingsHashCoversTheWholeFile()
{
    QFETCH(int, opens);
    TestAppDir app;
    QVERIFY(app.isValid());
    RecordingWriter writer;
    for (int i = 0; i < opens; ++i)
        IntegrityFixture::record(writer, QStringLiteral("voice/3/x.pcm"), 40, char('a' + i), 1700000000000 + i * 1000);
    // Against Qt's own SHA-256 of the file as it lies on disk: another implementation than the recorder's.
    const QByteArray content = readAll(app.filePath("/voice/3/x.pcm"));
    const qint64 size = content.size();
    const QString expected = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    QCOMPARE(size, qint64(opens) * 40 * 640);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hashcheck"));
        db.setDatabaseName(app.filePath("/VelMs.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("select Path, Size, Sha256, FirstFrameMs, LastFrameMs, Manifest from RecordingHash"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("voice/3/x.pcm"));
        QCOMPARE(q.value(1).toLongLong(), size);
        QCOMPARE(q.value(2).toString(), expected);
        // The times are those of the last opening's frames: its record replaced the first one.
        const qint64 first = 1700000000000 + (opens - 1) * 1000;
        QCOMPARE(q.value(3).toLongLong(), first);
        QCOMPARE(q.value(4).toLongLong(), first + 39 * 20);
        QVERIFY(q.value(5).isNull());
        QVERIFY(!q.next());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hashcheck"));
}

void tst_RecordingWriter::aManifestListsEachCloseOnce()
{
    TestAppDir app;
    RecordingWriter writer;
    // Nothing closed yet: no manifest, but the key is there from the first one asked for.
    QCOMPARE(IntegrityFixture::manifest(writer), QString());
    QVERIFY(QFileInfo::exists(app.filePath("/velms.key")));
    IntegrityFixture::record(writer, QStringLiteral("voice/1/a.pcm"), 5, 'a', 1700000000000);
    IntegrityFixture::record(writer, QStringLiteral("voice/1/b.pcm"), 5, 'b', 1700000000100);
    const QString first = IntegrityFixture::manifest(writer);
    QVERIFY(first.startsWith("00000001-"));
    QCOMPARE(IntegrityFixture::manifest(writer), QString());
    IntegrityFixture::record(writer, QStringLiteral("voice/1/c.pcm"), 5, 'c', 1700000000200);
    const QString second = IntegrityFixture::manifest(writer);
    QVERIFY(second.startsWith("00000002-"));
    const QByteArray one = IntegrityFixture::readAll(app.filePath("/manifests/" + first));
    const QByteArray two = IntegrityFixture::readAll(app.filePath("/manifests/" + second));
    QVERIFY(one.contains("voice/1/a.pcm") && one.contains("voice/1/b.pcm") && !one.contains("voice/1/c.pcm"));
    QVERIFY(two.contains("voice/1/c.pcm") && !two.contains("voice/1/a.pcm"));
    QVERIFY(two.contains(RecordingSeal::sha256Hex(one).toLatin1()));
}

void tst_RecordingWriter::aRecordRefusedAtItsCloseGoesInLater()
{
    TestAppDir app;
    RecordingWriter writer;
    {
        // Another program holds the database's write lock while the file closes.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        other.setDatabaseName(app.filePath("/VelMs.db"));
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec("BEGIN EXCLUSIVE"));
        IntegrityFixture::record(writer, QStringLiteral("voice/1/a.pcm"), 5, 'a', 1700000000000);
        QVERIFY(q.exec("select count(*) from RecordingHash") && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY(q.exec("COMMIT"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    const QString name = IntegrityFixture::manifest(writer);
    QVERIFY(!name.isEmpty());
    QVERIFY(IntegrityFixture::readAll(app.filePath("/manifests/" + name)).contains("voice/1/a.pcm"));
}

QTEST_GUILESS_MAIN(tst_RecordingWriter)
#include "tst_RecordingWriter.moc"
