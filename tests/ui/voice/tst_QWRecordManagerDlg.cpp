/*
 * Drives the recording manager page through its own widgets and actions, then compares three
 * things: the rows in its table, the rows in the recording index, and the files on disk. Before
 * each test a fresh application directory gets a name table with one station, and after that come
 * the VelHalApi and a separate index handle that the test itself writes and counts with. A test
 * usually enters recordings first, then searches, selects rows and triggers an action. Dialogs
 * block the action that opens them, so the reply has to be armed before the trigger. The page
 * borrows the API and the table pointer borrows from the page, which fixes the order of teardown.
 */
#include "QAppDir.h"
#include "VelHalApi.h"
#include "VelHalDef.h"
#include "common/QPathNoticeDlg.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"
#include "support/FakeClock.h"
#include "support/ModalDriver.h"
#include "support/TestAppDir.h"
#include "voice/QPlayerDlg.h"
#include "voice/QWRecordManagerDlg.h"
#include "voice/RecordExportJob.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextCodec>
#include <QtTest>

#include <memory>

namespace {

// Used twice: as the key in the name table and as the input of stationDevID(). Both must see the
// same text, or recordings of this station would show no name.
const char kStationSerial[] = "0123456789ABCDEF01234567";
const QString kStationName = QStringLiteral("一号基站");

// The five values of one index row. The same five also form the file's path, so a Recording is
// enough to find both the row and the file.
struct Recording
{
    int devID, type, zoneMagic, groupID;
    QString time;
};

// Computes the DevID the name table's one entry stands for, so tests can enter recordings that the
// page shows with a name. The buffer is zeroed because calcDevID is handed its full size, not the
// length of the serial.
unsigned int stationDevID()
{
    char serial[SERIAL_BUFFER_SIZE] = {};
    qstrncpy(serial, kStationSerial, sizeof serial);
    return calcDevID(serial, SERIAL_BUFFER_SIZE, DEV_ID_BITS);
}

} // namespace

// The recording manager over a real index and real recording files in a temporary application directory.
class tst_QWRecordManagerDlg : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs private slots without parameters as tests. The four set-up names and those
    // ending in _data are treated apart, and openedUrl is not run because it takes an argument.
    // init and cleanup surround each data row too, not just each function.
    void initTestCase();
    void init();
    void cleanup();
    void searchBoundsAreExclusiveAndNamesComeFromTheNameTable();
    void openingSearchesTheLastAndTheNextDay();
    void deletingOneRowRemovesFileIndexRowAndTableRow();
    void deletingSeveralRowsRemovesEachAndRefreshes();
    void deletingOneOfTwoEqualRowsRemovesBothIndexRows();
    void playWithSeveralRowsSelectedPlaysTheFirst();
    void openFolderHandsTheLastRowsStationDirectory();
    void malformedTimeOpensPlaysAndDeletesNoFile();
    void deleteAsksWithCountAndDurationAndNoKeepsEverything();
    void fileThatCannotBeDeletedKeepsItsRowAndSaysSo_data();
    void fileThatCannotBeDeletedKeepsItsRowAndSaysSo();
    void filtersKeepOnlyMatchingRows_data();
    void filtersKeepOnlyMatchingRows();
    void presetsSearchTheirRange_data();
    void presetsSearchTheirRange();
    void untouchedRangeFollowsTheClock();
    void durationAndSizeSortNumericallyAndTotalsAddUp();
    void exportOfSelectionWritesOneFileEach();

    // Stands in for the desktop's handler of local-file URLs.
    void openedUrl(const QUrl &url) { m_opened << url; }

private:
    // Enters the recording in the index and, unless withFile is false, writes its file. The page
    // derives the duration from the size at 32000 bytes a second, so pass 32000 * n for n seconds.
    void addRecording(const Recording &r, bool withFile = true, int bytes = 6400);
    QStringList column(int c) const;
    QString pathOf(const Recording &r) const;
    // Returns how many index rows carry all five values, or -1 if the query fails, so that a
    // failure cannot pass for "no rows".
    int indexRows(const Recording &r);
    void search(const QString &from, const QString &to);
    void selectRows(const QList<int> &rows);
    int rowOfTime(const QString &time) const;

    // Declared in order of dependence: the page uses the API, and everything works inside the
    // directory of m_app. cleanup() releases them in reverse.
    std::unique_ptr<TestAppDir> m_app;
    std::unique_ptr<VelHalApi> m_api;
    std::unique_ptr<QRecordDb> m_writer;
    std::unique_ptr<QWRecordManagerDlg> m_page;
    // Owned by m_page and null until a page exists. column(), selectRows() and rowOfTime() use it
    // unchecked, so call them after search() or after setting it by hand.
    QTableWidget *m_table = nullptr;
    QList<QUrl> m_opened;
};

void tst_QWRecordManagerDlg::initTestCase()
{
    // The name table is read in the local code page, which the program sets to GB2312 at start-up.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("gb2312"));
}

void tst_QWRecordManagerDlg::init()
{
    // The directory comes first because the name table and the index are placed in it.
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(m_app->isValid());
    QVERIFY(QDir().mkpath(m_app->filePath(QStringLiteral("\\config"))));
    QFile names(m_app->filePath(QStringLiteral("\\config\\NameTable.txt")));
    QVERIFY(names.open(QIODevice::WriteOnly));
    // One line of serial, comma and name, in the same encoding initTestCase() sets for the locale.
    // Written in UTF-8, the Chinese name would not read back as kStationName.
    names.write(QTextCodec::codecForName("gb2312")->fromUnicode(QLatin1String(kStationSerial) + QLatin1Char(',')
                                                                + kStationName + QLatin1Char('\n')));
    // Closing flushes the line to disk before the API is built, so the table is complete whenever
    // it is read.
    names.close();
    m_api = std::make_unique<VelHalApi>();

    m_writer = std::make_unique<QRecordDb>("test writer");
    QCOMPARE(m_writer->OpenDb(), 0);
    // One test object serves all tests, so URLs noted by an earlier test would otherwise still be
    // here.
    m_opened.clear();
}

