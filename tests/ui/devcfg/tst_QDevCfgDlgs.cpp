/*
 * Opens the five configuration dialogs on a fake link and compares what they show and send with a
 * known record. A test puts a record into m_link.store under Serial, builds the dialog, which
 * shows the stored values at once, works its widgets by object name and reads the outcome from
 * m_link.sent. The record has to be stored before the dialog is built. Qt Test calls init() before
 * each data row, so a row starts with an empty link and a new application directory holding the
 * switcher catalogue.
 */
#include "DevCfgTestSupport.h"

#include "devcfg/QBsCfgDlg.h"
#include "devcfg/QCtCfgDlg.h"
#include "devcfg/QDtCfgDlg.h"
#include "devcfg/QIfCfgDlg.h"
#include "devcfg/QRpCfgDlg.h"
#include "support/TestAppDir.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextCodec>
#include <QtTest>

#include <arpa/inet.h>

#include <memory>

namespace {

// Used both as the key of the stored record and, converted to QString, as the serial handed to the
// dialogs. The two have to stay the same, or a dialog would look for a record that the test did
// not store.
const QByteArray Serial = "0123456789ABCDEF01234567";

// A record with a distinct value in every field, and a tail pattern, so that any field a dialog writes
// wrongly or forgets to keep shows up.
BS_CONFIG recordIn(int devType)
{
    BS_CONFIG c;
    // Clearing the whole struct first gives a defined value to whatever the assignments below do
    // not set.
    std::memset(&c, 0, sizeof c);
    c.Version = 16909060;
    c.DevID = 123456;
    c.DevIDSum = 654321;
    c.DevType = devType;
    c.ScenarioType = 2;
    c.SilenceThreshold = 3;
    c.SilenceSuppress = 7;
    c.TallyType = 9;
    c.TallyGpioType = 0;
    c.DhcpEnable = 1;
    c.Channel = 12;
    c.CallMagic = 123456789;
    c.ZoneMagic = 42;
    c.WirelessRepeat = 1;
    c.RunningMode = 1;
    c.JBDepth = 60;
    c.GroupModeInitial = 1;
    c.NwTallyEnable = 1;
    c.NetworkSync = 1;
    c.IPAddress = inet_addr("10.77.0.2");
    c.Netmask = inet_addr("255.255.255.0");
    c.Gateway = inet_addr("10.77.0.1");
    c.ManagerIp = inet_addr("10.77.0.9");
    c.AtemIp = inet_addr("10.77.0.50");
    c.AtemPort = 9910;
    // Model 2 of brand 1 presets tally type 5 and 25-pin type 1; the device holds 9 and 0.
    c.SwitcherBand = 1;
    c.SwitcherModel = 2;
    c.Proxy = inet_addr("10.77.0.11");
    c.Proxy2 = inet_addr("10.77.0.12");
    c.Proxy3 = inet_addr("10.77.0.13");
    c.BmdTallyExt = 2;
    c.GroupId = 3;
    c.LocalId = 7;
    // The cast keeps the low byte, so the pattern runs 1, 8, 15 and so on up to 253 at index 36,
    // then goes on with 4 (260 - 256). Neighbouring bytes always differ, so a tail that comes back
    // zeroed or shifted by a byte fails the memcmp in differences().
    for (size_t i = 0; i < sizeof c.Reserved; ++i)
        c.Reserved[i] = static_cast<uint8_t>(i * 7 + 1);
    return c;
}

// Turns the short kind used in the data tables into the device type stored in the record. An
// unknown kind gives -1 here and a null dialog in makeDialog(), so a new dialog has to be entered
// in both functions.
int typeOf(const QString &kind)
{
    static const QMap<QString, int> types = { { "bs", DEV_TYPE_BS },
                                              { "rp", DEV_TYPE_RP },
                                              { "ct", DEV_TYPE_CT },
                                              { "dt", DEV_TYPE_DT },
                                              { "if", DEV_TYPE_IF } };
    return types.value(kind, -1);
}

// The caller owns the returned dialog, and the tests put it into a unique_ptr at once. The link is
// the fixture's m_link, which outlives the dialogs because they are locals of the test functions.
QDevCfgDlgBase *makeDialog(const QString &kind, QDevCfgLink *link)
{
    const QString serial = QString::fromLatin1(Serial);
    if (kind == "bs")
        return new QBsCfgDlg(serial, nullptr, link);
    if (kind == "rp")
        return new QRpCfgDlg(serial, nullptr, link);
    if (kind == "ct")
        return new QCtCfgDlg(serial, nullptr, link);
    if (kind == "dt")
        return new QDtCfgDlg(serial, nullptr, link);
    if (kind == "if")
        return new QIfCfgDlg(serial, nullptr, link);
    return nullptr;
}

// "name=value": a combo box takes the value as its index, a line edit is retyped key by key (through its
// validator).
void applyEdit(QDialog *dlg, const QString &edit)
{
    // Splitting at the first equals sign leaves everything behind it as the value, which may be
    // empty. "editChannel=" therefore clears the field and types nothing, which is how the rows
    // for emptied fields work.
    const QString name = edit.section(QLatin1Char('='), 0, 0);
    const QString value = edit.section(QLatin1Char('='), 1);
    if (auto *comb = dlg->findChild<QComboBox *>(name)) {
        // Setting the index emits the change signal when the index differs, so a brand or model
        // edit also triggers its presets. Edits are applied in list order: a tally type has to
        // come after the model in a row, or the model's preset would overwrite it.
        comb->setCurrentIndex(value.toInt());
    } else if (auto *line = dlg->findChild<QLineEdit *>(name)) {
        // The old text has to go first, because the validator judges the whole text after each
        // key. Typing 7 behind a stored 42 would be judged as 427.
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, value);
    } else {
        // QFAIL marks the row as failed and returns from this helper alone; the calling test
        // carries on with its next statement.
        QFAIL(qPrintable("no widget " + name));
    }
}

// "Field=value": a value with dots is a dotted address.
void applyChange(BS_CONFIG &cfg, const QString &change)
{
    const QString name = change.section(QLatin1Char('='), 0, 0);
    const QString value = change.section(QLatin1Char('='), 1);
    uint32_t *field = configField(cfg, name);
    QVERIFY2(field, qPrintable("no field " + name));
    *field = value.contains(QLatin1Char('.')) ? inet_addr(value.toLatin1().constData())
                                              : static_cast<uint32_t>(value.toLongLong());
}

// Gives a widget's state in the notation applyEdit() takes: the index for a combo box, the text
// for a line edit. A combo box without a selection gives -1. A missing widget gives a marker text
// instead of a null access, so the comparison in the test fails and names the widget.
QString widgetValue(QDialog *dlg, const QString &name)
{
    if (auto *comb = dlg->findChild<QComboBox *>(name))
        return QString::number(comb->currentIndex());
    if (auto *line = dlg->findChild<QLineEdit *>(name))
        return line->text();
    return QStringLiteral("<no widget %1>").arg(name);
}

