#pragma once

// A temporary application directory for the file readers: each input is written to one file in it.

#include "QAppDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class FuzzAppDir
{
public:
    FuzzAppDir()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QAppDir::setPath(m_dir.path());
    }
    void write(const QString &relative, const uint8_t *data, size_t size)
    {
        QFile f(QAppDir::filePath(relative));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(reinterpret_cast<const char *>(data), qint64(size));
    }

private:
    QTemporaryDir m_dir;
};
