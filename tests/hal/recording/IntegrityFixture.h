#pragma once

#include "QAppDir.h"
#include "recording/RecordingWriter.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstring>

// Recordings written the way the recorder writes them (opened with an index row, gathered frames, closed) in the
// test's own data directory, and manifests asked of the writer.
namespace IntegrityFixture {

constexpr int FrameBytes = 640;

// Writes `frames` frames (frame i filled with first + i) to dataDir-relative `rel`, the first arriving at firstMs
// and one every 20 ms; waits until the writer closed it.
// The index row is `row` when given, else one made up from the name.
inline void record(RecordingWriter &writer, const QString &rel, int frames, char first, qint64 firstMs,
                   const RecordingWriter::Row *given = nullptr)
{
    auto file = std::make_shared<RecordingFile>();
    file->path = QDir(QAppDir::path()).filePath(rel);
    const QString dir = QFileInfo(file->path).absolutePath();
    RecordingWriter::Row row;
    row.DevID = 1;
    row.time = rel.toUtf8();
    if (given)
        row = *given;
    bool opened = false;
    writer.open(file, { QFileInfo(dir).absolutePath(), dir }, &row,
                [&opened](const RecordingWriter::Opened &o) { opened = o.opened; });
    const int length = frames * FrameBytes;
    std::unique_ptr<char[]> data(new char[std::size_t(length)]);
    std::unique_ptr<int[]> ends(new int[std::size_t(frames)]);
    for (int i = 0; i < frames; ++i) {
        std::memset(data.get() + i * FrameBytes, char(first + i), FrameBytes);
        ends[std::size_t(i)] = (i + 1) * FrameBytes;
    }
    QVERIFY(
        writer.append(file, std::move(data), length, std::move(ends), frames, 0, firstMs, firstMs + 20 * (frames - 1)));
    bool closed = false;
    writer.close(file, [&closed] { closed = true; });
    QTRY_VERIFY(closed);
    QVERIFY2(opened, qPrintable(rel));
}

// Asks the writer for the next manifest; its file name (empty when nothing was listed).
inline QString manifest(RecordingWriter &writer)
{
    bool done = false;
    QString name;
    QString why;
    writer.writeManifest([&](const QString &n, const QString &w) {
        name = n;
        why = w;
        done = true;
    });
    [&] { QTRY_VERIFY(done); }();
    if (!why.isEmpty())
        qWarning() << "manifest:" << why;
    return name;
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace IntegrityFixture
