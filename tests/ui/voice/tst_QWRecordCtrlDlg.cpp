/*
 * Runs the recording switch page against the real library, with a UDP socket sending the reports
 * and voice of one station. The library and its scratch directory live for the whole run, while
 * init builds a new page for each test and switches recording off first. Clicks and direct library
 * calls change the state; the tests compare button, label and timer with the library, and the
 * files on disk with the index rows. Files made by one test stay for the next, so the order of the
 * slots matters and later tests compare with counts taken at their start.
 */
#include "VelHalApi.h"
#include "VelHalDef.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"
#include "support/FakeClock.h"
#include "support/NetNsTestMain.h"
#include "support/TestAppDir.h"
#include "support/TestFrames.h"
#include "voice/QVoiceManagerDlg.h"
#include "voice/QWRecordCtrlDlg.h"
#include "voice/QWRecordManagerDlg.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUdpSocket>
#include <QtEndian>

#include <memory>

namespace {

const char kSerial[] = "A1B2C3D4E5F60718293A4B5C";
const quint16 kZone = 1234;
const quint8 kGroup = 5;
// The tests tell the switch position by which of these two image names appears in the button's
// style sheet.
const char kOffImage[] = "btnRecordClose.png";
const char kOnImage[] = "btnRecordOpen.png";
// A recording left on disk without its row before the library started (dated before the other tests' range).
const char kOrphanName[] = "1999-12-31 23-00-00 42 1 7 3.snd";

// Reads the index through a connection of its own and returns the file paths its rows name, sorted
// for comparison. If the database cannot be opened, the result is one marker entry, so a failure
// is not taken for an empty index. The wide time range also takes in the orphan of 1999.
QStringList indexedPaths()
{
    QRecordDb index("record ctrl index reader");
    if (index.OpenDb() != 0)
        return { QStringLiteral("not open") };
    QStringList paths;
    for (const QSqlRecord &row : index.FindRecord("1000-01-01 00:00:00", "3000-01-01 00:00:00"))
        paths << QRecordPath::filePathFromRow(row);
    paths.sort();
    return paths;
}

// Builds the station's report. The channel is the one field that varies, which is what
// waitUntilHandled relies on.
QByteArray configReport(int channel = 3)
{
    return TestFrames::report(QByteArray("Serial:") + kSerial + "\nDevType:0\nChannel:" + QByteArray::number(channel)
                              + "\nZoneMagic:1234\n");
}

// Relayed voice: 640 bytes of a loud square.
QByteArray voiceFrame(unsigned int devID)
{
    QByteArray block(TestFrames::VoiceBlockSize, '\0');
    // The sign changes every 20 samples: samples 0 to 19 are -8000, 20 to 39 are 8000. The bytes
    // are stored in little-endian order on any host.
    for (int s = 0; s < TestFrames::VoiceBlockSize / 2; ++s)
        qToLittleEndian<qint16>(qint16((s / 20) % 2 ? 8000 : -8000), block.data() + 2 * s);
    return TestFrames::voiceFrame(TestFrames::CmdRelayVoice, DEV_TYPE_BS, devID, kGroup, kZone, block);
}

// Derives the station's id from its serial with calcDevID, so that the voice frames and the folder
// name agree. The buffer starts zeroed because its full length is passed, including the bytes
// behind the text.
unsigned int stationDevID()
{
    char serial[SERIAL_BUFFER_SIZE] = {};
    qstrncpy(serial, kSerial, sizeof serial);
    return calcDevID(serial, SERIAL_BUFFER_SIZE, DEV_ID_BITS);
}

} // namespace

