#include "settings/QSystemSettingsDlg.h"

#include "support/MountNs.h"
#include "common/QSettingsSection.h"

#include "settings/SettingsStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

namespace {
// A section with one field, "端口", that must be a number from 1 to 65535; apply writes it to "<name>/port".
class PortSection : public QSettingsSection
{
public:
    explicit PortSection(const QString &name)
        : m_name(name)
    {
        m_edit = new QLineEdit(this);
        (new QVBoxLayout(this))->addWidget(m_edit);
    }
    QString title() const override { return m_name; }
    void load(SettingsStore &store) override
    {
        // An absent key reads as 80, which lies inside the accepted range, so a section nobody
        // edits passes validation.
        m_edit->setText(QString::number(store.intValue(key(), 80, 1, 65535)));
        ++loads;
    }
    QString validate() const override
    {
        bool ok = false;
        const int v = m_edit->text().toInt(&ok);
        // An empty string means valid. "x" fails because toInt clears ok, while "0" parses but
        // falls below 1; both give the same message.
        return ok && v >= 1 && v <= 65535 ? QString() : QStringLiteral("端口须为 1 到 65535");
    }
    void apply(SettingsStore &store) override
    {
        // Writes without checking again, so validate must have passed first: toInt would turn "x"
        // into 0.
        store.setValue(key(), m_edit->text().toInt());
        ++applies;
    }
    QString key() const { return m_name + QStringLiteral("/port"); }
    QLineEdit *edit() const { return m_edit; }

    // Counts calls, so a test can tell one load from two and see an apply even where the store's
    // content would not show it.
    int loads = 0;
    int applies = 0;

private:
    QString m_name;
    QLineEdit *m_edit;
};
} // namespace

class tst_QSystemSettingsDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addedSectionsAreLoadedAndListed();
    void okWithAnInvalidSectionAppliesNothing_data();
    void okWithAnInvalidSectionAppliesNothing();
    void okWithEveryValidSectionAppliesAllAndCloses();
    void cancelAppliesNothing();
    void unwritableStoreAppliesNothing();

private:
    // Adds three sections and returns them in list order, so an index into the result is also the
    // dialog's section index. The pointers are good as long as the dialog lives, since the
    // sections sit in its widget tree.
    QList<PortSection *> addThree(QSystemSettingsDlg &dlg);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
};

void tst_QSystemSettingsDlg::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<SettingsStore>(m_dir->filePath("VelMs.ini"));
}

void tst_QSystemSettingsDlg::cleanup()
{
    // The store goes first because its file lies in the directory that is removed next.
    m_store.reset();
    m_dir.reset();
}

QList<PortSection *> tst_QSystemSettingsDlg::addThree(QSystemSettingsDlg &dlg)
{
    QList<PortSection *> out;
    for (const char *name : { "录音", "接口", "监控" }) {
        auto *s = new PortSection(QString::fromUtf8(name));
        dlg.addSection(s);
        out << s;
    }
    return out;
}

void tst_QSystemSettingsDlg::addedSectionsAreLoadedAndListed()
{
    // Written before the sections are added, because addSection is what loads them; the 8080 must
    // already be there.
    m_store->setValue("接口/port", 8080);
    QSystemSettingsDlg dlg(*m_store);
    const QList<PortSection *> sections = addThree(dlg);
    auto *list = dlg.findChild<QListWidget *>("listSections");
    QVERIFY(list);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(1)->text(), QString("接口"));
    QCOMPARE(dlg.currentSection(), 0);
    QCOMPARE(sections[1]->loads, 1);
    QCOMPARE(sections[1]->edit()->text(), QString("8080"));
    // This section has no stored key, so it shows the default of its own load, unaffected by its
    // neighbour's 8080.
    QCOMPARE(sections[0]->edit()->text(), QString("80"));
    // The section was created without a parent; this shows that addSection placed it inside the
    // dialog, nested at least two widgets deep.
    QCOMPARE(sections[0]->parentWidget()->parentWidget()->window(), &dlg);
}

void tst_QSystemSettingsDlg::okWithAnInvalidSectionAppliesNothing_data()
{
    QTest::addColumn<int>("bad");
    QTest::addColumn<int>("alsoBad");
    // -1 in the second column means that no other section is made invalid.
    QTest::newRow("first") << 0 << -1;
    QTest::newRow("last") << 2 << -1;
    // The first problem is the one shown.
    QTest::newRow("second and third") << 1 << 2;
}

