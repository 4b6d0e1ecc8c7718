/*
 * Exercises a settings store against real files in a temporary directory made anew for each test
 * row. The read tests go through storeWith(), which writes the given text under [s] before it
 * builds the store, so their keys are asked for as "s/...". A read returns either the stored value
 * or the caller's default, and complaints gather in the store until takeProblems() empties the
 * list. The remaining file tests first prepare the path themselves, as a directory, a FIFO, a
 * link, an open file or a read-only mount, and then build a store on it. checkValue() is static
 * and is tested with text alone.
 */
#include "settings/SettingsStore.h"

#include "support/MountNs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// The one settings store, against files written by hand: every bad value falls back to the default of its key,
// is reported once, and the file is kept readable by its owner only.
class tst_SettingsStore : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void intValues_data();
    void intValues();
    void boolValues_data();
    void boolValues();
    void stringAndDoubleValues_data();
    void stringAndDoubleValues();
    void eachBadKeyIsReportedOnceUntilItIsWritten();
    void unreadableFileGivesDefaults();
    void fileIsOwnerOnly_data();
    void fileIsOwnerOnly();
    void writeToAReadOnlyVolumeFails();
    void nameThatIsNotARegularFileIsRefused_data();
    void nameThatIsNotARegularFileIsRefused();
    void linkPutInPlaceLaterIsNotWrittenThrough();
    void valuesFromOutsideAreCheckedAsTheyAreRead_data();
    void valuesFromOutsideAreCheckedAsTheyAreRead();

private:
    // A store on an INI file with the given text under [s].
    SettingsStore *storeWith(const QByteArray &body);

    // Declared before m_store, so it is destroyed after it: the store goes while the directory of
    // its file still exists.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Owns the store whose raw pointer storeWith() returns; that pointer is good until the next
    // storeWith() or init().
    std::unique_ptr<SettingsStore> m_store;
};

// Qt Test runs this before each test function and again for each data row, so no row sees the file
// or the reports of another. If it fails, the test function is not run.
void tst_SettingsStore::init()
{
    // The old store goes first, because replacing m_dir on the next line deletes the old directory
    // with its contents.
    m_store.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Returns null when the file cannot be opened, so callers check the pointer before they use it.
SettingsStore *tst_SettingsStore::storeWith(const QByteArray &body)
{
    QFile f(m_dir->filePath("VelMs.ini"));
    if (!f.open(QIODevice::WriteOnly))
        return nullptr;
    // The body goes in byte for byte, as if typed by hand. Several keys are parted by a newline,
    // and an empty body leaves the section without keys.
    f.write("[s]\n" + body + "\n");
    // Closing flushes the buffered text to disk; the store built next would otherwise find an
    // empty file.
    f.close();
    m_store = std::make_unique<SettingsStore>(f.fileName());
    return m_store.get();
}

// The rows assume the call in intValues(): default 50, range 1 to 100.
void tst_SettingsStore::intValues_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("reported");
    // A key that is not there is no fault: the default comes back without a report. A key with
    // nothing after the "=" is reported, see the last row.
    QTest::newRow("absent") << QByteArray() << 50 << false;
    QTest::newRow("in range") << QByteArray("k=70") << 70 << false;
    QTest::newRow("spaces") << QByteArray("k= 70 ") << 70 << false;
    // Both bounds belong to the range: 1 and 100 are returned as they are.
    QTest::newRow("lower bound") << QByteArray("k=1") << 1 << false;
    QTest::newRow("upper bound") << QByteArray("k=100") << 100 << false;
    // A number out of range is not clamped: 0 gives the default 50 and not 1, and 101 gives 50 and
    // not 100.
    QTest::newRow("below") << QByteArray("k=0") << 50 << true;
    QTest::newRow("above") << QByteArray("k=101") << 50 << true;
    // Too large for a 32-bit int; it must end as the default with one report, like any other bad
    // value.
    QTest::newRow("beyond int") << QByteArray("k=99999999999") << 50 << true;
    QTest::newRow("negative beyond int") << QByteArray("k=-99999999999") << 50 << true;
    QTest::newRow("text") << QByteArray("k=many") << 50 << true;
    // The whole text has to be a number: the leading 70 would be in range, but it is not taken.
    QTest::newRow("trailing text") << QByteArray("k=70abc") << 50 << true;
    QTest::newRow("fraction") << QByteArray("k=7.5") << 50 << true;
    // The comma makes this a list in the INI file; the default is expected, not the first element
    // 1.
    QTest::newRow("list") << QByteArray("k=1, 2") << 50 << true;
    QTest::newRow("empty") << QByteArray("k=") << 50 << true;
}