// The recording switch over the real library: the library runs inside this test's own network namespace and
// a plain socket plays the base station.
class tst_QWRecordCtrlDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void elapsedTimeIsShownInFixedUnits_data();
    void elapsedTimeIsShownInFixedUnits();
    void switchingOffFreezesAndOnRestartsAfterOneTick();
    void pageFollowsASwitchMadeElsewhere();
    void switchingOffAsksFirst_data();
    void switchingOffAsksFirst();
    void voiceIsRecordedWhileSwitchedOn();
    void subPageButtonsKeepTheControlPageState();
    void belowTheStorageFloorTheAlarmShowsAndRecordingPauses();
    void filesWithoutRowsAreIndexedAtStart();
    void withoutItsIndexRecordingGoesOnAndTheFilesAreIndexedAgain();

private:
    // Widgets are looked up by object name at each call, since init replaces the page for every
    // test and a stored pointer would dangle.
    QPushButton *button() const { return m_page->findChild<QPushButton *>(QStringLiteral("btnVoiceRecordCtrl")); }
    QLabel *label() const { return m_page->findChild<QLabel *>(QStringLiteral("labRecordTime")); }
    QString state() const { return m_page->findChild<QLabel *>(QStringLiteral("labRecordState"))->text(); }
    QStringList recordings() const;
    qint64 recordedBytes() const;
    void sendToLibrary(const QByteArray &datagram);
    void waitUntilHandled();

    std::unique_ptr<TestAppDir> m_app;
    VelHalApi *m_api = nullptr;
    std::unique_ptr<QWRecordCtrlDlg> m_page;
    FakeClock m_clock { QDateTime(QDate(2025, 3, 4), QTime(9, 15, 2)) };
    QUdpSocket m_station;
    // Starts at the default channel of configReport and only grows, so the first wait sends 4 and
    // the next one 5, even after a plain report has put the station back to 3.
    int m_channel = 3;
    // The questions asked before switching off, and the answer given to each.
    QStringList m_questions;
    bool m_answer = true;
};

void tst_QWRecordCtrlDlg::initTestCase()
{
    // The directory has to exist before the library is created, because the library works inside
    // it.
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    // The orphan must be on disk before VelHalInitial, since the folders are searched when the
    // library starts.
    QVERIFY(QDir().mkpath(QRecordPath::stationDir(42)));
    QFile orphan(QRecordPath::stationDir(42) + QLatin1Char('/') + QLatin1String(kOrphanName));
    QVERIFY(orphan.open(QIODevice::WriteOnly));
    orphan.write(QByteArray(640, '\1'));
    orphan.close();
    m_api = new VelHalApi;
    QCOMPARE(m_api->VelHalInitial(), 0);
    // Port 0 lets the system choose a free port. All datagrams leave through this one socket,
    // which keeps them in order.
    QVERIFY(m_station.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
}

void tst_QWRecordCtrlDlg::cleanupTestCase()
{
    // The library goes before the directory that holds its files.
    delete m_api;
    m_api = nullptr;
    m_app.reset();
}

void tst_QWRecordCtrlDlg::init()
{
    // The library is shared, and some tests end with recording on. Switching off before the page
    // is built gives every test the same start.
    if (m_api->getReocrdStatus() != 0)
        m_api->closeRecord();
    m_clock.set(0);
    m_page = std::make_unique<QWRecordCtrlDlg>(m_api);
    m_page->setClock(&m_clock);
    m_questions.clear();
    m_answer = true;
    // Replaces the question box with an immediate answer, so that no dialog blocks the test. A
    // test sets m_answer before the click to choose the answer.
    m_page->setConfirm([this](QWidget *, const QString &, const QString &text, Confirm::Answer answer) {
        m_questions << text;
        answer(m_answer);
    });
}

void tst_QWRecordCtrlDlg::cleanup()
{
    m_page.reset();
}

// Lists the files in the folder of the station made from kSerial. A folder that does not exist yet
// gives an empty list.
QStringList tst_QWRecordCtrlDlg::recordings() const
{
    return QDir(QRecordPath::stationDir(int(stationDevID()))).entryList(QDir::Files, QDir::Name);
}

// What the station's files hold in all: a file opened within the second of an earlier one continues it.
qint64 tst_QWRecordCtrlDlg::recordedBytes() const
{
    qint64 bytes = 0;
    for (const QFileInfo &f : QDir(QRecordPath::stationDir(int(stationDevID()))).entryInfoList(QDir::Files))
        bytes += f.size();
    return bytes;
}

// A failed comparison in here marks the test as failed but returns only from this helper; the
// calling test runs on.
void tst_QWRecordCtrlDlg::sendToLibrary(const QByteArray &datagram)
{
    QCOMPARE(m_station.writeDatagram(datagram, QHostAddress(QStringLiteral("224.0.0.100")), 23458),
             qint64(datagram.size()));
}

// The station's report with a channel it never had before, sent after what the test sent: once the library shows
// the new channel it has handled every datagram before it (one socket to one socket keeps their order).
void tst_QWRecordCtrlDlg::waitUntilHandled()
{
    sendToLibrary(configReport(++m_channel));
    // The station must have been reported before, because the returned pointer is followed at
    // once.
    QTRY_COMPARE(m_api->getBsConfig(const_cast<char *>(kSerial))->Channel, m_channel);
}

void tst_QWRecordCtrlDlg::elapsedTimeIsShownInFixedUnits_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // 3725 is 1 * 3600 + 2 * 60 + 5.
    QTest::newRow("3725 s") << qint64(3725) << "01:02:05";
    // 31 * 86400 + 59 is 2678459 seconds. The days are split off, and the clock part begins again
    // at zero.
    QTest::newRow("31 days") << qint64(31 * 86400 + 59) << "31天 00:00:59";
}

