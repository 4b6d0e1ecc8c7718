#include "QAppDir.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &explicitDir()
{
    static QString dir;
    return dir;
}
}

QString QAppDir::path()
{
    if (!explicitDir().isEmpty())
        return explicitDir();
    return QCoreApplication::applicationDirPath();
}

void QAppDir::setPath(const QString &dir)
{
    explicitDir() = dir;
}

QString QAppDir::toNative(const QString &relative)
{
    QString out = relative;
    if (QDir::separator() != QLatin1Char('\\'))
        out.replace(QLatin1Char('\\'), QDir::separator());
    return out;
}

QString QAppDir::filePath(const QString &relative)
{
    return path() + toNative(relative);
}
