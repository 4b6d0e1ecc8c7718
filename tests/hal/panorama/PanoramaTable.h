#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QUuid>
#include <QVariant>

// A second connection to the application directory's database, to arrange and inspect table Panorama
// behind the back of the connection under test.
class PanoramaTable
{
public:
    explicit PanoramaTable(const QString &file)
        : m_name(QStringLiteral("panorama-fixture-") + QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        m_open = db.open();
    }
    ~PanoramaTable() { QSqlDatabase::removeDatabase(m_name); }

    bool isOpen() const { return m_open; }

    bool exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(sql);
    }

    bool insert(const QString &serial, int x, int y, int w, int h, const QString &on, const QString &off,
                const QString &maint, int use, const QString &name)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.prepare(QStringLiteral("insert into Panorama values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const QVariant &v : { QVariant(serial), QVariant(x), QVariant(y), QVariant(w), QVariant(h), QVariant(on),
                                   QVariant(off), QVariant(maint), QVariant(use), QVariant(name) })
            q.addBindValue(v);
        return q.exec();
    }

    // The first column of the statement's first row; invalid when there is none.
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

    // "serial:use_status" of every row in table order.
    QStringList rows()
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(QStringLiteral("select serial, use_status, x from Panorama")))
            return { QStringLiteral("<no table>") };
        while (q.next())
            out << q.value(0).toString() + ':' + q.value(1).toString() + ':' + q.value(2).toString();
        return out;
    }

private:
    QString m_name;
    bool m_open = false;
};