void tst_QWRecordCtrlDlg::elapsedTimeIsShownInFixedUnits()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(label()->text(), QStringLiteral("00:00:00"));
    QVERIFY(button()->styleSheet().contains(QLatin1String(kOffImage)));
    QCOMPARE(state(), QStringLiteral("未录音"));
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_api->getReocrdStatus(), 1);
    QVERIFY(button()->styleSheet().contains(QLatin1String(kOnImage)));
    QCOMPARE(state(), QStringLiteral("录音中"));
    m_clock.advance(qint64(seconds) * 1000);
    // The timer's slot is called directly, so the label is up to date without waiting for a real
    // tick.
    m_page->on_recordTimerout();
    QCOMPARE(label()->text(), text);
}

void tst_QWRecordCtrlDlg::switchingOffFreezesAndOnRestartsAfterOneTick()
{
    QTest::mouseClick(button(), Qt::LeftButton);
    m_clock.advance(qint64(3725) * 1000);
    // The 500 ms timer shows the elapsed time by itself.
    QTRY_COMPARE(label()->text(), QStringLiteral("01:02:05"));

    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_api->getReocrdStatus(), 0);
    QVERIFY(button()->styleSheet().contains(QLatin1String(kOffImage)));
    // No timer runs that could move the display on.
    QVERIFY(!m_page->isRecordTimerActive());
    // The clock moves on while the switch is off, so a label that still followed it would change.
    m_clock.advance(qint64(100) * 1000);
    QCOMPARE(label()->text(), QStringLiteral("01:02:05"));

    QTest::mouseClick(button(), Qt::LeftButton);
    // The click leaves the old time on the label until the next tick. Counting then starts from
    // this click: the label reaches 00:00:07, not the 01:03:52 that 3725 + 100 + 7 seconds would
    // give.
    QCOMPARE(label()->text(), QStringLiteral("01:02:05"));
    m_clock.advance(qint64(7) * 1000);
    QTRY_COMPARE(label()->text(), QStringLiteral("00:00:07"));
}