// Names every field that differs, so a failure says what was sent wrongly.
QString differences(const BS_CONFIG &got, const BS_CONFIG &want)
{
    QStringList diffs;
    // configField() is handed a modifiable record, so the lookups work on copies and leave the
    // const arguments alone.
    BS_CONFIG g = got;
    BS_CONFIG w = want;
    // The names have to be ones configField() knows, because its result is dereferenced straight
    // away. A member added to the record is compared once its name is listed here; until then a
    // wrong value in it would go unnoticed.
    for (const char *f :
         { "Version",         "DevID",          "DevIDSum",      "DevType",    "ScenarioType",     "SilenceThreshold",
           "SilenceSuppress", "TallyType",      "TallyGpioType", "DhcpEnable", "Channel",          "CallMagic",
           "ZoneMagic",       "WirelessRepeat", "RunningMode",   "JBDepth",    "GroupModeInitial", "NwTallyEnable",
           "NetworkSync",     "IPAddress",      "Netmask",       "Gateway",    "ManagerIp",        "AtemIp",
           "AtemPort",        "SwitcherBand",   "SwitcherModel", "Proxy",      "Proxy2",           "Proxy3",
           "BmdTallyExt",     "GroupId",        "LocalId" }) {
        const uint32_t a = *configField(g, f);
        const uint32_t b = *configField(w, f);
        if (a != b)
            diffs << QStringLiteral("%1: sent %2, expected %3").arg(f).arg(qint32(a)).arg(qint32(b));
    }
    // The tail is compared as raw bytes and reported once, without the position. No dialog here
    // has a widget for it, so any difference means the dialog did not carry the stored record
    // over.
    if (std::memcmp(got.Reserved, want.Reserved, sizeof got.Reserved) != 0)
        diffs << QStringLiteral("reserved tail changed");
    return diffs.join(QStringLiteral("; "));
}

} // namespace

// Each test slot builds its own dialog, and what the slots share is the directory and the link
// below. A slot with a _data partner runs once for each row of that partner, and the column names
// and types in the two have to match, since QFETCH looks them up by name at run time.
class tst_QDevCfgDlgs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showsStoredValues_data();
    void showsStoredValues();
    void writesBackExactlyTheShownFields_data();
    void writesBackExactlyTheShownFields();
    void badFieldIsNamedFocusedAndNothingSent_data();
    void badFieldIsNamedFocusedAndNothingSent();
    void firstBadFieldInTableOrderIsNamed();
    void storedValueOutsideTheRangeGoesBackAsItCame_data();
    void storedValueOutsideTheRangeGoesBackAsItCame();
    void tabOrderFollowsTheFieldsTopDown_data();
    void tabOrderFollowsTheFieldsTopDown();
    void enterAppliesEscapeCloses_data();
    void enterAppliesEscapeCloses();
    void nameComesFromTheNameTable_data();
    void nameComesFromTheNameTable();
    void closeSendsNothing_data();
    void closeSendsNothing();
    void valueListsOfTheComboBoxes_data();
    void valueListsOfTheComboBoxes();
    void validatorsOfTheFields_data();
    void validatorsOfTheFields();
    void brandAndModelReactions_data();
    void brandAndModelReactions();
    void withoutCatalogueBrandAndModelAreSentAsMinusOne_data();
    void withoutCatalogueBrandAndModelAreSentAsMinusOne();
    void draggedByAFreeSpot();

private:
    // Held by pointer so that each row can have a directory of its own: init() makes it and
    // cleanup() destroys it. Files that one row writes or removes there, such as the name table or
    // the catalogue, do not reach the next row.
    std::unique_ptr<TestAppDir> m_appDir;
    FakeLink m_link;
};

// A failed QVERIFY in here makes Qt Test skip the test function for that row, so no test runs with
// a half-prepared directory.
void tst_QDevCfgDlgs::init()
{
    // reset() builds the new object before it deletes the old one. Since cleanup() has already
    // emptied the pointer, two directories do not exist at the same time.
    m_appDir.reset(new TestAppDir(TestAppDir::WithoutDatabase));
    QVERIFY(QDir().mkpath(m_appDir->path() + "/config"));
    // The file name is the one the dialogs look for: the test without a catalogue removes this
    // very file and then expects its name in a tool tip. The brand and model lists the other tests
    // expect come from the text written here.
    QFile catalogue(m_appDir->path() + "/config/TallyCfg-v2-HX720.txt");
    QVERIFY(catalogue.open(QIODevice::WriteOnly));
    catalogue.write(testCatalogueText());
    // Closing flushes the buffered text to disk, which has to happen before a dialog reads the
    // catalogue.
    catalogue.close();
    // The tests read sent.first() and expect a size of 0 or 1, so a record left over from the
    // previous row would be taken for their own.
    m_link.store.clear();
    m_link.sent.clear();
}

void tst_QDevCfgDlgs::cleanup()
{
    m_appDir.reset();
}

void tst_QDevCfgDlgs::showsStoredValues_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("shown");

    // The device number field joins two members, DevID and DevIDSum, with a bar between them. The
    // name is empty because init() writes no name table, and the name is not part of the record.
    const QStringList identity = { "editSerial=" + QString::fromLatin1(Serial), "editVersion=16909060",
                                   "editDevID=123456 | 654321", "editName=" };
    // The widgets count the proxies from 0 while the record calls them Proxy, Proxy2 and Proxy3,
    // so editProxy0 belongs to Proxy, 10.77.0.11. The three stored addresses differ, which makes a
    // shift by one visible.
    const QStringList addresses
        = { "editIP=10.77.0.2",      "editNetmask=255.255.255.0", "editGateway=10.77.0.1", "editManagerIP=10.77.0.9",
            "editProxy0=10.77.0.11", "editProxy1=10.77.0.12",     "editProxy2=10.77.0.13" };
    // Brand 1 model 2 would preset tally type 5 and 25-pin type 1: the stored 9 and 0 win.
    QTest::newRow("base station") << "bs"
                                  << identity + addresses
            + QStringList {
                  "editChannel=12",       "editCallMagic=123456789", "editZoneMagic=42",      "combDhcp=1",
                  "combSceneLevel=2",     "combBackgroundLevel=3",   "combWirelessRepeate=1", "combRunningMode=1",
                  "editBufferDepth=60",   "combGroupMode=1",         "combNetSync=1",         "combNetTally=1",
                  "combSwticherBrand=1",  "combSwitcherModel=2",     "combTallyType=9",       "comb25InterfaceType=0",
                  "editBmdIP=10.77.0.50", "editBmdPort=9910",        "combBmdTallyExt=2"
              };
    QTest::newRow("wired host") << "ct"
                                << identity + addresses
            + QStringList { "editZoneMagic=42", "combDhcp=1",        "combSceneLevel=2",   "combBackgroundLevel=3",
                            "combGroupMode=1",  "combRunningMode=1", "editBufferDepth=60", "combNetTally=1" };
    QTest::newRow("wired extension") << "dt"
                                     << identity + addresses
            + QStringList { "editLocalID=7",     "editGroupID=3",      "editZoneMagic=42",
                            "combDhcp=1",        "combSceneLevel=2",   "combBackgroundLevel=3",
                            "combRunningMode=1", "editBufferDepth=60", "combGroupMode=1" };
    // The object names have to be written as each form has them, since findChild() compares them
    // exactly. This dialog has editBmdIp, combSwitcherBrand, combTallyGpioType and
    // combNwTallyEnable where the base station has editBmdIP, combSwticherBrand,
    // comb25InterfaceType and combNetTally.
    QTest::newRow("voice converter") << "if"
                                     << identity + addresses
            + QStringList { "editZoneMagic=42",     "combDhcp=1",          "editBufferDepth=60",  "combGroupMode=1",
                            "editBmdIp=10.77.0.50", "editBmdPort=9910",    "combSwitcherBrand=1", "combSwitcherModel=2",
                            "combTallyType=9",      "combTallyGpioType=0", "combNwTallyEnable=1" };
    QTest::newRow("repeater") << "rp"
                              << identity + addresses
            + QStringList { "editChannel=12",     "editCallMagic=123456789", "editZoneMagic=42",
                            "combDhcp=1",         "combWirelessRepeate=1",   "combRunningMode=1",
                            "editBufferDepth=60", "combGroupMode=1",         "combNetSync=1" };
}

