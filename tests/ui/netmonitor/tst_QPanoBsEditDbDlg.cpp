/*
 * Qt Test suite for two dialogs of the panorama map: the station list (QPanoBsEditDbDlg) and the
 * form that adds or edits one station (QPanoDeviceCfgDlg). The tests drive the dialogs' child
 * widgets by object name and then read the result back through VelHalApi, so a pass means the
 * station was stored and not just displayed. One temporary directory with four images and one
 * VelHalApi serve the whole run, while the stations are wiped before a test or data row starts.
 * Dialogs that block their caller are answered by a timer, which has to be armed before the click
 * that opens them.
 */
#include "VelHalApi.h"
#include "netmonitor/QPanoBsEditDbDlg.h"
#include "netmonitor/QPanoDeviceCfgDlg.h"
#include "support/TestAppDir.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QStyleOption>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <functional>

// Lets the answer button be a column type in the test data tables, where addColumn and QFETCH look
// values up by metatype.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {
// Runs `act` on the next modal window that is not `outer`, once it is up.
void whenModal(std::function<void(QWidget *)> act, QWidget *outer = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    // `act` is copied into the lambda because this function has returned long before the timer
    // fires.
    QObject::connect(timer, &QTimer::timeout, [timer, act, outer]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == outer)
            return;
        // Stopped before `act` runs, since `act` may spin the event loop again and a second tick
        // would run it twice. deleteLater() is used because the timer is still emitting its own
        // signal here.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// Reads one column from top to bottom. The cells in it must have items, as item() returns null for
// an unset cell.
QStringList columnTexts(QTableWidget *table, int column)
{
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out << table->item(row, column)->text();
    return out;
}
}

// A slot ending in _data fills the table for the test of the same name, which then runs once per
// row, with init() before each run.
class tst_QPanoBsEditDbDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void formErrorsNameTheFieldInsideTheForm_data();
    void formErrorsNameTheFieldInsideTheForm();
    void addWritesTheStation();
    void saveThatTheDatabaseRefusesSaysSoAndStaysOpen();
    void editReplacesTheRowKeepingOneRowPerSerial();
    void editOfSubPathImageShowsAndStoresTheFileName();
    void unknownUseStatusShowsRepairAndNoSelection();
    void listIsSortedBySerialText();
    void deleteAsksNamingTheStation_data();
    void deleteAsksNamingTheStation();
    void addButtonOpensAnEmptyForm();
    void doubleClickOpensTheFormForTheRow();
    void imageFieldsOfferTheFolderWithPreview();
    void missingImageIsFlaggedBeforeSaving_data();
    void missingImageIsFlaggedBeforeSaving();
    void serialFieldShowsTheWholeSerial();

private:
    void fillForm(QPanoDeviceCfgDlg &form, const QMap<QString, QString> &values);
    // Null if the dialog has no table of that object name; the tests use the result unchecked.
    QTableWidget *table(QPanoBsEditDbDlg &dlg) { return dlg.findChild<QTableWidget *>("m_tablePanoBs"); }

    // Both live from initTestCase() to cleanupTestCase(), so anything a test changes in them
    // besides stations carries over to the tests after it.
    TestAppDir *m_dir = nullptr;
    VelHalApi *m_api = nullptr;
};

void tst_QPanoBsEditDbDlg::initTestCase()
{
    // The directory and its images are in place before the VelHalApi is created at the end of this
    // method.
    m_dir = new TestAppDir();
    QVERIFY(m_dir->isValid());
    // The images the forms name, so that saving them asks nothing.
    QVERIFY(QDir().mkpath(m_dir->filePath("\\panorama\\images\\site")));
    // The colours differ so that a preview can be matched to its file by a pixel;
    // imageFieldsOfferTheFolderWithPreview() looks for the cyan of site\on.png.
    const QList<QPair<QString, QColor>> images {
        { "on.png", Qt::green }, { "off.png", Qt::red }, { "maint.png", Qt::blue }, { "site\\on.png", Qt::cyan }
    };
    for (const auto &image : images) {
        QImage img(16, 12, QImage::Format_RGB32);
        img.fill(image.second);
        QVERIFY(img.save(m_dir->filePath("\\panorama\\images\\" + image.first)));
    }
    m_api = new VelHalApi();
}

void tst_QPanoBsEditDbDlg::cleanupTestCase()
{
    // Reverse order of creation: the API goes before the directory it was created after.
    delete m_api;
    delete m_dir;
}

