// Figures of the recording subsystem: voice throughput into files, the cost of opening files with their
// index rows, the time search over a large index, and the player's CPU cost.
#include "Clock.h"
#include "audio/QPcmPlayer.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"
#include "recording/QVoiceRecordList.h"
#include "recording/RecordingBounds.h"
#include "recording/RecordingWriter.h"
#include "support/TestAppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLibraryInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {
constexpr int kFrameBytes = 640;
// Keep this a multiple of 10: the throughput bench makes kPaths / 10 lists and picks one with i /
// 10, so 205 paths would make 20 lists and index a 21st.
constexpr int kPaths = 200;

// Both readings derive from ms, so elapsed time and local time move together, and only when a
// bench changes ms. The lists get a pointer to the clock, so it is declared before them and
// outlives them.
class BenchClock : public Clock
{
public:
    qint64 elapsedMs() const override { return ms; }
    QDateTime localNow() const override { return start.addMSecs(ms); }
    QDateTime start = QDateTime(QDate(2025, 3, 4), QTime(9, 0, 0));
    qint64 ms = 0;
};

QByteArray voiceFrame()
{
    // A sawtooth of 32 samples: i = 0 gives -8000 and i = 31 gives 7500, then it repeats. The
    // peaks stay well inside 16 bits.
    QByteArray f(kFrameBytes, '\0');
    auto *s = reinterpret_cast<qint16 *>(f.data());
    for (int i = 0; i < kFrameBytes / 2; ++i)
        s[i] = qint16((i % 32 - 16) * 500);
    return f;
}

void print(const char *what, double value, const char *unit, const QString &against = QString())
{
    // The bracketed remark is built inside the call because qPrintable points into a temporary,
    // which lives only until the full expression ends.
    std::printf("%-62s %12.3f %s%s\n", what, value, unit,
                against.isEmpty() ? "" : qPrintable(QStringLiteral("  (") + against + QLatin1Char(')')));
    // Flushed per figure, so that results already measured are visible while a long bench runs,
    // even when stdout is a pipe.
    std::fflush(stdout);
}

