#include "recording/QAutoCheckStorageSpace.h"
#include "settings/SettingsStore.h"
#include "voice/QRetentionSettingsSection.h"

#include <QLineEdit>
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
};

void tst_QRetentionSettingsSection::loadApplyAndTheWatchdogReadTheSameKeys_data()
{
    QTest::addColumn<QString>("storedDays");
    QTest::addColumn<QString>("storedGiB");
    QTest::addColumn<int>("shownDays");
    QTest::addColumn<int>("shownGiB");
    QTest::newRow("absent: off") << "" << "" << 0 << 0;
    QTest::newRow("set") << "30" << "500" << 30 << 500;
    QTest::newRow("negative: off") << "-1" << "2" << 0 << 2;
    QTest::newRow("not a number: off") << "abc" << "99999999" << 0 << 0;
}

void tst_QRetentionSettingsSection::loadApplyAndTheWatchdogReadTheSameKeys()
{
    QFETCH(QString, storedDays);
    QFETCH(QString, storedGiB);
    QFETCH(int, shownDays);
    QFETCH(int, shownGiB);
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("VelMs.ini")));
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

    days->setValue(7);
    gib->setValue(3);
    QCOMPARE(section.validate(), QString());
    section.apply(store);
    SettingsStore::setShared(&store);
    const QAutoCheckStorageSpace::Retention r = QAutoCheckStorageSpace::retentionFromSettings();
    SettingsStore::setShared(nullptr);
    QCOMPARE(r.days, 7);
    QCOMPARE(r.bytes, qint64(3) * 1024 * 1024 * 1024);
}

void tst_QRetentionSettingsSection::typedTextOutsideTheRangeIsNamed()
{
    QRetentionSettingsSection section;
    auto *days = section.findChild<QSpinBox *>(QStringLiteral("spinRetentionDays"));
    days->findChild<QLineEdit *>()->setText(QStringLiteral("99999999 天"));
    QVERIFY2(section.validate().contains(QStringLiteral("录音最多保留")), qPrintable(section.validate()));
}

QTEST_MAIN(tst_QRetentionSettingsSection)
#include "tst_QRetentionSettingsSection.moc"