void tst_QPanoBsEditDbDlg::init()
{
    // Tests compare the complete list of serials, so one station left from an earlier test or data
    // row would break them.
    for (const QString &serial : m_api->getPanoAllBsSrial())
        m_api->DeletePanoBs(serial);
}

// Keys are object names of line edits, values the text to set. Fields that are not in the map keep
// their text. A failed QVERIFY2 returns from this helper alone, so the calling test carries on
// with the failure recorded.
void tst_QPanoBsEditDbDlg::fillForm(QPanoDeviceCfgDlg &form, const QMap<QString, QString> &values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        auto *edit = form.findChild<QLineEdit *>(it.key());
        QVERIFY2(edit, qPrintable(it.key()));
        edit->setText(it.value());
    }
}

// A set of values the form accepts as it stands. Tests change one entry to isolate one rule. The
// three images are among those made in initTestCase(), and the maintenance status is absent
// because it is a combo box, not a line edit.
static QMap<QString, QString> completeForm()
{
    return { { "m_editSerial", "S1" },
             { "m_editX", "120" },
             { "m_editY", "80" },
             { "m_editWidth", "48" },
             { "m_editHeight", "48" },
             { "m_editOnlineImg", "on.png" },
             { "m_editOfflineImg", "off.png" },
             { "m_editMaintenanceImg", "maint.png" },
             { "m_editName", "one" } };
}

void tst_QPanoBsEditDbDlg::formErrorsNameTheFieldInsideTheForm_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    // Object name of each required field with the caption its error message must quote.
    const QList<QPair<const char *, QString>> captions { { "m_editSerial", "序列号" },
                                                         { "m_editX", "布局X轴" },
                                                         { "m_editY", "布局Y轴" },
                                                         { "m_editWidth", "宽度" },
                                                         { "m_editHeight", "高度" },
                                                         { "m_editOnlineImg", "在线状态图" },
                                                         { "m_editOfflineImg", "离线状态图" },
                                                         { "m_editMaintenanceImg", "维护状态图" } };
    // One row per required field, with that field emptied and the others valid.
    for (const auto &c : captions)
        QTest::newRow(c.first) << QString(c.first) << QString() << QStringLiteral("请填写“%1”。").arg(c.second);
    // Three spaces count as not filled in, so the message is the same as for an empty serial.
    QTest::newRow("blank serial") << "m_editSerial"
                                  << "   " << QStringLiteral("请填写“序列号”。");
    QTest::newRow("x not a number") << "m_editX"
                                    << "abc" << QStringLiteral("“布局X轴”应为 0 到 1799 之间的整数。");
    // 950 is the first value past the allowed 0 to 949. Positions stop one short of the map's
    // size, whereas the width below may reach the full 1800.
    QTest::newRow("y beyond the map") << "m_editY"
                                      << "950" << QStringLiteral("“布局Y轴”应为 0 到 949 之间的整数。");
    QTest::newRow("negative width") << "m_editWidth"
                                    << "-1" << QStringLiteral("“宽度”应为 0 到 1800 之间的整数。");
    QTest::newRow("image outside the folder")
        << "m_editOnlineImg"
        << "../on.png" << QStringLiteral("“在线状态图”只能是全景图片目录中的文件，不能是绝对路径，也不能包含“..”。");
    // An empty expected error means the form must save and close; the test branches on that.
    QTest::newRow("name may be empty") << "m_editName" << QString() << QString();
}

