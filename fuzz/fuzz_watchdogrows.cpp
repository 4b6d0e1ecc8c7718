// Rows of the recording index as anyone with the database file could have left them, read by the storage
// watchdog with the volume full and a retention in force. Invariant: the only files it deletes are recordings
// that a row names by the naming rule; nothing outside the voice folder and no other file there goes.

#include "FuzzAppDir.h"
#include "FuzzClock.h"
#include "FuzzRows.h"
#include "recording/QAutoCheckStorageSpace.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(640, '\1'));
}
}

// The watchdog starts its timers on construction, which needs the application object.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8192)
        return 0;
    static FuzzAppDir dir;
    static FuzzClock clock;
    QDir(QRecordPath::voiceDir()).removeRecursively();
    FuzzBytes in(data, size);
    const uint8_t retentionDays = in.byte();
    const uint8_t retentionKiB = in.byte();
    // Without its table the watchdog finds the recordings by their names.
    const bool dropTable = (retentionKiB & 0x80) != 0;
    const QStringList schema = {
        QStringLiteral("CREATE TABLE VoiceRecord (DevID INTEGER, Type INTEGER, ZoneMagic INTEGER, GroupID INTEGER, "
                       "Time TEXT)"),
        QStringLiteral("CREATE INDEX VoiceRecordTime ON VoiceRecord(Time)"),
    };
    if (!fuzzFillTable(schema, QStringLiteral("VoiceRecord"), 5, in, 64))
        return 0;

    // Each row that names a file gets that file; beside them files no row names.
    QSet<QString> named;
    {
        QRecordDb reader("fuzz-reader");
        if (reader.OpenDb() != 0)
            return 0;
        for (const QSqlRecord &row : reader.findOrdered(nullptr, false, 0)) {
            const QString path = QRecordPath::filePathFromRow(row);
            if (!path.isEmpty()) {
                touch(path);
                named.insert(QFileInfo(path).absoluteFilePath());
            }
        }
        if (dropTable) {
            QSqlQuery drop(QSqlDatabase::database(reader.connectionName()));
            drop.exec(QStringLiteral("DROP TABLE VoiceRecord"));
        }
    }
    QStringList bystanders;
    for (const QString &path : { QAppDir::filePath(QStringLiteral("\\keep.snd")),
                                 QRecordPath::stationDir(17) + QStringLiteral("/notes.snd"),
                                 QRecordPath::voiceDir() + QStringLiteral("/2025-01-02 03-04-05 17 0 1 2.snd"),
                                 QRecordPath::stationDir(18) + QStringLiteral("/2025-01-02 03-04-05 17 0 1 2.snd") }) {
        if (named.contains(QFileInfo(path).absoluteFilePath()))
            continue;
        touch(path);
        bystanders << QFileInfo(path).absoluteFilePath();
    }

    {
        QAutoCheckStorageSpace watchdog;
        watchdog.setClock(&clock);
        watchdog.setFreeBytesReader([] { return qint64(0); });
        watchdog.setRetentionReader([=] {
            QAutoCheckStorageSpace::Retention r;
            r.days = retentionDays % 200;
            r.bytes = qint64(retentionKiB) * 1024;
            return r;
        });
        for (int i = 0; i < 3; ++i)
            watchdog.on_periodTimeout();
        watchdog.purgeOlderThanDays(1);
        watchdog.purgeAboveBytes(640);
        watchdog.deleteRecordBefore(0);
    }

    for (const QString &path : bystanders)
        check(QFile::exists(path), "a file no row names was deleted");
    QDirIterator it(QRecordPath::voiceDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QFileInfo(it.next()).absoluteFilePath();
        check(named.contains(path) || bystanders.contains(path), "a file appeared that nobody made");
    }
    return 0;
}
