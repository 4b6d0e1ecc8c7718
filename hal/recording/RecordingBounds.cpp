#include "RecordingBounds.h"

RecordingBounds::RecordingBounds(int maxPathsPerStation, int maxPathsTotal)
{
    setMaxPaths(maxPathsPerStation, maxPathsTotal);
}

void RecordingBounds::setMaxPaths(int perStation, int total)
{
    m_maxPerStation = qMax(1, perStation);
    m_maxTotal = qMax(1, total);
}

void RecordingBounds::setGatherFrames(int frames)
{
    m_gatherFrames = qBound(1, frames, QVoiceRecordStream::MaxGatherFrames);
}

bool RecordingBounds::mayAddPath(int pathsOfStation) const
{
    return pathsOfStation < m_maxPerStation && m_paths < m_maxTotal;
}

void RecordingBounds::noteIndexWrite(bool written, const QString &why)
{
    if (written == m_indexUsable)
        return;
    m_indexUsable = written;
    m_indexProblem = written ? QString() : why;
    if (m_indexObserver)
        m_indexObserver(written, m_indexProblem);
}