void tst_QWRecordManagerDlg::cleanup()
{
    // The page goes first because it was given a bare pointer to the API. The directory goes last,
    // once the index handle that works in it is closed.
    m_page.reset();
    m_table = nullptr;
    m_writer.reset();
    m_api.reset();
    m_app.reset();
}

QString tst_QWRecordManagerDlg::pathOf(const Recording &r) const
{
    // Asks the program's own path rule instead of repeating it, so the tests follow if the naming
    // changes.
    return QRecordPath::filePath(r.devID, r.type, r.zoneMagic, r.groupID, r.time);
}

QStringList tst_QWRecordManagerDlg::column(int c) const
{
    // Reads the cells from top to bottom as the table stands now, so after a sort the list shows
    // the sorted order. A row without an item in this column would crash here.
    QStringList out;
    for (int r = 0; r < m_table->rowCount(); ++r)
        out << m_table->item(r, c)->text();
    return out;
}

void tst_QWRecordManagerDlg::addRecording(const Recording &r, bool withFile, int bytes)
{
    // A failed check in this helper returns from the helper alone: the test is marked as failed,
    // but its body runs on.
    QCOMPARE(m_writer->insertItem(r.devID, r.type, r.zoneMagic, r.groupID, r.time.toUtf8().constData()), 0);
    if (!withFile)
        return;
    // Opening a QFile for writing does not create missing directories, so the station's directory
    // has to be there first.
    QVERIFY(QDir().mkpath(QRecordPath::stationDir(r.devID)));
    QFile f(pathOf(r));
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.fileName()));
    // Only the length matters to these tests. The file is closed when f goes out of scope, so its
    // full size is on disk before the page looks.
    f.write(QByteArray(bytes, '\x01'));
}

