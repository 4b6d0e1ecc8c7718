#pragma once

#include "VelHalApiGlobal.h"

#include <QHash>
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

    // 0 executed, -1 when not open, the ID is outside 1-255 (the call control cannot address it) or the
    // statement failed (e.g. a table that enforces unique IDs). Rows stored earlier outside the range are
    // kept and listed as they are.
    int insert(int id, QString name);
    // -1 when not open, else 0, also when nothing was deleted or the statement failed.
    int remove(int id);
    // Name of the first row with this ID; empty when there is none or the database is not open.
    QString findNameByID(int id);
    // Every row (fields "ID" and "Name") in the order the query yields them; empty when not open.
    QList<QSqlRecord> findAllRecord();

    // The last call-control status of each terminal, kept in table TerminalStatus (created on open when an
    // older database lacks it) so that a restart does not put muted terminals back on air.
    // A status of 1-4 is stored, anything else removes the terminal's row. 0, or -1 when not open or failed.
    int saveStatus(int id, int status);
    // The stored statuses by ID; rows whose status is outside 1-4 (a hand-edited file) are left out.
    QHash<int, int> loadStatuses();

private:
    QSqlDatabase m_db;
    QString m_connectionName;
};
