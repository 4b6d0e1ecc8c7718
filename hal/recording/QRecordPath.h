#pragma once

#include "VelHalApiGlobal.h"

#include <QDateTime>
#include <QSqlRecord>
#include <QString>

// The naming rule of recording files, the one place that turns a recording's five values into its path.
// Layout: <application directory>\voice\<DevID>\<yyyy-MM-dd hh-mm-ss> <DevID> <Type> <ZoneMagic> <GroupID>.snd
// The index row carries the same instant as "yyyy-MM-dd hh:mm:ss"; the file name is that text with ":" -> "-".
//
// Rows come from a database file that anyone can edit, so a path is formed from a row only when its Time has
// the exact 19-character form and its numbers are plain decimals; otherwise the result is empty and the
// caller touches no file. A path never leaves the station's directory.
class VELHALAPI_EXPORT QRecordPath
{
public:
    // "yyyy-MM-dd hh:mm:ss", the form of Time in the index.
    static QString indexTime(const QDateTime &instant);
    // True for exactly 19 characters: digits with '-' at 4 and 7, ' ' at 10, ':' at 13 and 16.
    static bool isIndexTime(const QString &time);
    // A plain decimal: optional '-', then 1 to 10 digits, nothing else, in -2147483648 ... 4294967295.
    // Values above INT_MAX are 32-bit unsigned readings of negative numbers and map back to them.
    static bool parseNumber(const QString &text, int *value);

    // <application directory>\voice and <application directory>\voice\<DevID>.
    static QString voiceDir();
    static QString stationDir(int DevID);

    // "<time with ':' -> '-'> DevID Type ZoneMagic GroupID.snd"; empty when indexTime is not of the index form.
    static QString fileName(int DevID, int Type, int ZoneMagic, int GroupID, const QString &indexTime);
    // The five values a file name carries (the inverse of fileName); false, outputs untouched, for any name
    // fileName would not have formed exactly.
    static bool parseFileName(const QString &name, int *DevID, int *Type, int *ZoneMagic, int *GroupID,
                              QString *indexTime);
    // Full path of a recording; empty when indexTime is not of the index form.
    static QString filePath(int DevID, int Type, int ZoneMagic, int GroupID, const QString &indexTime);
    // The five values of an index row (fields "DevID", "Type", "ZoneMagic", "GroupID", "Time"), numbers read as
    // plain decimals and Time checked for the index form; false (outputs untouched) for a malformed row.
    static bool parseRow(const QSqlRecord &row, int *DevID, int *Type, int *ZoneMagic, int *GroupID, QString *Time);
    // Full path of the file an index row names (fields "DevID", "Type", "ZoneMagic", "GroupID", "Time");
    // empty when the row is malformed.
    static QString filePathFromRow(const QSqlRecord &row);
    // The same from the five values as texts (e.g. cells of a table showing rows); empty when malformed.
    static QString filePathFromTexts(const QString &DevID, const QString &Type, const QString &ZoneMagic,
                                     const QString &GroupID, const QString &Time);
};