int tst_QWRecordManagerDlg::indexRows(const Recording &r)
{
    // Counts through the writer's connection and not through the page, so the result shows what is
    // really stored, whatever the table displays.
    QSqlQuery q(QSqlDatabase::database(m_writer->connectionName()));
    q.prepare(QStringLiteral("select count(*) from VoiceRecord where DevID = :d and Type = :t and ZoneMagic = :z "
                             "and GroupID = :g and Time = :time"));
    q.bindValue(QStringLiteral(":d"), r.devID);
    q.bindValue(QStringLiteral(":t"), r.type);
    q.bindValue(QStringLiteral(":z"), r.zoneMagic);
    q.bindValue(QStringLiteral(":g"), r.groupID);
    q.bindValue(QStringLiteral(":time"), r.time);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

void tst_QWRecordManagerDlg::search(const QString &from, const QString &to)
{
    // Creates the page on the first call and reuses it afterwards. A test that must set filters
    // before the first search creates m_page and m_table itself, and this keeps them.
    if (!m_page) {
        m_page = std::make_unique<QWRecordManagerDlg>(m_api.get());
        m_table = m_page->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    }
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    // Setting the two editors counts as a range typed by the operator, which then no longer
    // follows the clock. untouchedRangeFollowsTheClock() therefore clicks the button itself.
    m_page->findChild<QDateTimeEdit *>(QStringLiteral("dateTimePrev"))
        ->setDateTime(QDateTime::fromString(from, format));
    m_page->findChild<QDateTimeEdit *>(QStringLiteral("dateTimeNext"))->setDateTime(QDateTime::fromString(to, format));
    QTest::mouseClick(m_page->findChild<QPushButton *>(QStringLiteral("btnSearch")), Qt::LeftButton);
}

void tst_QWRecordManagerDlg::selectRows(const QList<int> &rows)
{
    // Starts from an empty selection and adds the rows one at a time in the order of the list.
    // That order matters: the tests expect play to take the first row selected and open folder the
    // last.
    m_table->clearSelection();
    for (int r : rows)
        m_table->selectionModel()->select(m_table->model()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int tst_QWRecordManagerDlg::rowOfTime(const QString &time) const
{
    // Column 5 holds the time. Looking a row up by it spares the tests from assuming a row order;
    // with equal times the topmost row wins, and -1 means the time is not shown.
    for (int r = 0; r < m_table->rowCount(); ++r) {
        if (m_table->item(r, 5)->text() == time)
            return r;
    }
    return -1;
}

static QAction *action(QWidget *page, const char *name)
{
    // The name must match the object name letter for letter, including the spelling "actDelte". An
    // unknown name gives null, and the callers trigger the result unchecked.
    return page->findChild<QAction *>(QLatin1String(name));
}

// Answers the next question box with `button` and keeps its text.
static void answerNextQuestion(QMessageBox::StandardButton button, QString *text = nullptr)
{
    // Call this before triggering the action: trigger() does not return while the question is
    // open, so a reply set up after it would come too late.
    whenModalShown([button, text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Any other modal is closed, since leaving it open would hang the test inside that
        // dialog's event loop. The text then stays empty and the caller's checks fail instead.
        if (!box) {
            modal->close();
            return;
        }
        // The text is copied before the click because the click ends the box.
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
}

void tst_QWRecordManagerDlg::searchBoundsAreExclusiveAndNamesComeFromTheNameTable()
{
    // calcDevID gives an unsigned value, while Recording and the index helpers work with int.
    const int station = int(stationDevID());
    addRecording({ station, 0, 1234, 5, QStringLiteral("2025-03-04 08:00:00") }); // the start bound
    addRecording({ station, 0, 1234, 5, QStringLiteral("2025-03-04 08:00:01") });
    addRecording({ 77, 1, 9, 2, QStringLiteral("2025-03-04 12:30:00") });
    addRecording({ station, 1, 1234, 6, QStringLiteral("2025-03-04 17:59:59") });
    addRecording({ station, 0, 1234, 5, QStringLiteral("2025-03-04 18:00:00") }); // the end bound

    search(QStringLiteral("2025-03-04 08:00:00"), QStringLiteral("2025-03-04 18:00:00"));
    // Five were entered; the ones at exactly 08:00:00 and 18:00:00 are left out, so three remain.
    QCOMPARE(m_table->rowCount(), 3);
    QCOMPARE(m_table->columnCount(), 8);
    // Other tests address cells by these positions: 4 is the group, 5 the time, 6 the duration and
    // 7 the size. Moving a column means changing them as well.
    QStringList headers;
    for (int c = 0; c < 8; ++c)
        headers << m_table->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList { "设备名称", "设备ID", "语音类型", "区域密码", "组号", "时间", "时长", "大小" }));

    const int first = rowOfTime(QStringLiteral("2025-03-04 08:00:01"));
    const int other = rowOfTime(QStringLiteral("2025-03-04 12:30:00"));
    QVERIFY(first >= 0 && other >= 0 && rowOfTime(QStringLiteral("2025-03-04 17:59:59")) >= 0);
    // Two cells depend on rounding: the fifth of a second is cut to 00:00:00, while 6400 / 1024 =
    // 6.25 goes up to 7 KB.
    QStringList cells;
    for (int c = 0; c < 8; ++c)
        cells << m_table->item(first, c)->text();
    // 6400 bytes of 16 kHz 16-bit mono: 200 ms.
    QCOMPARE(cells,
             (QStringList { kStationName, QString::number(station), "中转", "1234", "5", "2025-03-04 08:00:01",
                            "00:00:00", "7 KB" }));
    QCOMPARE(m_table->item(other, 0)->text(), QString()); // not in the name table
    // Stored type 1 is shown with this word; type 0 is the one in the cells compared above.
    QCOMPARE(m_table->item(other, 2)->text(), QStringLiteral("代理"));
    QCOMPARE(m_table->item(first, 3)->textAlignment(), int(Qt::AlignCenter));

    // A second search replaces the rows.
    search(QStringLiteral("2025-03-04 12:00:00"), QStringLiteral("2025-03-04 13:00:00"));
    QCOMPARE(m_table->rowCount(), 1);
    QCOMPARE(m_table->item(0, 1)->text(), QStringLiteral("77"));
}

void tst_QWRecordManagerDlg::openingSearchesTheLastAndTheNextDay()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Gives a time relative to now in the form the index stores, so the rows compare with the
    // page's range like real ones.
    const auto at = [&](qint64 secs) { return QRecordPath::indexTime(now.addSecs(secs)); };
    // This page runs on the real clock. Each recording lies an hour away from a limit of the range
    // (23 or 25 hours against 24) or further, so the moments that pass before the page opens
    // cannot change the result.
    addRecording({ 17, 0, 1, 1, at(-3600) });
    addRecording({ 17, 0, 1, 2, at(23 * 3600) });
    addRecording({ 17, 0, 1, 3, at(-25 * 3600) });
    addRecording({ 17, 0, 1, 4, at(25 * 3600) });

    m_page = std::make_unique<QWRecordManagerDlg>(m_api.get());
    m_table = m_page->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QCOMPARE(m_table->rowCount(), 0); // not searched before the page opens
    // Opening the page searches its range.
    m_page->show();
    // The rows are read straight after show() with no waiting, so the opening search must be done
    // by the time show() returns.
    QStringList groups;
    for (int r = 0; r < m_table->rowCount(); ++r)
        groups << m_table->item(r, 4)->text();
    groups.sort();
    QCOMPARE(groups, (QStringList { "1", "2" }));
}

void tst_QWRecordManagerDlg::deletingOneRowRemovesFileIndexRowAndTableRow()
{
    const Recording keep { 17, 0, 1234, 5, QStringLiteral("2025-03-04 09:00:00") };
    const Recording gone { 17, 0, 1234, 5, QStringLiteral("2025-03-04 09:15:02") };
    addRecording(keep);
    addRecording(gone);
    // The deleted recording's integrity record says so, for the next manifest.
    QCOMPARE(m_writer->ensureHashTable(), 0);
    // Only `gone` gets a hash row, and its path is relative to the application directory. The
    // digest is a filler that is not compared.
    QRecordDb::HashRow hash;
    hash.path = QDir(QAppDir::path()).relativeFilePath(pathOf(gone));
    hash.sha256 = QString(64, QLatin1Char('0'));
    QCOMPARE(m_writer->putHash(hash), 0);
    search(QStringLiteral("2025-03-04 00:00:00"), QStringLiteral("2025-03-05 00:00:00"));
    QCOMPARE(m_table->rowCount(), 2);

    selectRows({ rowOfTime(gone.time) });
    // Armed before the trigger, which returns only after the question has been answered.
    answerNextQuestion(QMessageBox::Yes);
    action(m_page.get(), "actDelte")->trigger();
    // The hash row outlives the file: it stays, marked with a reason and a time. One entry is
    // expected, as `keep` was given no hash row.
    const QList<QRecordDb::HashRow> noted = m_writer->unlistedHashes(0);
    QCOMPARE(noted.size(), 1);
    QCOMPARE(noted.at(0).removedWhy, QStringLiteral("operator"));
    QVERIFY(noted.at(0).removedMs > 0);
    QCOMPARE(m_table->rowCount(), 1);
    QCOMPARE(m_table->item(0, 5)->text(), keep.time);
    QVERIFY(!QFile::exists(pathOf(gone)));
    QCOMPARE(indexRows(gone), 0);
    QVERIFY(QFile::exists(pathOf(keep)));
    QCOMPARE(indexRows(keep), 1);

    // A missing file leaves only the index row to remove.
    QVERIFY(QFile::remove(pathOf(keep)));
    // `keep` is the single row left, so it is row 0. Its file is already gone, and deletion must
    // take that as done and not as a failure, or the row could not be removed.
    selectRows({ 0 });
    answerNextQuestion(QMessageBox::Yes);
    action(m_page.get(), "actDelte")->trigger();
    QCOMPARE(indexRows(keep), 0);
    QCOMPARE(m_table->rowCount(), 0);
}

void tst_QWRecordManagerDlg::deletingSeveralRowsRemovesEachAndRefreshes()
{
    QList<Recording> recs;
    for (int i = 0; i < 4; ++i) {
        // The values vary with i so that each recording has its own path: i = 3 gives device 18,
        // type 1, group 3 and 10:00:03.
        recs << Recording { 17 + i % 2, i % 2, 1234, i, QStringLiteral("2025-03-04 10:00:0%1").arg(i) };
        addRecording(recs.last());
    }
    search(QStringLiteral("2025-03-04 00:00:00"), QStringLiteral("2025-03-05 00:00:00"));
    QCOMPARE(m_table->rowCount(), 4);

    // Selected out of order and with a gap. Removing by row numbers that shift after each deletion
    // would hit the wrong recordings, which the checks below would show.
    selectRows({ rowOfTime(recs[3].time), rowOfTime(recs[0].time), rowOfTime(recs[2].time) });
    answerNextQuestion(QMessageBox::Yes);
    action(m_page.get(), "actDelte")->trigger();
    for (int i : { 0, 2, 3 }) {
        QVERIFY2(!QFile::exists(pathOf(recs[i])), qPrintable(recs[i].time));
        QCOMPARE(indexRows(recs[i]), 0);
    }
    QVERIFY(QFile::exists(pathOf(recs[1])));
    // The one recording left unselected must keep both its file and its index row.
    QCOMPARE(indexRows(recs[1]), 1);
    // The table shows the search again.
    QCOMPARE(m_table->rowCount(), 1);
    QCOMPARE(m_table->item(0, 5)->text(), recs[1].time);
}

void tst_QWRecordManagerDlg::deletingOneOfTwoEqualRowsRemovesBothIndexRows()
{
    const Recording twin { 17, 0, 1234, 5, QStringLiteral("2025-03-04 09:15:02") };
    addRecording(twin);
    // An index of an older version, which entered a recording twice (a second row the library no longer makes).
    {
        // Plain SQL goes around insertItem, which is what makes a second identical row possible.
        // The values are positional: device, type, zone, group, time. The inner block ends the
        // query before the page searches.
        QSqlQuery q(QSqlDatabase::database(m_writer->connectionName()));
        QVERIFY(q.exec(QStringLiteral("insert into VoiceRecord values (17, 0, 1234, 5, '2025-03-04 09:15:02')")));
    }
    QCOMPARE(indexRows(twin), 2);
    search(QStringLiteral("2025-03-04 00:00:00"), QStringLiteral("2025-03-05 00:00:00"));
    QCOMPARE(m_table->rowCount(), 2);

    // Either twin would do, since both rows name the same file.
    selectRows({ 0 });
    answerNextQuestion(QMessageBox::Yes);
    action(m_page.get(), "actDelte")->trigger();
    // Deletion in the index goes by the five values, which cannot tell the twins apart, so one
    // request clears both rows.
    QCOMPARE(indexRows(twin), 0);
    QVERIFY(!QFile::exists(pathOf(twin)));
    // After a single-row deletion just that table row is taken away and no new search runs, so 2 -
    // 1 = 1 is still shown while the index holds none.
    QCOMPARE(m_table->rowCount(), 1); // until the next search
    search(QStringLiteral("2025-03-04 00:00:00"), QStringLiteral("2025-03-05 00:00:00"));
    QCOMPARE(m_table->rowCount(), 0);
}

void tst_QWRecordManagerDlg::playWithSeveralRowsSelectedPlaysTheFirst()
{
    const Recording a { 17, 0, 1234, 5, QStringLiteral("2025-03-04 09:00:00") };
    const Recording b { 18, 1, 99, 3, QStringLiteral("2025-03-04 10:00:00") };
    addRecording(a);
    addRecording(b);
    search(QStringLiteral("2025-03-04 00:00:00"), QStringLiteral("2025-03-05 00:00:00"));

    QString title;
    // Starts as false so that the check below also fails if no player appears at all.
    bool parentless = false;
    // The callback has to close the player, because the trigger below stays blocked until it does.
    whenModalShown([&](QWidget *modal) {
        if (auto *player = qobject_cast<QPlayerDlg *>(modal)) {
            title = player->findChild<QLabel *>(QStringLiteral("labTitle"))->text();
            parentless = player->parentWidget() == nullptr;
        }
        modal->close();
    });
    // The later recording is selected first, so "first" here means the order of selection and not
    // the earliest time.
    selectRows({ rowOfTime(b.time), rowOfTime(a.time) });
    action(m_page.get(), "actPlay")->trigger(); // returns once the dialog was closed
    // The talk as people know it: its station (by DevID when it has no name) and when it began.
    QCOMPARE(title, QStringLiteral("18 2025-03-04 10:00:00"));
    QVERIFY(parentless);
    QVERIFY(!QApplication::activeModalWidget());

    // Nothing selected: nothing plays.
    bool shown = false;
    // The pointer becomes null when the watch's timer is gone, whether or not a modal came.
    // Waiting for that gives a wrongly opened player the time to show up before `shown` is
    // checked.
    const QPointer<QTimer> watch = whenModalShown(
        [&](QWidget *modal) {
            shown = true;
            modal->close();
        },
        300);
    m_table->clearSelection();
    action(m_page.get(), "actPlay")->trigger();
    QTRY_VERIFY(watch.isNull());
    QVERIFY(!shown);
}

void tst_QWRecordManagerDlg::openFolderHandsTheLastRowsStationDirectory()
{
    const Recording a { 17, 0, 1234, 5, QStringLiteral("2025-03-04 09:00:00") };
    const Recording b { 18, 1, 99, 3, QStringLiteral("2025-03-04 10:00:00") };
    addRecording(a);
    addRecording(b);
    search(QStringLiteral("2025-03-04 00:00:00"), QStringLiteral("2025-03-05 00:00:00"));

    // Sends file URLs to the openedUrl slot, so the test sees what would be opened and no file
    // manager starts. The slot is found by name at run time, so renaming it breaks this without a
    // compile error.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openedUrl");
    // b comes first and a last, so the folder expected is that of device 17.
    selectRows({ rowOfTime(b.time), rowOfTime(a.time) });
    action(m_page.get(), "actOpen")->trigger();
    // Removed again so that the second half of this test runs without a handler.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(m_opened, QList<QUrl> { QUrl::fromLocalFile(QRecordPath::stationDir(a.devID)) });
    // Ties the opened folder to the file: it must be the very directory that holds the recording.
    QCOMPARE(QFileInfo(pathOf(a)).absolutePath(), QFileInfo(QRecordPath::stationDir(a.devID)).absoluteFilePath());

    // Without any handler (offscreen platform: no desktop) the operator is told the path and can copy it.
    QApplication::clipboard()->clear();
    QString shownPath, copied;
    // The selection is unchanged, so the same folder is asked for. The fields and the clipboard
    // are read inside the callback, while the notice still exists.
    const QPointer<QTimer> watch = whenModalShown([&](QWidget *modal) {
        auto *notice = qobject_cast<QPathNoticeDlg *>(modal);
        if (notice) {
            shownPath = notice->findChild<QLineEdit *>(QStringLiteral("pathField"))->text();
            notice->findChild<QPushButton *>(QStringLiteral("btnCopyPath"))->click();
            copied = QApplication::clipboard()->text();
        }
        modal->close();
    });
    action(m_page.get(), "actOpen")->trigger();
    QTRY_VERIFY(watch.isNull());
    // The path is shown with the platform's own separators, so the expected text is converted
    // before comparing.
    QCOMPARE(shownPath, QDir::toNativeSeparators(QRecordPath::stationDir(a.devID)));
    QCOMPARE(copied, shownPath);
    QCOMPARE(m_table->rowCount(), 2);
}

void tst_QWRecordManagerDlg::malformedTimeOpensPlaysAndDeletesNoFile()
{
    // Formed naively, this row names <app>/victim 17 0 1234 5.snd, outside the station's directory.
    const Recording evil { 17, 0, 1234, 5, QStringLiteral("2025-03-04 09:15:0/../../../victim") };
    // Only the index row is entered. The five values name no regular recording file, so there is
    // none to write.
    addRecording(evil, false);
    // Supplies the directory the naive path would pass through, with the colons turned into
    // dashes. From there the three ".." steps lead up to the application directory. Without it the
    // path might not resolve at all, and the victim would survive for the wrong reason.
    QVERIFY(QDir().mkpath(QRecordPath::stationDir(17) + QStringLiteral("/2025-03-04 09-15-0")));
    const QString victim = m_app->filePath(QStringLiteral("\\victim 17 0 1234 5.snd"));
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly));
    v.close();
    search(QStringLiteral("2025-03-04 00:00:00"), QStringLiteral("2025-03-05 00:00:00"));
    // A row with a malformed time is still listed, which is what lets the operator select and
    // remove it.
    QCOMPARE(m_table->rowCount(), 1);
    selectRows({ 0 });

    // Play and open say that the row names no file, and show nothing else.
    for (const char *act : { "actPlay", "actOpen" }) {
        QString shown;
        // Keeps the text of a message box, or the class name of any other dialog, so a failure
        // reports what really appeared.
        const QPointer<QTimer> watch = whenModalShown([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            shown = box ? box->text() : QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        });
        // Installed for both actions, so that any folder opened by mistake is noted in m_opened,
        // which is checked to be empty at the end.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openedUrl");
        action(m_page.get(), act)->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QTRY_VERIFY(watch.isNull());
        QVERIFY2(shown.contains(QStringLiteral("找不到对应的录音文件")),
                 qPrintable(QStringLiteral("%1: %2").arg(act, shown)));
    }
    answerNextQuestion(QMessageBox::Yes);
    action(m_page.get(), "actDelte")->trigger();

    QVERIFY(m_opened.isEmpty());
    QVERIFY(QFile::exists(victim));
    // The junk index row itself goes: the operator asked to delete it.
    QCOMPARE(indexRows(evil), 0);
    QCOMPARE(m_table->rowCount(), 0);
}

