#pragma once

// Hostile table rows from the input: each cell a type byte, then its value (null, integer, real, text or
// blob), so that a target reads every kind of value SQLite can hand back where the program expects another.

#include "QAppDir.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <cstring>

class FuzzBytes
{
public:
    FuzzBytes(const uint8_t *data, size_t size)
        : m_p(data)
        , m_n(size)
    {
    }
    bool atEnd() const { return m_n == 0; }
    uint8_t byte()
    {
        if (m_n == 0)
            return 0;
        --m_n;
        return *m_p++;
    }
    QByteArray take(size_t len)
    {
        len = len < m_n ? len : m_n;
        QByteArray out(reinterpret_cast<const char *>(m_p), int(len));
        m_p += len;
        m_n -= len;
        return out;
    }
    qint64 int64()
    {
        quint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v = v << 8 | byte();
        return qint64(v);
    }

private:
    const uint8_t *m_p;
    size_t m_n;
};

// One cell. Small integers and well-formed times are likely, so that rows also pass the checks and reach
// the code behind them.
inline QVariant fuzzCell(FuzzBytes &in)
{
    const uint8_t kind = in.byte();
    switch (kind % 8) {
    case 0:
        return QVariant();
    case 1:
        return QVariant(qlonglong(int8_t(in.byte())));
    case 2:
        return QVariant(qlonglong(in.int64()));
    case 3: {
        double d = 0;
        const QByteArray b = in.take(8).leftJustified(8, '\0');
        std::memcpy(&d, b.constData(), 8);
        return QVariant(d);
    }
    case 4:
        return QVariant(QByteArray(in.take(in.byte() % 48)));
    case 5: {
        // A time in the index form, days and seconds from the input.
        const uint8_t day = in.byte(), sec = in.byte();
        return QVariant(QStringLiteral("2025-%1-%2 %3:%4:%5")
                            .arg(1 + day % 12, 2, 10, QLatin1Char('0'))
                            .arg(1 + day % 28, 2, 10, QLatin1Char('0'))
                            .arg(sec % 24, 2, 10, QLatin1Char('0'))
                            .arg(sec % 60, 2, 10, QLatin1Char('0'))
                            .arg(day % 60, 2, 10, QLatin1Char('0')));
    }
    default:
        return QVariant(QString::fromUtf8(in.take(in.byte() % 48)));
    }
}

// Creates VelMs.db in the application directory anew with the given statements, then fills `table` with up to
// maxRows rows of `columns` cells from the input. False when the file could not be made.
inline bool fuzzFillTable(const QStringList &schema, const QString &table, int columns, FuzzBytes &in, int maxRows)
{
    const QString file = QAppDir::filePath(QStringLiteral("\\VelMs.db"));
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    const QString name = QStringLiteral("fuzz-rows");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ok = db.open();
        if (ok) {
            QSqlQuery q(db);
            for (const QString &sql : schema)
                ok = ok && q.exec(sql);
            db.transaction();
            QStringList marks;
            for (int i = 0; i < columns; ++i)
                marks << QStringLiteral("?");
            QSqlQuery insert(db);
            ok = ok && insert.prepare(QStringLiteral("insert into %1 values (%2)").arg(table, marks.join(',')));
            for (int r = 0; ok && r < maxRows && !in.atEnd(); ++r) {
                for (int c = 0; c < columns; ++c)
                    insert.addBindValue(fuzzCell(in));
                insert.exec();
            }
            db.commit();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
