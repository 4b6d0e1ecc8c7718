/*
 * Builds a small signed site of recordings and manifests, changes one thing in it, and compares
 * the verifier's findings and exit code with the expected ones. The main test is table driven:
 * each row names a change, the test applies it to the files on disk, then verifies the directory
 * and reduces the report to sorted text. makeSite must run while a TestAppDir exists, since writer
 * and verifier meet only through that directory. Two further tests cover a missing or foreign
 * public key, and the command line tool run as a separate process.
 */
#include "IntegrityFixture.h"
#include "recording/RecordingManifest.h"
#include "recording/RecordingSeal.h"
#include "recording/RecordingVerifier.h"
#include "support/TestAppDir.h"

#include <QProcess>
#include <QtTest>

// The verifier against recordings and manifests the writer made: each kind of tampering is named, and only it.
class tst_RecordingVerifier : public QObject
{
    Q_OBJECT
private slots:
    void namesExactlyTheTampering_data();
    void namesExactlyTheTampering();
    void withoutAPublicKeyNothingIsChecked();
    void theToolPrintsFindingsAndExitsWithTheirCode();
};

namespace {
// Three manifests: M1 lists voice/1/a.pcm, M2 voice/1/b.pcm and voice/2/c.pcm, M3 voice/2/d.pcm.
struct Site
{
    // File names in the order they were made, so index 0 is M1. The list is not updated when a
    // test removes or swaps files, which keeps the M numbers tied to the original names.
    QStringList manifests;
    // Looked up from QAppDir::path() on each call, while the tests tamper through app.path(), so
    // both have to name the same directory.
    QString folder() const { return QDir(QAppDir::path()).filePath(QLatin1String(RecordingManifest::Folder)); }
    QString manifestPath(int i) const { return QDir(folder()).filePath(manifests.at(i)); }
};

// Each manifest() call lists what closed since the previous one, so the order of these calls
// decides which file lands in which manifest. Sizes are frames times 640 bytes: b.pcm has 20
// frames, hence 12800 bytes. The helper checks nothing itself; the caller has to look for empty
// manifest names.
void makeSite(Site *site)
{
    RecordingWriter writer;
    IntegrityFixture::record(writer, QStringLiteral("voice/1/a.pcm"), 50, 'a', 1700000000000);
    site->manifests << IntegrityFixture::manifest(writer);
    IntegrityFixture::record(writer, QStringLiteral("voice/1/b.pcm"), 20, 'b', 1700000001000);
    IntegrityFixture::record(writer, QStringLiteral("voice/2/c.pcm"), 30, 'c', 1700000002000);
    site->manifests << IntegrityFixture::manifest(writer);
    IntegrityFixture::record(writer, QStringLiteral("voice/2/d.pcm"), 10, 'd', 1700000003000);
    site->manifests << IntegrityFixture::manifest(writer);
}

// Turns each finding into "kind name", with a manifest's real file name replaced by M1, M2 or M3
// so that the rows can be written in advance.
QStringList found(const RecordingVerifier::Report &report, const Site &site)
{
    QStringList out;
    for (const RecordingVerifier::Finding &f : report.findings) {
        QString name = f.name;
        for (int i = 0; i < site.manifests.size(); ++i)
            name.replace(QLatin1String(RecordingManifest::Folder) + QLatin1Char('/') + site.manifests.at(i),
                         QStringLiteral("M%1").arg(i + 1));
        out << RecordingVerifier::kindText(f.kind) + QLatin1Char(' ') + name;
    }
    // Sorting makes the comparison independent of the order in which the verifier reports, so each
    // expected list has to be in sorted order too.
    out.sort();
    return out;
}

// Goes through a third name because QFile::rename does not overwrite an existing file. The chain
// stops at the first failure and leaves the files as they then are.
bool swapFiles(const QString &a, const QString &b)
{
    const QString t = a + QStringLiteral(".swap");
    return QFile::rename(a, t) && QFile::rename(b, a) && QFile::rename(t, b);
}
}