void tst_QWRecordManagerDlg::deleteAsksWithCountAndDurationAndNoKeepsEverything()
{
    const Recording a { 17, 0, 1234, 5, QStringLiteral("2025-03-04 09:00:00") };
    const Recording b { 18, 1, 99, 3, QStringLiteral("2025-03-04 10:00:00") };
    addRecording(a, true, 32000 * 65); // 1 min 5 s
    addRecording(b, true, 32000 * 10);
    search(QStringLiteral("2025-03-04 00:00:00"), QStringLiteral("2025-03-05 00:00:00"));
    selectRows({ 0, 1 });

    QString question;
    answerNextQuestion(QMessageBox::No, &question);
    action(m_page.get(), "actDelte")->trigger();
    // The question must give the sum over the selection: 65 s + 10 s = 75 s, shown as 00:01:15,
    // for 2 recordings.
    QVERIFY2(question.contains(QStringLiteral("2 条")) && question.contains(QStringLiteral("00:01:15")),
             qPrintable(question));
    QCOMPARE(m_table->rowCount(), 2);
    QVERIFY(QFile::exists(pathOf(a)) && QFile::exists(pathOf(b)));
    QCOMPARE(indexRows(a) + indexRows(b), 2);
}

void tst_QWRecordManagerDlg::fileThatCannotBeDeletedKeepsItsRowAndSaysSo_data()
{
    // Covers deletion of one row and of several, since a failure must be reported and the row kept
    // in both cases.
    QTest::addColumn<bool>("alongWithAnother");
    QTest::newRow("alone") << false;
    QTest::newRow("with one that goes") << true;
}

