/*
 * Checks that entries given to QLog and warnings from Qt's logging end up as single lines in a
 * file named by the start time. A test makes a TestAppDir first, then a FakeClock and then the
 * QLog that uses both, so that they are destroyed in the reverse order. The log writes on its own
 * thread, so its content is read through written(), which waits for it. The clock moves only when
 * a test advances it, which makes the expected lines exact.
 */
#include "QAppDir.h"
#include "QLog.h"
#include "VelHalDef.h"
#include "support/FakeClock.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QtTest>

#include <memory>
#include <thread>

// Without a level here, info and debug messages are enabled too unless logging rules say
// otherwise, so it is the log that keeps them out of the file, not the category.
Q_LOGGING_CATEGORY(lcTestRecording, "velms.test.recording")

namespace {
// A line feed in a message is written as the platform's line end (text mode).
#ifdef Q_OS_WIN
const QByteArray kEol = "\r\n";
#else
const QByteArray kEol = "\n";
#endif

// Source of the "2024-05-01 10-00-05" in the expected names and lines; change them together.
const QDateTime kStart(QDate(2024, 5, 1), QTime(10, 0, 5));

QByteArray readAll(const QString &path)
{
    // Opened without text mode, so line ends arrive as they are on disk and can be compared with
    // kEol. A failure comes back as text and shows up in the caller's comparison.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<cannot open ") + path.toUtf8() + '>';
    return f.readAll();
}

// What the file holds once the log's thread has written everything handed over: readable from another handle
// while the log is still open.
QByteArray written(QLog &log)
{
    // A timeout also comes back as text, so the failed comparison names the reason.
    if (!log.waitWritten(5000))
        return QByteArray("<not written within 5 s>");
    return readAll(log.fileName());
}
}

class tst_QLog : public QObject
{
    Q_OBJECT
private slots:
    void fileNamedByStartTimeInLogDir();
    void entries_data();
    void entries();
    void everyEntryIsALineOfItsOwn_data();
    void everyEntryIsALineOfItsOwn();
    void warningsOfEveryCategoryAndThreadAreEntries();
    void aFloodOfWarningsIsCountedNotWritten();
    void theHandlerGoesWithTheLastLog();
    void secondStartInSameSecondAppends();
    void entryUsesTimeOfCall();
    void unwritableLogDirFailsSilently();
    void linkAtTheLogsNameIsNotFollowed();
};

void tst_QLog::fileNamedByStartTimeInLogDir()
{
    TestAppDir app(TestAppDir::WithoutDatabase);
    QVERIFY(app.isValid());
    FakeClock clock(kStart);
    QLog log(&clock);
    const QString expected = app.path() + QStringLiteral("/log/log-2024-05-01 10-00-05.txt");
    QCOMPARE(log.fileName(), expected);
    // No entry has been logged and nothing is waited for: constructing the log is enough to make
    // the file.
    QVERIFY(QFile::exists(expected));
}

void tst_QLog::entries_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("written");

    // "LOG INFO: " with its blank and "LOG DEBUG:" without one are both ten characters long, so
    // the dates line up in the file.
    QTest::newRow("info has a blank after the prefix") << int(LOG_LEVEL_INFO) << QStringLiteral("A online\n")
                                                       << QByteArray("LOG INFO: 2024-05-01 10-00-05 A online") + kEol;
    QTest::newRow("debug runs into the date") << int(LOG_LEVEL_DEBUG) << QStringLiteral("B offline\n")
                                              << QByteArray("LOG DEBUG:2024-05-01 10-00-05 B offline") + kEol;
    QTest::newRow("utf-8 text") << int(LOG_LEVEL_INFO) << QStringLiteral("基站 在线\n")
                                << QByteArray("LOG INFO: 2024-05-01 10-00-05 ") + QStringLiteral("基站 在线").toUtf8()
            + kEol;
    // A number that is no known level is dropped without an error: entries() expects log() to
    // return 0 for these rows as well.
    QTest::newRow("level 0 writes nothing") << 0 << QStringLiteral("x\n") << QByteArray();
    QTest::newRow("level 3 writes nothing") << 3 << QStringLiteral("x\n") << QByteArray();
}

void tst_QLog::entries()
{
    QFETCH(int, level);
    QFETCH(QString, message);
    QFETCH(QByteArray, written);
    TestAppDir app(TestAppDir::WithoutDatabase);
    FakeClock clock(kStart);
    QLog log(&clock);
    QCOMPARE(log.log(level, message), 0);
    // The local variable hides the function of the same name, so the function is reached through
    // the global scope.
    QCOMPARE(::written(log), written);
}

