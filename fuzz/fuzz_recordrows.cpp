// Rows of the recording index as the recording manager reads them: the searches, each row's five values and
// file path, the texts it shows, and the rebuild that enters files without rows. Invariant: every path a row
// gives lies in the station folder of the row's own DevID.

#include "FuzzAppDir.h"
#include "FuzzRows.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"
#include "recording/RecordFiles.h"
#include "voice/RecordFilter.h"

#include <QDir>
#include <QFileInfo>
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

void checkPath(const QString &path, int DevID)
{
    if (path.isEmpty())
        return;
    check(QDir::cleanPath(QFileInfo(path).absolutePath()) == QDir::cleanPath(QRecordPath::stationDir(DevID)),
          "a row names a file outside its station's folder");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8192)
        return 0;
    static FuzzAppDir dir;
    QDir(QRecordPath::voiceDir()).removeRecursively();
    FuzzBytes in(data, size);
    const QByteArray start = in.take(in.byte() % 24);
    const QByteArray end = in.take(in.byte() % 24);
    const bool withTable = in.byte() & 1;
    QStringList schema;
    // Without the shipped table: a look-alike with other columns, as a hand-made database might have.
    if (withTable)
        schema << QStringLiteral("CREATE TABLE VoiceRecord (DevID INTEGER, Type INTEGER, ZoneMagic INTEGER, "
                                 "GroupID INTEGER, Time TEXT)");
    else
        schema << QStringLiteral("CREATE TABLE VoiceRecord (DevID, Type, ZoneMagic, GroupID, Time, Extra)");
    if (!fuzzFillTable(schema, QStringLiteral("VoiceRecord"), withTable ? 5 : 6, in, 64))
        return 0;

    QRecordDb index("fuzz-manager");
    if (index.OpenDb() != 0)
        return 0;
    QList<QSqlRecord> rows = index.FindRecord(start.constData(), end.constData());
    rows += index.findOrdered(start.isEmpty() ? nullptr : start.constData(), true, 32);
    const RecordFilter::Filter filter;
    for (const QSqlRecord &row : rows) {
        int DevID = 0, Type = 0, ZoneMagic = 0, GroupID = 0;
        QString time;
        if (QRecordPath::parseRow(row, &DevID, &Type, &ZoneMagic, &GroupID, &time)) {
            checkPath(QRecordPath::filePathFromRow(row), DevID);
            RecordFilter::matches(filter, DevID, Type, ZoneMagic, GroupID);
            RecordFilter::typeText(Type);
            // A file made for the row, so that the rebuild below finds it by its name.
            const QString path = QRecordPath::filePathFromRow(row);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(int(qAbs(GroupID) % 3) * 640, '\1'));
        }
        // What the table cells show is read back as texts when a row is played or deleted.
        const QString textPath = QRecordPath::filePathFromTexts(
            row.value(QStringLiteral("DevID")).toString(), row.value(QStringLiteral("Type")).toString(),
            row.value(QStringLiteral("ZoneMagic")).toString(), row.value(QStringLiteral("GroupID")).toString(),
            row.value(QStringLiteral("Time")).toString());
        int textDevID = 0;
        if (!textPath.isEmpty()) {
            check(QRecordPath::parseNumber(row.value(QStringLiteral("DevID")).toString(), &textDevID),
                  "a path from a DevID that is no number");
            checkPath(textPath, textDevID);
        }
        const qint64 bytes = QFileInfo(QRecordPath::filePathFromRow(row)).size();
        const qint64 ms = RecordFilter::durationMs(bytes);
        check(ms >= 0, "negative duration");
        RecordFilter::durationText(ms);
        RecordFilter::sizeText(bytes);
    }
    // The rebuild reads the same rows to find which files lack one; afterwards every file has one.
    const QList<RecordFiles::Entry> files = RecordFiles::scan();
    for (const RecordFiles::Entry &e : files)
        checkPath(e.path, e.DevID);
    const int added = index.addMissingRows(files);
    if (added >= 0 && withTable)
        check(index.addMissingRows(files) == 0, "a second rebuild added rows again");
    index.CloseDb();
    return 0;
}