void tst_QWRecordManagerDlg::fileThatCannotBeDeletedKeepsItsRowAndSaysSo()
{
    QFETCH(bool, alongWithAnother);
    const Recording stuck { 17, 0, 1234, 5, QStringLiteral("2025-03-04 09:00:00") };
    const Recording other { 18, 1, 99, 3, QStringLiteral("2025-03-04 10:00:00") };
    // Only the index row: the path must stay free for the directory created below.
    addRecording(stuck, false);
    addRecording(other);
    // A folder with something in it where the file should be: no remove takes it, not even root's.
    QVERIFY(QDir().mkpath(pathOf(stuck) + QStringLiteral("/inside")));
    search(QStringLiteral("2025-03-04 00:00:00"), QStringLiteral("2025-03-05 00:00:00"));
    QCOMPARE(m_table->rowCount(), 2);
    QList<int> rows { rowOfTime(stuck.time) };
    if (alongWithAnother)
        rows << rowOfTime(other.time);
    selectRows(rows);

    // Yes to the question, then the warning that follows it.
    QString warning;
    // The second callback is armed inside the first, before Yes is clicked. The warning opens
    // while the deletion is still running, so arming it after the trigger would be too late.
    whenModalShown([&warning](QWidget *modal) {
        whenModalShown([&warning](QWidget *next) {
            if (auto *box = qobject_cast<QMessageBox *>(next))
                warning = box->text();
            next->close();
        });
        if (auto *question = qobject_cast<QMessageBox *>(modal))
            question->button(QMessageBox::Yes)->click();
        else
            modal->close();
    });
    action(m_page.get(), "actDelte")->trigger();
    QTRY_VERIFY(!warning.isEmpty());
    // The count covers failures only, so it is 1 in both data rows, even when two recordings were
    // selected.
    QVERIFY2(warning.contains(QStringLiteral("1 条录音未能删除")), qPrintable(warning));
    QCOMPARE(indexRows(stuck), 1);
    QVERIFY(rowOfTime(stuck.time) >= 0);
    // In the "alone" case `other` was not selected and must be untouched; in the other case one
    // failure must not keep it from being deleted.
    QCOMPARE(indexRows(other), alongWithAnother ? 0 : 1);
    QCOMPARE(QFile::exists(pathOf(other)), !alongWithAnother);
    QCOMPARE(m_table->rowCount(), alongWithAnother ? 1 : 2);
}