void tst_SettingsStore::intValues()
{
    QFETCH(QByteArray, line);
    QFETCH(int, value);
    QFETCH(bool, reported);
    SettingsStore *s = storeWith(line);
    QVERIFY(s);
    QCOMPARE(s->intValue("s/k", 50, 1, 100), value);
    const QStringList problems = s->takeProblems();
    QCOMPARE(problems.size(), reported ? 1 : 0);
    if (reported) {
        QVERIFY2(problems.first().startsWith("s/k"), qPrintable(problems.first()));
        // The message must name the default in use. No bad line above contains "50", so a message
        // that merely quotes the bad text does not pass.
        QVERIFY2(problems.first().contains("50"), qPrintable(problems.first()));
    }
}

void tst_SettingsStore::boolValues_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("value");
    QTest::addColumn<bool>("reported");
    QTest::newRow("true") << QByteArray("k=true") << true << false;
    QTest::newRow("TRUE") << QByteArray("k=TRUE") << true << false;
    QTest::newRow("1") << QByteArray("k=1") << true << false;
    QTest::newRow("false") << QByteArray("k=false") << false << false;
    QTest::newRow("0") << QByteArray("k=0") << false << false;
    // Refused, though a looser reading would take it as true. The value column cannot show the
    // difference, as the default is true as well; the report does.
    QTest::newRow("yes") << QByteArray("k=yes") << true << true;
    QTest::newRow("2") << QByteArray("k=2") << true << true;
    QTest::newRow("list") << QByteArray("k=true, false") << true << true;
}

void tst_SettingsStore::boolValues()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, value);
    QFETCH(bool, reported);
    SettingsStore *s = storeWith(line);
    QVERIFY(s);
    // The default is true, so a bad value shows as true.
    QCOMPARE(s->boolValue("s/k", true), value);
    QCOMPARE(s->takeProblems().size(), reported ? 1 : 0);
}

// Each row is read twice, as a string of at most 10 characters and as a double from 0 to 10. The
// problems column counts how many of the two reads fail.
void tst_SettingsStore::stringAndDoubleValues_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<int>("problems");
    QTest::newRow("plain") << QByteArray("k=2.5") << "2.5" << 2.5 << 0;
    // The bytes are the UTF-8 form of the expected text. The string read succeeds and only the
    // double read fails, hence 1.
    QTest::newRow("Chinese text") << QByteArray("k=\xE5\xBD\x95\xE9\x9F\xB3") << "录音" << 1.0 << 1;
    // 20 characters against a limit of 10: the string falls back to "def" whole instead of being
    // cut, and the text is no number either, hence 2.
    QTest::newRow("too long") << QByteArray("k=") + QByteArray(20, 'x') << "def" << 1.0 << 2;
    QTest::newRow("list") << QByteArray("k=a, b") << "def" << 1.0 << 2;
    // NaN compares false with both bounds, so a plain "below minimum or above maximum" test would
    // let it through; the default 1.0 is expected.
    QTest::newRow("nan") << QByteArray("k=nan") << "nan" << 1.0 << 1;
    QTest::newRow("inf") << QByteArray("k=inf") << "inf" << 1.0 << 1;
    QTest::newRow("out of range") << QByteArray("k=10.5") << "10.5" << 1.0 << 1;
}