void tst_QWRecordCtrlDlg::pageFollowsASwitchMadeElsewhere()
{
    // The API, the floor page and a control surface reach the switch through the facade, not this page.
    m_api->openRecord();
    QVERIFY2(button()->styleSheet().contains(QLatin1String(kOnImage)), qPrintable(button()->styleSheet()));
    QCOMPARE(state(), QStringLiteral("录音中"));
    QVERIFY(m_page->isRecordTimerActive());
    m_clock.advance(qint64(5) * 1000);
    QTRY_COMPARE(label()->text(), QStringLiteral("00:00:05"));

    // A second "on" from elsewhere keeps the running time.
    m_api->openRecord();
    m_clock.advance(qint64(2) * 1000);
    // 5 + 2 seconds: had the second openRecord restarted the count, the label would stop at
    // 00:00:02.
    QTRY_COMPARE(label()->text(), QStringLiteral("00:00:07"));

    m_api->closeRecord();
    QVERIFY(button()->styleSheet().contains(QLatin1String(kOffImage)));
    QCOMPARE(state(), QStringLiteral("未录音"));
    QVERIFY(!m_page->isRecordTimerActive());

    // The click still asks the library: it switches on what the library has off.
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_api->getReocrdStatus(), 1);
    QVERIFY(button()->styleSheet().contains(QLatin1String(kOnImage)));
    // This click asks first, and the answer set in init is yes.
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_api->getReocrdStatus(), 0);
    QVERIFY(button()->styleSheet().contains(QLatin1String(kOffImage)));

    // A page built while the library records (the switch restored at start) shows it at once.
    m_api->openRecord();
    // This page is given no fake clock, so its elapsed time is not compared.
    QWRecordCtrlDlg late(m_api);
    QVERIFY(late.findChild<QPushButton *>(QStringLiteral("btnVoiceRecordCtrl"))
                ->styleSheet()
                .contains(QLatin1String(kOnImage)));
    QCOMPARE(late.findChild<QLabel *>(QStringLiteral("labRecordState"))->text(), QStringLiteral("录音中"));
    QVERIFY(late.isRecordTimerActive());
}

void tst_QWRecordCtrlDlg::switchingOffAsksFirst_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("statusAfter");
    QTest::newRow("No keeps recording") << false << 1;
    QTest::newRow("Yes switches off") << true << 0;
}

void tst_QWRecordCtrlDlg::switchingOffAsksFirst()
{
    QFETCH(bool, answer);
    QFETCH(int, statusAfter);
    // Counts real changes of the switch: one for switching on, and a second only if the answer is
    // yes.
    QSignalSpy switched(m_api, &VelHalApi::recordingSwitched);
    // Switching on asks nothing.
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_api->getReocrdStatus(), 1);
    QCOMPARE(m_questions.size(), 0);

    m_answer = answer;
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_questions.size(), 1);
    QVERIFY2(m_questions.first().contains(QStringLiteral("停止录音")), qPrintable(m_questions.first()));
    QCOMPARE(m_api->getReocrdStatus(), statusAfter);
    QCOMPARE(switched.size(), statusAfter == 0 ? 2 : 1);
    QVERIFY(button()->styleSheet().contains(QLatin1String(statusAfter ? kOnImage : kOffImage)));
    QCOMPARE(m_page->isRecordTimerActive(), statusAfter == 1);

    // A question still open when the switch goes off elsewhere: the late Yes leaves it off, switched once.
    if (statusAfter == 1) {
        // Keeps the answer callback instead of calling it, which stands for a question box that is
        // still open.
        Confirm::Answer late;
        int asked = 0;
        m_page->setConfirm([&](QWidget *, const QString &, const QString &, Confirm::Answer a) {
            ++asked;
            late = a;
        });
        QTest::mouseClick(button(), Qt::LeftButton);
        // The second click comes while the first question is open and must not ask again.
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QCOMPARE(m_api->getReocrdStatus(), 1);
        m_api->closeRecord();
        // Taken after closeRecord, so the later comparison sees only what the late answer does.
        const int switches = switched.size();
        late(true);
        QCOMPARE(m_api->getReocrdStatus(), 0);
        QCOMPARE(switched.size(), switches);
    }
}

