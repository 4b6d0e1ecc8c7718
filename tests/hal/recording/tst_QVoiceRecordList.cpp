#include "support/FakeClock.h"
#include "recording/QRecordDb.h"
#include "recording/QVoiceRecordList.h"
#include "recording/QVoiceRecordStream.h"
#include "support/TestAppDir.h"
#include "recording/RecordingBounds.h"
#include "recording/RecordingWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace {
constexpr int kFrameBytes = 640;
constexpr qint64 kGatherMs = qint64(QVoiceRecordStream::DefaultGatherFrames) * 20;

// One 20 ms frame: a saw tooth of the given amplitude, with a marker so that frames can be told apart.
QByteArray voiceFrame(int amplitude = 1000, int marker = 0)
{
    QByteArray frame(kFrameBytes, '\0');
    auto *s = reinterpret_cast<qint16 *>(frame.data());
    for (int i = 0; i < kFrameBytes / 2; ++i)
        s[i] = qint16((i % 32 - 16) * amplitude / 16);
    s[0] = qint16(marker);
    return frame;
}

const QByteArray kSilence(kFrameBytes, '\0');
}

class tst_QVoiceRecordList : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void isVoiceData_data();
    void isVoiceData();
    void silentTalkLeavesNothing();
    void pathsThatDifferGoToSeparateFiles_data();
    void pathsThatDifferGoToSeparateFiles();
    void pauseIsFilledWhenVoiceResumes_data();
    void pauseIsFilledWhenVoiceResumes();
    void nothingFollowsTheLastVoiceFrame();
    void fileClosesAfterTenSecondsWithoutVoice();
    void rollOverAtExactly60000Frames();
    void framesAreGatheredIntoFewerWrites_data();
    void framesAreGatheredIntoFewerWrites();
    void closeAllStreamClosesEveryFile();
    void reopenWithinTheSameSecondAppends();
    void aRecordingsIntegrityRecordHoldsItsFramesTimes();
    void tickRunsOnlyWhileAFileIsOpen();
    void indexConnectionOpensWithTheFirstFile();
    void connectionNamesAreUnique();
    void drawEndsWhenAllNamesAreTaken();
    void recordingReadsAsRawPcm();
    void talkPathsAreBounded_data();
    void talkPathsAreBounded();
    void belowTheFloorNothingIsRecorded();
    void floorHoldsBetweenTheWatchdogsReadings();
    void specialFileAtTheNameIsRefused_data();
    void specialFileAtTheNameIsRefused();

private:
    QStringList recordings(int DevID) const;
    QStringList indexRows() const;
    void talk(QVoiceRecordList &list, int frames, int DevID = 17, int Type = 0, int ZoneMagic = 1234, int GroupID = 5,
              QByteArray *written = nullptr);

    std::unique_ptr<TestAppDir> m_app;
    std::unique_ptr<FakeClock> m_clock;
};

void tst_QVoiceRecordList::init()
{
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    m_clock = std::make_unique<FakeClock>();
}

void tst_QVoiceRecordList::cleanup()
{
    m_clock.reset();
    m_app.reset();
}

QStringList tst_QVoiceRecordList::recordings(int DevID) const
{
    QDir dir(m_app->filePath(QStringLiteral("\\voice\\%1").arg(DevID)));
    return dir.entryList(QDir::Files, QDir::Name);
}

QStringList tst_QVoiceRecordList::indexRows() const
{
    QStringList out;
    QRecordDb db("tst-index-reader");
    if (db.OpenDb() != 0)
        return { QStringLiteral("not open") };
    for (const QSqlRecord &r : db.FindRecord("0", "9")) {
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(r.value("Time").toString())
                   .arg(r.value("DevID").toInt())
                   .arg(r.value("Type").toInt())
                   .arg(r.value("ZoneMagic").toInt())
                   .arg(r.value("GroupID").toInt());
    }
    out.sort();
    return out;
}