void tst_QDevCfgDlgs::showsStoredValues()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, shown);

    m_link.store.insert(Serial, recordIn(typeOf(kind)));
    // The dialog is never shown here: the values have to be in the widgets as soon as the
    // constructor returns.
    std::unique_ptr<QDevCfgDlgBase> dlg(makeDialog(kind, &m_link));
    for (const QString &expected : shown) {
        const QString name = expected.section(QLatin1Char('='), 0, 0);
        // Putting the name in front of the actual value as well makes a mismatch readable, for
        // example "combDhcp=0" against "combDhcp=1".
        QCOMPARE(name + "=" + widgetValue(dlg.get(), name), expected);
    }
    QVERIFY(!dlg->isApplied());
    QVERIFY(dlg->windowFlags() & Qt::FramelessWindowHint);
}

// The edits say what is done to the widgets, the changes what that must do to the record. A member
// missing from the changes is expected back exactly as stored, so the lists must also name members
// altered by a preset, and the rows without edits demand an identical record.
void tst_QDevCfgDlgs::writesBackExactlyTheShownFields_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("changes");

    QTest::newRow("base station unchanged") << "bs" << QStringList() << QStringList();
    // The model is edited before the tally type and the 25-pin type. Model 1 presets 12 and 0, and
    // the later edits replace these with 13 and 1; in the reverse order the presets would win. The
    // brand is left out because changing it resets the model list, and a row of its own covers it.
    QTest::newRow("base station every field")
        << "bs"
        << QStringList { "editChannel=100",
                         "editCallMagic=1",
                         "editZoneMagic=0",
                         "combDhcp=0",
                         "combSceneLevel=1",
                         "combBackgroundLevel=5",
                         "combWirelessRepeate=0",
                         "combRunningMode=0",
                         "editBufferDepth=1000",
                         "combGroupMode=0",
                         "combNetSync=0",
                         "combNetTally=0",
                         "combSwitcherModel=1",
                         "combTallyType=13",
                         "comb25InterfaceType=1",
                         "editIP=192.168.1.10",
                         "editNetmask=255.255.0.0",
                         "editGateway=192.168.1.1",
                         "editManagerIP=192.168.1.2",
                         "editProxy0=192.168.1.3",
                         "editProxy1=192.168.1.4",
                         "editProxy2=192.168.1.5",
                         "editBmdIP=192.168.1.6",
                         "editBmdPort=5000",
                         "combBmdTallyExt=3" }
        << QStringList {
               "Channel=100",         "CallMagic=1",         "ZoneMagic=0",           "DhcpEnable=0",
               "ScenarioType=1",      "SilenceThreshold=5",  "WirelessRepeat=0",      "RunningMode=0",
               "JBDepth=1000",        "GroupModeInitial=0",  "NetworkSync=0",         "NwTallyEnable=0",
               "SwitcherModel=1",     "TallyType=13",        "TallyGpioType=1",       "IPAddress=192.168.1.10",
               "Netmask=255.255.0.0", "Gateway=192.168.1.1", "ManagerIp=192.168.1.2", "Proxy=192.168.1.3",
               "Proxy2=192.168.1.4",  "Proxy3=192.168.1.5",  "AtemIp=192.168.1.6",    "AtemPort=5000",
               "BmdTallyExt=3"
           };
    // Both fields accept 0, so an empty text is sent as 0 without a warning. The repeater's
    // channel starts at 1, and there the same empty text is refused.
    QTest::newRow("base station emptied field sends 0")
        << "bs" << QStringList { "editChannel=", "editBmdPort=" } << QStringList { "Channel=0", "AtemPort=0" };
    // One edit changes four widgets. The record starts at brand 1, model 2; choosing brand 0
    // selects its model 0, which presets tally type 1 and 25-pin type 0. The stored 25-pin type
    // was 0 already, so that member is listed for completeness.
    QTest::newRow("base station brand presets")
        << "bs" << QStringList { "combSwticherBrand=0" }
        << QStringList { "SwitcherBand=0", "SwitcherModel=0", "TallyType=1", "TallyGpioType=0" };
    // Choosing model 1 while brand 1 stays selected replaces the stored tally type 9 by the
    // model's 12. SwitcherBand is not listed and therefore has to remain 1.
    QTest::newRow("base station model presets") << "bs" << QStringList { "combSwitcherModel=1" }
                                                << QStringList { "SwitcherModel=1", "TallyType=12", "TallyGpioType=0" };

    QTest::newRow("wired host unchanged") << "ct" << QStringList() << QStringList();
    // This dialog shows no channel, call password or switcher fields. The record still holds
    // values for them, such as channel 12 and brand 1, and they must come back untouched after all
    // the shown fields have changed.
    QTest::newRow("wired host every field")
        << "ct" << QStringList { "editZoneMagic=7",       "combDhcp=0",           "combSceneLevel=0",
                                 "combBackgroundLevel=0", "combGroupMode=0",      "combRunningMode=0",
                                 "editBufferDepth=200",   "combNetTally=0",       "editIP=10.1.2.3",
                                 "editNetmask=255.0.0.0", "editGateway=10.1.2.1", "editManagerIP=10.1.2.9",
                                 "editProxy0=10.1.2.11",  "editProxy1=10.1.2.12", "editProxy2=10.1.2.13" }
        << QStringList { "ZoneMagic=7",        "DhcpEnable=0",      "ScenarioType=0",   "SilenceThreshold=0",
                         "GroupModeInitial=0", "RunningMode=0",     "JBDepth=200",      "NwTallyEnable=0",
                         "IPAddress=10.1.2.3", "Netmask=255.0.0.0", "Gateway=10.1.2.1", "ManagerIp=10.1.2.9",
                         "Proxy=10.1.2.11",    "Proxy2=10.1.2.12",  "Proxy3=10.1.2.13" };

    QTest::newRow("wired extension unchanged") << "dt" << QStringList() << QStringList();
    QTest::newRow("wired extension every field")
        << "dt" << QStringList { "editLocalID=99",
                                 "editGroupID=32",
                                 "editZoneMagic=100",
                                 "combDhcp=0",
                                 "combSceneLevel=1",
                                 "combBackgroundLevel=1",
                                 "combRunningMode=4",
                                 "editBufferDepth=1",
                                 "combGroupMode=0",
                                 "editIP=172.16.0.5",
                                 "editNetmask=255.255.255.128",
                                 "editGateway=172.16.0.1",
                                 "editManagerIP=172.16.0.2",
                                 "editProxy0=0.0.0.0",
                                 "editProxy1=0.0.0.0",
                                 "editProxy2=255.255.255.255" }
        << QStringList {
               "LocalId=99",           "GroupId=32",           "ZoneMagic=100",           "DhcpEnable=0",
               "ScenarioType=1",       "SilenceThreshold=1",   "RunningMode=4",           "JBDepth=1",
               "GroupModeInitial=0",   "IPAddress=172.16.0.5", "Netmask=255.255.255.128", "Gateway=172.16.0.1",
               "ManagerIp=172.16.0.2", "Proxy=0.0.0.0",        "Proxy2=0.0.0.0",          "Proxy3=255.255.255.255"
           };

    QTest::newRow("voice converter unchanged") << "if" << QStringList() << QStringList();
    // As for the base station, the model comes before the tally fields, so that 2 and 1 are sent
    // and not the presets of model 1. The brand again has a row of its own.
    QTest::newRow("voice converter every field")
        << "if" << QStringList { "editZoneMagic=5",      "combDhcp=0",
                                 "editBufferDepth=80",   "combGroupMode=0",
                                 "editIP=10.9.8.7",      "editNetmask=255.255.0.0",
                                 "editGateway=10.9.0.1", "editManagerIP=10.9.0.2",
                                 "editProxy0=10.9.0.3",  "editProxy1=10.9.0.4",
                                 "editProxy2=10.9.0.5",  "editBmdIp=10.9.0.6",
                                 "editBmdPort=1234",     "combSwitcherModel=1",
                                 "combTallyType=2",      "combTallyGpioType=1",
                                 "combNwTallyEnable=0" }
        << QStringList { "ZoneMagic=5",        "DhcpEnable=0",        "JBDepth=80",       "GroupModeInitial=0",
                         "IPAddress=10.9.8.7", "Netmask=255.255.0.0", "Gateway=10.9.0.1", "ManagerIp=10.9.0.2",
                         "Proxy=10.9.0.3",     "Proxy2=10.9.0.4",     "Proxy3=10.9.0.5",  "AtemIp=10.9.0.6",
                         "AtemPort=1234",      "SwitcherModel=1",     "TallyType=2",      "TallyGpioType=1",
                         "NwTallyEnable=0" };
    QTest::newRow("voice converter brand presets")
        << "if" << QStringList { "combSwitcherBrand=0" }
        << QStringList { "SwitcherBand=0", "SwitcherModel=0", "TallyType=1", "TallyGpioType=0" };
    // 65535 is the top of the range that the port warning names, so it must still pass.
    QTest::newRow("voice converter port 65535")
        << "if" << QStringList { "editBmdPort=65535" } << QStringList { "AtemPort=65535" };
    QTest::newRow("voice converter emptied port sends 0")
        << "if" << QStringList { "editBmdPort=" } << QStringList { "AtemPort=0" };

    QTest::newRow("repeater unchanged") << "rp" << QStringList() << QStringList();
    // 999999999 is the largest call password the range allows; it has nine digits and fits a
    // signed 32-bit number. Running mode 2 is one of the two placeholder entries of the repeater's
    // list, and its position is sent like any other.
    QTest::newRow("repeater every field")
        << "rp" << QStringList { "editChannel=1",
                                 "editCallMagic=999999999",
                                 "editZoneMagic=9",
                                 "combDhcp=0",
                                 "combWirelessRepeate=0",
                                 "combRunningMode=2",
                                 "editBufferDepth=61",
                                 "combGroupMode=0",
                                 "combNetSync=0",
                                 "editIP=10.2.3.4",
                                 "editNetmask=255.255.255.0",
                                 "editGateway=10.2.3.1",
                                 "editManagerIP=10.2.3.2",
                                 "editProxy0=10.2.3.5",
                                 "editProxy1=10.2.3.6",
                                 "editProxy2=10.2.3.7" }
        << QStringList { "Channel=1",          "CallMagic=999999999",   "ZoneMagic=9",
                         "DhcpEnable=0",       "WirelessRepeat=0",      "RunningMode=2",
                         "JBDepth=61",         "GroupModeInitial=0",    "NetworkSync=0",
                         "IPAddress=10.2.3.4", "Netmask=255.255.255.0", "Gateway=10.2.3.1",
                         "ManagerIp=10.2.3.2", "Proxy=10.2.3.5",        "Proxy2=10.2.3.6",
                         "Proxy3=10.2.3.7" };
    QTest::newRow("repeater placeholder mode 3")
        << "rp" << QStringList { "combRunningMode=3" } << QStringList { "RunningMode=3" };
}