void tst_QPanoBsEditDbDlg::formErrorsNameTheFieldInsideTheForm()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    QPanoDeviceCfgDlg form(m_api, QString(), nullptr);
    QMap<QString, QString> values = completeForm();
    // Overrides the one field under test, so an error can come from no other field.
    values[field] = value;
    fillForm(form, values);
    form.show();
    // No box may come; one that did is read and closed. The watcher ends with this test.
    QString boxText;
    // Not whenModal(), because here the normal case is that no window appears, and that helper's
    // timer would outlive the test. This one is a local and dies with the references it captures.
    QTimer watcher;
    watcher.setInterval(10);
    connect(&watcher, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == &form)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            boxText = box->text();
        // Closing the window lets the click below return; otherwise an unexpected box would hang
        // the run instead of failing it.
        modal->close();
    });
    watcher.start();
    form.findChild<QPushButton *>("m_btnSet")->click();
    watcher.stop();
    QCOMPARE(boxText, QString());
    auto *label = form.findChild<QLabel *>("m_labError");
    QVERIFY(label);
    if (error.isEmpty()) {
        // The row without an error: the form has closed itself and the station is stored despite
        // its empty name.
        QVERIFY(!form.isVisible());
        QCOMPARE(m_api->getPanoAllBsSrial(), QStringList({ "S1" }));
        return;
    }
    QCOMPARE(label->text(), error);
    // isVisible() is true only when the parents are visible too, which is why the form was shown
    // before the click.
    QVERIFY(label->isVisible());
    QVERIFY(form.isAncestorOf(label));
    QVERIFY(form.isVisible());
    // A rejected form must not have written anything.
    QVERIFY(m_api->getPanoAllBsSrial().isEmpty());
    // Put right, the form saves and the error goes.
    fillForm(form, completeForm());
    form.findChild<QPushButton *>("m_btnSet")->click();
    QCOMPARE(m_api->getPanoAllBsSrial(), QStringList({ "S1" }));
}

void tst_QPanoBsEditDbDlg::addWritesTheStation()
{
    QPanoDeviceCfgDlg form(m_api, QString(), nullptr);
    // A new station's serial can be typed; editReplacesTheRowKeepingOneRowPerSerial() checks that
    // it is locked for an existing one.
    QVERIFY(form.findChild<QLineEdit *>("m_editSerial")->isEnabled());
    auto *combo = form.findChild<QComboBox *>("m_comMaintenanceStatus");
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("正常使用"));
    QCOMPARE(combo->itemText(1), QStringLiteral("维护中"));
    QCOMPARE(combo->currentIndex(), 0);

    fillForm(form, completeForm());
    combo->setCurrentIndex(1);
    form.findChild<QPushButton *>("m_btnSet")->click();

    QCOMPARE(m_api->getPanoAllBsSrial(), QStringList({ "S1" }));
    QCOMPARE(m_api->getPanoBsRx("S1"), 120);
    QCOMPARE(m_api->getPanoBsRy("S1"), 80);
    // Combo index and stored status are different numbers: index 1 (维护中) is stored as 2.
    QCOMPARE(m_api->getPanoUseStatus("S1"), 2);
    QCOMPARE(m_api->getPanoBsName("S1"), QString("one"));
    // The getter returns a path, not the bare name typed into the form, so only its end is
    // compared.
    QVERIFY(m_api->getPanoBsOnlineImagePath("S1").endsWith("on.png"));
}

void tst_QPanoBsEditDbDlg::saveThatTheDatabaseRefusesSaysSoAndStaysOpen()
{
    QPanoDeviceCfgDlg form(m_api, QString(), nullptr);
    fillForm(form, completeForm());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The map's database goes away under the form; it is back for the tests after this one.
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("panorama_device_db"), false);
    db.close();
    form.findChild<QPushButton *>("m_btnSet")->click();
    // Reopened before the checks that follow. If one of them failed first, the connection would
    // stay closed for the later tests, whose init() needs it.
    QVERIFY(db.open());
    // Said inside the form, which stays open with what was typed.
    const QString warning = form.findChild<QLabel *>("m_labError")->text();
    // The warning has to name the station by its serial.
    QVERIFY2(warning.contains(QStringLiteral("S1")), qPrintable(warning));
    QVERIFY(form.isVisible());
    QCOMPARE(form.findChild<QLineEdit *>("m_editName")->text(), QStringLiteral("one"));
    QVERIFY(m_api->getPanoAllBsSrial().isEmpty());
}