// Frames every 20 ms with a tick every 200 ms, as the link and the timer would deliver them.
void tst_QVoiceRecordList::talk(QVoiceRecordList &list, int frames, int DevID, int Type, int ZoneMagic, int GroupID,
                                QByteArray *written)
{
    for (int i = 0; i < frames; ++i) {
        const QByteArray f = voiceFrame(1000, i);
        list.writeVoiceData(DevID, Type, ZoneMagic, GroupID, reinterpret_cast<const short *>(f.constData()), f.size());
        if (written)
            *written += f;
        m_clock->advance(20);
        if (m_clock->ms() % 200 == 0)
            list.on_checkTimerTimeout();
    }
}

static QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
}

void tst_QVoiceRecordList::isVoiceData_data()
{
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("voice");
    QTest::newRow("+30 is silence") << 30 << 0 << false;
    QTest::newRow("-30 is silence") << -30 << 319 << false;
    QTest::newRow("+31 is voice") << 31 << 319 << true;
    QTest::newRow("-31 is voice") << -31 << 0 << true;
    QTest::newRow("most negative") << -32768 << 100 << true;
}

void tst_QVoiceRecordList::isVoiceData()
{
    QFETCH(int, sample);
    QFETCH(int, position);
    QFETCH(bool, voice);
    QVoiceRecordList list(m_clock.get());
    std::vector<short> frame(320, 0);
    for (int i = 0; i < 320; i += 7)
        frame[i] = short(i % 2 ? 30 : -30);
    frame[position] = short(sample);
    QCOMPARE(list.isVoiceData(frame.data(), 640), voice);
    // Only the whole samples within DataLen count: here the ones before the loud one.
    QCOMPARE(list.isVoiceData(frame.data(), 2 * position + 1), false);
    QCOMPARE(list.isVoiceData(nullptr, 640), false);
}

void tst_QVoiceRecordList::silentTalkLeavesNothing()
{
    QVoiceRecordList list(m_clock.get());
    std::vector<short> quiet(320, 30);
    for (int i = 0; i < 500; ++i) {
        list.writeVoiceData(17, 0, 1234, 5, quiet.data(), 640);
        m_clock->advance(20);
    }
    list.writeVoiceData(17, 0, 1234, 5, nullptr, 640);
    const QByteArray loud = voiceFrame();
    list.writeVoiceData(17, 0, 1234, 5, reinterpret_cast<const short *>(loud.constData()), 1); // no whole sample
    QVERIFY(list.streams().isEmpty());
    QVERIFY(!QDir(m_app->filePath("\\voice")).exists());
    QCOMPARE(indexRows(), QStringList());
    QVERIFY(!list.isTickActive());
}

void tst_QVoiceRecordList::pathsThatDifferGoToSeparateFiles_data()
{
    QTest::addColumn<int>("Type");
    QTest::addColumn<int>("ZoneMagic");
    QTest::addColumn<int>("GroupID");
    QTest::newRow("Type") << 1 << 1234 << 5;
    QTest::newRow("ZoneMagic") << 0 << 4321 << 5;
    QTest::newRow("GroupID") << 0 << 1234 << 6;
    QTest::newRow("negative zone") << 0 << -7 << 5;
}

void tst_QVoiceRecordList::pathsThatDifferGoToSeparateFiles()
{
    QFETCH(int, Type);
    QFETCH(int, ZoneMagic);
    QFETCH(int, GroupID);
    QVoiceRecordList list(m_clock.get());
    QByteArray first, second;
    // Interleaved, as two talks arrive at the same time.
    for (int i = 0; i < 100; ++i) {
        const QByteArray a = voiceFrame(1000, i), b = voiceFrame(2000, -i);
        list.writeVoiceData(17, 0, 1234, 5, reinterpret_cast<const short *>(a.constData()), a.size());
        list.writeVoiceData(17, Type, ZoneMagic, GroupID, reinterpret_cast<const short *>(b.constData()), b.size());
        first += a;
        second += b;
        m_clock->advance(20);
        if (m_clock->ms() % 200 == 0)
            list.on_checkTimerTimeout();
    }
    QCOMPARE(list.streams().size(), 2);
    const QString a = QStringLiteral("2025-03-04 09-15-02 17 0 1234 5.snd");
    const QString b = QStringLiteral("2025-03-04 09-15-02 17 %1 %2 %3.snd").arg(Type).arg(ZoneMagic).arg(GroupID);
    QStringList expected { a, b };
    expected.sort();
    QCOMPARE(recordings(17), expected);
    QStringList rows { QStringLiteral("2025-03-04 09:15:02 17 0 1234 5"),
                       QStringLiteral("2025-03-04 09:15:02 17 %1 %2 %3").arg(Type).arg(ZoneMagic).arg(GroupID) };
    rows.sort();
    QCOMPARE(indexRows(), rows);
    list.closeAllStream();
    QCOMPARE(readAll(m_app->filePath("\\voice\\17\\" + a)), first);
    QCOMPARE(readAll(m_app->filePath("\\voice\\17\\" + b)), second);
}

