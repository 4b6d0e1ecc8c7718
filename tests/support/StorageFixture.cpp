/*
 * Supplies recorder tests with recognisable voice, drives a talk on a fake clock and compares the
 * recording index with the files on disk. talkUntil() builds its frames with voiceFrame() and
 * returns their bytes joined, ready to compare with a recording. The row helpers open the index
 * afresh on each call.
 */
#include "StorageFixture.h"

#include "FakeClock.h"
#include "VelHalDef.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"

#include <QFile>
#include <QSqlRecord>
#include <QVariant>

#include <cerrno>
#include <cstring>

namespace StorageFixture {

QByteArray voiceFrame(int marker)
{
    QByteArray frame(VoiceFrameBytes, '\0');
    // A triangle wave far above the recorder's silence threshold.
    for (int i = 0; i < VoiceFrameBytes / 2; ++i) {
        // Sample 0 carries the marker; the others climb in steps of 150 from -3000 to 2850 and
        // start over every 40 samples.
        const qint16 s = qint16(i == 0 ? marker : (i % 40 - 20) * 150);
        std::memcpy(frame.data() + 2 * i, &s, sizeof s);
    }
    return frame;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray talkUntil(FakeClock &clock, qint64 untilMs, const std::function<void(QByteArray &frame)> &send,
                     const std::function<void()> &tick)
{
    QByteArray handed;
    while (clock.ms() < untilMs) {
        // The marker is the frame's number on the clock: with 20 ms frames, 400 ms gives 20.
        QByteArray f = voiceFrame(int(clock.ms() / VoiceFrameMs));
        send(f);
        // Added after send(), which gets the frame by reference, so a change made there is in the
        // result too.
        handed += f;
        clock.advance(VoiceFrameMs);
        // Ticks only when the clock lands exactly on a multiple of 200, every tenth frame of 20
        // ms; the clock must therefore start on a multiple of the frame time.
        if (clock.ms() % 200 == 0)
            tick();
    }
    return handed;
}

QStringList rowsWithoutFile()
{
    QStringList out;
    QRecordDb db("storage-fixture-rows");
    db.OpenDb();
    for (const QSqlRecord &row : db.FindRecord("0", "9")) {
        const QString path = QRecordPath::filePathFromRow(row);
        if (!QFile::exists(path))
            out << path;
    }
    return out;
}

int rowCount(int GroupID)
{
    QRecordDb db("storage-fixture-count");
    db.OpenDb();
    int n = 0;
    for (const QSqlRecord &row : db.FindRecord("0", "9"))
        if (GroupID < 0 || row.value("GroupID").toInt() == GroupID)
            ++n;
    return n;
}

QString errnoText()
{
    // Call it right after the failure, before another call can overwrite errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

}
