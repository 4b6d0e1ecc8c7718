#pragma once

#include "VelHalApiGlobal.h"

#include <QList>
#include <QPair>
#include <QObject>
#include <QString>

class QNameInfo;

// Device names read once from "config\NameTable.txt" (local code page, one "serial,name" per line), at the
// first look-up rather than at construction: pages that hold a table are built at start-up, and reading the
// file can wait until a name is needed. Duplicates stay in file order; every look-up answers from the first
// match.
class VELHALAPI_EXPORT QNameTable : public QObject
{
    Q_OBJECT
public:
    // A missing or unreadable file gives an empty table.
    QNameTable();
    ~QNameTable() override;

    // Exact, case-sensitive comparison of the whole serial (spaces included); empty when none matches.
    QString getNameBySerial(QString serial) const;
    QString getNameByDevID(unsigned int devId) const;
    // Every (DevID, name) in file order, the first of each DevID only.
    QList<QPair<unsigned int, QString>> devIdNames() const;

    // Longest name setNameBySerial accepts: the lists and the map show a name in one line.
    static constexpr int MaxNameLength = 64;
    enum NameCheck { NameStorable, NameTooLong, NameSplitsLine, NameOutsideCodePage };
    // Whether name can be stored: a comma or line break would split its line, and the program's code page
    // (GB2312, in which the file is read) must hold every character.
    static NameCheck checkName(const QString &name);
    // Gives serial the name in the file (the first line of the serial; a new line at the end when it has
    // none; an empty name removes the serial's lines) and in this table. The file keeps its encoding and
    // line ends and is replaced whole, so a failed write leaves it as it was.
    // 0 stored, -1 serial or name not storable, -2 the file could not be written.
    int setNameBySerial(const QString &serial, const QString &name);
    // Forgets what was read, so that the next look-up reads the file again.
    void reload();

private:
    void load() const;

    mutable QList<QNameInfo *> m_entries;
    mutable bool m_loaded = false;
};
