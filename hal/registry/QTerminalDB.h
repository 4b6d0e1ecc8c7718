#pragma once

#include "VelHalApiGlobal.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

// The stored terminals (ID and display name) in table Terminal of the system database.
// Each instance is one named database connection.
class VELHALAPI_EXPORT QTerminalDB : public QObject
{
    Q_OBJECT
public:
    explicit QTerminalDB(QString connectionName);
    ~QTerminalDB() override;

    // 0 when the database beside the executable opened, else -1.
    int OpenDb();
    // 0 closed, -1 when it was not open.
    int CloseDb();

    // 0 executed, -1 when not open or the statement failed (e.g. a table that enforces unique IDs).
    int insert(int id, QString name);
    // -1 when not open, else 0, also when nothing was deleted or the statement failed.
    int remove(int id);
    // Name of the first row with this ID; empty when there is none or the database is not open.
    QString findNameByID(int id);
    // Every row (fields "ID" and "Name") in the order the query yields them; empty when not open.
    QList<QSqlRecord> findAllRecord();

private:
    QSqlDatabase m_db;
    QString m_connectionName;
};