// Compares the complete record sent after one press of the set button with the stored record plus
// the expected changes. Starting from the stored record, and not from what the widgets show, is
// what reveals members a dialog loses or resets.
void tst_QDevCfgDlgs::writesBackExactlyTheShownFields()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, edits);
    QFETCH(QStringList, changes);

    const BS_CONFIG in = recordIn(typeOf(kind));
    m_link.store.insert(Serial, in);
    std::unique_ptr<QDevCfgDlgBase> dlg(makeDialog(kind, &m_link));
    for (const QString &e : edits)
        applyEdit(dlg.get(), e);

    // Has to exist before the click, because a warning comes up while click() is still running and
    // would not be counted otherwise.
    MessageBoxCatcher boxes;
    dlg->findChild<QPushButton *>("btnSet")->click();
    QCOMPARE(boxes.count, 0);
    QVERIFY(dlg->isApplied());
    // Exactly one record may go out for one press, and it must carry the serial the dialog was
    // opened with.
    QCOMPARE(m_link.sent.size(), 1);
    QCOMPARE(m_link.sent.first().first, Serial);

    BS_CONFIG want = in;
    for (const QString &c : changes)
        applyChange(want, c);
    const QString diff = differences(m_link.sent.first().second, want);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// Each row spoils one field of an otherwise valid record, so the warning can concern that field
// alone. The labels are the Chinese captions and have to match the warning's wording, while the
// last column holds just a fragment of the message.
void tst_QDevCfgDlgs::badFieldIsNamedFocusedAndNothingSent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // The field's label as the warning must name it, and a part of the text that says what is expected.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");

    // Shared by the rows in which a part is not a number from 0 to 255 or the number of parts is
    // wrong. Empty texts and leading zeros have messages of their own.
    const QString address = QStringLiteral("0 到 255");
    QTest::newRow("bs gateway 300") << "bs"
                                    << "editGateway"
                                    << "192.168.1.300"
                                    << "网关地址" << address;
    QTest::newRow("bs three parts") << "bs"
                                    << "editIP"
                                    << "192.168.1"
                                    << "IP地址" << address;
    QTest::newRow("bs letters") << "bs"
                                << "editNetmask"
                                << "a.b.c.d"
                                << "网络掩码" << address;
    QTest::newRow("bs digit and letter") << "bs"
                                         << "editManagerIP"
                                         << "1a.2.3.4"
                                         << "服务器IP" << address;
    QTest::newRow("bs empty part") << "bs"
                                   << "editProxy0"
                                   << "1..3.4"
                                   << "代理服务器1" << address;
    QTest::newRow("bs empty") << "bs"
                              << "editProxy2"
                              << ""
                              << "代理服务器3"
                              << "未填写";
    QTest::newRow("bs BMD address is checked") << "bs"
                                               << "editBmdIP"
                                               << "10.0.0.256"
                                               << "BMD IP" << address;
    QTest::newRow("ct proxy 2") << "ct"
                                << "editProxy1"
                                << "1.2.3.4.5"
                                << "代理服务器2" << address;
    QTest::newRow("dt gateway") << "dt"
                                << "editGateway"
                                << "999.1.1.1"
                                << "网关地址" << address;
    QTest::newRow("if ip") << "if"
                           << "editIP"
                           << "10.0.0"
                           << "IP地址" << address;
    QTest::newRow("if BMD letters are refused") << "if"
                                                << "editBmdIp"
                                                << "a.b.c.d"
                                                << "BMD IP" << address;
    // A leading zero is octal to the device and decimal to the operator: refused, naming the rule.
    QTest::newRow("bs leading zeros") << "bs"
                                      << "editIP"
                                      << "192.168.001.010"
                                      << "IP地址"
                                      << "不带前导零";
    QTest::newRow("if BMD leading zero") << "if"
                                         << "editBmdIp"
                                         << "010.1.1.1"
                                         << "BMD IP"
                                         << "不带前导零";
    // The part begins with 0, but the x makes it something other than a number, so the message
    // about the range is expected and not the one about leading zeros.
    QTest::newRow("if BMD octal-looking 0x") << "if"
                                             << "editBmdIp"
                                             << "0x0a.1.1.1"
                                             << "BMD IP" << address;
    QTest::newRow("rp server") << "rp"
                               << "editManagerIP"
                               << "-1.2.3.4"
                               << "服务器IP" << address;
    // Emptied fields whose range leaves out 0 would send a value the device does not take.
    QTest::newRow("rp empty channel") << "rp"
                                      << "editChannel"
                                      << ""
                                      << "频道"
                                      << "1 到 100";
    QTest::newRow("bs empty buffer depth") << "bs"
                                           << "editBufferDepth"
                                           << ""
                                           << "缓冲深度"
                                           << "1 到 1000";
    QTest::newRow("bs empty call password") << "bs"
                                            << "editCallMagic"
                                            << ""
                                            << "通讯密码"
                                            << "1 到 999999999";
    QTest::newRow("dt empty group") << "dt"
                                    << "editGroupID"
                                    << ""
                                    << "组号"
                                    << "1 到 32";
    QTest::newRow("dt empty extension") << "dt"
                                        << "editLocalID"
                                        << ""
                                        << "分机号"
                                        << "1 到 99";
    // The port is typed freely and checked when set.
    QTest::newRow("bs port above 65535") << "bs"
                                         << "editBmdPort"
                                         << "99999"
                                         << "BMD端口"
                                         << "0 到 65535";
    // Letters can stand in this field because the port is not limited while typing. The text must
    // be refused as a whole: reading the leading 80 and dropping the rest would send a port nobody
    // entered.
    QTest::newRow("if port not a number") << "if"
                                          << "editBmdPort"
                                          << "80a"
                                          << "BMD端口"
                                          << "0 到 65535";
    QTest::newRow("if negative port") << "if"
                                      << "editBmdPort"
                                      << "-1"
                                      << "BMD端口"
                                      << "0 到 65535";
}