void tst_QPanoBsEditDbDlg::editReplacesTheRowKeepingOneRowPerSerial()
{
    // AddPanoBs() reports success with 0. Of the numbers 1, 2, 3, 4, the checks below expect 1
    // back as X, 2 as Y and 4 as height.
    QCOMPARE(m_api->AddPanoBs("S1", 1, 2, 3, 4, "on.png", "off.png", "maint.png", PANO_DEV_USE_NORMAL, "one"), 0);
    QCOMPARE(m_api->AddPanoBs("S2", 5, 6, 7, 8, "on.png", "off.png", "maint.png", PANO_DEV_USE_NORMAL, "two"), 0);

    QPanoDeviceCfgDlg form(m_api, "S1", nullptr);
    auto *serial = form.findChild<QLineEdit *>("m_editSerial");
    QCOMPARE(serial->text(), QString("S1"));
    // The serial identifies the row being replaced, so it is shown but cannot be changed.
    QVERIFY(!serial->isEnabled());
    QCOMPARE(form.findChild<QLineEdit *>("m_editX")->text(), QString("1"));
    QCOMPARE(form.findChild<QLineEdit *>("m_editHeight")->text(), QString("4"));
    QCOMPARE(form.findChild<QLineEdit *>("m_editOnlineImg")->text(), QString("on.png"));
    QCOMPARE(form.findChild<QLineEdit *>("m_editName")->text(), QString("one"));
    QCOMPARE(form.findChild<QComboBox *>("m_comMaintenanceStatus")->currentIndex(), 0);

    form.findChild<QLineEdit *>("m_editX")->setText("99");
    form.findChild<QPushButton *>("m_btnSet")->click();
    // One row per serial; the rewritten station comes last.
    QCOMPARE(m_api->getPanoAllBsSrial(), QStringList({ "S2", "S1" }));
    QCOMPARE(m_api->getPanoBsRx("S1"), 99);
    // Y was not touched in the form and must survive the rewrite.
    QCOMPARE(m_api->getPanoBsRy("S1"), 2);

    // Unchanged values are written again the same way.
    QPanoDeviceCfgDlg again(m_api, "S2", nullptr);
    // Saved without edits. The order was S2, S1; rewriting S2 moves it to the end, which gives S1,
    // S2.
    again.findChild<QPushButton *>("m_btnSet")->click();
    QCOMPARE(m_api->getPanoAllBsSrial(), QStringList({ "S1", "S2" }));
    QCOMPARE(m_api->getPanoBsRx("S2"), 5);
    QCOMPARE(m_api->getPanoBsName("S2"), QString("two"));
}

void tst_QPanoBsEditDbDlg::editOfSubPathImageShowsAndStoresTheFileName()
{
    QCOMPARE(m_api->AddPanoBs("S1", 1, 2, 3, 4, "site\\on.png", "off.png", "maint.png", PANO_DEV_USE_NORMAL, ""), 0);
    QPanoDeviceCfgDlg form(m_api, "S1", nullptr);
    // The form drops the folder part: site\on.png is shown as on.png.
    QCOMPARE(form.findChild<QLineEdit *>("m_editOnlineImg")->text(), QString("on.png"));
    QCOMPARE(form.findChild<QLineEdit *>("m_editOfflineImg")->text(), QString("off.png"));
    form.findChild<QPushButton *>("m_btnSet")->click();
    const QString path = m_api->getPanoBsOnlineImagePath("S1");
    // Saving stores what the form showed, so the station now points at on.png directly under
    // images. The separator is part of the comparison because images/site/on.png also ends with
    // on.png.
    QVERIFY2(path.endsWith("images" + QString(QDir::separator()) + "on.png"), qPrintable(path));
}

void tst_QPanoBsEditDbDlg::unknownUseStatusShowsRepairAndNoSelection()
{
    // 5 is cast into the enum to get a status that is neither normal nor maintenance. The images
    // a, b and c do not exist, which does not matter here because no form is saved.
    QCOMPARE(m_api->AddPanoBs("S1", 1, 2, 3, 4, "a", "b", "c", PANO_DEV_DB_USE_STATUS_TYPE(5), ""), 0);
    QCOMPARE(m_api->AddPanoBs("S2", 1, 2, 3, 4, "a", "b", "c", PANO_DEV_USE_NORMAL, ""), 0);
    QCOMPARE(m_api->AddPanoBs("S3", 1, 2, 3, 4, "a", "b", "c", PANO_DEV_USE_MAINTENANCE, ""), 0);
    QPanoBsEditDbDlg list(m_api);
    // The list shows the unknown status of S1 with the same text as the maintenance status of S3.
    QCOMPARE(columnTexts(table(list), 1),
             QStringList({ QStringLiteral("维修"), QStringLiteral("正常"), QStringLiteral("维修") }));
    QPanoDeviceCfgDlg form(m_api, "S1", nullptr);
    // The form has no entry for the unknown status and leaves the combo box unselected rather than
    // showing a wrong choice.
    QCOMPARE(form.findChild<QComboBox *>("m_comMaintenanceStatus")->currentIndex(), -1);
}

