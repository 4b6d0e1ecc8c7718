#pragma once

#include "Clock.h"
#include "RecordingWriter.h"
#include "SafeFile.h"
#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QObject>
#include <functional>
#include <memory>

class QRecordDb;

// One talk path (DevID, Type, ZoneMagic, GroupID) of a station: writes its voice frames, back to back and
// without header, into a .snd file kept in real time, and enters each file it opens into the index.
// Frames are gathered into one write of at most gatherFrames() frames (one second of voice by default),
// written when that much is waiting, at the first tick after the gathering has waited gatherMs(), at
// roll-over and at close: a crash of the process loses at most gatherFrames() - 1 frames, none older than
// gatherMs() plus one tick, and what waits in the writer thread if one is set (RecordingWriter::PickUpMs,
// more only while the disk stalls); the file only ever receives whole frames. Each write costs the file system
// an inode update whatever its size, so fewer, larger writes are most of what recording costs.
class VELHALAPI_EXPORT QVoiceRecordStream : public QObject
{
    Q_OBJECT
public:
    // Told the full path when a file was opened (true) and when it was closed (false).
    using FileObserver = std::function<void(const QString &path, bool opened)>;

    // index and clock are not owned; the clock (never null) names the file and stamps its index row.
    QVoiceRecordStream(int DevID, int Type, int ZoneMagic, int GroupID, QRecordDb *index,
                       const Clock *clock = Clock::system());
    ~QVoiceRecordStream() override;

    int getDevID() const { return m_DevID; }
    int getZoneMagic() const { return m_ZoneMagic; }
    int getGroupID() const { return m_GroupID; }
    int getType() const { return m_Type; }

    // One frame at list clock reading curMills. Returns 0.
    int writeData(qint64 curMills, int DevID, int Type, int ZoneMagic, int GroupID, const char *pData,
                  unsigned DataLen);
    // The tick: writes a gathering that has waited gatherMs() and closes the file after 10 s without voice. -1
    // when no file is open, else 0.
    int checkTimeout(qint64 curMills);
    // 0 when the file was opened (and its row inserted), -1 when opening failed. With a writer thread the
    // file is opened and its row inserted there: 0 once handed over, and the frames that follow wait behind
    // the opening; whether it opened is told later, on this object's thread (isOpening() until then), and a
    // failure is reported as a synchronous one is, with the frames gathered meanwhile dropped.
    int openFile(int DevID, int Type, int ZoneMagic, int GroupID);
    // A file handed to the writer thread to open has not been confirmed yet.
    bool isOpening() const { return m_opening; }
    void closeFile();

    // Where the index comes from when the stream opens a file: its owner opens the connection only then.
    // The source's answer replaces the index at every file opening (null: that file gets no row).
    void setIndexSource(std::function<QRecordDb *()> source) { m_indexSource = std::move(source); }

    void setFileObserver(FileObserver observer) { m_fileObserver = std::move(observer); }
    // Told whether each attempt to write the open file's row worked (with the reason when not).
    using RowObserver = std::function<void(bool written, const QString &why)>;
    void setRowObserver(RowObserver observer) { m_rowObserver = std::move(observer); }
    // Told each file that could not be opened, and each open file given up because a write failed (the
    // path and the system's reason). The path's voice is dropped until a new file opens: tried again by
    // later voice once a second.
    using FaultObserver = std::function<void(const QString &path, const QString &why)>;
    void setFaultObserver(FaultObserver observer) { m_faultObserver = std::move(observer); }

    bool isRecording() const;
    // No file open and no voice for longer than the close interval: the object may be freed.
    bool isIdle(qint64 curMills) const;
    int getFrameCount() const { return m_frameCount; }
    // Path of the open file; empty while idle.
    QString currentFilePath() const;
    // Writes the gathered frames to the file now (the tick and closeFile() do it on their own).
    void flush();
    // Bytes gathered and not yet written.
    int pendingBytes() const { return m_pendingBytes; }
    // Bytes of voice and silence taken for the file since the stream was made (gathered ones included).
    qint64 bytesTaken() const { return m_bytesTaken; }
    // Cache hints for the next frame of this path, for a batch of frames asked about before any is handled:
    // first the fields every frame reads (from the object's address alone), then, once those are near, where
    // the frame's end goes in the gathering.
    void prefetchFields() const;
    void prefetchGathering() const;