// 200 talk paths at once, 20 stations with 10 paths each, as the link would deliver their frames.
void benchThroughput()
{
    TestAppDir app;
    BenchClock clock;
    std::vector<std::unique_ptr<QVoiceRecordList>> lists;
    for (int s = 0; s < kPaths / 10; ++s)
        lists.push_back(std::make_unique<QVoiceRecordList>(&clock));
    const QByteArray f = voiceFrame();
    const auto *p = reinterpret_cast<const short *>(f.constData());
    // One 20 ms period: path i belongs to list i / 10 and group i % 10, so i = 57 is device 105,
    // group 7. The clock moves only after all 200 frames, which therefore share one time. No event
    // loop runs here, so the lists' check is called by hand every tenth round.
    auto round = [&] {
        for (int i = 0; i < kPaths; ++i)
            lists[i / 10]->writeVoiceData(100 + i / 10, 0, 1234, i % 10, p, kFrameBytes);
        clock.ms += 20;
        if (clock.ms % 200 == 0)
            for (auto &l : lists)
                l->on_checkTimerTimeout();
    };

    // Opening: the first frame of 200 new paths in the same 20 ms, each opening a file and inserting a row; the
    // 20 lists open their index connections with their first files.
    QElapsedTimer t;
    t.start();
    round();
    const double openMs = t.nsecsElapsed() / 1e6;
    print("open 200 new files with their index rows at once", openMs, "ms",
          QStringLiteral("%1 ms per file; one 20 ms frame period is the budget").arg(openMs / kPaths, 0, 'f', 3));

    const int rounds = 1500; // 30 s of sound on every path
    t.restart();
    for (int r = 0; r < rounds; ++r)
        round();
    const double secs = t.nsecsElapsed() / 1e9;
    // 1500 rounds of 200 frames are 300,000 frames. Real time needs 50 frames a second on each
    // path, 10,000 in all, so 50,000 frames/s would print as 5.0x.
    const double fps = rounds * double(kPaths) / secs;
    print("writeVoiceData, 200 concurrent paths into real files", fps, "frames/s",
          QStringLiteral("real time needs %1 frames/s: %2x").arg(kPaths * 50).arg(fps / (kPaths * 50), 0, 'f', 1));
    // Closed after the rate has been taken, so the cost of closing is not in it, and before the
    // plain files start writing.
    for (auto &l : lists)
        l->closeAllStream();

    // Against: the same writes with plain files, no routing, no silence test.
    QDir().mkpath(app.filePath("\\plain"));
    std::vector<std::unique_ptr<QFile>> files;
    for (int i = 0; i < kPaths; ++i) {
        files.push_back(std::make_unique<QFile>(app.filePath(QStringLiteral("\\plain\\%1.snd").arg(i))));
        // Unbuffered makes each 640-byte write a call to the system; with QFile's buffer, several
        // frames would be merged and the reference would look too fast. Opening stays outside the
        // timed part.
        files.back()->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    t.restart();
    for (int r = 0; r < rounds; ++r)
        for (auto &file : files)
            file->write(f);
    const double plainFps = rounds * double(kPaths) / (t.nsecsElapsed() / 1e9);
    print("plain unbuffered QFile::write of 640 bytes, 200 files", plainFps, "frames/s",
          QStringLiteral("writeVoiceData reaches %1% of it").arg(100.0 * fps / plainFps, 0, 'f', 0));
}

// 4000 talks starting in the same instant, 5 to a station: what their first frames cost the calling thread (the
// link's) with the files opened and their rows written on the writer thread, against the same starts opening on
// the calling thread, in the same run and alternately.
void benchTalkStarts()
{
    constexpr int kStarts = 4000;
    // kStarts must divide evenly by this: 4000 / 5 makes 800 lists, and start 1234 goes to list
    // 246 as group 4.
    constexpr int kPerStation = 5;
    const QByteArray f = voiceFrame();
    const auto *p = reinterpret_cast<const short *>(f.constData());
    // Does one complete set of starts in a fresh directory. It returns the time the calling thread
    // spent in writeVoiceData and stores in allOpenMs the time until the writer was idle too.
    // Without writerThread no list is given the writer, so the opening happens inside the calls.
    auto run = [&](bool writerThread, double *allOpenMs) {
        TestAppDir app;
        BenchClock clock;
        // The limits are taken from the load itself, here and in the writer, so changing the
        // constants above keeps room for every start.
        RecordingBounds bounds(kPerStation, kStarts);
        RecordingWriter writer(&bounds);
        writer.setMaxPaths(kStarts);
        std::vector<std::unique_ptr<QVoiceRecordList>> lists;
        for (int s = 0; s < kStarts / kPerStation; ++s) {
            lists.push_back(std::make_unique<QVoiceRecordList>(&clock, &bounds));
            if (writerThread)
                lists.back()->setWriter(&writer);
        }
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kStarts; ++i)
            lists[std::size_t(i / kPerStation)]->writeVoiceData(100 + i / kPerStation, 0, 1234, i % kPerStation, p,
                                                                kFrameBytes);
        // Read before waitIdle: from here on the caller only waits, and that must not count as its
        // cost.
        const double callerMs = t.nsecsElapsed() / 1e6;
        // Wait first, then process events: whatever the writer has posted to this thread by then
        // is delivered here, as no event loop is running.
        writer.waitIdle();
        QCoreApplication::processEvents();
        *allOpenMs = t.nsecsElapsed() / 1e6;
        for (auto &l : lists)
            l->closeAllStream();
        // Work queued by the closing has to finish before the lists it concerns are destroyed.
        writer.waitIdle();
        QCoreApplication::processEvents();
        lists.clear();
        return callerMs;
    };
    for (int round = 0; round < 2; ++round) {
        double syncAll = 0, asyncAll = 0;
        const double sync = run(false, &syncAll);
        const double async = run(true, &asyncAll);
        print(
            "4000 talk starts at once, opening on the calling thread", sync, "ms of the calling thread",
            QStringLiteral("reference, round %1: %2 us a start").arg(round + 1).arg(1000 * sync / kStarts, 0, 'f', 1));
        // A ratio below 1 means the writer thread relieves the caller: 40 ms against 400 ms is 10
        // us a start and prints as 0.100 x the reference.
        print("4000 talk starts at once, opening on the writer thread", async, "ms of the calling thread",
              QStringLiteral("%1 us a start, %2 x the reference; all open and told after %3 ms")
                  .arg(1000 * async / kStarts, 0, 'f', 1)
                  .arg(async / sync, 0, 'f', 3)
                  .arg(asyncAll, 0, 'f', 0));
    }
}