void tst_SettingsStore::stringAndDoubleValues()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(int, problems);
    SettingsStore *s = storeWith(line);
    QVERIFY(s);
    QCOMPARE(s->stringValue("s/k", "def", 10), text);
    QCOMPARE(s->doubleValue("s/k", 1.0, 0.0, 10.0), number);
    // Reported under one key, but each kind of read says what was wrong with it.
    QCOMPARE(s->takeProblems().size(), qMin(problems, 1));
}

void tst_SettingsStore::eachBadKeyIsReportedOnceUntilItIsWritten()
{
    SettingsStore *s = storeWith("a=x\nb=y");
    QVERIFY(s);
    // Two bad keys read three times each make six failed reads but only two reports.
    for (int i = 0; i < 3; ++i) {
        s->intValue("s/a", 1, 0, 9);
        s->intValue("s/b", 1, 0, 9);
    }
    // problems() leaves the list in place, while takeProblems() empties it: 2, then 2, then 0.
    QCOMPARE(s->problems().size(), 2);
    QCOMPARE(s->takeProblems().size(), 2);
    QCOMPARE(s->takeProblems().size(), 0);
    // Taking the reports does not make the key new again; only a write does, as the next steps
    // show.
    s->intValue("s/a", 1, 0, 9);
    QCOMPARE(s->takeProblems().size(), 0);
    // A good value written, then a bad one by hand again: reported anew.
    QVERIFY(s->setValue("s/a", 5));
    QCOMPARE(s->intValue("s/a", 1, 0, 9), 5);
    // The write succeeds, since setValue() does not know which type the key will be read as. The
    // refusal comes with the next intValue().
    QVERIFY(s->setValue("s/a", "bad"));
    QCOMPARE(s->intValue("s/a", 1, 0, 9), 1);
    QCOMPARE(s->takeProblems().size(), 1);
}

void tst_SettingsStore::unreadableFileGivesDefaults()
{
    // A directory where the file should be: nothing can be read or written, yet the program starts.
    const QString path = m_dir->filePath("VelMs.ini");
    QVERIFY(QDir().mkpath(path));
    SettingsStore s(path);
    QVERIFY(!s.isReadable());
    QCOMPARE(s.intValue("s/k", 7, 0, 9), 7);
    QCOMPARE(s.stringValue("s/t", "d"), QString("d"));
    const QStringList problems = s.takeProblems();
    // Two reads on top of the failed opening still give one report, and it names the file, not the
    // keys.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(path), qPrintable(problems.first()));
    QVERIFY(!s.setValue("s/k", 3));
}

void tst_SettingsStore::fileIsOwnerOnly_data()
{
    QTest::addColumn<bool>("existedOpen");
    QTest::newRow("new file") << false;
    QTest::newRow("existing file readable by all") << true;
}

void tst_SettingsStore::fileIsOwnerOnly()
{
    QFETCH(bool, existedOpen);
    const QString path = m_dir->filePath("VelMs.ini");
    if (existedOpen) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[api]\ntoken=abc\n");
        f.close();
        // Opens the file to group and others, so that the store has something to narrow.
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    // Qt also reports what the running user may do, as ReadUser and WriteUser. Those bits are
    // masked out of the comparisons, leaving owner, group and others.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    {
        // Building the store is enough to set the mode. In the "new file" row it must also have
        // created the file, as a missing one has no permissions to compare equal.
        SettingsStore s(path);
        // Before anything is written: a token already in the file is not left readable by others.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
        QVERIFY(s.setValue("api/token", "secret", true));
    }
    // Checked again after the write and the end of the store, as saving could have changed the
    // mode.
    QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
    // A second store has to get the token from disk, not from the memory of the first.
    SettingsStore again(path);
    QCOMPARE(again.stringValue("api/token"), QString("secret"));
}