void tst_QLog::everyEntryIsALineOfItsOwn_data()
{
    // Line breaks at the end are cut and each break inside becomes one blank: "fir\nst\r\nend\n\n"
    // gives "fir st end", with one blank for the "\r\n", not two.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QByteArray>("firstLine");
    QTest::newRow("no line feed") << QStringLiteral("first") << QByteArray("first");
    QTest::newRow("its own line feed") << QStringLiteral("first\n") << QByteArray("first");
    QTest::newRow("carriage return and line feed") << QStringLiteral("first\r\n") << QByteArray("first");
    // A line feed inside a message (a station's name, a file's path) cannot forge a second entry.
    QTest::newRow("line feeds inside") << QStringLiteral("fir\nst\r\nend\n\n") << QByteArray("fir st end");
}

void tst_QLog::everyEntryIsALineOfItsOwn()
{
    QFETCH(QString, first);
    QFETCH(QByteArray, firstLine);
    TestAppDir app(TestAppDir::WithoutDatabase);
    FakeClock clock(kStart);
    QLog log(&clock);
    log.log(LOG_LEVEL_INFO, first);
    // The second entry exposes a wrong line end after the first: with none it would run into the
    // first line, with one too many an empty line would stand between them.
    log.log(LOG_LEVEL_INFO, QStringLiteral("second"));
    QCOMPARE(written(log),
             QByteArray("LOG INFO: 2024-05-01 10-00-05 ") + firstLine + kEol
                 + QByteArray("LOG INFO: 2024-05-01 10-00-05 second") + kEol);
}

void tst_QLog::warningsOfEveryCategoryAndThreadAreEntries()
{
    TestAppDir app(TestAppDir::WithoutDatabase);
    FakeClock clock(kStart);
    QLog log(&clock);
    log.log(LOG_LEVEL_INFO, QStringLiteral("before"));
    qCWarning(lcTestRecording) << "cannot open"
                               << "/data/voice/1.snd";
    // These two have no line in the expected text: info and debug messages of a category stay out
    // of the file.
    qCInfo(lcTestRecording) << "maintainer detail";
    qCDebug(lcTestRecording) << "maintainer detail";
    qCCritical(lcTestRecording) << "index broken";
    std::thread writer([] { qCWarning(lcTestRecording) << "the disk does not keep up:" << 3 << "frames dropped"; });
    // Joined before the next message, so the thread's line has a fixed place in the expected
    // order.
    writer.join();
    // A message without a category belongs to Qt's category named "default", and that name is what
    // the line shows.
    qWarning("no category");
    log.log(LOG_LEVEL_INFO, QStringLiteral("after\n"));
    QCOMPARE(written(log),
             QByteArray("LOG INFO: 2024-05-01 10-00-05 before") + kEol
                 + "LOG WARN: 2024-05-01 10-00-05 velms.test.recording: cannot open /data/voice/1.snd" + kEol
                 + "LOG ERROR:2024-05-01 10-00-05 velms.test.recording: index broken" + kEol
                 + "LOG WARN: 2024-05-01 10-00-05 velms.test.recording: the disk does not keep up: 3 frames dropped"
                 + kEol + "LOG WARN: 2024-05-01 10-00-05 default: no category" + kEol
                 + "LOG INFO: 2024-05-01 10-00-05 after" + kEol);
}

void tst_QLog::aFloodOfWarningsIsCountedNotWritten()
{
    TestAppDir app(TestAppDir::WithoutDatabase);
    FakeClock clock(kStart);
    QLog log(&clock);
    for (int i = 0; i < QLog::MaxWarningsPerSecond + 200; ++i)
        qCWarning(lcTestRecording) << "cannot open" << i;
    // The clock stood still during the loop, so all those warnings fell into one second. The next
    // warning after the step brings out the count of the 200 left out, and then its own line.
    clock.advance(1000);
    qCWarning(lcTestRecording) << "next second";
    const QList<QByteArray> lines = written(log).split('\n');
    // The bound, the count of the rest, the next second's warning and the empty piece after the last line end.
    QCOMPARE(lines.size(), QLog::MaxWarningsPerSecond + 3);
    // Lines count from 0, so the written warnings end at MaxWarningsPerSecond - 1 and the count
    // follows them.
    QVERIFY2(lines.at(QLog::MaxWarningsPerSecond).contains("200 more warnings"),
             lines.at(QLog::MaxWarningsPerSecond).constData());
    QVERIFY(lines.at(QLog::MaxWarningsPerSecond + 1).endsWith("next second"));
}

