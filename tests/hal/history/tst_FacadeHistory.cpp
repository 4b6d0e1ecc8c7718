/*
 * Checks which history entries result from changes made through the facade, and what a snapshot of
 * the site contains. Each test gets a fresh application directory and a newly initialised facade,
 * makes changes and reads the entries back, newest first. Calls that change nothing must leave no
 * entry, a placement deleted and added again must appear as one change, and secret values must not
 * be readable. The facade is torn down before the directory it works in.
 */
#include "VelHalApi.h"
#include "history/QSiteHistory.h"
#include "history/SiteFile.h"
#include "settings/SettingsStore.h"
#include "support/NetNsTestMain.h"
#include "support/SettingsAppDir.h"

#include <memory>

namespace QTest {
// Field changes print as key:before>after when a comparison fails.
template<> char *toString(const FieldChange &c)
{
    // QTest releases the returned text with delete[], so it must be a copy made with qstrdup and
    // not a pointer into the temporary byte array.
    return qstrdup(QString("%1:%2>%3").arg(c.key, c.before, c.after).toUtf8().constData());
}
} // namespace QTest

// The facade records the changes made through it, with the source the caller names.
class tst_FacadeHistory : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void terminalChangesAreRecorded();
    void placementReplacedInOnePassIsOneChange();
    void recordingSwitchIsRecordedWhenItChanges();
    void settingsChangesAreRecordedWithSecretsHidden();
    void snapshotHoldsTerminalsPlacementsAndSettings();

private:
    // The empty filter selects everything. The newest entry comes first, so the tests below read
    // the list from its highest index to follow the order of the calls.
    QList<HistoryEntry> entries() const { return m_api->history()->entries({}); }
    // Declared before the facade, so that the facade is also destroyed first if cleanup() has not
    // released them.
    std::unique_ptr<SettingsAppDir> m_dir;
    std::unique_ptr<VelHalApi> m_api;
};

void tst_FacadeHistory::init()
{
    m_dir.reset(new SettingsAppDir);
    QVERIFY(m_dir->isValid());
    m_api.reset(new VelHalApi);
    QCOMPARE(m_api->VelHalInitial(), 0);
}

void tst_FacadeHistory::cleanup()
{
    m_api.reset();
    m_dir.reset();
}

void tst_FacadeHistory::terminalChangesAreRecorded()
{
    {
        // Entries made while this object lives carry its source name, which the loop at the end
        // checks for each of them.
        QSiteHistory::SourceScope scope(m_api->history(), "终端页");
        // Saving the name and adding the terminal together give a single add entry, so the five
        // calls in this block end up as three entries.
        m_api->saveTerminalInfoToDB(12, "导播");
        m_api->addTerminalToManager(12);
        m_api->setTerminalStatusByID(12, TERMINAL_CALL_SEND);
        m_api->setTerminalStatusByID(12, TERMINAL_CALL_SEND); // no change, no entry
        m_api->deleteTerminalInfoFromDB(12);
    }
    const QList<HistoryEntry> e = entries();
    QCOMPARE(e.size(), 3);
    QCOMPARE(e.at(2).kind, QString(QSiteHistory::KindTerminalAdd));
    QCOMPARE(e.at(2).changes, QList<FieldChange>({ { "name", "", "导播" } }));
    QCOMPARE(e.at(1).kind, QString(QSiteHistory::KindTerminalStatus));
    QCOMPARE(e.at(1).changes,
             QList<FieldChange>({ { "status", "4", "2" } })); // a new terminal starts sending and receiving
    QCOMPARE(e.at(0).kind, QString(QSiteHistory::KindTerminalRemove));
    QCOMPARE(e.at(0).changes, QList<FieldChange>({ { "name", "导播", "" } }));
    for (const HistoryEntry &x : e) {
        QCOMPARE(x.object, QString("12"));
        QCOMPARE(x.source, QString("终端页"));
    }
}