void tst_QWRecordManagerDlg::filtersKeepOnlyMatchingRows_data()
{
    QTest::addColumn<int>("device"); // combo row: 0 all, else the name-table entry
    QTest::addColumn<int>("type"); // combo row: 0 all, 1 relayed, 2 proxied
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("groups");
    // The last column lists the groups expected to remain. The four recordings have groups 1 to 4,
    // so a group number identifies a recording.
    QTest::newRow("none") << 0 << 0 << ""
                          << "" << QStringList { "1", "2", "3", "4" };
    QTest::newRow("named device") << 1 << 0 << ""
                                  << "" << QStringList { "1", "2" };
    // The combo row is the stored type plus one, because row 0 means all: row 2 selects type 1,
    // which groups 2 and 4 have.
    QTest::newRow("proxied") << 0 << 2 << ""
                             << "" << QStringList { "2", "4" };
    QTest::newRow("zone") << 0 << 0 << "77"
                          << "" << QStringList { "3", "4" };
    QTest::newRow("group") << 0 << 0 << ""
                           << "3" << QStringList { "3" };
    QTest::newRow("device and type") << 1 << 1 << ""
                                     << "" << QStringList { "1" };
    // Filters are combined, not alternatives: the named station has recordings in zone 1234 alone,
    // so asking for 77 as well leaves nothing.
    QTest::newRow("nothing matches") << 1 << 0 << "77"
                                     << "" << QStringList {};
}