void tst_QVoiceRecordList::pauseIsFilledWhenVoiceResumes_data()
{
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("silentFrames");
    // The pause runs from the end of the last frame to the next one; up to 25 frames of lag are jitter.
    QTest::newRow("jitter is left alone") << 500 << 0;
    QTest::newRow("just past the tolerance") << 540 << 27;
    QTest::newRow("two seconds") << 2000 << 100;
    QTest::newRow("just before the close") << 9980 << 499;
}

void tst_QVoiceRecordList::pauseIsFilledWhenVoiceResumes()
{
    QFETCH(int, pauseMs);
    QFETCH(int, silentFrames);
    QVoiceRecordList list(m_clock.get());
    QByteArray before;
    talk(list, 50, 17, 0, 1234, 5, &before); // 1 s of voice, clock at 1000
    QVoiceRecordStream *s = list.streams().value(0);
    QVERIFY(s);
    // Ticks during the pause add nothing: the talk may be over.
    for (int t = 0; t + 200 <= pauseMs; t += 200) {
        m_clock->advance(200);
        list.on_checkTimerTimeout();
    }
    QCOMPARE(s->getFrameCount(), 50);
    m_clock->set(1000 + pauseMs);
    QByteArray after;
    talk(list, 10, 17, 0, 1234, 5, &after);
    QCOMPARE(s->getFrameCount(), 60 + silentFrames);
    list.closeAllStream();
    const QByteArray expected = before + QByteArray(silentFrames * kFrameBytes, '\0') + after;
    QCOMPARE(readAll(m_app->filePath("\\voice\\17\\2025-03-04 09-15-02 17 0 1234 5.snd")), expected);
}

void tst_QVoiceRecordList::nothingFollowsTheLastVoiceFrame()
{
    // One stray frame, then nothing: the file holds that frame and closes after 10 s.
    QVoiceRecordList list(m_clock.get());
    talk(list, 1);
    for (int i = 0; i < 60; ++i) {
        m_clock->advance(200);
        list.on_checkTimerTimeout();
    }
    QVERIFY(list.streams().isEmpty());
    QCOMPARE(QFileInfo(m_app->filePath("\\voice\\17\\2025-03-04 09-15-02 17 0 1234 5.snd")).size(),
             qint64(kFrameBytes));
}

void tst_QVoiceRecordList::fileClosesAfterTenSecondsWithoutVoice()
{
    QVoiceRecordList list(m_clock.get());
    talk(list, 10);
    const qint64 last = m_clock->ms() - 20;
    QVoiceRecordStream *s = list.streams().value(0);
    QVERIFY(s && s->isRecording());

    m_clock->set(last + 10000);
    list.on_checkTimerTimeout();
    QVERIFY(s->isRecording());
    m_clock->set(last + 10001);
    list.on_checkTimerTimeout();
    // Closed, and its object freed: idle paths cost nothing.
    QVERIFY(list.streams().isEmpty());
    QVERIFY(!list.hasOpenFile());
    QVERIFY(!list.isTickActive());

    const qint64 closedSize = QFileInfo(m_app->filePath("\\voice\\17\\2025-03-04 09-15-02 17 0 1234 5.snd")).size();
    talk(list, 5);
    QCOMPARE(list.streams().size(), 1);
    QCOMPARE(recordings(17),
             QStringList({ "2025-03-04 09-15-02 17 0 1234 5.snd", "2025-03-04 09-15-12 17 0 1234 5.snd" }));
    QCOMPARE(indexRows(), QStringList({ "2025-03-04 09:15:02 17 0 1234 5", "2025-03-04 09:15:12 17 0 1234 5" }));
    // The first file holds exactly its voice; nothing was added later.
    QCOMPARE(closedSize, qint64(10 * kFrameBytes));
    QCOMPARE(QFileInfo(m_app->filePath("\\voice\\17\\2025-03-04 09-15-02 17 0 1234 5.snd")).size(), closedSize);
}

