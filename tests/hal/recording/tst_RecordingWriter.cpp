#include "recording/RecordingBounds.h"
#include "recording/RecordingWriter.h"

#include <QElapsedTimer>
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
    int queued = 0;
    while (queued < 100 && append(writer, stalled, frames(10, 1)))
        ++queued;
    QCOMPARE(queued, 4);
    QCOMPARE(writer.queuedBytes(), bound);
    QCOMPARE(writer.framesDropped(), quint64(10));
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

QTEST_GUILESS_MAIN(tst_RecordingWriter)
#include "tst_RecordingWriter.moc"