void tst_QSystemSettingsDlg::okWithAnInvalidSectionAppliesNothing()
{
    QFETCH(int, bad);
    QFETCH(int, alsoBad);
    QSystemSettingsDlg dlg(*m_store);
    const QList<PortSection *> sections = addThree(dlg);
    // Starts from valid values everywhere, so the failures are exactly those set below.
    for (PortSection *s : sections)
        s->edit()->setText("9000");
    sections[bad]->edit()->setText("0");
    if (alsoBad >= 0)
        sections[alsoBad]->edit()->setText("x");

    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::mouseClick(dlg.findChild<QPushButton *>("btnOk"), Qt::LeftButton);

    QVERIFY2(dlg.isVisible(), "the dialog closed although a section was invalid");
    // In the "last" row sections 0 and 1 are valid and come before the bad one. Their counters
    // stay 0 only if all sections are validated before the first one is applied.
    for (PortSection *s : sections) {
        QCOMPARE(s->applies, 0);
        QVERIFY2(!m_store->contains(s->key()), qPrintable(s->key()));
    }
    // The dialog jumps from section 0 to the one with the problem. For "second and third" that is
    // index 1, and the message carries that section's title.
    QCOMPARE(dlg.currentSection(), bad);
    QCOMPARE(dlg.problem(), sections[bad]->title() + QString("：端口须为 1 到 65535"));
    QVERIFY(dlg.findChild<QLabel *>("labProblem")->isVisible());

    // Fixed, the same click applies everything and closes.
    sections[bad]->edit()->setText("9001");
    if (alsoBad >= 0)
        sections[alsoBad]->edit()->setText("9002");
    QTest::mouseClick(dlg.findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.problem(), QString());
    // The fallback is 0 and the range admits it, so a missing key would read as 0 and not as 9001.
    QCOMPARE(m_store->intValue(sections[bad]->key(), 0, 0, 65535), 9001);
}

void tst_QSystemSettingsDlg::okWithEveryValidSectionAppliesAllAndCloses()
{
    QSystemSettingsDlg dlg(*m_store);
    const QList<PortSection *> sections = addThree(dlg);
    // Gives 1000, 1001 and 1002, so a value stored under another section's key would be noticed.
    for (int i = 0; i < sections.size(); ++i)
        sections[i]->edit()->setText(QString::number(1000 + i));
    dlg.show();
    QTest::mouseClick(dlg.findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
    for (int i = 0; i < sections.size(); ++i) {
        QCOMPARE(sections[i]->applies, 1);
        QCOMPARE(m_store->intValue(sections[i]->key(), 0, 0, 65535), 1000 + i);
    }
    // What was applied is what a new store on the same file reads.
    SettingsStore reread(m_store->fileName());
    // Read through a second store while the first is still open, so the value must already have
    // been written to the file.
    QCOMPARE(reread.intValue(sections[2]->key(), 0, 0, 65535), 1002);
}

void tst_QSystemSettingsDlg::cancelAppliesNothing()
{
    QSystemSettingsDlg dlg(*m_store);
    const QList<PortSection *> sections = addThree(dlg);
    // An edit that is valid and differs from the default, so Cancel has something to discard.
    sections[0]->edit()->setText("1234");
    dlg.show();
    QTest::mouseClick(dlg.findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(sections[0]->applies, 0);
    QVERIFY(!m_store->contains(sections[0]->key()));
}

void tst_QSystemSettingsDlg::unwritableStoreAppliesNothing()
{
    // Mounting needs root, and root in turn can write past ordinary permission bits, so a
    // read-only mount is used to make the store unwritable.
    if (geteuid() != 0)
        QSKIP("mounting a read-only volume needs root");
    QString err;
    QVERIFY2(MountNs::enterPrivate(&err), qPrintable(err));
    const QString ro = m_dir->filePath("ro");
    QVERIFY(QDir().mkpath(ro));
    QVERIFY2(MountNs::mountTmpfs(ro, "size=64k", MS_RDONLY), std::strerror(errno));
    SettingsStore store(ro + "/VelMs.ini");
    QSystemSettingsDlg dlg(store);
    const QList<PortSection *> sections = addThree(dlg);
    // Called directly to see its return value. The untouched fields hold the valid 80, so the
    // refusal comes from the store and not from validation.
    QVERIFY(!dlg.applyAll());
    QVERIFY2(dlg.problem().contains(store.fileName()), qPrintable(dlg.problem()));
    for (PortSection *s : sections)
        QCOMPARE(s->applies, 0);
    // Detaches the mount at once even if something below it is still in use; the mount point lies
    // in the directory that cleanup removes.
    umount2(ro.toLocal8Bit().constData(), MNT_DETACH);
}

QTEST_MAIN(tst_QSystemSettingsDlg)
#include "tst_QSystemSettingsDlg.moc"