void tst_QPanoBsEditDbDlg::listIsSortedBySerialText()
{
    // Added out of order, so that insertion order cannot pass for sorting.
    for (const char *serial : { "9", "B", "10", "A" })
        QCOMPARE(m_api->AddPanoBs(serial, 0, 0, 0, 0, "a", "b", "c", PANO_DEV_USE_NORMAL, QString("n") + serial), 0);
    QPanoBsEditDbDlg list(m_api);
    QTableWidget *t = table(list);
    QCOMPARE(t->columnCount(), 3);
    QCOMPARE(t->horizontalHeaderItem(0)->text(), QStringLiteral("序列号"));
    QCOMPARE(t->horizontalHeaderItem(1)->text(), QStringLiteral("维护状态"));
    QCOMPARE(t->horizontalHeaderItem(2)->text(), QStringLiteral("名字"));
    // Compared as text, not as numbers: "10" comes before "9" because '1' sorts before '9', and
    // digits come before letters.
    QCOMPARE(columnTexts(t, 0), QStringList({ "10", "9", "A", "B" }));
    // The names must move with their serials when the rows are ordered.
    QCOMPARE(columnTexts(t, 2), QStringList({ "n10", "n9", "nA", "nB" }));
    for (int row = 0; row < t->rowCount(); ++row) {
        // The cells of a row all carry its serial in UserRole, so the station can be found from
        // whichever cell is current.
        for (int c = 0; c < 3; ++c)
            QCOMPARE(t->item(row, c)->data(Qt::UserRole).toString(), t->item(row, 0)->text());
    }
    // With in-place editing off, a double click is free to open the form.
    QVERIFY(t->editTriggers() == QAbstractItemView::NoEditTriggers);
}

void tst_QPanoBsEditDbDlg::deleteAsksNamingTheStation_data()
{
    QTest::addColumn<QString>("trigger"); // the visible button or the context menu's action
    QTest::addColumn<int>("row"); // -1: nothing selected
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("left");
    // A named station is quoted by name and serial; the unnamed S2 further down gets a message
    // with the serial alone.
    QTest::newRow("button, confirmed") << "m_btnDelete" << 0 << QMessageBox::Yes
                                       << QStringLiteral("确定要从全景图中删除基站“一号”（序列号 S1）吗？")
                                       << QStringList({ "S2" });
    QTest::newRow("button, declined") << "m_btnDelete" << 0 << QMessageBox::No
                                      << QStringLiteral("确定要从全景图中删除基站“一号”（序列号 S1）吗？")
                                      << QStringList({ "S1", "S2" });
    QTest::newRow("menu, unnamed station")
        << "actDelete" << 1 << QMessageBox::Yes << QStringLiteral("确定要从全景图中删除序列号为 S2 的基站吗？")
        << QStringList({ "S1" });
    // Without a selection there is nothing to confirm, so the box just informs, is answered with
    // Ok, and both stations remain.
    QTest::newRow("button, nothing selected")
        << "m_btnDelete" << -1 << QMessageBox::Ok << QStringLiteral("请先在列表中选择要删除的基站。")
        << QStringList({ "S1", "S2" });
}

void tst_QPanoBsEditDbDlg::deleteAsksNamingTheStation()
{
    QFETCH(QString, trigger);
    QFETCH(int, row);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, message);
    QFETCH(QStringList, left);
    QCOMPARE(m_api->AddPanoBs("S1", 0, 0, 0, 0, "on.png", "off.png", "maint.png", PANO_DEV_USE_NORMAL,
                              QStringLiteral("一号")),
             0);
    QCOMPARE(m_api->AddPanoBs("S2", 0, 0, 0, 0, "on.png", "off.png", "maint.png", PANO_DEV_USE_NORMAL, ""), 0);
    QPanoBsEditDbDlg list(m_api);
    list.show();
    QTableWidget *t = table(list);
    // Row 0 is S1 and row 1 is S2. The current cell is put in the name column, so deletion cannot
    // depend on the serial column being the current one.
    if (row < 0)
        t->setCurrentItem(nullptr);
    else
        t->setCurrentCell(row, 2);

    QString asked;
    // Armed before the trigger below, which returns once the box has been answered. The list is
    // passed as `outer` so that it is not mistaken for the box if it is modal itself.
    whenModal(
        [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return;
            asked = box->text();
            box->button(answer)->click();
        },
        &list);
    // The lookup is by type as well as name: "actDelete" is no push button, so it yields null and
    // the action is triggered directly, without opening the context menu.
    if (auto *button = list.findChild<QPushButton *>(trigger)) {
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("删除"));
        button->click();
    } else {
        list.findChild<QAction *>(trigger)->trigger();
    }
    QCOMPARE(asked, message);
    // Checked in the API and again in the table, which must have been refreshed after the answer.
    QCOMPARE(m_api->getPanoAllBsSrial(), left);
    QCOMPARE(columnTexts(t, 0), left);
}

