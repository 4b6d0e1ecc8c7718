/*
 * Exercises a settings section built from a data directory and two buffer sizes in bytes. It
 * checks the text given for a granted against a wanted size, the directory shown, and a check box
 * that travels through load and apply of a SettingsStore. Widgets are found by object name, so
 * renaming one in the section breaks these tests.
 */
#include "settings/QGeneralSettingsSection.h"

#include "settings/SettingsStore.h"
#include "VelHalApi.h"

#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

class tst_QGeneralSettingsSection : public QObject
{
    Q_OBJECT
private slots:
    void receiveBufferText_data();
    void receiveBufferText();
    void showsTheDataDirectoryReadOnly();
    void restoreStatusRoundTrips_data();
    void restoreStatusRoundTrips();
};

void tst_QGeneralSettingsSection::receiveBufferText_data()
{
    QTest::addColumn<int>("granted");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<QString>("text");
    QTest::newRow("link not up") << 0 << 33554432 << QString("链路未启动");
    QTest::newRow("full") << 33554432 << 33554432 << QString("32 MB");
    // 212992 / 1024 = 208, so the size stays in KB; granted is below wanted, so the needed
    // 33554432 / 1048576 = 32 MB follows in brackets.
    QTest::newRow("capped at the Debian default") << 212992 << 33554432 << QString("208 KB（需要 32 MB）");
    QTest::newRow("fraction of a megabyte") << 1572864 << 33554432 << QString("1.5 MB（需要 32 MB）");
    QTest::newRow("tiny") << 512 << 1024 << QString("512 B（需要 1 KB）");
}

void tst_QGeneralSettingsSection::receiveBufferText()
{
    QFETCH(int, granted);
    QFETCH(int, wanted);
    QFETCH(QString, text);
    QCOMPARE(QGeneralSettingsSection::receiveBufferText(granted, wanted), text);
    // The same inputs go through the constructor, so the label must show exactly what the static
    // function returns.
    QGeneralSettingsSection section("/tmp", granted, wanted);
    QCOMPARE(section.findChild<QLabel *>("labReceiveBuffer")->text(), text);
}

void tst_QGeneralSettingsSection::showsTheDataDirectoryReadOnly()
{
    QGeneralSettingsSection section("/srv/录音/velms", 0, 0);
    auto *label = section.findChild<QLabel *>("labDataDir");
    QVERIFY(label);
    QCOMPARE(label->text(), QString("/srv/录音/velms"));
    // Shown as a label (selectable for copying), nothing that edits it.
    QVERIFY(!label->textInteractionFlags().testFlag(Qt::TextEditable));
}

void tst_QGeneralSettingsSection::restoreStatusRoundTrips_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("absent is on") << QString() << true;
    QTest::newRow("true") << QString("true") << true;
    QTest::newRow("false") << QString("false") << false;
    QTest::newRow("garbage falls back to on") << QString("yes please") << true;
}

void tst_QGeneralSettingsSection::restoreStatusRoundTrips()
{
    QFETCH(QString, stored);
    QFETCH(bool, loaded);
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("VelMs.ini"));
    const QString key = QLatin1String(VelHalApi::RestoreTerminalStatusesKey);
    // The null string of the first row leaves the key unwritten, which tests absence rather than
    // an empty value.
    if (!stored.isNull())
        store.setValue(key, stored);

    QGeneralSettingsSection section(dir.path(), 0, 0);
    section.load(store);
    auto *box = section.findChild<QCheckBox *>("chkRestoreTerminalStatus");
    QCOMPARE(box->isChecked(), loaded);

    // Flipping the box gives apply a change to write.
    box->setChecked(!loaded);
    section.apply(store);
    SettingsStore reread(store.fileName());
    // The fallback is the old value, so a key that apply did not write would fail this comparison.
    QCOMPARE(reread.boolValue(key, loaded), !loaded);
}

QTEST_MAIN(tst_QGeneralSettingsSection)
#include "tst_QGeneralSettingsSection.moc"