// Exit codes in the rows combine: 1 for findings about recordings, 2 for findings about manifests,
// 3 when both occur.
void tst_RecordingVerifier::namesExactlyTheTampering_data()
{
    QTest::addColumn<QString>("tampering");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("none") << "none" << QStringList() << 0;
    QTest::newRow("one byte flipped") << "flip" << QStringList { "altered voice/1/b.pcm" } << 1;
    QTest::newRow("truncated") << "truncate" << QStringList { "truncated voice/2/c.pcm" } << 1;
    QTest::newRow("grown") << "grow" << QStringList { "altered voice/1/a.pcm" } << 1;
    QTest::newRow("deleted") << "delete" << QStringList { "missing voice/2/d.pcm" } << 1;
    QTest::newRow("added") << "add" << QStringList { "unlisted voice/1/planted.pcm" } << 1;
    // The next one no longer names what stands before it.
    QTest::newRow("middle manifest removed") << "removeManifest" << QStringList { "broken-link M3" } << 2;
    QTest::newRow("first manifest removed")
        << "removeFirst" << QStringList { "broken-link M2", "unlisted voice/1/a.pcm" } << 3;
    // Each of the two, and the one after them, stand out of place.
    QTest::newRow("manifests reordered") << "reorder"
                                         << QStringList { "broken-link M1", "broken-link M2", "broken-link M3" } << 2;
    // Its signature fails, so its listing is not trusted; and the next link breaks.
    QTest::newRow("manifest altered") << "alterManifest"
                                      << QStringList { "bad-signature M2", "broken-link M3", "unlisted voice/1/b.pcm",
                                                       "unlisted voice/2/c.pcm" }
                                      << 3;
    // M3 is the last manifest, so no later link depends on it and only its own listing is lost.
    QTest::newRow("signature removed") << "removeSignature"
                                       << QStringList { "bad-signature M3", "unlisted voice/2/d.pcm" } << 3;
    // The file and its listing both changed: the manifest's signature gives it away.
    QTest::newRow("file and manifest altered together")
        << "alterBoth" << QStringList { "bad-signature M1", "broken-link M2", "unlisted voice/1/a.pcm" } << 3;
}