void tst_FacadeHistory::placementReplacedInOnePassIsOneChange()
{
    const QString serial = "0102030405060708090A0B0C";
    QCOMPARE(m_api->AddPanoBs(serial, 10, 20, 64, 48, "bs_online.png", "bs_offline.png", "bs_maintenance.png",
                              PANO_DEV_USE_NORMAL, "一号"),
             0);
    // The placement editor replaces the row: deleted and added again.
    m_api->DeletePanoBs(serial);
    QCOMPARE(m_api->AddPanoBs(serial, 30, 20, 64, 48, "bs_online.png", "bs_offline.png", "bs_maintenance.png",
                              PANO_DEV_USE_NORMAL, "一号"),
             0);
    // Ends the pass in which the row was replaced. Without it the next delete would fall into the
    // same pass as the delete and add above, and the change of x could not be told from the
    // removal.
    QCoreApplication::processEvents();
    m_api->DeletePanoBs(serial);
    // Waits with the event loop running, because a delete may only be recorded once it is clear
    // that no add follows in the same pass.
    QTRY_COMPARE(entries().size(), 3);
    const QList<HistoryEntry> e = entries();
    QCOMPARE(e.at(2).kind, QString(QSiteHistory::KindPlacementAdd));
    // An add lists every stored value apart from the serial: position, size, three images, use
    // status and name make nine.
    QCOMPARE(e.at(2).changes.size(), 9);
    QCOMPARE(e.at(1).kind, QString(QSiteHistory::KindPlacementChange));
    // Only x differs between the deleted and the added row, so the eight equal fields are left
    // out.
    QCOMPARE(e.at(1).changes, QList<FieldChange>({ { "x", "10", "30" } }));
    QCOMPARE(e.at(0).kind, QString(QSiteHistory::KindPlacementDelete));
    QCOMPARE(e.at(0).changes.first(), FieldChange({ "x", "30", "" }));
}

void tst_FacadeHistory::recordingSwitchIsRecordedWhenItChanges()
{
    m_api->openRecord();
    // Recording is already on, so this call leaves no entry and the list ends at two.
    m_api->openRecord();
    m_api->closeRecord();
    const QList<HistoryEntry> e = entries();
    QCOMPARE(e.size(), 2);
    QCOMPARE(e.at(1).changes, QList<FieldChange>({ { "recording", "0", "1" } }));
    QCOMPARE(e.at(0).changes, QList<FieldChange>({ { "recording", "1", "0" } }));
}

void tst_FacadeHistory::settingsChangesAreRecordedWithSecretsHidden()
{
    m_dir->settings()->setValue("history/retentionDays", 30);
    m_dir->settings()->setValue("history/retentionDays", 30); // unchanged
    // The third argument marks the value as secret. The entry then shows *** on both sides, even
    // though no token was stored before, so it does not reveal whether there was one.
    m_dir->settings()->setValue("api/token", "abc", true);
    const QList<HistoryEntry> e = entries();
    QCOMPARE(e.size(), 2);
    QCOMPARE(e.at(1).kind, QString(QSiteHistory::KindSettingsChange));
    // The key had no stored value in the fresh directory, so the old value is empty; the number is
    // recorded as text.
    QCOMPARE(e.at(1).changes, QList<FieldChange>({ { "history/retentionDays", "", "30" } }));
    QCOMPARE(e.at(0).changes, QList<FieldChange>({ { "api/token", "***", "***" } }));
}

void tst_FacadeHistory::snapshotHoldsTerminalsPlacementsAndSettings()
{
    m_api->saveTerminalInfoToDB(5, "导播");
    m_api->addTerminalToManager(5);
    m_api->setTerminalStatusByID(5, TERMINAL_CALL_RECV);
    m_api->AddPanoBs("0102030405060708090A0B0C", 1, 2, 3, 4, "a.png", "b.png", "c.png", PANO_DEV_USE_MAINTENANCE, "x");
    m_dir->settings()->setValue("api/token", "abc", true);
    const SiteSnapshot s = m_api->siteSnapshot();
    QCOMPARE(s.terminals.size(), 1);
    QCOMPARE(s.terminals.first().name, QString("导播"));
    QCOMPARE(s.terminals.first().status, int(TERMINAL_CALL_RECV));
    QCOMPARE(s.placements.size(), 1);
    QCOMPARE(s.placements.first().onlineImage, QString("a.png"));
    QCOMPARE(s.placements.first().useStatus, int(PANO_DEV_USE_MAINTENANCE));
    // This test does not set the key itself, so the snapshot covers more than the values written
    // above.
    QVERIFY(s.settings.contains("backup/enabled"));
    // A secret is left out of the snapshot altogether, unlike in the history, where its key
    // appears with a masked value.
    QVERIFY(!s.settings.contains("api/token"));
}

VELMS_NETNS_TEST_MAIN(tst_FacadeHistory)
#include "tst_FacadeHistory.moc"