void tst_QWRecordCtrlDlg::voiceIsRecordedWhileSwitchedOn()
{
    const unsigned int devID = stationDevID();
    // The library has to know the station before its voice is of use, so the report goes first and
    // the test waits for it.
    sendToLibrary(configReport());
    QTRY_VERIFY(m_api->getBsConfig(const_cast<char *>(kSerial)) != nullptr);

    // Off: voice reaches the station but no file.
    for (int i = 0; i < 5; ++i)
        sendToLibrary(voiceFrame(devID));
    // Without this wait an empty folder could just mean that the frames had not arrived yet.
    waitUntilHandled();
    // This holds because the slots run in the order they are declared, and the earlier ones send
    // no voice.
    QVERIFY(recordings().isEmpty());

    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_api->getReocrdStatus(), 1);
    const int frames = 50;
    for (int i = 0; i < frames; ++i)
        sendToLibrary(voiceFrame(devID));
    QTRY_COMPARE(recordings().size(), 1);
    const QString file = QRecordPath::stationDir(int(devID)) + QLatin1Char('/') + recordings().first();
    // 50 frames of 640 bytes are 32000 bytes. The file appears before it is complete, so the size
    // is waited for as well.
    QTRY_VERIFY2(QFileInfo(file).size() >= frames * 640, qPrintable(QString::number(QFileInfo(file).size())));
    // The name ends in the station id, 0, the zone and the group, here " <id> 0 1234 5.snd".
    QVERIFY(recordings().first().endsWith(QStringLiteral(" %1 0 %2 %3.snd").arg(devID).arg(kZone).arg(kGroup)));

    // Its index row names exactly this file.
    QRecordDb index("record ctrl test");
    QCOMPARE(index.OpenDb(), 0);
    // The range begins in 2000 and so leaves out the row of the orphan from 1999; one row remains.
    const QList<QSqlRecord> rows = index.FindRecord("2000-01-01 00:00:00", "2100-01-01 00:00:00");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(QRecordPath::filePathFromRow(rows.first()), file);

    // Off again: the file is closed, later voice makes no new file.
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_api->getReocrdStatus(), 0);
    // Measured once the switch is off, as the size that later voice must not change.
    const qint64 size = QFileInfo(file).size();
    for (int i = 0; i < 20; ++i)
        sendToLibrary(voiceFrame(devID));
    waitUntilHandled();
    QCOMPARE(recordings().size(), 1);
    QCOMPARE(QFileInfo(file).size(), size);
}

void tst_QWRecordCtrlDlg::belowTheStorageFloorTheAlarmShowsAndRecordingPauses()
{
    constexpr qint64 GiB = 1024LL * 1024 * 1024;
    qint64 freeBytes = 100 * GiB;
    m_api->setFreeSpaceReader([&freeBytes] { return freeBytes; });
    const unsigned int devID = stationDevID();
    sendToLibrary(configReport());
    QTRY_VERIFY(m_api->getBsConfig(const_cast<char *>(kSerial)) != nullptr);
    // isVisible is true only if the parent is shown too, so the alarm cannot be checked on a
    // hidden page.
    m_page->show();
    QVERIFY(!m_page->storageAlarm()->isVisible());
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_api->getReocrdStatus(), 1);
    // Earlier tests may have left files here, so names and bytes are compared with this starting
    // point.
    const QStringList before = recordings();
    const qint64 bytesBefore = recordedBytes();

    // Below the floor: the alarm shows and voice makes no file.
    freeBytes = GiB;
    // The next two checks do not wait, so they rely on setting the reader again to bring a fresh
    // reading at once.
    m_api->setFreeSpaceReader([&freeBytes] { return freeBytes; });
    QVERIFY(m_api->isBelowStorageFloor());
    QVERIFY(m_page->storageAlarm()->isVisible());
    const quint64 dropped = m_api->framesDroppedByBounds();
    for (int i = 0; i < 20; ++i)
        sendToLibrary(voiceFrame(devID));
    // The counter proves that the 20 frames arrived and were refused; only then does an unchanged
    // folder mean anything.
    QTRY_COMPARE(m_api->framesDroppedByBounds(), dropped + 20);
    QCOMPARE(recordings(), before);
    QCOMPARE(recordedBytes(), bytesBefore);

    // Space returns: the watchdog's next reading clears the alarm and recording resumes by itself.
    freeBytes = 100 * GiB;
    // This time only the variable changes and the reader is not set again, so the alarm has to
    // clear through the library's own repeated reading.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->storageAlarm()->isVisible(), 3000);
    for (int i = 0; i < 20; ++i)
        sendToLibrary(voiceFrame(devID));
    // Bytes are compared and not files, since the voice may continue an existing file: 20 * 640 is
    // 12800 more.
    QTRY_VERIFY2(recordedBytes() >= bytesBefore + 20 * 640, qPrintable(QString::number(recordedBytes() - bytesBefore)));
    m_api->closeRecord();
    // The library lives on after this test, so the reader that refers to the local freeBytes is
    // replaced by one that needs no local.
    m_api->setFreeSpaceReader([] { return 100 * GiB; });
}