void tst_RecordingVerifier::namesExactlyTheTampering()
{
    QFETCH(QString, tampering);
    QFETCH(QStringList, expected);
    QFETCH(int, exitCode);
    TestAppDir app;
    QVERIFY(app.isValid());
    Site site;
    makeSite(&site);
    QCOMPARE(site.manifests.size(), 3);
    // An empty name means that no manifest was made; manifestPath would then give the folder
    // itself, and the tampering below would miss its target.
    for (const QString &m : qAsConst(site.manifests))
        QVERIFY(!m.isEmpty());
    const QDir data(app.path());

    if (tampering == QLatin1String("flip")) {
        QFile f(data.filePath("voice/1/b.pcm"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Byte 777 lies in the second frame (640 to 1279). The size stays the same, so only the
        // hash can reveal the change.
        f.seek(777);
        char c;
        f.getChar(&c);
        // getChar moved the position on by one, so it has to go back to overwrite the same byte.
        f.seek(777);
        f.putChar(char(c ^ 0x01));
    } else if (tampering == QLatin1String("truncate")) {
        // One whole frame less than the 30 recorded: 18560 bytes instead of 19200.
        QVERIFY(QFile::resize(data.filePath("voice/2/c.pcm"), 640 * 29));
    } else if (tampering == QLatin1String("grow")) {
        QFile f(data.filePath("voice/1/a.pcm"));
        QVERIFY(f.open(QIODevice::Append));
        f.write(QByteArray(640, 'z'));
    } else if (tampering == QLatin1String("delete")) {
        QVERIFY(QFile::remove(data.filePath("voice/2/d.pcm")));
    } else if (tampering == QLatin1String("add")) {
        QFile f(data.filePath("voice/1/planted.pcm"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(640, 'p'));
    } else if (tampering == QLatin1String("removeManifest")) {
        QVERIFY(QFile::remove(site.manifestPath(1)));
        QVERIFY(QFile::remove(site.manifestPath(1) + ".minisig"));
        // Its files are then in no manifest either.
        expected << "unlisted voice/1/b.pcm"
                 << "unlisted voice/2/c.pcm";
        // The additions apply to this row's fetched copy only, and the list has to be sorted again
        // to match found().
        expected.sort();
        exitCode = 3;
    } else if (tampering == QLatin1String("removeFirst")) {
        QVERIFY(QFile::remove(site.manifestPath(0)));
        QVERIFY(QFile::remove(site.manifestPath(0) + ".minisig"));
    } else if (tampering == QLatin1String("reorder")) {
        QVERIFY(swapFiles(site.manifestPath(0), site.manifestPath(1)));
        // The signatures move along with their manifests, so each still fits its content and only
        // the links break. All listings still count, so no recording becomes unlisted.
        QVERIFY(swapFiles(site.manifestPath(0) + ".minisig", site.manifestPath(1) + ".minisig"));
    } else if (tampering == QLatin1String("alterManifest")) {
        QByteArray bytes = IntegrityFixture::readAll(site.manifestPath(1));
        // replace() does nothing when the text is absent, so this check ensures that the manifest
        // really changes. The new size is 19 frames, 12160 bytes, with the same number of digits.
        QVERIFY(bytes.contains("\"size\": 12800"));
        bytes.replace("\"size\": 12800", "\"size\": 12160");
        QFile f(site.manifestPath(1));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    } else if (tampering == QLatin1String("removeSignature")) {
        QVERIFY(QFile::remove(site.manifestPath(2) + ".minisig"));
    } else if (tampering == QLatin1String("alterBoth")) {
        QFile f(data.filePath("voice/1/a.pcm"));
        QVERIFY(f.open(QIODevice::Append));
        f.write(QByteArray(640, 'z'));
        // Closing flushes the appended frame; the hash below is taken by file name and would
        // otherwise miss buffered data.
        f.close();
        qint64 size = 0;
        const QString hash = RecordingVerifier::fileSha256(f.fileName(), &size);
        QByteArray bytes = IntegrityFixture::readAll(site.manifestPath(0));
        RecordingManifest::Manifest m;
        QString why;
        QVERIFY(RecordingManifest::decode(bytes, &m, &why));
        // M1 lists a single file, so index 0 is a.pcm. With size and hash both matching the grown
        // file, only the old signature and M2's link to M1 can disagree.
        m.files[0].size = size;
        m.files[0].sha256 = hash;
        QFile mf(site.manifestPath(0));
        QVERIFY(mf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mf.write(RecordingManifest::encode(m));
    }

    const RecordingVerifier::Report report = RecordingVerifier::verify(app.path());
    // An error means the check could not be made at all, so it is ruled out before the findings
    // are compared.
    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    QCOMPARE(found(report, site), expected);
    QCOMPARE(report.exitCode(), exitCode);
}

void tst_RecordingVerifier::withoutAPublicKeyNothingIsChecked()
{
    TestAppDir app;
    Site site;
    makeSite(&site);
    QVERIFY(QFile::remove(QDir(app.path()).filePath(QLatin1String(RecordingSeal::PublicKeyFile))));
    const RecordingVerifier::Report report = RecordingVerifier::verify(app.path());
    QVERIFY(!report.error.isEmpty());
    QCOMPARE(report.exitCode(), RecordingVerifier::ExitCannotCheck);
    // Another key than the site's: every manifest's signature fails.
    RecordingSeal::Key other;
    QTemporaryDir elsewhere;
    // loadOrCreate returns an empty string on success, otherwise a reason.
    QVERIFY(RecordingSeal::loadOrCreate(elsewhere.path(), &other).isEmpty());
    const RecordingVerifier::Report wrongKey = RecordingVerifier::verify(
        app.path(), QDir(elsewhere.path()).filePath(QLatin1String(RecordingSeal::PublicKeyFile)));
    // Only this kind is counted, since manifests with failed signatures can bring other findings
    // along, such as unlisted recordings.
    int badSignatures = 0;
    for (const RecordingVerifier::Finding &f : wrongKey.findings)
        badSignatures += f.kind == RecordingVerifier::Kind::BadSignature ? 1 : 0;
    QCOMPARE(badSignatures, 3);
}

void tst_RecordingVerifier::theToolPrintsFindingsAndExitsWithTheirCode()
{
    TestAppDir app;
    Site site;
    makeSite(&site);
    QVERIFY(QFile::remove(QDir(app.path()).filePath("voice/1/a.pcm")));
    QProcess tool;
    tool.start(QStringLiteral(VELMS_VERIFY_PATH), { app.path() });
    QVERIFY(tool.waitForFinished(30000));
    // Checked first because the exit code means nothing after a crash.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), RecordingVerifier::ExitFileFindings);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()), QStringLiteral("missing\tvoice/1/a.pcm\t\n"));

    // Given relatively, the names are still relative to the data directory.
    const QFileInfo dir(app.path());
    // The working directory becomes the parent of the data directory, so its bare name is a valid
    // relative path.
    tool.setWorkingDirectory(dir.absolutePath());
    tool.start(QStringLiteral(VELMS_VERIFY_PATH), { dir.fileName() });
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), RecordingVerifier::ExitFileFindings);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()), QStringLiteral("missing\tvoice/1/a.pcm\t\n"));

    // A data directory that does not exist gives the code for "cannot check", not a list of
    // missing files.
    tool.start(QStringLiteral(VELMS_VERIFY_PATH), { app.filePath("/absent") });
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), RecordingVerifier::ExitCannotCheck);
}

QTEST_GUILESS_MAIN(tst_RecordingVerifier)
#include "tst_RecordingVerifier.moc"
