#include "VelHalApi.h"
#include "history/QSiteImportDlg.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"
#include "settings/SettingsStore.h"
#include "support/FakeClock.h"
#include "support/NetNsTestMain.h"
#include "support/SettingsAppDir.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

// The import preview of a stranger's site file over a real application directory and recording index: what
// can delete recordings or stop recording is unticked and red with what it would do, and applies only after
// a second yes.
class tst_QSiteImportDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void settingsThatDeleteRecordingsAreUntickedAndRed();
    void mapPlacesShowTheStationsName();
    void riskyLineNeedsASecondYes_data();
    void riskyLineNeedsASecondYes();

private:
    // The first table row of an object's line.
    int rowOf(const QSiteImportDlg &dlg, const QString &object) const;
    QString writeStrangerFile();

    std::unique_ptr<SettingsAppDir> m_dir;
    std::unique_ptr<VelHalApi> m_api;
    FakeClock m_clock { QDateTime::currentDateTime() };
    QStringList m_recordings;
};

void tst_QSiteImportDlg::init()
{
    m_dir = std::make_unique<SettingsAppDir>();
    QVERIFY(m_dir->isValid());
    m_api = std::make_unique<VelHalApi>();
    QCOMPARE(m_api->VelHalInitial(), 0);
    m_api->setStorageClock(&m_clock);
    m_api->setFreeSpaceReader([] { return 100LL * 1073741824; });
    // Two recordings of half an hour, 5 and 6 days old (sparse files), and one of today.
    QRecordDb seed("tst-seed");
    QCOMPARE(seed.OpenDb(), 0);
    m_recordings.clear();
    for (int age : { 0, 5, 6 }) {
        const QString time = QRecordPath::indexTime(m_clock.localNow().addDays(-age).addSecs(-60));
        const QString file = QRecordPath::filePath(17, 0, 1, age, time);
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(32000 * 1800));
        QCOMPARE(seed.insertItem(17, 0, 1, age, time.toUtf8().constData()), 0);
        m_recordings << file;
    }
    m_api->checkStorageNow();
}

void tst_QSiteImportDlg::cleanup()
{
    m_api.reset();
    m_dir.reset();
}

int tst_QSiteImportDlg::rowOf(const QSiteImportDlg &dlg, const QString &object) const
{
    for (int r = 0; r < dlg.table()->rowCount(); ++r) {
        // A setting or a device is shown by its label or name beside its key or serial.
        const QString text = dlg.table()->item(r, 2)->text();
        if (text == object || text.endsWith(QStringLiteral("（%1）").arg(object)))
            return r;
    }
    return -1;
}

QString tst_QSiteImportDlg::writeStrangerFile()
{
    QJsonObject root = QJsonDocument::fromJson(m_api->siteFile()).object();
    QJsonObject settings = root["settings"].toObject();
    settings["recording/retentionDays"] = "1";
    settings["recording/maxPathsTotal"] = "1";
    settings["ui/language"] = "en";
    root["settings"] = settings;
    const QString path = m_dir->filePath("\\stranger.json");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(QJsonDocument(root).toJson());
    return path;
}

void tst_QSiteImportDlg::settingsThatDeleteRecordingsAreUntickedAndRed()
{
    QSiteImportDlg dlg(m_api.get(), 1000);
    QVERIFY2(dlg.loadFile(writeStrangerFile()), qPrintable(dlg.lastError()));
    const QTableWidget *t = dlg.table();
    const int retention = rowOf(dlg, "recording/retentionDays");
    const int paths = rowOf(dlg, "recording/maxPathsTotal");
    const int language = rowOf(dlg, "ui/language");
    QVERIFY(retention >= 0 && paths >= 0 && language >= 0);
    QCOMPARE(t->item(retention, 0)->checkState(), Qt::Unchecked);
    QCOMPARE(t->item(paths, 0)->checkState(), Qt::Unchecked);
    QCOMPARE(t->item(language, 0)->checkState(), Qt::Checked);
    QCOMPARE(t->item(retention, 2)->text(), QString("录音文件保留天数（recording/retentionDays）"));
    QCOMPARE(t->item(language, 2)->text(), QString("界面语言（ui/language）"));
    // What it would do, counted from the index, in the state column; the line in red.
    QCOMPARE(t->item(retention, 3)->text(), QString("将删除 2 条录音，共 1.0 小时（24 小时宽限期后）"));
    QVERIFY2(t->item(paths, 3)->text().contains("最多同时录 1 路"), qPrintable(t->item(paths, 3)->text()));
    const QColor red(208, 16, 16);
    for (int c = 1; c < t->columnCount() - 1; ++c) {
        QCOMPARE(t->item(retention, c)->foreground().color(), red);
        QVERIFY(t->item(language, c)->foreground().color() != red);
    }
}