void tst_QWRecordCtrlDlg::filesWithoutRowsAreIndexedAtStart()
{
    // The folders are walked beside the event loop at start; the rows follow.
    QTRY_VERIFY(indexedPaths().contains(QRecordPath::stationDir(42) + QLatin1Char('/') + QLatin1String(kOrphanName)));
    QVERIFY(m_api->isRecordIndexUsable());
}

void tst_QWRecordCtrlDlg::withoutItsIndexRecordingGoesOnAndTheFilesAreIndexedAgain()
{
    const unsigned int devID = stationDevID();
    sendToLibrary(configReport());
    QTRY_VERIFY(m_api->getBsConfig(const_cast<char *>(kSerial)) != nullptr);
    m_page->show();
    QVERIFY(!m_page->indexAlarm()->isVisible());
    QSignalSpy changes(m_api, &VelHalApi::recordIndexChanged);
    {
        // The table is dropped through a second connection, so the library learns of it only when
        // it next uses the index.
        QRecordDb index("record ctrl dropper");
        QCOMPARE(index.OpenDb(), 0);
        QSqlQuery drop(QSqlDatabase::database(index.connectionName()));
        QVERIFY2(drop.exec("drop table VoiceRecord"), qPrintable(drop.lastError().text()));
    }
    // Within this test the lambda hides the member function of the same name.
    auto recordedBytes = [this, devID] {
        qint64 bytes = 0;
        for (const QString &name : recordings())
            bytes += QFileInfo(QRecordPath::stationDir(int(devID)) + QLatin1Char('/') + name).size();
        return bytes;
    };
    const qint64 bytesBefore = recordedBytes();

    // The table is gone: voice is still recorded whole, and the warning stays up.
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_api->getReocrdStatus(), 1);
    const int frames = 50;
    for (int i = 0; i < frames; ++i)
        sendToLibrary(voiceFrame(devID));
    QTRY_VERIFY(m_page->indexAlarm()->isVisible());
    // Fifty frames arrive without a table, yet the signal comes once: it tells of the change and
    // not of each failed write.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().toBool(), false);
    QVERIFY(!m_api->isRecordIndexUsable());
    QVERIFY2(m_api->recordIndexProblem().contains("VoiceRecord"), qPrintable(m_api->recordIndexProblem()));
    // The comparison is exact, so no frame may be lost while the index is missing.
    QTRY_COMPARE(recordedBytes(), bytesBefore + frames * 640);
    m_api->closeRecord();
    // An empty list also proves that the database itself still opens, as the helper would
    // otherwise return its marker entry.
    QCOMPARE(indexedPaths(), QStringList());
    // Collects every file of the station, including those of earlier tests, because their rows
    // went with the table.
    QStringList files;
    for (const QString &name : recordings())
        files << QRecordPath::stationDir(int(devID)) + QLatin1Char('/') + name;

    // On demand the table comes back and every file on disk gets its row: the warning goes.
    QWRecordManagerDlg manager(m_api);
    auto *rebuild = manager.findChild<QPushButton *>(QStringLiteral("btnRebuildIndex"));
    QVERIFY(rebuild);
    QTest::mouseClick(rebuild, Qt::LeftButton);
    // The checks after the click do not wait, so the rebuild has to be finished when the click
    // returns.
    QVERIFY(m_api->isRecordIndexUsable());
    QVERIFY(!m_page->indexAlarm()->isVisible());
    QCOMPARE(changes.size(), 2);
    files << QRecordPath::stationDir(42) + QLatin1Char('/') + QLatin1String(kOrphanName);
    // indexedPaths returns a sorted list, so the expected one needs the same order.
    files.sort();
    QCOMPARE(indexedPaths(), files);
    QCOMPARE(manager.findChild<QLabel *>(QStringLiteral("labIndexStatus"))->text(),
             QStringLiteral("已补建 %1 条索引").arg(files.size()));
    // A second rebuild finds nothing left to add.
    QCOMPARE(m_api->rebuildRecordIndex(), 0);
    QCOMPARE(indexedPaths(), files);
}