void tst_QWRecordManagerDlg::filtersKeepOnlyMatchingRows()
{
    QFETCH(int, device);
    QFETCH(int, type);
    QFETCH(QString, zone);
    QFETCH(QString, group);
    QFETCH(QStringList, groups);
    const int station = int(stationDevID());
    addRecording({ station, 0, 1234, 1, QStringLiteral("2025-03-04 09:00:00") });
    addRecording({ station, 1, 1234, 2, QStringLiteral("2025-03-04 09:10:00") });
    addRecording({ 77, 0, 77, 3, QStringLiteral("2025-03-04 09:20:00") });
    addRecording({ 78, 1, 77, 4, QStringLiteral("2025-03-04 09:30:00") });

    // Created here and not by search(), so that the filters are in place before the first search.
    m_page = std::make_unique<QWRecordManagerDlg>(m_api.get());
    m_table = m_page->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    auto *devices = m_page->findChild<QComboBox *>(QStringLiteral("comboDevice"));
    QCOMPARE(devices->count(), 2); // all, and the one station of the name table
    QVERIFY2(devices->itemText(1).contains(kStationName), qPrintable(devices->itemText(1)));
    devices->setCurrentIndex(device);
    m_page->findChild<QComboBox *>(QStringLiteral("comboType"))->setCurrentIndex(type);
    m_page->findChild<QLineEdit *>(QStringLiteral("editZone"))->setText(zone);
    m_page->findChild<QLineEdit *>(QStringLiteral("editGroup"))->setText(group);
    search(QStringLiteral("2025-03-04 00:00:00"), QStringLiteral("2025-03-05 00:00:00"));
    // Sorted because just the set of recordings matters here, not the order in the table.
    QStringList shown = column(4);
    shown.sort();
    QCOMPARE(shown, groups);
}

void tst_QWRecordManagerDlg::presetsSearchTheirRange_data()
{
    QTest::addColumn<int>("preset"); // combo row
    QTest::addColumn<QStringList>("groups");
    // The clock stands at 2025-03-04 09:15:02.
    QTest::newRow("最近1小时") << 1 << QStringList { "2", "3" };
    // Groups 1 and 3 lie exactly on the ends, at midnight and at the current second, and both must
    // show, although a typed range leaves out its bounds. Group 7 is tomorrow's and stays out.
    QTest::newRow("今天") << 2 << QStringList { "1", "2", "3" };
    // Groups 4 and 5 are the first and last second of yesterday. Group 1, one second after group
    // 5, belongs to today.
    QTest::newRow("昨天") << 3 << QStringList { "4", "5" };
    // Seven days before the clock is 2025-02-25 09:15:02, so group 6 misses the range by one
    // second.
    QTest::newRow("最近7天") << 4 << QStringList { "1", "2", "3", "4", "5" };
}

void tst_QWRecordManagerDlg::presetsSearchTheirRange()
{
    QFETCH(int, preset);
    QFETCH(QStringList, groups);
    addRecording({ 17, 0, 1, 1, QStringLiteral("2025-03-04 00:00:00") }); // today's first second
    addRecording({ 17, 0, 1, 2, QStringLiteral("2025-03-04 08:30:00") });
    addRecording({ 17, 0, 1, 3, QStringLiteral("2025-03-04 09:15:02") }); // now
    addRecording({ 17, 0, 1, 4, QStringLiteral("2025-03-03 00:00:00") });
    addRecording({ 17, 0, 1, 5, QStringLiteral("2025-03-03 23:59:59") });
    addRecording({ 17, 0, 1, 6, QStringLiteral("2025-02-25 09:15:01") }); // a week and a second ago
    addRecording({ 17, 0, 1, 7, QStringLiteral("2025-03-05 09:00:00") }); // tomorrow

    FakeClock clock;
    m_page = std::make_unique<QWRecordManagerDlg>(m_api.get());
    // Set before a preset is chosen, because the preset's range is worked out from this clock.
    m_page->setClock(&clock);
    m_table = m_page->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    auto *presets = m_page->findChild<QComboBox *>(QStringLiteral("comboPreset"));
    presets->setCurrentIndex(preset);
    // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so the
    // test emits it. The search button is not pressed: choosing a preset has to search by itself.
    emit presets->activated(preset);
    QStringList shown = column(4);
    shown.sort();
    QCOMPARE(shown, groups);
}

void tst_QWRecordManagerDlg::untouchedRangeFollowsTheClock()
{
    FakeClock clock; // 2025-03-04 09:15:02
    addRecording({ 17, 0, 1, 1, QStringLiteral("2025-03-04 09:00:00") });
    addRecording({ 17, 0, 1, 2, QStringLiteral("2025-03-06 12:00:00") }); // two days on
    m_page = std::make_unique<QWRecordManagerDlg>(m_api.get());
    m_page->setClock(&clock);
    m_table = m_page->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    auto *searchButton = m_page->findChild<QPushButton *>(QStringLiteral("btnSearch"));
    // Clicked directly, as search() would set the editors and so count as a typed range.
    QTest::mouseClick(searchButton, Qt::LeftButton);
    // Group 2 lies more than two days ahead, beyond the day the default range reaches.
    QCOMPARE(column(4), QStringList { "1" });

    // Two days and three hours on, group 2 is 15 minutes old and group 1 is more than a day old,
    // so the result swaps if the range moved with the clock.
    clock.advance(qint64(2) * 24 * 3600 * 1000 + 3 * 3600 * 1000); // 2025-03-06 12:15:02
    QTest::mouseClick(searchButton, Qt::LeftButton);
    QCOMPARE(column(4), QStringList { "2" });

    // A range the operator typed stays as typed.
    auto *end = m_page->findChild<QDateTimeEdit *>(QStringLiteral("dateTimeNext"));
    // The end is an hour before group 2. The clock then goes on to 13:15:02, so a range that still
    // followed it would list group 2 and fail the check below.
    end->setDateTime(QDateTime(QDate(2025, 3, 6), QTime(11, 0)));
    clock.advance(3600 * 1000);
    QTest::mouseClick(searchButton, Qt::LeftButton);
    QCOMPARE(column(4), QStringList {});
    QCOMPARE(end->dateTime(), QDateTime(QDate(2025, 3, 6), QTime(11, 0)));
}