// A station the file places on the map is named beside its serial, never shown as a bare serial.
void tst_QSiteImportDlg::mapPlacesShowTheStationsName()
{
    QJsonObject root = QJsonDocument::fromJson(m_api->siteFile()).object();
    QJsonArray placements = root["placements"].toArray();
    placements.append(QJsonObject { { "serial", "0A0B0C0D0E0F101112131499" },
                                    { "x", 10 },
                                    { "y", 20 },
                                    { "width", 64 },
                                    { "height", 64 },
                                    { "onlineImage", "bs_online.png" },
                                    { "offlineImage", "bs_offline.png" },
                                    { "maintenanceImage", "bs_maintenance.png" },
                                    { "useStatus", 1 },
                                    { "name", "舞台左" } });
    root["placements"] = placements;
    const QString path = m_dir->filePath("\\placed.json");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(root).toJson());
    f.close();
    QSiteImportDlg dlg(m_api.get(), 1000);
    QVERIFY2(dlg.loadFile(path), qPrintable(dlg.lastError()));
    const int placed = rowOf(dlg, "0A0B0C0D0E0F101112131499");
    QVERIFY(placed >= 0);
    QCOMPARE(dlg.table()->item(placed, 2)->text(), QString("舞台左（0A0B0C0D0E0F101112131499）"));
}

void tst_QSiteImportDlg::riskyLineNeedsASecondYes_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("declined") << false;
    QTest::newRow("confirmed") << true;
}

void tst_QSiteImportDlg::riskyLineNeedsASecondYes()
{
    QFETCH(bool, yes);
    QSiteImportDlg dlg(m_api.get(), 1000);
    dlg.show();
    QVERIFY2(dlg.loadFile(writeStrangerFile()), qPrintable(dlg.lastError()));
    QVERIFY(dlg.setSelected("recording/retentionDays", true));
    dlg.apply();
    // Nothing is applied while the question is open, not even the harmless line.
    auto *box = dlg.findChild<QMessageBox *>("confirmRisks");
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QVERIFY2(box->text().contains("recording/retentionDays") && box->text().contains("将删除 2 条录音"),
             qPrintable(box->text()));
    QVERIFY(!box->text().contains("maxPathsTotal")); // left unticked: not asked about
    QVERIFY(!m_dir->settings()->contains("ui/language"));
    QCOMPARE(box->defaultButton()->text(), QString("不应用"));
    QPushButton *button = nullptr;
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == (yes ? QString("仍然应用") : QString("不应用")))
            button = qobject_cast<QPushButton *>(b);
    }
    QVERIFY(button);
    button->click();
    QTRY_VERIFY(!dlg.restore()->isRunning());
    QCOMPARE(m_dir->settings()->contains("recording/retentionDays"), yes);
    QCOMPARE(m_dir->settings()->contains("ui/language"), yes);
    QVERIFY(!m_dir->settings()->contains("recording/maxPathsTotal"));
    // Even when confirmed, the next check deletes nothing: the grace period runs first.
    m_api->checkStorageNow();
    for (const QString &p : m_recordings)
        QVERIFY2(QFile::exists(p), qPrintable(p));
    QCOMPARE(m_api->pendingRetention().active, yes);
}

VELMS_NETNS_TEST_MAIN(tst_QSiteImportDlg)
#include "tst_QSiteImportDlg.moc"
