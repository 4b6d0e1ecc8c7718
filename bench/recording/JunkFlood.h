#pragma once

// What the two junk-flood benches share: the stations the flood targets and the voice it carries.

#include "VelHalDef.h"
#include "registry/QBsList.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstring>

namespace JunkFlood {

// Stations 01… to `count`, discovered with an empty configuration, as a fleet on the LAN would be.
inline void discoverStations(QBsList &list, int count)
{
    for (int s = 0; s < count; ++s) {
        BS_CONFIG cfg;
        std::memset(&cfg, 0, sizeof cfg);
        char serial[SERIAL_BUFFER_SIZE] = {};
        std::snprintf(serial, sizeof serial, "%02X0000000000000000000000", s + 1);
        list.on_BsDiscovery(serial, &cfg);
    }
}

// One frame of loud square-wave voice: never taken for silence.
inline QByteArray loudFrame(int bytes)
{
    QByteArray pcm(bytes, '\0');
    for (int i = 0; i < bytes / 2; ++i)
        reinterpret_cast<short *>(pcm.data())[i] = short(i % 2 ? 3000 : -3000);
    return pcm;
}

// Bytes of every file below dir: what the flood left on the volume.
inline qint64 bytesUnder(const QString &dir)
{
    qint64 total = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

} // namespace JunkFlood