// Stations registered by the thousand: nobody talks, so no list opens its index connection and no tick runs.
void benchIdleLists()
{
    TestAppDir app;
    std::vector<std::unique_ptr<QVoiceRecordList>> lists;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 1000; ++i)
        lists.push_back(std::make_unique<QVoiceRecordList>());
    const double ms = t.nsecsElapsed() / 1e6;
    int ticking = 0;
    for (auto &l : lists)
        ticking += l->isTickActive() ? 1 : 0;
    // ms covers all 1000 lists, so 25 ms in total prints as 0.025 ms per list.
    print("create 1000 station recording lists (none records)", ms / 1000, "ms per list");
    // connectionNames covers the whole process, so a connection left registered by a bench that
    // ran earlier would be counted here as well.
    print("index connections they hold", QSqlDatabase::connectionNames().size(), "");
    print("lists whose 200 ms tick runs while nobody talks", ticking, "of 1000");
}

void benchInsert()
{
    TestAppDir app;
    QRecordDb db("bench insert");
    db.OpenDb();
    const int n = 2000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        db.insertItem(100 + i, 0, 1234, 5, "2025-03-04 09:15:02");
    const double walUs = t.nsecsElapsed() / 1e3 / n;

    // Against: the same inserts with a disk sync at every commit (SQLite's default, synchronous = FULL).
    QSqlDatabase full = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench full sync"));
    // A second connection to the same database file, so both variants insert into the same table.
    full.setDatabaseName(app.filePath("\\VelMs.db"));
    full.open();
    QSqlQuery pragma(full);
    // SQLite keeps this setting per connection, so the connection inside db is not affected.
    pragma.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    QSqlQuery q(full);
    q.prepare(QStringLiteral("insert into VoiceRecord values (:DevID, :Type, :ZoneMagic, :GroupID, :Time)"));
    // Fewer rows than above, as each one may wait for the disk; both results are averages per row
    // and stay comparable.
    const int m = 200;
    t.restart();
    for (int i = 0; i < m; ++i) {
        q.bindValue(QStringLiteral(":DevID"), 100 + i);
        q.bindValue(QStringLiteral(":Type"), 0);
        q.bindValue(QStringLiteral(":ZoneMagic"), 1234);
        q.bindValue(QStringLiteral(":GroupID"), 5);
        q.bindValue(QStringLiteral(":Time"), QStringLiteral("2025-03-04 09:15:02"));
        // No transaction is open, so each exec commits by itself. Wrapping the loop in one would
        // leave a single sync for all rows and spoil the comparison.
        q.exec();
    }
    const double fullUs = t.nsecsElapsed() / 1e3 / m;
    print("insertItem (WAL, synchronous = NORMAL)", walUs, "us per row",
          QStringLiteral("budget: well under 1000 us; with a sync per commit: %1 us").arg(fullUs, 0, 'f', 1));
    // The statement is finished, the connection closed and the last handle dropped before the name
    // is removed; Qt warns that a connection is still in use if a handle to it remains.
    q.finish();
    full.close();
    full = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench full sync"));
}