void tst_QPanoBsEditDbDlg::addButtonOpensAnEmptyForm()
{
    QPanoBsEditDbDlg list(m_api);
    list.show();
    auto *add = list.findChild<QPushButton *>("m_btnAdd");
    QVERIFY(add && add->isVisible());
    QCOMPARE(add->text(), QStringLiteral("增加"));
    // A start value the form cannot show, so that an empty serial is told apart from a form that
    // did not open.
    QString shownSerial = "unset";
    whenModal(
        [&](QWidget *modal) {
            auto *form = qobject_cast<QPanoDeviceCfgDlg *>(modal);
            if (!form)
                return;
            shownSerial = form->findChild<QLineEdit *>("m_editSerial")->text();
            fillForm(*form, completeForm());
            form->findChild<QPushButton *>("m_btnSet")->click();
        },
        &list);
    add->click();
    QCOMPARE(shownSerial, QString());
    // The table was filled while no station existed, so S1 shows up only if the list is read again
    // after the form closes.
    QCOMPARE(columnTexts(table(list), 0), QStringList({ "S1" }));
}

void tst_QPanoBsEditDbDlg::doubleClickOpensTheFormForTheRow()
{
    QCOMPARE(m_api->AddPanoBs("S1", 0, 0, 0, 0, "on.png", "off.png", "maint.png", PANO_DEV_USE_NORMAL, "old"), 0);
    QPanoBsEditDbDlg list(m_api);
    list.show();
    QTableWidget *t = table(list);
    t->setCurrentCell(0, 1);

    QString shownSerial;
    whenModal(
        [&](QWidget *modal) {
            auto *form = qobject_cast<QPanoDeviceCfgDlg *>(modal);
            if (!form)
                return;
            shownSerial = form->findChild<QLineEdit *>("m_editSerial")->text();
            form->findChild<QLineEdit *>("m_editName")->setText("new");
            form->findChild<QPushButton *>("m_btnSet")->click();
        },
        &list);
    // Calls the slot by its name with the index of cell (0, 1), without simulating mouse events.
    // In the same thread this is a direct call, so it returns after the form has closed. If the
    // slot were not found, shownSerial would stay empty and the next check would fail.
    QMetaObject::invokeMethod(&list, "on_m_tablePanoBs_doubleClicked", Q_ARG(QModelIndex, t->currentIndex()));
    QCOMPARE(shownSerial, QString("S1"));
    // The list is read again after the form closed.
    QCOMPARE(columnTexts(t, 2), QStringList({ "new" }));
}

void tst_QPanoBsEditDbDlg::imageFieldsOfferTheFolderWithPreview()
{
    QPanoDeviceCfgDlg form(m_api, QString(), nullptr);
    form.show();
    auto *edit = form.findChild<QLineEdit *>("m_editOfflineImg");
    auto *list = form.findChild<QComboBox *>("m_editOfflineImgList");
    auto *preview = form.findChild<QLabel *>("m_editOfflineImgPreview");
    QVERIFY(edit && list && preview);
    // The combo box is editable and its line edit bears the field's object name, so code that
    // looks up the QLineEdit, such as fillForm(), works on the same widget.
    QCOMPARE(list->lineEdit(), edit);
    QStringList offered;
    for (int i = 0; i < list->count(); ++i)
        offered << list->itemText(i);
    // Images in subfolders are offered with their relative path, and the list is sorted.
    QCOMPARE(offered, QStringList({ "maint.png", "off.png", "on.png", "site\\on.png" }));
    QVERIFY(!list->itemIcon(1).isNull());
    // A new station starts with empty fields, not with the list's first image.
    QCOMPARE(edit->text(), QString());

    // Index 3 is site\on.png, the cyan image.
    list->setCurrentIndex(3);
    QCOMPARE(edit->text(), QString("site\\on.png"));
    const QImage shown = preview->pixmap(Qt::ReturnByValue).toImage();
    // The centre pixel is sampled because scaling can blend colours near the edges.
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::cyan));
    // Typing stays possible; a name without a file is flagged at once.
    edit->setText("gone.png");
    QCOMPARE(preview->toolTip(), QStringLiteral("全景图片目录中没有图片“gone.png”"));
    QVERIFY(edit->styleSheet().contains("color"));
    edit->setText("off.png");
    QCOMPARE(preview->toolTip(), QString("off.png"));
    // Naming an existing file again must remove the warning style completely.
    QCOMPARE(edit->styleSheet(), QString());
    // Typed names are not added to the list, so it still holds the four images.
    QCOMPARE(list->count(), 4);

    // An edited station shows its stored names.
    QCOMPARE(m_api->AddPanoBs("S9", 1, 2, 3, 4, "on.png", "off.png", "maint.png", PANO_DEV_USE_NORMAL, ""), 0);
    QPanoDeviceCfgDlg edited(m_api, "S9", nullptr);
    QCOMPARE(edited.findChild<QLineEdit *>("m_editMaintenanceImg")->text(), QString("maint.png"));
    // The preview has to follow stored names too, not just names typed or picked.
    QCOMPARE(edited.findChild<QLabel *>("m_editMaintenanceImgPreview")->toolTip(), QString("maint.png"));
}

