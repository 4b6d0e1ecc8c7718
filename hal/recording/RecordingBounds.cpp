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

bool RecordingBounds::mayAddPath(int pathsOfStation) const
{
    return pathsOfStation < m_maxPerStation && m_paths < m_maxTotal;
}