void benchFind()
{
    TestAppDir app;
    const int rows = 1000000;
    {
        // The inner block ends the life of the handle and the query before removeDatabase is
        // called below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench fill"));
        db.setDatabaseName(app.filePath("\\VelMs.db"));
        db.open();
        QElapsedTimer t;
        t.start();
        // A year of recordings, one every 31 s (about 2790 a day), generated inside SQLite in one statement.
        QSqlQuery q(db);
        // The recursion starts at 0 and stops at rows - 1, which gives exactly 1,000,000 rows.
        // QString::arg replaces only %1 and leaves the %Y or %H of strftime alone. A single
        // statement is also a single commit.
        if (!q.exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
                                   "INSERT INTO VoiceRecord SELECT 100 + i % 50, i % 2, 1234, i % 16, "
                                   "strftime('%Y-%m-%d %H:%M:%S', 1735689600 + i * 31, 'unixepoch') FROM c")
                        .arg(rows - 1)))
            std::printf("fill failed: %s\n", qPrintable(q.lastError().text()));
        std::printf("(built %d rows in %.1f s)\n", rows, t.nsecsElapsed() / 1e9);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench fill"));

    QRecordDb db("reccordListUiConnect");
    db.OpenDb();
    QElapsedTimer t;
    int found = 0;
    const int runs = 20;
    t.start();
    for (int d = 0; d < runs; ++d) {
        // A new day each run, 1 to 20 June, so no search repeats the window of the one before.
        const QDate day = QDate(2025, 6, 1).addDays(d);
        // The byte arrays are named because FindRecord receives bare pointers into them, which
        // must stay valid during the call.
        const QByteArray from = QRecordPath::indexTime(QDateTime(day, QTime(0, 0))).toUtf8();
        const QByteArray to = QRecordPath::indexTime(QDateTime(day.addDays(1), QTime(0, 0))).toUtf8();
        found += db.FindRecord(from.constData(), to.constData()).size();
    }
    const double findMs = t.nsecsElapsed() / 1e6 / runs;

    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench plan"));
    raw.setDatabaseName(app.filePath("\\VelMs.db"));
    raw.open();
    {
        QSqlQuery plan(raw);
        // This explains the statement written here, not the one inside FindRecord, so the two must
        // be kept alike for the plan to mean anything. Column 3 holds SQLite's readable
        // description of the step.
        plan.exec(QStringLiteral("EXPLAIN QUERY PLAN select * from VoiceRecord where Time > '2025-06-01 00:00:00' "
                                 "and Time < '2025-06-02 00:00:00'"));
        while (plan.next())
            std::printf("query plan: %s\n", qPrintable(plan.value(3).toString()));
    }
    // Rows lie 31 s apart, so a day should hold about 86400 / 31 = 2787 of them; a figure far from
    // that means the search or the filling went wrong.
    print("FindRecord, one-day window over 1,000,000 rows", findMs, "ms",
          QStringLiteral("%1 rows per window").arg(found / runs));
    {
        QSqlQuery scan(raw);
        // Forward only keeps Qt from storing the rows it has passed, which would add memory work
        // to the scan time.
        scan.setForwardOnly(true);
        t.restart();
        for (int d = 0; d < 3; ++d) {
            scan.exec(QStringLiteral("select * from VoiceRecord NOT INDEXED where Time > '2025-06-01 00:00:00' "
                                     "and Time < '2025-06-02 00:00:00'"));
            // SQLite finds rows as they are fetched, so the empty loop is what drives the scan
            // through the whole table.
            while (scan.next())
                ;
        }
        const double scanMs = t.nsecsElapsed() / 1e6 / 3;
        print("the same window without the Time index (full scan)", scanMs, "ms",
              QStringLiteral("index is %1x faster").arg(scanMs / findMs, 0, 'f', 0));
    }
    raw.close();
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench plan"));
}

// An output that takes sound at the real rate: 640 bytes of room per 20 ms, up to a 100 ms buffer.
class PacedOutput : public QPcmOutput
{
public:
    PacedOutput()
    {
        // QIODevice refuses writes until it is open, even for a sink that stores nothing.
        m_sink.open(QIODevice::WriteOnly);
        m_clock.start();
    }
    QIODevice *device() override { return &m_sink; }
    int bytesFree() const override
    {
        // Sound is taken in whole 20 ms steps. After 70 ms, 3 frames or 1920 bytes are consumed;
        // with 3200 written, 1280 are queued and 1920 are free. When the feeder is behind, queued
        // turns negative and the bound holds the answer at 3200.
        const qint64 consumed = m_clock.elapsed() / 20 * kFrameBytes;
        const qint64 queued = m_sink.written - consumed;
        return int(qBound<qint64>(0, 5 * kFrameBytes - queued, 5 * kFrameBytes));
    }

private:
    struct Sink : QIODevice
    {
        qint64 written = 0;
        qint64 readData(char *, qint64) override { return -1; }
        // Accepts everything and only counts it; the pacing rests on the feeder asking bytesFree
        // before it writes.
        qint64 writeData(const char *, qint64 len) override
        {
            written += len;
            return len;
        }
    } m_sink;
    QElapsedTimer m_clock;
};