void tst_QDevCfgDlgs::badFieldIsNamedFocusedAndNothingSent()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, label);
    QFETCH(QString, expected);

    m_link.store.insert(Serial, recordIn(typeOf(kind)));
    std::unique_ptr<QDevCfgDlgBase> dlg(makeDialog(kind, &m_link));
    auto *edit = dlg->findChild<QLineEdit *>(field);
    // setText() does not consult the validator, so texts that could not be typed reach the check
    // made by the set button. Going through applyEdit() would drop refused keys and leave a
    // different text to be checked.
    edit->setText(text);
    // Focus starts elsewhere, so that the warning has to move it.
    dlg->findChild<QPushButton *>("btnSet")->setFocus();

    MessageBoxCatcher boxes;
    dlg->findChild<QPushButton *>("btnSet")->click();
    QCOMPARE(boxes.count, 1);
    QCOMPARE(boxes.title, QStringLiteral("警告"));
    // The label is looked for together with its quotation marks, so that a mere mention of the
    // word elsewhere in the message does not pass.
    QVERIFY2(boxes.text.contains(QStringLiteral("“%1”").arg(label)), qPrintable(boxes.text));
    QVERIFY2(boxes.text.contains(expected), qPrintable(boxes.text));
    // An empty string is contained in any text, so for the emptied fields this check would prove
    // nothing.
    if (!text.isEmpty())
        QVERIFY2(boxes.text.contains(text), qPrintable(boxes.text));
    // The dialog's own focusWidget() remembers which child last received setFocus(), even while
    // the window is hidden. The application-wide focus widget would need a shown and active
    // window.
    QCOMPARE(dlg->focusWidget(), edit);
    QVERIFY(m_link.sent.isEmpty());
    QVERIFY(!dlg->isApplied());
    // The refused text stays in the field, so the operator can correct it instead of typing it
    // again.
    QCOMPARE(edit->text(), text);
}

void tst_QDevCfgDlgs::firstBadFieldInTableOrderIsNamed()
{
    // Gateway comes before the first proxy in the check order, whatever their places in the grid.
    m_link.store.insert(Serial, recordIn(DEV_TYPE_BS));
    std::unique_ptr<QDevCfgDlgBase> dlg(makeDialog("bs", &m_link));
    // The proxy is spoiled first and also stands above the gateway in the form, as the tab order
    // shows. Naming the gateway therefore can follow neither the order of the edits nor the
    // layout.
    dlg->findChild<QLineEdit *>("editProxy0")->setText("1.2.3");
    dlg->findChild<QLineEdit *>("editGateway")->setText("1.2.3");
    MessageBoxCatcher boxes;
    dlg->findChild<QPushButton *>("btnSet")->click();
    // Two fields are wrong, yet a single warning is expected: the check stops at the first one it
    // finds, and the focus goes to the field that was named.
    QCOMPARE(boxes.count, 1);
    QVERIFY2(boxes.text.startsWith(QStringLiteral("“网关地址”")), qPrintable(boxes.text));
    QCOMPARE(dlg->focusWidget(), dlg->findChild<QLineEdit *>("editGateway"));
    QVERIFY(m_link.sent.isEmpty());
}

// The four values lie outside what the fields accept when edited: channel from 1, call password
// from 1, buffer depth up to 1000 and port up to 65535. A device may already hold such a value,
// and changing another setting must not be blocked by it or alter it.
void tst_QDevCfgDlgs::storedValueOutsideTheRangeGoesBackAsItCame_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("field");

    QTest::newRow("repeater channel 0") << "rp"
                                        << "Channel" << 0 << "editChannel";
    QTest::newRow("base station call password 0") << "bs"
                                                  << "CallMagic" << 0 << "editCallMagic";
    QTest::newRow("wired host buffer depth 5000") << "ct"
                                                  << "JBDepth" << 5000 << "editBufferDepth";
    QTest::newRow("voice converter port 70000") << "if"
                                                << "AtemPort" << 70000 << "editBmdPort";
}

void tst_QDevCfgDlgs::storedValueOutsideTheRangeGoesBackAsItCame()
{
    QFETCH(QString, kind);
    QFETCH(QString, member);
    QFETCH(int, stored);
    QFETCH(QString, field);

    BS_CONFIG in = recordIn(typeOf(kind));
    *configField(in, member) = static_cast<uint32_t>(stored);
    m_link.store.insert(Serial, in);
    std::unique_ptr<QDevCfgDlgBase> dlg(makeDialog(kind, &m_link));
    // The stored number has to be shown as it is, without clipping. A depth of 5000 cut down to
    // 1000 would look valid and silently change the device.
    QCOMPARE(dlg->findChild<QLineEdit *>(field)->text(), QString::number(stored));

    MessageBoxCatcher boxes;
    dlg->findChild<QPushButton *>("btnSet")->click();
    // No warning may come up, because the field was not touched. The same dialogs do refuse a bad
    // text put in by the user, such as port 99999, so the check has to tell an unchanged field
    // from an edited one.
    QCOMPARE(boxes.count, 0);
    QCOMPARE(m_link.sent.size(), 1);
    const QString diff = differences(m_link.sent.first().second, in);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void tst_QDevCfgDlgs::tabOrderFollowsTheFieldsTopDown_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("order");

    // Row by row, left before right, as the forms lay the fields out; the read-only header and name are skipped.
    const QStringList addresses
        = { "editIP", "editProxy0", "editNetmask", "editProxy1", "editGateway", "editProxy2", "editManagerIP" };
    // The buttons come last in each of the five orders, with the set button before the close
    // button.
    const QStringList buttons = { "btnSet", "btnClose" };
    QTest::newRow("base station")
        << "bs"
        << QStringList { "editChannel",       "editCallMagic",       "editZoneMagic",       "combDhcp",
                         "combSceneLevel",    "combBackgroundLevel", "combWirelessRepeate", "combRunningMode",
                         "editBufferDepth",   "combGroupMode",       "combNetSync",         "combNetTally",
                         "combSwticherBrand", "combSwitcherModel",   "combTallyType",       "comb25InterfaceType" }
            + addresses + QStringList { "editBmdIP", "editBmdPort", "combBmdTallyExt" } + buttons;
    QTest::newRow("wired host") << "ct"
                                << QStringList { "editZoneMagic",       "combDhcp",      "combSceneLevel",
                                                 "combBackgroundLevel", "combGroupMode", "combRunningMode",
                                                 "editBufferDepth",     "combNetTally" }
            + addresses + buttons;
    QTest::newRow("wired extension") << "dt"
                                     << QStringList { "editLocalID",     "editGroupID",     "editZoneMagic",
                                                      "combDhcp",        "combSceneLevel",  "combBackgroundLevel",
                                                      "combRunningMode", "editBufferDepth", "combGroupMode" }
            + addresses + buttons;
    // Here the address and port of the BMD device come before the brand list, while in the base
    // station dialog the brand and tally lists come before the addresses. The orders cannot be
    // derived from one another.
    QTest::newRow("voice converter") << "if"
                                     << QStringList { "editZoneMagic", "combDhcp", "editBufferDepth", "combGroupMode" }
            + addresses + QStringList { "editBmdIp",     "editBmdPort",       "combSwitcherBrand", "combSwitcherModel",
                                        "combTallyType", "combTallyGpioType", "combNwTallyEnable" }
            + buttons;
    QTest::newRow("repeater") << "rp"
                              << QStringList { "editChannel",     "editCallMagic",       "editZoneMagic",
                                               "combDhcp",        "combWirelessRepeate", "combRunningMode",
                                               "editBufferDepth", "combGroupMode",       "combNetSync" }
            + addresses + buttons;
}

