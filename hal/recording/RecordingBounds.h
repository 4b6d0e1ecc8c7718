#pragma once

#include "VelHalApiGlobal.h"

#include "QVoiceRecordStream.h"

#include <QString>
#include <QtGlobal>
#include <functional>

// What the recorder may hold at once, shared by the recording lists of all stations. Any LAN host can send
// voice for ever new talk paths; each path costs a stream object and, while it talks, an open file. Without
// these bounds one host could exhaust the descriptors SQLite and the sockets need, or fill the disk.
class VELHALAPI_EXPORT RecordingBounds
{
public:
    static constexpr int DefaultMaxPathsPerStation = 32;
    static constexpr int DefaultMaxPathsTotal = 512;

    RecordingBounds() = default;
    RecordingBounds(int maxPathsPerStation, int maxPathsTotal);

    int maxPathsPerStation() const { return m_maxPerStation; }
    int maxPathsTotal() const { return m_maxTotal; }
    void setMaxPaths(int perStation, int total);

    // Frames each talk path gathers before one write to its file (1 to QVoiceRecordStream's maximum).
    int gatherFrames() const { return m_gatherFrames; }
    void setGatherFrames(int frames);

    // A list asks before it creates a stream object and tells when it frees one.
    bool mayAddPath(int pathsOfStation) const;
    void pathAdded() { ++m_paths; }
    void pathRemoved() { --m_paths; }
    int paths() const { return m_paths; }

    // While free space is below the floor no recording file opens (set by the storage watchdog). Between two
    // readings of the watchdog the recorder counts what it writes, so that a flood cannot overshoot the floor
    // by a whole reading period (512 talking paths write 16 MB a second).
    bool belowFloor() const
    {
        return m_belowFloor
            || (m_floorBytes > 0 && m_freeAtReading >= 0 && m_freeAtReading - m_writtenSinceReading < m_floorBytes);
    }
    void setBelowFloor(bool below) { m_belowFloor = below; }
    // The watchdog's last reading of free space and the floor it holds.
    void setFreeReading(qint64 freeBytes, qint64 floorBytes)
    {
        m_freeAtReading = freeBytes;
        m_floorBytes = floorBytes;
        m_writtenSinceReading = 0;
    }
    void noteWritten(qint64 bytes) { m_writtenSinceReading += bytes; }

    // Voice frames dropped because a bound or the floor refused them.
    quint64 framesDropped() const { return m_framesDropped; }
    void countDropped(quint64 frames = 1) { m_framesDropped += frames; }

    // Whether the last write of a recording's row into the index worked. Voice is recorded either way; a file
    // left without its row is entered again from its name once the index works.
    bool indexUsable() const { return m_indexUsable; }
    QString indexProblem() const { return m_indexProblem; }
    void noteIndexWrite(bool written, const QString &why);
    // Told each change of indexUsable(), with the driver's reason when it failed.
    using IndexObserver = std::function<void(bool usable, const QString &why)>;
    void setIndexObserver(IndexObserver observer) { m_indexObserver = std::move(observer); }

    // A recording file of any list could not be opened or was given up after a failed write (the path and
    // the system's reason). Whether writes work again is told by the writer (writeFaultChanged).
    using FileFaultObserver = std::function<void(const QString &path, const QString &why)>;
    void setFileFaultObserver(FileFaultObserver observer) { m_fileFaultObserver = std::move(observer); }
    void noteFileFault(const QString &path, const QString &why)
    {
        if (m_fileFaultObserver)
            m_fileFaultObserver(path, why);
    }

private:
    int m_maxPerStation = DefaultMaxPathsPerStation;
    int m_maxTotal = DefaultMaxPathsTotal;
    int m_paths = 0;
    int m_gatherFrames = QVoiceRecordStream::DefaultGatherFrames;
    bool m_belowFloor = false;
    qint64 m_freeAtReading = -1;
    qint64 m_floorBytes = 0;
    qint64 m_writtenSinceReading = 0;
    quint64 m_framesDropped = 0;
    bool m_indexUsable = true;
    QString m_indexProblem;
    IndexObserver m_indexObserver;
    FileFaultObserver m_fileFaultObserver;
};
