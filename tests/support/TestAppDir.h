#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary application directory for one test: the library forms every path from it while the object
// lives. With a database, "VelMs.db" is created from the installed schema.
class TestAppDir
{
public:
    enum Database { WithDatabase, WithoutDatabase };
    // subPath: an optional folder chain inside the temporary directory (e.g. one with a Chinese name).
    explicit TestAppDir(Database db = WithDatabase, const QString &subPath = QString());
    ~TestAppDir();

    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    QString filePath(const QString &relative) const;

    // Creates a database file from the installed schema; false when any statement fails.
    static bool createDatabase(const QString &file);

private:
    QTemporaryDir m_tmp;
    QString m_path;
    bool m_valid = false;
};