void tst_QDevCfgDlgs::tabOrderFollowsTheFieldsTopDown()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, order);

    m_link.store.insert(Serial, recordIn(typeOf(kind)));
    std::unique_ptr<QDevCfgDlgBase> dlg(makeDialog(kind, &m_link));
    dlg->show();
    // Key focus exists just in an active window, so the window is activated and waited for before
    // any Tab is sent; otherwise QApplication::focusWidget() could be null below.
    QApplication::setActiveWindow(dlg.get());
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    QTRY_VERIFY(QApplication::focusWidget());

    QStringList visited;
    // No focus is set by the test, so the first name recorded also checks where the dialog puts
    // the focus on opening. Each round notes the name before pressing Tab, and the Tab of the last
    // round leaves the close button.
    for (int i = 0; i < order.size(); ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, order);
    // After the close button, Tab comes back to the first field.
    QCOMPARE(QApplication::focusWidget()->objectName(), order.first());
}

void tst_QDevCfgDlgs::enterAppliesEscapeCloses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("applied");

    // Enter is tried from a line edit and from a combo box, since each handles keys itself before
    // the dialog sees them. The main Enter key and the keypad one have different codes, and both
    // have to work.
    for (const char *k : { "bs", "ct", "dt", "if", "rp" }) {
        QTest::newRow(qPrintable(QStringLiteral("%1 Enter in a line edit").arg(k)))
            << k << "editZoneMagic" << int(Qt::Key_Return) << true;
        QTest::newRow(qPrintable(QStringLiteral("%1 keypad Enter on a list").arg(k)))
            << k << "combDhcp" << int(Qt::Key_Enter) << true;
        QTest::newRow(qPrintable(QStringLiteral("%1 Esc").arg(k)))
            << k << "editZoneMagic" << int(Qt::Key_Escape) << false;
    }
}

void tst_QDevCfgDlgs::enterAppliesEscapeCloses()
{
    QFETCH(QString, kind);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, applied);

    m_link.store.insert(Serial, recordIn(typeOf(kind)));
    std::unique_ptr<QDevCfgDlgBase> dlg(makeDialog(kind, &m_link));
    dlg->show();
    QApplication::setActiveWindow(dlg.get());
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    // Changes the stored 42 to 77, so that the record sent shows the edit and Esc has something to
    // discard.
    applyEdit(dlg.get(), "editZoneMagic=77");
    auto *target = dlg->findChild<QWidget *>(focus);
    target->setFocus();
    // The focus is awaited, because the key is meant to take the route it takes for a user: to the
    // focused widget first and from there to the dialog.
    QTRY_COMPARE(QApplication::focusWidget(), target);

    MessageBoxCatcher boxes;
    QTest::keyClick(target, Qt::Key(key));
    // Both keys have to close the dialog. What sets them apart is checked next: Enter leaves
    // isApplied() true and one record sent, Esc leaves it false and none.
    QTRY_VERIFY(!dlg->isVisible());
    QCOMPARE(boxes.count, 0);
    QCOMPARE(dlg->isApplied(), applied);
    QCOMPARE(m_link.sent.size(), applied ? 1 : 0);
    if (applied)
        QCOMPARE(m_link.sent.first().second.ZoneMagic, 77);
}

void tst_QDevCfgDlgs::nameComesFromTheNameTable_data()
{
    QTest::addColumn<QString>("kind");
    // The table file (null: none).
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("shown");

    const QString s = QString::fromLatin1(Serial);
    const QString other = QStringLiteral("A1B2C3D4E5F60718293A4B5C");
    // The table file is encoded in GB2312, so the expected Chinese names are converted before they
    // are written. Bytes in another encoding would come out as different characters in the name
    // field.
    auto gb = [](const QString &text) { return QTextCodec::codecForName("GB2312")->fromUnicode(text); };
    // This row ends its lines with CR LF and the others with LF alone. Both must work, and no
    // carriage return may stay attached to the name.
    QTest::newRow("its own line") << "bs" << gb(other + ",一号\r\n" + s + ",二号\r\n") << "二号";
    // When a serial occurs twice, the earlier line counts.
    QTest::newRow("the first of two lines") << "ct" << gb(s + ",旧\n" + s + ",更旧\n") << "旧";
    QTest::newRow("another serial only") << "dt" << gb(other + ",一号\n") << "";
    // A default-constructed QByteArray is null, which the test takes as an order to write no file.
    // An empty but non-null array would create an empty file instead.
    QTest::newRow("no table") << "rp" << QByteArray() << "";
    QTest::newRow("voice converter") << "if" << gb(s + ",转换器\n") << "转换器";
}

void tst_QDevCfgDlgs::nameComesFromTheNameTable()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, table);
    QFETCH(QString, shown);

    const QString path = m_appDir->path() + "/config/NameTable.txt";
    // The inner scope closes the file at its brace, so the whole table is on disk before the
    // dialog is built and looks up the name.
    if (!table.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(table);
    }
    m_link.store.insert(Serial, recordIn(typeOf(kind)));
    std::unique_ptr<QDevCfgDlgBase> dlg(makeDialog(kind, &m_link));
    auto *editName = dlg->findChild<QLineEdit *>("editName");
    QCOMPARE(editName->text(), shown);
    // Read-only, as the header: typing cannot change it and applying leaves the table as it was.
    QVERIFY(editName->isReadOnly());
    // Real key events are used, since setText() would change a read-only field as well and prove
    // nothing.
    QTest::keyClicks(editName, QStringLiteral("x"));
    QCOMPARE(editName->text(), shown);
    MessageBoxCatcher boxes;
    dlg->findChild<QPushButton *>("btnSet")->click();
    QCOMPARE(boxes.count, 0);
    QCOMPARE(m_link.sent.size(), 1);
    QFile f(path);
    // Applying must not create a table where there was none. Where there was one, its bytes are
    // compared below, which also catches a rewrite with another encoding or other line ends.
    QCOMPARE(f.exists(), !table.isNull());
    if (f.exists()) {
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), table);
    }
}

void tst_QDevCfgDlgs::closeSendsNothing_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *k : { "bs", "ct", "dt", "if", "rp" })
        QTest::newRow(k) << k;
}

void tst_QDevCfgDlgs::closeSendsNothing()
{
    QFETCH(QString, kind);
    m_link.store.insert(Serial, recordIn(typeOf(kind)));
    std::unique_ptr<QDevCfgDlgBase> dlg(makeDialog(kind, &m_link));
    // The dialog has to be visible first; the check for invisibility after the click would
    // otherwise pass without the button doing anything.
    dlg->show();
    // Leaves an unsaved change in the dialog, so that the close button has something it could
    // wrongly send.
    applyEdit(dlg.get(), "editZoneMagic=1");
    dlg->findChild<QPushButton *>("btnClose")->click();
    QVERIFY(!dlg->isVisible());
    QVERIFY(!dlg->isApplied());
    QVERIFY(m_link.sent.isEmpty());
}