void tst_QWRecordCtrlDlg::subPageButtonsKeepTheControlPageState()
{
    // The voice page brings its own control page; the one from init goes first so that only one
    // follows the switch.
    m_page.reset();
    QVoiceManagerDlg voicePage(m_api);
    auto *ctrl = voicePage.findChild<QToolButton *>(QStringLiteral("btnRecordCtrl"));
    auto *manager = voicePage.findChild<QToolButton *>(QStringLiteral("btnRecordManager"));
    auto *tabs = voicePage.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    auto *ctrlPage = voicePage.findChild<QWRecordCtrlDlg *>();
    QVERIFY(ctrl && manager && tabs && ctrlPage);
    QVERIFY(ctrl->isChecked() && !manager->isChecked());
    // Recording control, the manager and live listening.
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->currentWidget(), ctrlPage);
    // voicePage is never shown, so isVisible would be false in any case. isVisibleTo asks whether
    // the bar would appear if the page were shown.
    QVERIFY(!tabs->tabBar()->isVisibleTo(&voicePage));

    auto *recordButton = ctrlPage->findChild<QPushButton *>(QStringLiteral("btnVoiceRecordCtrl"));
    // Recording is switched on before the tour of the sub-pages, so the last checks can tell
    // whether changing pages disturbed it.
    QTest::mouseClick(recordButton, Qt::LeftButton);
    QCOMPARE(m_api->getReocrdStatus(), 1);

    QTest::mouseClick(manager, Qt::LeftButton);
    QVERIFY(!ctrl->isChecked() && manager->isChecked());
    QCOMPARE(tabs->currentIndex(), 1);
    QTest::mouseClick(manager, Qt::LeftButton); // stays checked
    QVERIFY(manager->isChecked());
    QTest::mouseClick(ctrl, Qt::LeftButton);
    QVERIFY(ctrl->isChecked() && !manager->isChecked());
    QCOMPARE(tabs->currentWidget(), ctrlPage);
    auto *live = voicePage.findChild<QToolButton *>(QStringLiteral("btnLiveListen"));
    QTest::mouseClick(live, Qt::LeftButton);
    QVERIFY(live->isChecked() && !ctrl->isChecked() && !manager->isChecked());
    QCOMPARE(tabs->currentIndex(), 2);
    QTest::mouseClick(ctrl, Qt::LeftButton);
    // Recording stays on at the end of this test; the next init, or the removal of the library,
    // ends it.
    QCOMPARE(m_api->getReocrdStatus(), 1);
    QVERIFY(recordButton->styleSheet().contains(QLatin1String(kOnImage)));
}

VELMS_NETNS_TEST_MAIN(tst_QWRecordCtrlDlg)
#include "tst_QWRecordCtrlDlg.moc"
