/*
 * Follows the recording limits from stored text through the settings page and back to what the
 * storage check reads. One test loads, edits, validates and applies both limits, then reads them
 * through the shared store; another leaves text beyond the range in an editor and expects validate
 * to report it. The last one runs the real library in a scratch directory with a fake clock, lets
 * a lowered limit wait and cancels it. Because the shared store is a pointer to a local object, it
 * has to be set back to null before that object goes.
 */
#include "VelHalApi.h"
#include "recording/QAutoCheckStorageSpace.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"
#include "settings/SettingsStore.h"
#include "support/FakeClock.h"
#include "support/NetNsTestMain.h"
#include "support/TestAppDir.h"
#include "voice/QRetentionSettingsSection.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// The retention section writes what the watchdog reads, and a bad hand-edited value shows as off.
class tst_QRetentionSettingsSection : public QObject
{
    Q_OBJECT
private slots:
    void loadApplyAndTheWatchdogReadTheSameKeys_data();
    void loadApplyAndTheWatchdogReadTheSameKeys();
    void typedTextOutsideTheRangeIsNamed();
    void waitingLoweringIsShownAndCancelled();
};

void tst_QRetentionSettingsSection::loadApplyAndTheWatchdogReadTheSameKeys_data()
{
    QTest::addColumn<QString>("storedDays");
    QTest::addColumn<QString>("storedGiB");
    QTest::addColumn<int>("shownDays");
    QTest::addColumn<int>("shownGiB");
    QTest::newRow("absent: off") << ""
                                 << "" << 0 << 0;
    QTest::newRow("set") << "30"
                         << "500" << 30 << 500;
    QTest::newRow("negative: off") << "-1"
                                   << "2" << 0 << 2;
    // A number beyond the range shows 0, the same as text that is no number; it is not clamped to
    // the maximum.
    QTest::newRow("not a number: off") << "abc"
                                       << "99999999" << 0 << 0;
}

void tst_QRetentionSettingsSection::loadApplyAndTheWatchdogReadTheSameKeys()
{
    QFETCH(QString, storedDays);
    QFETCH(QString, storedGiB);
    QFETCH(int, shownDays);
    QFETCH(int, shownGiB);
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("VelMs.ini")));
    // An empty column leaves the key out of the store, which is a different case from a key
    // holding bad text.
    if (!storedDays.isEmpty())
        store.setValue(QStringLiteral("recording/retentionDays"), storedDays);
    if (!storedGiB.isEmpty())
        store.setValue(QStringLiteral("recording/retentionGiB"), storedGiB);

    QRetentionSettingsSection section;
    QCOMPARE(section.title(), QStringLiteral("录音保留"));
    section.load(store);
    auto *days = section.findChild<QSpinBox *>(QStringLiteral("spinRetentionDays"));
    auto *gib = section.findChild<QSpinBox *>(QStringLiteral("spinRetentionGiB"));
    QCOMPARE(days->value(), shownDays);
    QCOMPARE(gib->value(), shownGiB);
    QCOMPARE(days->text(), shownDays == 0 ? QStringLiteral("不限") : QStringLiteral("%1 天").arg(shownDays));

    // 7 and 3 differ from the shown values of every row, so the result below can come only from
    // apply.
    days->setValue(7);
    gib->setValue(3);
    QCOMPARE(section.validate(), QString());
    section.apply(store);
    // retentionFromSettings takes no store, so this one is shared for the call and withdrawn
    // before the comparisons, which return from the function when they fail.
    SettingsStore::setShared(&store);
    const QAutoCheckStorageSpace::Retention r = QAutoCheckStorageSpace::retentionFromSettings();
    SettingsStore::setShared(nullptr);
    QCOMPARE(r.days, 7);
    // 3 GiB is 3221225472 bytes, more than a 32-bit int holds, so the first factor is widened
    // before multiplying.
    QCOMPARE(r.bytes, qint64(3) * 1024 * 1024 * 1024);
}

void tst_QRetentionSettingsSection::typedTextOutsideTheRangeIsNamed()
{
    QRetentionSettingsSection section;
    auto *days = section.findChild<QSpinBox *>(QStringLiteral("spinRetentionDays"));
    // The text goes straight into the inner editor, because setValue would force the number into
    // the range.
    days->findChild<QLineEdit *>()->setText(QStringLiteral("99999999 天"));
    QVERIFY2(section.validate().contains(QStringLiteral("录音最多保留")), qPrintable(section.validate()));
}

void tst_QRetentionSettingsSection::waitingLoweringIsShownAndCancelled()
{
    TestAppDir app;
    QVERIFY(app.isValid());
    SettingsStore store(app.filePath(QStringLiteral("\\VelMs.ini")));
    SettingsStore::setShared(&store);
    // Declared between the store and the library: on any return the library is destroyed first,
    // then the pointer is cleared, and the store goes last.
    const auto unshare = qScopeGuard([] { SettingsStore::setShared(nullptr); });
    store.setValue(QStringLiteral("backup/enabled"), false);
    FakeClock clock(QDateTime::currentDateTime());
    VelHalApi api;
    QCOMPARE(api.VelHalInitial(), 0);
    api.setStorageClock(&clock);
    api.setFreeSpaceReader([] { return 100LL * 1073741824; });
    QRecordDb seed("tst-seed");
    QCOMPARE(seed.OpenDb(), 0);
    const QString time = QRecordPath::indexTime(clock.localNow().addDays(-5));
    const QString file = QRecordPath::filePath(17, 0, 1, 2, time);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile f(file);
    // One hour at 32000 bytes a second is 115200000 bytes, which the page later shows as 1.0 小时.
    QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(32000 * 3600));
    f.close();
    QCOMPARE(seed.insertItem(17, 0, 1, 2, time.toUtf8().constData()), 0);
    api.checkStorageNow();

    QRetentionSettingsSection section(&api);
    section.load(store);
    auto *pending = section.findChild<QLabel *>(QStringLiteral("labRetentionPending"));
    auto *cancel = section.findChild<QPushButton *>(QStringLiteral("btnCancelRetentionLowering"));
    QVERIFY(pending && cancel);
    QVERIFY(pending->isHidden() && cancel->isHidden());
    QCOMPARE(section.findChild<QSpinBox *>(QStringLiteral("spinRetentionGraceHours"))->value(), 24);

    // The limit goes from none to one day, so the recording of five days ago falls outside it.
    store.setValue(QStringLiteral("recording/retentionDays"), 1);
    api.checkStorageNow();
    QVERIFY(!pending->isHidden() && !cancel->isHidden());
    QVERIFY2(pending->text().contains(QStringLiteral("将删除 1 条录音，共 1.0 小时")), qPrintable(pending->text()));

    cancel->click();
    QVERIFY(pending->isHidden());
    QCOMPARE(store.intValue(QStringLiteral("recording/retentionDays"), -1, 0, 36500), 0);
    QCOMPARE(section.findChild<QSpinBox *>(QStringLiteral("spinRetentionDays"))->value(), 0);
    // 48 hours is twice the 24 hours of grace, so a lowering that was still waiting would have
    // come due.
    clock.advance(48 * 3600 * 1000LL);
    api.checkStorageNow();
    QVERIFY(QFile::exists(file));
}

VELMS_NETNS_TEST_MAIN(tst_QRetentionSettingsSection)
#include "tst_QRetentionSettingsSection.moc"