void tst_QVoiceRecordList::rollOverAtExactly60000Frames()
{
    QVoiceRecordList list(m_clock.get());
    const QByteArray f = voiceFrame();
    const auto *p = reinterpret_cast<const short *>(f.constData());
    for (int i = 0; i < 60000; ++i) {
        list.writeVoiceData(17, 0, 1234, 5, p, f.size());
        m_clock->advance(20);
        if (m_clock->ms() % 200 == 0)
            list.on_checkTimerTimeout();
    }
    QCOMPARE(recordings(17), QStringList({ "2025-03-04 09-15-02 17 0 1234 5.snd" }));
    list.writeVoiceData(17, 0, 1234, 5, p, f.size()); // the 60001st frame, 20 minutes later
    QCOMPARE(recordings(17),
             QStringList({ "2025-03-04 09-15-02 17 0 1234 5.snd", "2025-03-04 09-35-02 17 0 1234 5.snd" }));
    QCOMPARE(QFileInfo(m_app->filePath("\\voice\\17\\2025-03-04 09-15-02 17 0 1234 5.snd")).size(), 38400000);
    // The old file got every frame at the roll-over; the new one gets its first at the first tick after the
    // gathering time.
    QCOMPARE(QFileInfo(m_app->filePath("\\voice\\17\\2025-03-04 09-35-02 17 0 1234 5.snd")).size(), 0);
    m_clock->advance(kGatherMs);
    list.on_checkTimerTimeout();
    QCOMPARE(QFileInfo(m_app->filePath("\\voice\\17\\2025-03-04 09-35-02 17 0 1234 5.snd")).size(), kFrameBytes);
    QCOMPARE(indexRows(), QStringList({ "2025-03-04 09:15:02 17 0 1234 5", "2025-03-04 09:35:02 17 0 1234 5" }));
}

void tst_QVoiceRecordList::framesAreGatheredIntoFewerWrites_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("then");
    const int g = QVoiceRecordStream::DefaultGatherFrames;
    for (const QString &then : { QStringLiteral("tick"), QStringLiteral("close") }) {
        // A tick that comes before the gathering waited its time leaves it waiting for more frames.
        if (then == QLatin1String("tick")) {
            QTest::addRow("one frame, early tick") << 1 << QStringLiteral("early tick");
            QTest::addRow("one write and a frame, early tick") << g + 1 << QStringLiteral("early tick");
        }
        QTest::addRow("one frame, %s", qPrintable(then)) << 1 << then;
        QTest::addRow("one short of a write, %s", qPrintable(then)) << g - 1 << then;
        QTest::addRow("exactly one write, %s", qPrintable(then)) << g << then;
        QTest::addRow("one write and a frame, %s", qPrintable(then)) << g + 1 << then;
        QTest::addRow("several writes, %s", qPrintable(then)) << 3 * g + 2 << then;
    }
}