void tst_QLog::theHandlerGoesWithTheLastLog()
{
    TestAppDir app(TestAppDir::WithoutDatabase);
    FakeClock clock(kStart);
    QString firstFile;
    {
        // Held by pointer so that the older log can be destroyed while the newer one lives; plain
        // locals would go in the reverse order.
        auto first = std::make_unique<QLog>(&clock);
        firstFile = first->fileName();
        // One second later the second log gets a file name of its own; in the same second both
        // would share one file.
        clock.advance(1000);
        QLog second(&clock);
        first.reset();
        // The older log gone first: the newer one still gets the warnings.
        qCWarning(lcTestRecording) << "to the second";
        QVERIFY2(written(second).contains("to the second"), qPrintable(second.fileName()));
    }
    // Without a log, a warning reaches only the handler before (stderr); no file grows.
    const qint64 before = QFileInfo(firstFile).size();
    qCWarning(lcTestRecording) << "nowhere";
    // A new QFileInfo reads the size again; one kept from before could answer from its cache.
    QCOMPARE(QFileInfo(firstFile).size(), before);
}

void tst_QLog::secondStartInSameSecondAppends()
{
    TestAppDir app(TestAppDir::WithoutDatabase);
    QString firstName;
    {
        FakeClock clock(kStart);
        QLog first(&clock);
        // Nothing waits for this entry before the log is destroyed, so finding it below also shows
        // that the destructor lets pending entries be written.
        first.log(LOG_LEVEL_INFO, QStringLiteral("before crash\n"));
        firstName = first.fileName();
    }
    // A second clock at the same start time leads to the same file name, as a quick restart would.
    FakeClock clock(kStart);
    QLog second(&clock);
    QCOMPARE(second.fileName(), firstName);
    second.log(LOG_LEVEL_INFO, QStringLiteral("restarted\n"));
    QVERIFY(second.waitWritten(5000));
    QCOMPARE(readAll(firstName),
             QByteArray("LOG INFO: 2024-05-01 10-00-05 before crash") + kEol
                 + QByteArray("LOG INFO: 2024-05-01 10-00-05 restarted") + kEol);
    QCOMPARE(QDir(app.path() + QStringLiteral("/log")).entryList(QDir::Files).size(), 1);
}

void tst_QLog::entryUsesTimeOfCall()
{
    TestAppDir app(TestAppDir::WithoutDatabase);
    FakeClock clock(kStart);
    QLog log(&clock);
    clock.advance(3723 * 1000); // 1 h 2 min 3 s later
    log.log(LOG_LEVEL_INFO, QStringLiteral("later\n"));
    // The name keeps the time of construction, while the entry takes the time of the call:
    // 10:00:05 plus 1:02:03 is 11:02:08.
    QVERIFY(log.fileName().endsWith(QStringLiteral("log-2024-05-01 10-00-05.txt")));
    QCOMPARE(written(log), QByteArray("LOG INFO: 2024-05-01 11-02-08 later") + kEol);
}

void tst_QLog::unwritableLogDirFailsSilently()
{
    TestAppDir app(TestAppDir::WithoutDatabase);
    // A plain file where the log directory should be: neither the directory nor the file can be made.
    QFile blocker(app.path() + QStringLiteral("/log"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FakeClock clock(kStart);
    QLog log(&clock);
    // The caller is not told of the loss: the return value is the same 0 as for a written entry.
    QCOMPARE(log.log(LOG_LEVEL_INFO, QStringLiteral("lost\n")), 0);
    QCOMPARE(QFileInfo(blocker.fileName()).size(), 0);
}

void tst_QLog::linkAtTheLogsNameIsNotFollowed()
{
#ifdef Q_OS_UNIX
    TestAppDir app(TestAppDir::WithoutDatabase);
    QVERIFY(QDir().mkpath(app.path() + QStringLiteral("/log")));
    const QString target = app.path() + QStringLiteral("/elsewhere.txt");
    // The link points to a file that does not exist. Opening through it would create that file, so
    // its absence at the end shows that the link was not followed.
    QVERIFY(QFile::link(target, app.path() + QStringLiteral("/log/log-2024-05-01 10-00-05.txt")));
    FakeClock clock(kStart);
    QLog log(&clock);
    log.log(LOG_LEVEL_INFO, QStringLiteral("x"));
    QVERIFY(!QFileInfo::exists(target));
#endif
}

// Runs with a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(tst_QLog)
#include "tst_QLog.moc"