// Plays until the reported position reaches untilMs and returns the CPU milliseconds used per
// second of sound. std::clock counts the CPU time of the whole process, so waiting in the event
// loop costs next to nothing: 50 ms over 5000 ms of sound gives 10.
double playCpuMsPerSecond(QPcmPlayer &player, unsigned int untilMs)
{
    bool done = false;
    QObject::connect(&player, &QPcmPlayer::currentPlayPos, [&](unsigned int ms) {
        if (ms >= untilMs)
            done = true;
    });
    QEventLoop loop;
    // Connected after the slot that sets done, and Qt calls slots in the order of connection, so
    // the same report that reaches the goal also ends the loop.
    QObject::connect(&player, &QPcmPlayer::currentPlayPos, &loop, [&] {
        if (done)
            loop.quit();
    });
    // Ends the wait if the position never gets that far, so a silent player cannot hang the bench.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    const std::clock_t c0 = std::clock();
    player.start();
    loop.exec();
    const double cpuMs = double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC;
    return cpuMs / (untilMs / 1000.0);
}

void benchPlayer(const QString &alsaConfigDir)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("play.snd");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        const QByteArray frame = voiceFrame();
        // 250 frames of 20 ms are 5 s, the position both players below are run to. The block
        // closes the file, and so flushes it, before a player opens it.
        for (int i = 0; i < 50 * 5; ++i)
            f.write(frame);
    }
    {
        QPcmPlayer player(path, new PacedOutput);
        print("player CPU time per second of playback (paced test output)", playCpuMsPerSecond(player, 5000),
              "ms CPU/s", QStringLiteral("5 s file, 10 ms feed timer"));
    }
    // An empty path means the null device could not be set up; the run is then left out rather
    // than played on whatever audio device the machine has.
    if (!alsaConfigDir.isEmpty()) {
        QPcmPlayer player(path); // the real QAudioOutput, ALSA null device through the file plugin
        print("player CPU time per second of playback (QAudioOutput, ALSA null)", playCpuMsPerSecond(player, 5000),
              "ms CPU/s", QStringLiteral("includes Qt's ALSA output; the null device is not paced"));
    }
}

// The real audio output of this process goes to ALSA's null device: no sound server, no hardware.
QString setUpAlsaNull(QTemporaryDir &dir)
{
    // Builds a private plugin directory and ALSA configuration inside dir, which must outlive all
    // later use of audio and plugins. The returned path serves the caller as a sign of success; a
    // failed step gives an empty string.
    const QString plugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
    const QString plugin = plugins + "/audio/libqtaudio_alsa.so";
    if (!QFile::exists(plugin) || !QDir().mkpath(dir.filePath("plugins/audio"))
        || !QFile::link(plugin, dir.filePath("plugins/audio/libqtaudio_alsa.so")))
        return QString();
    // Every other plugin kind as installed (the SQLite driver among them); of the audio plugins only ALSA.
    for (const QString &kind : QDir(plugins).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (kind != QLatin1String("audio"))
            QFile::link(plugins + QLatin1Char('/') + kind, dir.filePath("plugins/" + kind));
    }
    // This replaces Qt's search list instead of adding to it, which is why the other plugin kinds
    // had to be linked in first: without them the SQLite driver would not be found.
    QCoreApplication::setLibraryPaths({ dir.filePath("plugins") });
    QFile conf(dir.filePath("asound.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return QString();
    conf.write("pcm.!default { type file slave.pcm \"null\" file \"/dev/null\" format \"raw\" "
               "hint { show on description \"bench\" } }\npcm.null { type null }\n");
    conf.close();
    // Has to be set before ALSA first reads its configuration, hence before any audio output is
    // created.
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(conf.fileName()));
    return dir.path();
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir alsaDir;
    // Runs before the benches because it changes where Qt looks for plugins, and the first
    // database connection already loads one. alsaDir stays alive to the end of main, as the links
    // and the configuration lie in it.
    const QString alsa = setUpAlsaNull(alsaDir);
    benchInsert();
    benchIdleLists();
    benchThroughput();
    benchTalkStarts();
    benchFind();
    benchPlayer(alsa);
    return 0;
}