// Between ticks the file holds every whole gathering of frames and at most the gathering less one frame waits in
// memory (what a crash could lose); the first tick after they waited the gathering time, or the close, writes them, in
// order.
void tst_QVoiceRecordList::framesAreGatheredIntoFewerWrites()
{
    QFETCH(int, frames);
    QFETCH(QString, then);
    const int g = QVoiceRecordStream::DefaultGatherFrames;
    QVoiceRecordList list(m_clock.get());
    QByteArray sent;
    for (int i = 0; i < frames; ++i) {
        const QByteArray f = voiceFrame(1000, i + 1);
        list.writeVoiceData(17, 0, 1234, 5, reinterpret_cast<const short *>(f.constData()), f.size());
        sent += f;
        // Faster than real time: no tick falls between the frames.
        m_clock->advance(1);
    }
    const QString file = m_app->filePath("\\voice\\17\\2025-03-04 09-15-02 17 0 1234 5.snd");
    QCOMPARE(list.streams().size(), 1);
    const QVoiceRecordStream *stream = list.streams().first();
    const int onDisk = frames / g * g;
    QCOMPARE(readAll(file), sent.left(onDisk * kFrameBytes));
    QCOMPARE(stream->pendingBytes(), (frames - onDisk) * kFrameBytes);
    QVERIFY(stream->pendingBytes() < g * kFrameBytes);

    if (then == QLatin1String("early tick")) {
        // The waiting frames came 1 ms apart, the first of them this long ago.
        const qint64 waited = frames - onDisk;
        m_clock->advance(kGatherMs - 1 - waited);
        list.on_checkTimerTimeout();
        QCOMPARE(stream->pendingBytes(), (frames - onDisk) * kFrameBytes);
        QCOMPARE(readAll(file), sent.left(onDisk * kFrameBytes));
        m_clock->advance(1);
        list.on_checkTimerTimeout();
    } else if (then == QLatin1String("tick")) {
        m_clock->advance(kGatherMs);
        list.on_checkTimerTimeout();
    } else {
        list.closeAllStream();
    }
    QCOMPARE(stream->pendingBytes(), 0);
    QCOMPARE(readAll(file), sent);
}

void tst_QVoiceRecordList::closeAllStreamClosesEveryFile()
{
    QVoiceRecordList list(m_clock.get());
    for (int i = 0; i < 10; ++i) {
        const QByteArray f = voiceFrame();
        for (int g = 1; g <= 3; ++g)
            list.writeVoiceData(17, 0, 1234, g, reinterpret_cast<const short *>(f.constData()), f.size());
        m_clock->advance(20);
    }
    QCOMPARE(list.streams().size(), 3);
    list.closeAllStream();
    QCOMPARE(list.streams().size(), 3);
    for (QVoiceRecordStream *s : list.streams())
        QVERIFY(!s->isRecording());
    QVERIFY(!list.isTickActive());

    // Switched on again: nothing happens until voice arrives, then only that path gets a new file.
    m_clock->advance(5000);
    list.on_checkTimerTimeout();
    QCOMPARE(recordings(17).size(), 3);
    talk(list, 3, 17, 0, 1234, 2);
    QCOMPARE(recordings(17).size(), 4);
    QCOMPARE(indexRows().size(), 4);
}

void tst_QVoiceRecordList::reopenWithinTheSameSecondAppends()
{
    QVoiceRecordList list(m_clock.get());
    QByteArray all;
    talk(list, 10, 17, 0, 1234, 5, &all);
    list.closeAllStream(); // switched off and on while voice continues, within 09:15:02
    talk(list, 10, 17, 0, 1234, 5, &all);
    list.closeAllStream();
    QCOMPARE(recordings(17), QStringList({ "2025-03-04 09-15-02 17 0 1234 5.snd" }));
    QCOMPARE(readAll(m_app->filePath("\\voice\\17\\2025-03-04 09-15-02 17 0 1234 5.snd")), all);
    // One file, one row: the reopened path does not list the recording twice.
    QCOMPARE(indexRows(), QStringList({ "2025-03-04 09:15:02 17 0 1234 5" }));
}