void tst_SettingsStore::valuesFromOutsideAreCheckedAsTheyAreRead_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // Otherwise a piece of the message expected in `why`.
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::newRow("switch on") << "api/enabled"
                               << "true"
                               << "";
    QTest::newRow("switch as a digit") << "backup/enabled"
                                       << "0"
                                       << "";
    QTest::newRow("switch as a word") << "backup/enabled"
                                      << "yes"
                                      << "true 或 false";
    QTest::newRow("port at its upper end") << "api/port"
                                           << "65535"
                                           << "";
    QTest::newRow("port past its upper end") << "api/port"
                                             << "65536"
                                             << "1 到 65535";
    // One below the lower limit of 10 that the message gives.
    QTest::newRow("hold-off below the heartbeat limit") << "api/alarmHoldOffSec"
                                                        << "9"
                                                        << "10 到 3600";
    QTest::newRow("retention not a number") << "history/retentionDays"
                                            << "12d"
                                            << "整数";
    // Zero is a valid value here, unlike for the port, whose range starts at 1.
    QTest::newRow("floor at zero") << "recording/freeSpaceFloorMiB"
                                   << "0"
                                   << "";
    // With the next row this pins the lower bound: 20 is accepted, 19 is not.
    QTest::newRow("write interval of one frame") << "recording/gatherMs"
                                                 << "20"
                                                 << "";
    QTest::newRow("write interval below a frame") << "recording/gatherMs"
                                                  << "19"
                                                  << "20 到 2000";
    // 65 characters, one more than the limit of 64 that the message must mention.
    QTest::newRow("address too long") << "api/bindAddress" << QString(65, '1') << "64";
    QTest::newRow("url with a line break") << "api/alarmWebhookUrl"
                                           << "http://a/\nx"
                                           << "控制字符";
    QTest::newRow("language") << "ui/language"
                              << "en"
                              << "";
    QTest::newRow("language unknown") << "ui/language"
                                      << "fr"
                                      << "zh";
    QTest::newRow("backup time") << "backup/dailyTime"
                                 << "23:59"
                                 << "";
    // The shape is right but the hour is past 23. The next row has a valid time without the
    // leading zero; both get the message about the format.
    QTest::newRow("backup time out of the day") << "backup/dailyTime"
                                                << "24:00"
                                                << "时:分";
    QTest::newRow("backup time short") << "backup/dailyTime"
                                       << "3:00"
                                       << "时:分";
    // The key itself is refused; the same text "1" would be in range for api/port.
    QTest::newRow("unknown key") << "api/nosuch"
                                 << "1"
                                 << "未知的设置项";
}

void tst_SettingsStore::valuesFromOutsideAreCheckedAsTheyAreRead()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    QString why;
    const bool ok = SettingsStore::checkValue(key, text, &why);
    QCOMPARE(ok, refusal.isEmpty());
    // An accepted value must leave `why` empty; a refused one must say the expected reason.
    QVERIFY2(refusal.isEmpty() ? why.isEmpty() : why.contains(refusal), qPrintable(why));
}

void tst_SettingsStore::writeToAReadOnlyVolumeFails()
{
    if (geteuid() != 0)
        QSKIP("mounting a read-only volume needs root");
    QString err;
    QVERIFY2(MountNs::enterPrivate(&err), qPrintable(err));
    const QString ro = m_dir->filePath("ro");
    QVERIFY(QDir().mkpath(ro));
    // Root passes over permission bits, so a directory without write permission would not stop the
    // write; a read-only mount does.
    QVERIFY2(MountNs::mountTmpfs(ro, "size=64k", MS_RDONLY), std::strerror(errno));
    {
        SettingsStore s(ro + "/VelMs.ini");
        QVERIFY(!s.isWritable());
        QVERIFY(!s.setValue("s/k", 1));
        // The refused 1 would be in range, so getting 4 shows that it was not kept in memory
        // either.
        QCOMPARE(s.intValue("s/k", 4, 0, 9), 4);
    }
    // Runs after the store is gone. MNT_DETACH takes the mount out of the tree at once, even if
    // something still uses it.
    umount2(ro.toLocal8Bit().constData(), MNT_DETACH);
}