void tst_QWRecordManagerDlg::durationAndSizeSortNumericallyAndTotalsAddUp()
{
    // 9 s, 10 s and 100 s: as text "100" would sort before "9".
    addRecording({ 17, 0, 1, 1, QStringLiteral("2025-03-04 09:00:00") }, true, 32000 * 100);
    addRecording({ 17, 0, 1, 2, QStringLiteral("2025-03-04 09:10:00") }, true, 32000 * 9);
    addRecording({ 17, 0, 1, 3, QStringLiteral("2025-03-04 09:20:00") }, true, 32000 * 10);
    search(QStringLiteral("2025-03-04 00:00:00"), QStringLiteral("2025-03-05 00:00:00"));
    // Ascending by size gives 9 s, 10 s, 100 s, which are groups 2, 3 and 1.
    m_table->sortByColumn(7, Qt::AscendingOrder);
    QCOMPARE(column(4), (QStringList { "2", "3", "1" }));
    // Sorts through the header's sort indicator, the way a click on the header does, instead of
    // calling the table.
    m_table->horizontalHeader()->setSortIndicator(6, Qt::DescendingOrder);
    QCOMPARE(column(4), (QStringList { "1", "3", "2" }));
    QCOMPARE(column(6), (QStringList { "00:01:40", "00:00:10", "00:00:09" }));
    // The total covers all rows listed, with nothing selected: 100 + 9 + 10 = 119 s, shown as
    // 00:01:59.
    const QString totals = m_page->findChild<QLabel *>(QStringLiteral("labTotals"))->text();
    QVERIFY2(totals.contains(QStringLiteral("3 条")) && totals.contains(QStringLiteral("00:01:59")),
             qPrintable(totals));

    // Sorted rows still name their own files.
    selectRows({ 0 });
    answerNextQuestion(QMessageBox::Yes);
    action(m_page.get(), "actDelte")->trigger();
    // Row 0 is the 100 s recording after the descending sort, so group 1 must be gone and its
    // neighbour still there.
    QVERIFY(!QFile::exists(pathOf({ 17, 0, 1, 1, QStringLiteral("2025-03-04 09:00:00") })));
    QVERIFY(QFile::exists(pathOf({ 17, 0, 1, 3, QStringLiteral("2025-03-04 09:20:00") })));
}

void tst_QWRecordManagerDlg::exportOfSelectionWritesOneFileEach()
{
    const int station = int(stationDevID());
    addRecording({ station, 0, 1, 1, QStringLiteral("2025-03-04 09:00:00") }, true, 32000);
    addRecording({ 77, 1, 1, 2, QStringLiteral("2025-03-04 09:10:00") }, true, 16000);
    search(QStringLiteral("2025-03-04 00:00:00"), QStringLiteral("2025-03-05 00:00:00"));
    const QString target = m_app->filePath(QStringLiteral("\\out"));
    QVERIFY(QDir().mkpath(target));
    // Created before the export starts, so that the finishing signal cannot be missed.
    QSignalSpy done(m_page.get(), &QWRecordManagerDlg::exportFinished);
    selectRows({ 0, 1 });
    // True means the export has started; the result comes later with exportFinished. The second
    // call follows at once, while the first is still running, and must be refused.
    QVERIFY(m_page->exportSelected(RecordingExport::Flac, false, target));
    QVERIFY(!m_page->exportSelected(RecordingExport::Flac, false, target)); // one at a time
    QVERIFY(done.wait(10000));
    // The outcome travels as the signal's first argument, so it is unpacked from the first
    // argument of the first emission.
    const auto outcome = done.first().first().value<RecordingExport::Outcome>();
    QCOMPARE(int(outcome.result), int(RecordingExport::Ok));
    QStringList names = QDir(target).entryList(QDir::Files);
    names.sort();
    // Files are named after the station, or its DevID when it has no name, followed by the time
    // with dashes for colons.
    QCOMPARE(names, (QStringList { "77 2025-03-04 09-10-00.flac", kStationName + " 2025-03-04 09-00-00.flac" }));
    QVERIFY(!m_page->isExporting());
    const QString status = m_page->findChild<QLabel *>(QStringLiteral("labExportStatus"))->text();
    QVERIFY2(status.contains(QStringLiteral("2 个文件")), qPrintable(status));

    // A target that cannot be written: the operator is told, with the place named.
    QString warning;
    // Armed before the export, because the warning comes up while the test waits for the signal or
    // for the text.
    whenModalShown([&](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            warning = box->text();
        modal->close();
    });
    const QString missing = m_app->filePath(QStringLiteral("\\no such folder"));
    // The missing folder does not make the call itself fail: it still returns true, and the
    // failure comes with the outcome.
    QVERIFY(m_page->exportSelected(RecordingExport::Wav, false, missing));
    QVERIFY(done.wait(10000));
    // The spy still holds the first export's emission, so the new outcome is the last one.
    QCOMPARE(int(done.last().first().value<RecordingExport::Outcome>().result), int(RecordingExport::NotWritable));
    QTRY_VERIFY2(warning.contains(QStringLiteral("无法写入")) && warning.contains(QStringLiteral("no such folder")),
                 qPrintable(warning));
    // The export must not create the missing folder on its own.
    QVERIFY(!QFileInfo::exists(missing));
}

// Supplies main() with an application object and runs the class above. As that class is declared
// in a .cpp with Q_OBJECT, its moc output has to be included here, after the declaration.
QTEST_MAIN(tst_QWRecordManagerDlg)
#include "tst_QWRecordManagerDlg.moc"