void tst_QVoiceRecordList::aRecordingsIntegrityRecordHoldsItsFramesTimes()
{
    // As the facade records: through the writer thread, which hashes what it writes.
    RecordingBounds bounds(8, 64);
    RecordingWriter writer(&bounds);
    QVoiceRecordList list(m_clock.get(), &bounds);
    list.setWriter(&writer);
    m_clock->set(5000);
    const qint64 firstMs = m_clock->localNow().toMSecsSinceEpoch();
    talk(list, 80);
    list.closeAllStream();
    writer.waitIdle();
    QCoreApplication::processEvents();
    const QString rel = QStringLiteral("voice/17/2025-03-04 09-15-07 17 0 1234 5.snd");
    const QByteArray content = readAll(m_app->filePath("/" + rel));
    QCOMPARE(content.size(), 80 * 640);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("integrity reader"));
        db.setDatabaseName(m_app->filePath("/VelMs.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("select Path, Size, Sha256, FirstFrameMs, LastFrameMs from RecordingHash"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), rel);
        QCOMPARE(q.value(1).toLongLong(), qint64(content.size()));
        QCOMPARE(q.value(2).toString(),
                 QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
        // The first frame arrived as the file was named, the last 79 frames (20 ms each) later.
        QCOMPARE(q.value(3).toLongLong(), firstMs);
        QCOMPARE(q.value(4).toLongLong(), firstMs + 79 * 20);
        QVERIFY(!q.next());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("integrity reader"));
}

void tst_QVoiceRecordList::tickRunsOnlyWhileAFileIsOpen()
{
    QVoiceRecordList list; // production clock: the real timer drives the tick
    QVERIFY(!list.isTickActive());
    const QByteArray f = voiceFrame();
    list.writeVoiceData(17, 0, 1234, 5, reinterpret_cast<const short *>(f.constData()), f.size());
    QVERIFY(list.isTickActive());
    QVoiceRecordStream *s = list.streams().value(0);
    QVERIFY(s && s->isRecording());
    // The real tick runs while the file is open, and adds no silence while nobody talks.
    QSignalSpy ticks(&list.tickTimer(), &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, 10 * QVoiceRecordList::TickMs);
    QVERIFY(list.isTickActive());
    QCOMPARE(s->getFrameCount(), 1);
    list.closeAllStream();
    QVERIFY(!list.isTickActive());
}

namespace {
int openFileHandles()
{
#ifdef Q_OS_LINUX
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
#else
    return -1;
#endif
}
}

void tst_QVoiceRecordList::indexConnectionOpensWithTheFirstFile()
{
    // A registered station that never records holds no connection and no file: thousands of them cost no
    // file handles.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    const int handlesBefore = openFileHandles();
    std::vector<std::unique_ptr<QVoiceRecordList>> lists;
    for (int i = 0; i < 100; ++i)
        lists.push_back(std::make_unique<QVoiceRecordList>(m_clock.get()));
    QVoiceRecordList &list = *lists.front();
    std::vector<short> quiet(320, -30);
    list.writeVoiceData(17, 0, 1234, 5, quiet.data(), 640); // silence opens nothing
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    QVERIFY(list.connectionName().isEmpty());
    QCOMPARE(openFileHandles(), handlesBefore);

    talk(list, 3);
    QVERIFY(list.connectionName().startsWith(QLatin1String("Record")));
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList { list.connectionName() });
    QVERIFY(list.hasOpenFile());
    // The first file already has its row.
    QCOMPARE(indexRows(), QStringList { QStringLiteral("2025-03-04 09:15:02 17 0 1234 5") });
    // Later files and paths of the list use the same connection.
    talk(list, 3, 17, 1);
    list.closeAllStream();
    QVERIFY(!list.hasOpenFile());
    talk(list, 3);
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList { list.connectionName() });
    // The path reopened within the same second appends to its file, which has its row already.
    QCOMPARE(indexRows().size(), 2);
    lists.clear();
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

void tst_QVoiceRecordList::connectionNamesAreUnique()
{
    std::vector<std::unique_ptr<QVoiceRecordList>> lists;
    QSet<QString> names;
    QRegularExpression form(QStringLiteral("^Record([0-9]|[1-9][0-9]|[1-9][0-9][0-9])$"));
    for (int i = 0; i < 200; ++i) {
        lists.push_back(std::make_unique<QVoiceRecordList>(m_clock.get()));
        talk(*lists.back(), 1, 17 + i); // the name is drawn when the first file opens
        const QString name = lists.back()->connectionName();
        QVERIFY2(form.match(name).hasMatch(), qPrintable(name));
        names.insert(name);
    }
    QCOMPARE(names.size(), 200);
    // Each list's own connection works.
    QCOMPARE(indexRows().size(), 200);
}