void tst_QDevCfgDlgs::valueListsOfTheComboBoxes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QStringList>("entries");

    // The list position is the value sent, so both the texts and their order matter.
    const QStringList onOff = { "关闭", "打开" };
    const QStringList scene = { "等级0", "等级1", "等级2" };
    const QStringList sceneDigits = { "等级0", "等级1", "等级2" };
    const QStringList background = { "不使用背景声抑制功能", "背景声抑制程度1%", "背景声抑制程度2%",
                                     "背景声抑制程度3%",     "背景声抑制程度4%", "背景声抑制程度5%" };
    // The three mode lists agree at positions 0 and 1. The two placeholders in the repeater's list
    // keep its last mode at position 4, the position it has in the extension's list; removing them
    // would make the dialog send 2 for that mode.
    const QStringList mode = { "标准模式", "独立指挥" };
    const QStringList modeExtension = { "标准模式", "独立指挥", "临时模式一", "临时模式二", "矩阵模式" };
    const QStringList modeRepeater = { "标准模式", "独立指挥", "空", "空", "矩阵模式" };
    // The list has 14 entries, so the positions run from 0 to 13. The catalogue's presets refer to
    // the same positions: 12 for model 1 of brand 1 selects the entry before the last. Inserting
    // an entry anywhere but at the end would shift the meaning of stored values.
    const QStringList tally
        = { "25针并口输入模式",   "BMD_Tally格式",   "ZAMO_Tally标准格式", "北京凯迪切换台",
            "ZAMO_Tally简易格式", "ZAMO UDP格式",    "广州亚广导播键盘",   "哈尔滨尼佳",
            "中帝威RS485",        "逻兰串口RS232",   "主机远程Tally",      "ZAMO_Tally标准格式(外接)",
            "Lumantek",           "tsl5.0 panasonic" };
    const QStringList pin25 = { "通断模式", "高低电平模式" };
    const QStringList bmdBlock
        = { "1～12 路tally信号", "13～24 路tally信号", "25～36 路tally信号", "37～40 路tally信号" };
    // Unlike the other lists, the brands are not fixed in the dialogs but come from the catalogue
    // written by init(). The model list is not in these tables because it depends on the chosen
    // brand; brandAndModelReactions() checks it.
    const QStringList brands = { "品牌甲", "品牌乙" };

    const QList<QPair<QString, QStringList>> bs = { { "combDhcp", onOff },
                                                    { "combSceneLevel", scene },
                                                    { "combBackgroundLevel", background },
                                                    { "combWirelessRepeate", onOff },
                                                    { "combRunningMode", mode },
                                                    { "combGroupMode", onOff },
                                                    { "combNetSync", onOff },
                                                    { "combNetTally", onOff },
                                                    { "combTallyType", tally },
                                                    { "comb25InterfaceType", pin25 },
                                                    { "combBmdTallyExt", bmdBlock },
                                                    { "combSwticherBrand", brands } };
    const QList<QPair<QString, QStringList>> ct
        = { { "combDhcp", onOff },       { "combSceneLevel", sceneDigits }, { "combBackgroundLevel", background },
            { "combRunningMode", mode }, { "combGroupMode", onOff },        { "combNetTally", onOff } };
    const QList<QPair<QString, QStringList>> dt = { { "combDhcp", onOff },
                                                    { "combSceneLevel", sceneDigits },
                                                    { "combBackgroundLevel", background },
                                                    { "combRunningMode", modeExtension },
                                                    { "combGroupMode", onOff } };
    const QList<QPair<QString, QStringList>> vc
        = { { "combDhcp", onOff },          { "combGroupMode", onOff },     { "combTallyType", tally },
            { "combTallyGpioType", pin25 }, { "combNwTallyEnable", onOff }, { "combSwitcherBrand", brands } };
    const QList<QPair<QString, QStringList>> rp = { { "combDhcp", onOff },
                                                    { "combWirelessRepeate", onOff },
                                                    { "combRunningMode", modeRepeater },
                                                    { "combGroupMode", onOff },
                                                    { "combNetSync", onOff } };
    const QList<QPair<QString, QList<QPair<QString, QStringList>>>> dialogs
        = { { "bs", bs }, { "ct", ct }, { "dt", dt }, { "if", vc }, { "rp", rp } };
    // Makes one row for each dialog and list, named like "bs combDhcp", so a failure points to a
    // single combo box and the remaining lists are still checked.
    for (const auto &dialog : dialogs) {
        for (const auto &list : dialog.second)
            QTest::newRow(qPrintable(dialog.first + " " + list.first)) << dialog.first << list.first << list.second;
    }
}

void tst_QDevCfgDlgs::valueListsOfTheComboBoxes()
{
    QFETCH(QString, kind);
    QFETCH(QString, combo);
    QFETCH(QStringList, entries);

    m_link.store.insert(Serial, recordIn(typeOf(kind)));
    std::unique_ptr<QDevCfgDlgBase> dlg(makeDialog(kind, &m_link));
    auto *comb = dlg->findChild<QComboBox *>(combo);
    // A list that was renamed in a form stops the row here with its name, before the null pointer
    // is used.
    QVERIFY2(comb, qPrintable("no combo box " + combo));
    QStringList shown;
    for (int i = 0; i < comb->count(); ++i)
        shown << comb->itemText(i);
    QCOMPARE(shown, entries);
}

// The typed text goes in key by key, and a key that would make the text unacceptable is dropped
// while the earlier ones stay. For channel 101, the keys 1 and 0 are taken and the last 1 is not,
// which leaves 10 and not a value clipped to 100.
void tst_QDevCfgDlgs::validatorsOfTheFields_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("bs channel 101") << "bs"
                                    << "editChannel"
                                    << "101"
                                    << "10";
    // Zero is a legal channel for the base station but not for the repeater, where the same key
    // leaves the field empty. The two dialogs need different lower limits for a field of the same
    // name.
    QTest::newRow("bs channel 0") << "bs"
                                  << "editChannel"
                                  << "0"
                                  << "0";
    QTest::newRow("bs buffer depth 0") << "bs"
                                       << "editBufferDepth"
                                       << "0"
                                       << "";
    QTest::newRow("bs call password ten digits") << "bs"
                                                 << "editCallMagic"
                                                 << "1234567890"
                                                 << "123456789";
    QTest::newRow("bs zone 101") << "bs"
                                 << "editZoneMagic"
                                 << "101"
                                 << "10";
    QTest::newRow("rp channel 0") << "rp"
                                  << "editChannel"
                                  << "0"
                                  << "";
    QTest::newRow("dt extension 0") << "dt"
                                    << "editLocalID"
                                    << "0"
                                    << "";
    QTest::newRow("dt extension 100") << "dt"
                                      << "editLocalID"
                                      << "100"
                                      << "10";
    QTest::newRow("dt group 0") << "dt"
                                << "editGroupID"
                                << "0"
                                << "";
    // The first 3 is a valid group, while 33 exceeds the limit of 32, so the second key is
    // dropped.
    QTest::newRow("dt group 33") << "dt"
                                 << "editGroupID"
                                 << "33"
                                 << "3";
    QTest::newRow("ct buffer depth 1001") << "ct"
                                          << "editBufferDepth"
                                          << "1001"
                                          << "100";
    QTest::newRow("if zone 555") << "if"
                                 << "editZoneMagic"
                                 << "555"
                                 << "55";
    // The port accepts what is typed, even beyond its range;
    // badFieldIsNamedFocusedAndNothingSent() covers its refusal when the set button is pressed.
    QTest::newRow("bs port unchecked") << "bs"
                                       << "editBmdPort"
                                       << "99999"
                                       << "99999";
}

void tst_QDevCfgDlgs::validatorsOfTheFields()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    m_link.store.insert(Serial, recordIn(typeOf(kind)));
    std::unique_ptr<QDevCfgDlgBase> dlg(makeDialog(kind, &m_link));
    // The keys have to go through applyEdit(), because text set by program code bypasses the
    // validator this test is about.
    applyEdit(dlg.get(), field + "=" + typed);
    QCOMPARE(dlg->findChild<QLineEdit *>(field)->text(), shown);
}

