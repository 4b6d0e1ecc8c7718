#include "settings/SettingsStore.h"
#include "voice/QBoundsSettingsSection.h"

#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// The bounds section writes the keys the library reads at start; a bad hand-edited value shows the default.
class tst_QBoundsSettingsSection : public QObject
{
    Q_OBJECT
private slots:
    void storedValuesAreShownAndWrittenBack_data();
    void storedValuesAreShownAndWrittenBack();
    void pathsPerStationAboveTheTotalIsNamed();
};

void tst_QBoundsSettingsSection::storedValuesAreShownAndWrittenBack_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<int>>("shown"); // per station, total, floor MiB, stations, gathering ms
    QTest::newRow("absent: defaults") << "" << QList<int> { 32, 512, 0, 1000, 1000 };
    QTest::newRow("set") << "40" << QList<int> { 40, 40, 40, 40, 40 };
    QTest::newRow("out of range: defaults") << "-3" << QList<int> { 32, 512, 0, 1000, 1000 };
    QTest::newRow("not a number: defaults") << "many" << QList<int> { 32, 512, 0, 1000, 1000 };
}

void tst_QBoundsSettingsSection::storedValuesAreShownAndWrittenBack()
{
    QFETCH(QString, stored);
    QFETCH(QList<int>, shown);
    const QStringList keys { "recording/maxPathsPerStation", "recording/maxPathsTotal", "recording/freeSpaceFloorMiB",
                             "registry/maxStations", "recording/gatherMs" };
    const QStringList spins { "spinPathsPerStation", "spinPathsTotal", "spinFloorMiB", "spinMaxStations",
                              "spinGatherMs" };
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("VelMs.ini")));
    if (!stored.isEmpty()) {
        for (const QString &k : keys)
            store.setValue(k, stored);
    }
    QBoundsSettingsSection section;
    section.load(store);
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(section.findChild<QSpinBox *>(spins[i])->value(), shown[i]);
    QCOMPARE(section.validate(), QString());

    for (int i = 0; i < keys.size(); ++i)
        section.findChild<QSpinBox *>(spins[i])->setValue(shown[i] + 1);
    section.apply(store);
    SettingsStore reread(dir.filePath(QStringLiteral("VelMs.ini")));
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(reread.intValue(keys[i], -1, 0, 1 << 30), shown[i] + 1);
}

void tst_QBoundsSettingsSection::pathsPerStationAboveTheTotalIsNamed()
{
    QBoundsSettingsSection section;
    section.findChild<QSpinBox *>("spinPathsTotal")->setValue(10);
    section.findChild<QSpinBox *>("spinPathsPerStation")->setValue(11);
    QVERIFY2(section.validate().contains(QStringLiteral("每台设备")), qPrintable(section.validate()));
}

QTEST_MAIN(tst_QBoundsSettingsSection)
#include "tst_QBoundsSettingsSection.moc"