void tst_QVoiceRecordList::drawEndsWhenAllNamesAreTaken()
{
    std::vector<std::unique_ptr<QRecordDb>> taken;
    for (int i = 0; i < 1000; ++i) {
        taken.push_back(std::make_unique<QRecordDb>(QStringLiteral("Record%1").arg(i).toUtf8().constData()));
        QCOMPARE(taken.back()->OpenDb(), 0);
    }
    QVoiceRecordList list(m_clock.get());
    // Such a station records without its index.
    talk(list, 3);
    QVERIFY(list.connectionName().isEmpty());
    QCOMPARE(recordings(17).size(), 1);
    QCOMPARE(indexRows(), QStringList());

    taken[123].reset(); // a name comes free: the list's next file takes it and gets its row
    list.closeAllStream();
    m_clock->advance(1000);
    talk(list, 3);
    QCOMPARE(list.connectionName(), QStringLiteral("Record123"));
    QCOMPARE(recordings(17).size(), 2);
    QCOMPARE(indexRows(), QStringList { QStringLiteral("2025-03-04 09:15:03 17 0 1234 5") });
}

void tst_QVoiceRecordList::recordingReadsAsRawPcm()
{
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    if (sox.isEmpty())
        QSKIP("sox is not installed");
    QVoiceRecordList list(m_clock.get());
    talk(list, 100); // 2 s of voice
    list.closeAllStream();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(sox,
            { "-t", "raw", "-r", "16000", "-e", "signed", "-b", "16", "-c", "1",
              m_app->filePath("\\voice\\17\\2025-03-04 09-15-02 17 0 1234 5.snd"), "-n", "stat" });
    QVERIFY(p.waitForFinished(10000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Length \\(seconds\\):\\s+2\\.000000"))), qPrintable(out));
    QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Samples read:\\s+32000"))), qPrintable(out));
}

QTEST_GUILESS_MAIN(tst_QVoiceRecordList)
#include "tst_QVoiceRecordList.moc"

void tst_QVoiceRecordList::talkPathsAreBounded_data()
{
    QTest::addColumn<int>("perStation");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("stations");
    QTest::addColumn<int>("pathsEach");
    QTest::addColumn<QList<int>>("streamsPerStation");
    QTest::newRow("one station over its bound") << 4 << 100 << 1 << 10 << QList<int> { 4 };
    QTest::newRow("total bound shared by stations") << 4 << 6 << 3 << 3 << QList<int> { 3, 3, 0 };
    QTest::newRow("within both") << 4 << 8 << 2 << 4 << QList<int> { 4, 4 };
}

void tst_QVoiceRecordList::talkPathsAreBounded()
{
    QFETCH(int, perStation);
    QFETCH(int, total);
    QFETCH(int, stations);
    QFETCH(int, pathsEach);
    QFETCH(QList<int>, streamsPerStation);
    RecordingBounds bounds(perStation, total);
    std::vector<std::unique_ptr<QVoiceRecordList>> lists;
    for (int i = 0; i < stations; ++i)
        lists.push_back(std::make_unique<QVoiceRecordList>(m_clock.get(), &bounds));
    const QByteArray f = voiceFrame();
    const auto *p = reinterpret_cast<const short *>(f.constData());
    // Two frames per path, so that a refused path is refused each time and counted each time.
    for (int round = 0; round < 2; ++round) {
        for (int st = 0; st < stations; ++st) {
            for (int g = 0; g < pathsEach; ++g)
                lists[st]->writeVoiceData(100 + st, 0, 1234, g, p, f.size());
        }
        m_clock->advance(20);
    }
    int kept = 0;
    for (int st = 0; st < stations; ++st) {
        QCOMPARE(lists[st]->streams().size(), streamsPerStation.at(st));
        QCOMPARE(recordings(100 + st).size(), streamsPerStation.at(st));
        kept += streamsPerStation.at(st);
    }
    QCOMPARE(bounds.paths(), kept);
    QCOMPARE(bounds.framesDropped(), quint64(2 * (stations * pathsEach - kept)));

    // Once the paths have been idle past the close, their objects are freed and new paths get room.
    for (int i = 0; i < 55; ++i) {
        m_clock->advance(200);
        for (auto &l : lists)
            l->on_checkTimerTimeout();
    }
    QCOMPARE(bounds.paths(), 0);
    lists.back()->writeVoiceData(999, 0, 1, 77, p, f.size());
    QCOMPARE(lists.back()->streams().size(), 1);
    lists.clear();
    QCOMPARE(bounds.paths(), 0);
}

void tst_QVoiceRecordList::belowTheFloorNothingIsRecorded()
{
    RecordingBounds bounds;
    QVoiceRecordList list(m_clock.get(), &bounds);
    talk(list, 5);
    QVERIFY(list.hasOpenFile());
    bounds.setBelowFloor(true);
    // The talk in progress stops too: the floor protects the database and the system.
    talk(list, 5);
    talk(list, 5, 17, 0, 1234, 9);
    QVERIFY(!list.hasOpenFile());
    QCOMPARE(bounds.framesDropped(), quint64(10));
    QCOMPARE(recordings(17).size(), 1);
    QCOMPARE(QFileInfo(m_app->filePath("\\voice\\17\\2025-03-04 09-15-02 17 0 1234 5.snd")).size(),
             qint64(5 * kFrameBytes));

    bounds.setBelowFloor(false);
    m_clock->advance(1000);
    talk(list, 5, 17, 0, 1234, 9);
    QVERIFY(list.hasOpenFile());
    QCOMPARE(recordings(17).size(), 2);
}

void tst_QVoiceRecordList::floorHoldsBetweenTheWatchdogsReadings()
{
    constexpr qint64 Floor = 1 << 20;
    RecordingBounds bounds;
    QVoiceRecordList list(m_clock.get(), &bounds);
    // Room for ten frames above the floor at the last reading: the frame that crosses it is the last one written.
    bounds.setFreeReading(Floor + 10 * kFrameBytes, Floor);
    talk(list, 20);
    QVERIFY(!list.hasOpenFile());
    QCOMPARE(bounds.framesDropped(), quint64(9));
    QCOMPARE(QFileInfo(m_app->filePath("\\voice\\17\\2025-03-04 09-15-02 17 0 1234 5.snd")).size(),
             qint64(11 * kFrameBytes));

    // The next reading finds room again.
    bounds.setFreeReading(Floor + 100 * kFrameBytes, Floor);
    m_clock->advance(1000);
    talk(list, 5);
    QVERIFY(list.hasOpenFile());
    QCOMPARE(bounds.framesDropped(), quint64(9));
}

void tst_QVoiceRecordList::specialFileAtTheNameIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("symbolic link") << "link";
    QTest::newRow("folder") << "dir";
}

void tst_QVoiceRecordList::specialFileAtTheNameIsRefused()
{
#ifndef Q_OS_UNIX
    QSKIP("POSIX file types");
#else
    QFETCH(QString, kind);
    const QString dir = m_app->filePath("\\voice\\17");
    QVERIFY(QDir().mkpath(dir));
    const QString name = dir + "/2025-03-04 09-15-02 17 0 1234 5.snd";
    const QString target = m_app->filePath("\\elsewhere.txt");
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    } else if (kind == "link") {
        QVERIFY(QFile::link(target, name));
    } else {
        QVERIFY(QDir().mkdir(name));
    }
    QVoiceRecordList list(m_clock.get());
    // Returns at once (a FIFO without a reader would otherwise block the open for ever).
    talk(list, 3);
    QVERIFY(!list.hasOpenFile());
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(indexRows(), QStringList());
    // A second later the name differs and recording goes on.
    m_clock->advance(1000);
    talk(list, 3);
    QVERIFY(list.hasOpenFile());
    QCOMPARE(QFileInfo(list.streams().first()->currentFilePath()).permissions() & QFileDevice::ReadOther,
             QFileDevice::Permissions());
#endif
}