// A row gives the stored brand and model, one optional edit, and the state expected afterwards.
// The stored tally type is 9 in all rows, so 9 at the end means that no preset was applied, while
// 1 or 12 means that one was.
void tst_QDevCfgDlgs::brandAndModelReactions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("storedBrand");
    QTest::addColumn<int>("storedModel");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("models");
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("tally");
    QTest::addColumn<int>("gpio");

    const QStringList a = { QStringLiteral("型号A0"), QStringLiteral("型号A1") };
    const QStringList b = { QStringLiteral("型号B0"), QStringLiteral("型号B1"), QStringLiteral("型号B2") };
    for (const char *k : { "bs", "if" }) {
        const QString kind = QString::fromLatin1(k);
        const QString brand = kind == "bs" ? "combSwticherBrand" : "combSwitcherBrand";
        // Opening keeps the stored values (model 0 of brand 0 would preset tally 1 / 25-pin 0).
        QTest::newRow(qPrintable(kind + " opens brand 0 with its models"))
            << kind << 0 << 1 << QString() << a << 1 << 9 << 0;
        QTest::newRow(qPrintable(kind + " opens brand 1 with its models"))
            << kind << 1 << 2 << QString() << b << 2 << 9 << 0;
        // Brand 0 has two models, at positions 0 and 1, so a stored 2 selects nothing and the list
        // stands at -1. It must not fall back to model 0, whose preset would replace the stored
        // tally type.
        QTest::newRow(qPrintable(kind + " stored model outside the brand"))
            << kind << 0 << 2 << QString() << a << -1 << 9 << 0;
        // The edit goes through the widget, so unlike opening it does apply presets: the models of
        // brand 0 are listed, the first is selected, and its tally type 1 replaces the stored 9.
        QTest::newRow(qPrintable(kind + " brand change")) << kind << 1 << 2 << brand + "=0" << a << 0 << 1 << 0;
        QTest::newRow(qPrintable(kind + " model change"))
            << kind << 1 << 2 << "combSwitcherModel=1" << b << 1 << 12 << 0;
        // The catalogue has two brands, so a stored 5 matches none. The model list stays empty,
        // and the tally type remains as stored.
        QTest::newRow(qPrintable(kind + " brand outside the catalogue"))
            << kind << 5 << 2 << QString() << QStringList() << -1 << 9 << 0;
    }
}

void tst_QDevCfgDlgs::brandAndModelReactions()
{
    QFETCH(QString, kind);
    QFETCH(int, storedBrand);
    QFETCH(int, storedModel);
    QFETCH(QString, edit);
    QFETCH(QStringList, models);
    QFETCH(int, model);
    QFETCH(int, tally);
    QFETCH(int, gpio);

    BS_CONFIG in = recordIn(typeOf(kind));
    in.SwitcherBand = storedBrand;
    in.SwitcherModel = storedModel;
    m_link.store.insert(Serial, in);
    std::unique_ptr<QDevCfgDlgBase> dlg(makeDialog(kind, &m_link));
    // Rows without an edit look at the dialog as it opened. An empty text must not reach
    // applyEdit(), which would find no widget for the empty name and fail the row.
    if (!edit.isEmpty())
        applyEdit(dlg.get(), edit);

    auto *modelList = dlg->findChild<QComboBox *>("combSwitcherModel");
    QStringList shownModels;
    for (int i = 0; i < modelList->count(); ++i)
        shownModels << modelList->itemText(i);
    QCOMPARE(shownModels, models);
    QCOMPARE(modelList->currentIndex(), model);
    QCOMPARE(dlg->findChild<QComboBox *>("combTallyType")->currentIndex(), tally);
    QCOMPARE(dlg->findChild<QComboBox *>(kind == "bs" ? "comb25InterfaceType" : "combTallyGpioType")->currentIndex(),
             gpio);
}

void tst_QDevCfgDlgs::withoutCatalogueBrandAndModelAreSentAsMinusOne_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("bs") << "bs";
    QTest::newRow("if") << "if";
}

void tst_QDevCfgDlgs::withoutCatalogueBrandAndModelAreSentAsMinusOne()
{
    QFETCH(QString, kind);
    // The catalogue has to go before the dialog is built. Checking the result of remove() makes
    // sure that init() had really put a file there, so that the test does not pass because of a
    // wrong path.
    QVERIFY(QFile::remove(m_appDir->path() + "/config/TallyCfg-v2-HX720.txt"));
    m_link.store.insert(Serial, recordIn(typeOf(kind)));
    std::unique_ptr<QDevCfgDlgBase> dlg(makeDialog(kind, &m_link));
    dlg->findChild<QPushButton *>("btnSet")->click();
    QCOMPARE(m_link.sent.size(), 1);
    // Without a catalogue both lists are empty, and an empty combo box has the index -1. That
    // index is sent as it is, replacing the stored brand 1 and model 2.
    QCOMPARE(m_link.sent.first().second.SwitcherBand, -1);
    QCOMPARE(m_link.sent.first().second.SwitcherModel, -1);
    // The tally list does not depend on the catalogue, so the stored position still goes back
    // unchanged.
    QCOMPARE(m_link.sent.first().second.TallyType, 9);
    auto *brands = dlg->findChild<QComboBox *>(kind == "bs" ? "combSwticherBrand" : "combSwitcherBrand");
    // The missing file is reported in the brand list's tool tip, and the text has to name the file
    // so that the operator knows what to look for.
    QVERIFY2(brands->toolTip().contains(QStringLiteral("TallyCfg-v2-HX720.txt")), qPrintable(brands->toolTip()));
}

void tst_QDevCfgDlgs::draggedByAFreeSpot()
{
    m_link.store.insert(Serial, recordIn(DEV_TYPE_CT));
    std::unique_ptr<QDevCfgDlgBase> dlg(makeDialog("ct", &m_link));
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->move(50, 60);
    // The window system may carry out a move later than the call, so the position is polled. The
    // drag below is measured from this starting point.
    QTRY_COMPARE(dlg->pos(), QPoint(50, 60));

    // Sends the move event straight to the dialog with the button state given by the caller. The
    // global position is worked out from where the dialog stands at that moment, so local and
    // global coordinates agree as they would for a real mouse.
    auto moveTo = [&](const QPoint &local, Qt::MouseButtons buttons) {
        QMouseEvent move(QEvent::MouseMove, local, dlg->mapToGlobal(local), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(dlg.get(), &move);
    };
    // The point is in the dialog's own coordinates, near its left edge. With the dialog at (50,
    // 60) it lies at (55, 360) on the screen.
    const QPoint spot(5, 300);
    QTest::mousePress(dlg.get(), Qt::LeftButton, Qt::NoModifier, spot);
    // The pointer goes to (75, 370) on the screen, 20 to the right and 10 down from the press. The
    // dialog has to follow by the same distance, from (50, 60) to (70, 70), which keeps the
    // grabbed spot under the pointer.
    moveTo(spot + QPoint(20, 10), Qt::LeftButton);
    QTRY_COMPARE(dlg->pos(), QPoint(70, 70));
    QTest::mouseRelease(dlg.get(), Qt::LeftButton, Qt::NoModifier, spot);
    // Once the button is up, a further move must leave the dialog where it is. This fails if the
    // drag goes on after the release or ignores the button state.
    moveTo(spot + QPoint(40, 40), Qt::NoButton);
    QCOMPARE(dlg->pos(), QPoint(70, 70));
}

// The test class is declared in a .cpp file, so the code moc generates for Q_OBJECT is included
// below, after the full declaration. Without that include the program would not link.
QTEST_MAIN(tst_QDevCfgDlgs)
#include "tst_QDevCfgDlgs.moc"
