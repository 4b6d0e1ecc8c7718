#pragma once

#include "VelHalApiGlobal.h"

#include <QList>
#include <QObject>
#include <QPair>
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
    // Every (serial, name) in file order, duplicates included.
    QList<QPair<QString, QString>> entries() const;
    // Every (DevID, name) in file order, the first of each DevID only.
    QList<QPair<unsigned int, QString>> devIdNames() const;

    // Why these (serial, name) entries cannot be written as the file (empty when they can): a comma or line
    // break inside a field would split the line when read back, a character GB2312 lacks would be lost.
    static QString checkEntries(const QList<QPair<QString, QString>> &entries);
    // Replaces the file with these entries at once (written beside it, then renamed over it); every table in the
    // program answers from the new file at its next look-up. False with the reason when it cannot be written.
    static bool writeTable(const QList<QPair<QString, QString>> &entries, QString *error);

private:
    void load() const;

    mutable QList<QNameInfo *> m_entries;
    mutable bool m_loaded = false;
    // The file's generation this table was read at; writeTable() starts a new one.
    mutable int m_generation = 0;
};