void tst_QPanoBsEditDbDlg::missingImageIsFlaggedBeforeSaving_data()
{
    QTest::addColumn<QString>("offlineImage");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("saved");
    // NoButton is a filler, as no box is expected in this row.
    QTest::newRow("present: no question") << "off.png" << QMessageBox::NoButton << false << true;
    QTest::newRow("missing, kept anyway") << "later.png" << QMessageBox::Yes << true << true;
    QTest::newRow("missing, declined") << "later.png" << QMessageBox::No << true << false;
}

void tst_QPanoBsEditDbDlg::missingImageIsFlaggedBeforeSaving()
{
    QFETCH(QString, offlineImage);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, asks);
    QFETCH(bool, saved);
    QPanoDeviceCfgDlg form(m_api, QString(), nullptr);
    QMap<QString, QString> values = completeForm();
    values["m_editOfflineImg"] = offlineImage;
    fillForm(form, values);
    form.show();
    QString asked;
    // Without an expected question no helper is armed: its timer would run on into later rows and
    // tests and act on their windows with captures that no longer exist.
    if (asks) {
        whenModal(
            [&](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                if (!box)
                    return;
                asked = box->text();
                box->button(answer)->click();
            },
            &form);
    }
    form.findChild<QPushButton *>("m_btnSet")->click();
    // The question names the missing file and leaves out those that exist.
    if (asks)
        QVERIFY2(asked.contains("later.png") && !asked.contains("on.png"), qPrintable(asked));
    QCOMPARE(m_api->getPanoAllBsSrial(), saved ? QStringList({ "S1" }) : QStringList());
    // The form closes when the station is saved; after a declined question it stays open for
    // correction.
    QCOMPARE(form.isVisible(), !saved);
    if (saved)
        QVERIFY(m_api->getPanoBsOfflineImagePath("S1").endsWith(offlineImage));
}

void tst_QPanoBsEditDbDlg::serialFieldShowsTheWholeSerial()
{
    // Twenty-four digits, long enough to show a field that is too narrow.
    const QString serial = QStringLiteral("880012345678901234567890");
    QCOMPARE(m_api->AddPanoBs(serial, 1, 2, 3, 4, "on.png", "off.png", "maint.png", PANO_DEV_USE_NORMAL, ""), 0);
    QPanoDeviceCfgDlg form(m_api, serial, nullptr);
    form.show();
    // The width measured below is meaningful only after the layout has given the field its real
    // size.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *edit = form.findChild<QLineEdit *>("m_editSerial");
    QCOMPARE(edit->text(), serial);
    // The room for text inside the frame and its margins holds all 24 digits.
    QStyleOptionFrame option;
    option.initFrom(edit);
    // Asks the style for the area inside the frame, because frame width differs between styles.
    const QRect inner = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // Four pixels are deducted for the margins around the text. With a text 170 px wide, for
    // example, an inner width of 174 passes and 173 fails.
    QVERIFY2(
        inner.width() - 4 >= edit->fontMetrics().horizontalAdvance(serial),
        qPrintable(QString("%1 px for %2 px").arg(inner.width()).arg(edit->fontMetrics().horizontalAdvance(serial))));
}

// Supplies main() with the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_QPanoBsEditDbDlg)
#include "tst_QPanoBsEditDbDlg.moc"
