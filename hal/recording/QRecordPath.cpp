#include "QRecordPath.h"

#include "QAppDir.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <limits>

namespace {
const QString kIndexTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
constexpr int kIndexTimeLength = 19;

// A number field of a row: integers come from the driver as integers, anything else is checked as text.
bool numberFromVariant(const QVariant &v, int *value)
{
    if (v.isNull())
        return false;
    switch (static_cast<QMetaType::Type>(v.type())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<quint32>::max())
            return false;
        *value = static_cast<int>(static_cast<quint32>(n));
        return true;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return QRecordPath::parseNumber(v.toString(), value);
    default:
        return false;
    }
}
}

QString QRecordPath::indexTime(const QDateTime &instant)
{
    return instant.toString(kIndexTimeFormat);
}

bool QRecordPath::isIndexTime(const QString &time)
{
    if (time.size() != kIndexTimeLength)
        return false;
    for (int i = 0; i < kIndexTimeLength; ++i) {
        const QChar c = time.at(i);
        switch (i) {
        case 4:
        case 7:
            if (c != QLatin1Char('-'))
                return false;
            break;
        case 10:
            if (c != QLatin1Char(' '))
                return false;
            break;
        case 13:
        case 16:
            if (c != QLatin1Char(':'))
                return false;
            break;
        default:
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
    }
    return true;
}

bool QRecordPath::parseNumber(const QString &text, int *value)
{
    const int digitsFrom = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    const int digits = text.size() - digitsFrom;
    if (digits < 1 || digits > 10)
        return false;
    qlonglong n = 0;
    for (int i = digitsFrom; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        n = n * 10 + (c.unicode() - '0');
    }
    if (digitsFrom)
        n = -n;
    if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<quint32>::max())
        return false;
    *value = static_cast<int>(static_cast<quint32>(n));
    return true;
}

QString QRecordPath::voiceDir()
{
    return QAppDir::filePath(QStringLiteral("\\voice"));
}

QString QRecordPath::stationDir(int DevID)
{
    return QAppDir::filePath(QStringLiteral("\\voice\\%1").arg(DevID));
}

QString QRecordPath::fileName(int DevID, int Type, int ZoneMagic, int GroupID, const QString &indexTime)
{
    if (!isIndexTime(indexTime))
        return QString();
    QString stamp = indexTime;
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QStringLiteral("%1 %2 %3 %4 %5.snd").arg(stamp).arg(DevID).arg(Type).arg(ZoneMagic).arg(GroupID);
}

bool QRecordPath::parseFileName(const QString &name, int *DevID, int *Type, int *ZoneMagic, int *GroupID,
                                QString *indexTime)
{
    static const QString suffix = QStringLiteral(".snd");
    // The stamp, a space, four numbers of at most 11 characters with a space before each, the suffix.
    if (name.size() < kIndexTimeLength + 8 + suffix.size() || name.size() > kIndexTimeLength + 48 + suffix.size()
        || !name.endsWith(suffix))
        return false;
    QString time = name.left(kIndexTimeLength);
    if (time.at(13) != QLatin1Char('-') || time.at(16) != QLatin1Char('-'))
        return false;
    time[13] = QLatin1Char(':');
    time[16] = QLatin1Char(':');
    if (!isIndexTime(time) || name.at(kIndexTimeLength) != QLatin1Char(' '))
        return false;
    const QStringList numbers
        = name.mid(kIndexTimeLength + 1, name.size() - kIndexTimeLength - 1 - suffix.size()).split(QLatin1Char(' '));
    int v[4] = {};
    if (numbers.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!parseNumber(numbers.at(i), &v[i]))
            return false;
    }
    // Only the exact form the recorder writes: "007" or "4294967295" would name a second file for one row.
    if (fileName(v[0], v[1], v[2], v[3], time) != name)
        return false;
    *DevID = v[0];
    *Type = v[1];
    *ZoneMagic = v[2];
    *GroupID = v[3];
    *indexTime = time;
    return true;
}

QString QRecordPath::filePath(int DevID, int Type, int ZoneMagic, int GroupID, const QString &indexTime)
{
    const QString name = fileName(DevID, Type, ZoneMagic, GroupID, indexTime);
    if (name.isEmpty())
        return QString();
    const QString dir = stationDir(DevID);
    const QString path = dir + QDir::separator() + name;
    // The checks above leave no separator or ".." in the name; this keeps that promise if they ever change.
    if (QDir::cleanPath(QFileInfo(path).absolutePath()) != QDir::cleanPath(QFileInfo(dir).absoluteFilePath()))
        return QString();
    return path;
}

bool QRecordPath::parseRow(const QSqlRecord &row, int *DevID, int *Type, int *ZoneMagic, int *GroupID, QString *Time)
{
    int d = 0, t = 0, z = 0, g = 0;
    const QVariant time = row.value(QStringLiteral("Time"));
    if (!numberFromVariant(row.value(QStringLiteral("DevID")), &d)
        || !numberFromVariant(row.value(QStringLiteral("Type")), &t)
        || !numberFromVariant(row.value(QStringLiteral("ZoneMagic")), &z)
        || !numberFromVariant(row.value(QStringLiteral("GroupID")), &g)
        || static_cast<QMetaType::Type>(time.type()) != QMetaType::QString || !isIndexTime(time.toString()))
        return false;
    *DevID = d;
    *Type = t;
    *ZoneMagic = z;
    *GroupID = g;
    *Time = time.toString();
    return true;
}

QString QRecordPath::filePathFromRow(const QSqlRecord &row)
{
    int DevID = 0, Type = 0, ZoneMagic = 0, GroupID = 0;
    QString time;
    if (!parseRow(row, &DevID, &Type, &ZoneMagic, &GroupID, &time))
        return QString();
    return filePath(DevID, Type, ZoneMagic, GroupID, time);
}

QString QRecordPath::filePathFromTexts(const QString &DevID, const QString &Type, const QString &ZoneMagic,
                                       const QString &GroupID, const QString &Time)
{
    int d = 0, t = 0, z = 0, g = 0;
    if (!parseNumber(DevID, &d) || !parseNumber(Type, &t) || !parseNumber(ZoneMagic, &z) || !parseNumber(GroupID, &g))
        return QString();
    return filePath(d, t, z, g, Time);
}