    static constexpr int DefaultGatherFrames = 50;
    static constexpr int MaxGatherFrames = 100;
    // Frames gathered before one write, 1 to MaxGatherFrames; set before the first frame (a change applies
    // from the next file on).
    void setGatherFrames(int frames);
    int gatherFrames() const { return m_gatherFrames; }
    // Where the writes go: a writer thread (not owned), or null to write on the calling thread. Set before
    // the first frame.
    void setWriter(RecordingWriter *writer) { m_writer = writer; }
    // A talk in progress fills its gathering in less than this, so the tick writes only gatherings whose talk
    // paused or ended; writing every partial gathering at each tick added half as many writes again.
    qint64 gatherMs() const { return qint64(m_gatherFrames) * VoiceFrameMs; }

private:
    // A new file from frame 0 at curMills; a failure is remembered for the retry interval.
    bool startFile(qint64 curMills, int DevID, int Type, int ZoneMagic, int GroupID);
    // Gathers one frame, received at curMills, for the next write.
    bool writeBytes(const char *data, qint64 len, qint64 curMills);
    // Before a frame that follows a pause: the silence the pause lasted, so the file stays in real time.
    void fillPause(qint64 curMills);
    void insertRow();
    // The index of a row tried again and of a vanished file's row: with a writer thread the first attempt
    // is the writer's, and the owner's connection is opened only when one is needed here.
    QRecordDb *ownIndex();
    // The writer thread's answer about `file`, handed over by openFile().
    void fileOpened(const std::shared_ptr<RecordingFile> &file, const RecordingWriter::Opened &outcome);
    // Forgets the open file without a close: it never opened.
    void dropUnopenedFile();
    // The open file can no longer be reached at its path.
    bool hasVanished(qint64 curMills);
    // A write of the open file failed: it is closed and the next voice after the retry interval opens anew.
    void giveUpFailedFile(qint64 curMills);

    // What every frame reads and writes comes first, in one or two cache lines: at hundreds of talk paths
    // each frame finds its stream cold.
    int m_DevID;
    int m_ZoneMagic;
    int m_Type;
    int m_GroupID;
    std::shared_ptr<RecordingFile> m_file;
    int m_frameCount = 0;
    int m_gatherFrames = DefaultGatherFrames;
    RecordingWriter *m_writer = nullptr;
    qint64 m_startMills = 0;
    qint64 m_lastMills = 0;
    // Frames gathered for the next write, and where each ends in it; the room is made with the file.
    int m_pendingBytes = 0;
    int m_pendingFrames = 0;
    std::unique_ptr<char[]> m_pending;
    std::unique_ptr<int[]> m_pendingEnds;
    int m_pendingRoom = 0;
    // When the first of the gathered frames arrived.
    qint64 m_pendingSinceMills = 0;
    // The wall-clock instant (ms since the epoch) the file was named at, and the monotonic time then: a frame's
    // wall time for the integrity record follows from its monotonic one without reading the date per frame.
    qint64 m_wallBaseMs = 0;
    qint64 m_pendingFirstWallMs = -1;
    qint64 m_pendingLastWallMs = -1;
    qint64 m_bytesTaken = 0;
    // Opened through its descriptor, the file object has no name of its own.
    QString m_path;
    QRecordDb *m_index;
    std::function<QRecordDb *()> m_indexSource;
    FileObserver m_fileObserver;
    RowObserver m_rowObserver;
    FaultObserver m_faultObserver;
    const Clock *m_clock;
    // Index time of the open file, for its row.
    QString m_openTime;
    // A failed open is retried by later voice, at most once per second.
    bool m_openFailed = false;
    bool m_opening = false;
    qint64 m_openFailedMills = 0;
    // The open file's row could not be written (index locked, read-only or on a full volume): it is tried
    // again while the file is open, at most once a second, and once more when the file closes.
    bool m_rowPending = false;
    qint64 m_rowTriedMills = 0;
    qint64 m_pathCheckedMills = 0;
    SafeFile::FileId m_fileId;
};
