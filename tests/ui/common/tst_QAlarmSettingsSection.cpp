/*
 * Stores one raw value under two keys, loads the section from that file and checks what its two
 * spin boxes show, then changes both, applies them and reads the file's values through a second
 * store. The two settings get the same input but have different defaults, 60 and 0, so mixing up
 * the keys or the defaults shows.
 */
#include "common/QAlarmListDlg.h"
#include "common/QAlarmSettingsSection.h"
#include "settings/SettingsStore.h"

#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// The section shows what the alarm list reads and writes what the operator chose.
class tst_QAlarmSettingsSection : public QObject
{
    Q_OBJECT
private slots:
    void loadsWhatTheListReadsAndApplies_data();
    void loadsWhatTheListReadsAndApplies();
};

void tst_QAlarmSettingsSection::loadsWhatTheListReadsAndApplies_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("shownOff"); // the same value stored for the recording-off alarm
    QTest::newRow("nothing stored: the defaults") << QVariant() << 60 << 0;
    QTest::newRow("stored 15") << QVariant(15) << 15 << 15;
    QTest::newRow("stored 0") << QVariant(0) << 0 << 0;
    // The value is not cut to the maximum: the setting falls back to its default.
    QTest::newRow("beyond the range: the defaults") << QVariant(5000) << 60 << 0;
    QTest::newRow("not a number: the defaults") << QVariant("soon") << 60 << 0;
}

void tst_QAlarmSettingsSection::loadsWhatTheListReadsAndApplies()
{
    QFETCH(QVariant, stored);
    QFETCH(int, shown);
    QFETCH(int, shownOff);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("VelMs.ini"));
    if (stored.isValid()) {
        // Written past SettingsStore, so that values out of range or not numeric get into the
        // file. The object is destroyed at the end of the block, which saves the values before the
        // store opens the file.
        QSettings raw(ini, QSettings::IniFormat);
        raw.setValue(QLatin1String(QAlarmListDlg::ClearedKeepKey), stored);
        raw.setValue(QLatin1String(QAlarmSettingsSection::RecordingOffAlarmKey), stored);
    }
    SettingsStore store(ini);
    QAlarmSettingsSection section;
    section.load(store);
    auto *spin = section.findChild<QSpinBox *>(QStringLiteral("spinClearedKeep"));
    QVERIFY(spin);
    QCOMPARE(spin->value(), shown);
    // The operator cannot enter more than the list accepts.
    QCOMPARE(spin->maximum(), QAlarmListDlg::MaxClearedKeepMinutes);
    auto *off = section.findChild<QSpinBox *>(QStringLiteral("spinRecordingOffAlarm"));
    QVERIFY(off);
    QCOMPARE(off->value(), shownOff);
    spin->setValue(90);
    off->setValue(30);
    section.apply(store);
    // A new store on the same path shows what was saved and not what the first one holds. The -1
    // passed below lies outside the range, so it cannot be taken for 90 or 30.
    SettingsStore reread(ini);
    QCOMPARE(reread.intValue(QLatin1String(QAlarmListDlg::ClearedKeepKey), -1, 0, QAlarmListDlg::MaxClearedKeepMinutes),
             90);
    QCOMPARE(reread.intValue(QLatin1String(QAlarmSettingsSection::RecordingOffAlarmKey), -1, 0,
                             QAlarmSettingsSection::MaxRecordingOffAlarmMinutes),
             30);
}

QTEST_MAIN(tst_QAlarmSettingsSection)
#include "tst_QAlarmSettingsSection.moc"
