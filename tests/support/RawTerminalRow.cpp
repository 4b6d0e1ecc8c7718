/*
 * Inserts one Terminal row with plain SQL over a short-lived SQLite connection of its own.
 */
#include "RawTerminalRow.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

bool storeRawTerminalRow(const QString &dbFile, int id, const QString &name, QString *error)
{
    const QString connection = QStringLiteral("raw terminal row");
    bool ok = false;
    {
        // The handle and the query live in this inner block because removeDatabase() below must
        // find no object still using the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dbFile);
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            // No columns are named, so the values go in table order and the table must have
            // exactly two columns.
            q.prepare(QStringLiteral("insert into Terminal values (:id, :name)"));
            q.bindValue(QStringLiteral(":id"), id);
            q.bindValue(QStringLiteral(":name"), name);
            ok = q.exec();
            if (!ok)
                *error = q.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}