namespace {
// Follows links and returns the permission bits with setuid, setgid and sticky, or -1 if the path
// cannot be examined.
int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The marker tells a file that cannot be opened from an empty one.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

void tst_SettingsStore::nameThatIsNotARegularFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // A FIFO opened by name would stall the start until something writes into it.
    QTest::newRow("fifo") << "fifo"
                          << "not a regular file";
    // A link's target lies outside the data directory: it must be neither read, rewritten nor chmod-ed.
    QTest::newRow("link to a file outside") << "link"
                                            << "symbolic link refused";
    // Writing through such a link would create its target, so the test also checks that the target
    // is still absent afterwards.
    QTest::newRow("link to nothing") << "dangling"
                                     << "symbolic link refused";
}

void tst_SettingsStore::nameThatIsNotARegularFileIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = m_dir->filePath("VelMs.ini");
    const QString outside = m_dir->filePath("elsewhere.ini");
    const QByteArray outsideText = "[s]\nk=3\n";
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else {
        if (kind == "link") {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(outsideText);
            f.close();
            // Sets the mode exactly, whatever the umask, so that a chmod through the link would
            // show as a change from 644.
            QCOMPARE(::chmod(QFile::encodeName(outside).constData(), 0644), 0);
        }
        QVERIFY(QFile::link(outside, path));
    }
    {
        SettingsStore s(path);
        QVERIFY(!s.isReadable());
        QVERIFY(!s.isWritable());
        // The link's target holds k=3, which is in range; getting 7 shows that it was not read.
        QCOMPARE(s.intValue("s/k", 7, 0, 9), 7);
        const QStringList problems = s.takeProblems();
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().contains(path) && problems.first().contains(reason), qPrintable(problems.first()));
        QVERIFY(!s.setValue("s/k", 5));
        // Still the default and not 5: a refused write leaves no trace in later reads.
        QCOMPARE(s.intValue("s/k", 7, 0, 9), 7);
        // Removing a key must not reach the target either; its content is compared below.
        s.remove("s/k");
    }
    // The name is left as it was, and so is what a link pointed to.
    QCOMPARE(QFileInfo(path).isSymLink(), kind != "fifo");
    if (kind == "link") {
        QCOMPARE(contentOf(outside), outsideText);
        QCOMPARE(QString::number(modeOf(outside), 8), QString("644"));
    } else {
        QVERIFY(!QFileInfo::exists(outside));
    }
    // A refused name must not leave a lock file beside it.
    QVERIFY(!QFileInfo::exists(path + ".lock"));
}

// The name is a regular file when the store opens it and a link by the second write, so a check
// made only at opening would not be enough.
void tst_SettingsStore::linkPutInPlaceLaterIsNotWrittenThrough()
{
    const QString path = m_dir->filePath("VelMs.ini");
    const QString outside = m_dir->filePath("elsewhere.ini");
    SettingsStore s(path);
    QVERIFY(s.setValue("s/k", 1));
    QFile f(outside);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[s]\nk=3\n");
    f.close();
    QCOMPARE(::chmod(QFile::encodeName(outside).constData(), 0644), 0);
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(outside, path));
    QVERIFY(!s.setValue("s/k", 2));
    // Still k=3: neither the earlier 1 nor the refused 2 reached the target.
    QCOMPARE(contentOf(outside), QByteArray("[s]\nk=3\n"));
    QCOMPARE(QString::number(modeOf(outside), 8), QString("644"));
    // The link itself stays too: the failed write did not replace it with a regular file.
    QVERIFY(QFileInfo(path).isSymLink());
}

QTEST_MAIN(tst_SettingsStore)
#include "tst_SettingsStore.moc"
