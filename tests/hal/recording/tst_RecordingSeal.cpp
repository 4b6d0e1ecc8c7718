/*
 * Checks the signing key pair that recording manifests are signed with, and the signatures
 * themselves. The key tests call `RecordingSeal::loadOrCreate` repeatedly on one temporary
 * directory, with a mode change or a deletion in between, and compare the returned keys and the
 * file modes. The manifest tests record into a `TestAppDir`, have a signed manifest written there,
 * and put it before both `RecordingSeal::verify` and the external minisign program. Where minisign
 * is not installed, its checks are skipped, while the tampering test has already run the program's
 * own check by then.
 */
#include "IntegrityFixture.h"
#include "QAppDir.h"
#include "recording/RecordingManifest.h"
#include "recording/RecordingSeal.h"
#include "support/TestAppDir.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The manifests' key and signatures: the key stays its owner's, and the independent minisign tool accepts a
// real manifest with the site's public key and refuses it once changed.
class tst_RecordingSeal : public QObject
{
    Q_OBJECT
private slots:
    void theKeyIsMadeOnceAndOwnerOnly();
    void inADirectoryAGroupSharesEveryOperatorCanSign();
    void minisignVerifiesARealManifest();
    // Qt Test pairs this with the slot of the same name without `_data`, and runs that slot once
    // for each row added here.
    void minisignRefusesATamperedManifest_data();
    void minisignRefusesATamperedManifest();
};

namespace {
// Keeps the setuid, setgid and sticky bits beside the permissions, so a stray special bit also
// fails a comparison with 0600. A file that cannot be read by stat gives -1, which equals no mode.
int fileMode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A data directory with one recording and its manifest; the manifest's path.
QString oneManifest(const TestAppDir &app)
{
    RecordingWriter writer;
    IntegrityFixture::record(writer, QStringLiteral("voice/7/talk.pcm"), 25, 'x', 1700000000000);
    const QString name = IntegrityFixture::manifest(writer);
    return name.isEmpty()
        ? QString()
        : QDir(app.path()).filePath(QLatin1String(RecordingManifest::Folder) + QLatin1Char('/') + name);
}

// Searches PATH; an empty result means not installed, and callers turn that into a skip.
QString minisign()
{
    return QStandardPaths::findExecutable(QStringLiteral("minisign"));
}
}

void tst_RecordingSeal::theKeyIsMadeOnceAndOwnerOnly()
{
    QTemporaryDir dir;
    const QString secret = QDir(dir.path()).filePath(QLatin1String(RecordingSeal::SecretKeyFile));
    RecordingSeal::Key first;
    QCOMPARE(RecordingSeal::loadOrCreate(dir.path(), &first), QString());
    QVERIFY(first.isValid());
    QCOMPARE(fileMode(secret), 0600);
    // The public file holds the public key only.
    const QByteArray pub
        = IntegrityFixture::readAll(QDir(dir.path()).filePath(QLatin1String(RecordingSeal::PublicKeyFile)));
    QVERIFY(
        pub.startsWith("untrusted comment: minisign public key " + RecordingSeal::keyIdText(first.keyId).toLatin1()));
    QVERIFY(!pub.contains(first.secretKey.left(32).toBase64()));

    // Opened up by someone: the next start gives it back to its owner, and the key stays the same.
    QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0644) == 0);
    // Loaded into a separate object, so that equal ids and secrets show the stored key was read
    // back and not made anew.
    RecordingSeal::Key again;
    QCOMPARE(RecordingSeal::loadOrCreate(dir.path(), &again), QString());
    QCOMPARE(again.keyId, first.keyId);
    QCOMPARE(again.secretKey, first.secretKey);
    QCOMPARE(fileMode(secret), 0600);

    // A lost secret key makes a new pair; the old public key stays beside under its id.
    QVERIFY(QFile::remove(secret));
    RecordingSeal::Key fresh;
    QCOMPARE(RecordingSeal::loadOrCreate(dir.path(), &fresh), QString());
    QVERIFY(fresh.keyId != first.keyId);
    QVERIFY(QFileInfo::exists(
        QDir(dir.path()).filePath(QStringLiteral("velms-%1.pub").arg(RecordingSeal::keyIdText(first.keyId)))));
}

// A data directory the operators' group shares (setgid, another group than the user's own): the key has the
// secrets' mode there, so that the next operator's program can sign; a mode opened wider goes back to it.
void tst_RecordingSeal::inADirectoryAGroupSharesEveryOperatorCanSign()
{
    if (::geteuid() != 0)
        QSKIP("needs root to give the folder another group");
    QTemporaryDir dir;
    QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), 0, 61000) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 02770) == 0);
    const QString before = QAppDir::path();
    QAppDir::setPath(dir.path());
    // A failing QCOMPARE returns from the function at once, so the data path is restored by a
    // guard. Declared after `dir`, it runs before the temporary folder is removed.
    const auto restore = qScopeGuard([before] { QAppDir::setPath(before); });
    // `QAppDir::modes()` takes no directory, so the data path had to be pointed at the folder
    // first. If the kind were not Shared, the 0660 expected below would have no ground.
    QCOMPARE(QAppDir::modes().kind(), DataModes::Shared);
    const QString secret = QDir(dir.path()).filePath(QLatin1String(RecordingSeal::SecretKeyFile));
    RecordingSeal::Key key;
    QCOMPARE(RecordingSeal::loadOrCreate(dir.path(), &key), QString());
    QCOMPARE(fileMode(secret), 0660);
    QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0666) == 0);
    RecordingSeal::Key again;
    QCOMPARE(RecordingSeal::loadOrCreate(dir.path(), &again), QString());
    QCOMPARE(again.keyId, key.keyId);
    QCOMPARE(fileMode(secret), 0660);
}

void tst_RecordingSeal::minisignVerifiesARealManifest()
{
    if (minisign().isEmpty())
        QSKIP("minisign is not installed (Debian package minisign)");
    TestAppDir app;
    QVERIFY(app.isValid());
    const QString manifest = oneManifest(app);
    QVERIFY(!manifest.isEmpty());
    // No `loadOrCreate` call is made here: the key must be in place once the manifest has been
    // written.
    QCOMPARE(fileMode(QDir(app.path()).filePath(QLatin1String(RecordingSeal::SecretKeyFile))), 0600);
    QProcess p;
    // Only the manifest is named; minisign looks for the signature beside it, under the same name
    // with `.minisig` added.
    p.start(minisign(),
            { QStringLiteral("-Vm"), manifest, QStringLiteral("-p"),
              QDir(app.path()).filePath(QLatin1String(RecordingSeal::PublicKeyFile)) });
    QVERIFY(p.waitForFinished(30000));
    const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
    QVERIFY2(p.exitCode() == 0, out.constData());
    QVERIFY2(out.contains("Signature and comment signature verified"), out.constData());
    // The file name stands in the trusted comment, which is signed too, so a signature is tied to
    // its manifest's name.
    QVERIFY2(out.contains("file:" + QFileInfo(manifest).fileName().toUtf8()), out.constData());
    // Our own check agrees.
    QCOMPARE(RecordingSeal::verify(
                 IntegrityFixture::readAll(manifest), IntegrityFixture::readAll(manifest + ".minisig"),
                 IntegrityFixture::readAll(QDir(app.path()).filePath(QLatin1String(RecordingSeal::PublicKeyFile)))),
             QString());
}

// One row for each signature in a `.minisig` file: the first covers the manifest's bytes, the
// second also covers the trusted comment.
void tst_RecordingSeal::minisignRefusesATamperedManifest_data()
{
    QTest::addColumn<QString>("tampering");
    QTest::newRow("manifest byte changed") << "content";
    QTest::newRow("trusted comment changed") << "comment";
}

void tst_RecordingSeal::minisignRefusesATamperedManifest()
{
    QFETCH(QString, tampering);
    TestAppDir app;
    const QString manifest = oneManifest(app);
    QVERIFY(!manifest.isEmpty());
    const QString pub = QDir(app.path()).filePath(QLatin1String(RecordingSeal::PublicKeyFile));
    const QString target = tampering == QLatin1String("content") ? manifest : manifest + ".minisig";
    QByteArray bytes = IntegrityFixture::readAll(target);
    // Both replacements need the exact text to be present. If the fixture's size or the JSON
    // spacing changes, nothing is replaced and the refusal below fails. The comment row puts a
    // digit in front: `timestamp:1700` would become `timestamp:11700`.
    if (tampering == QLatin1String("content"))
        bytes.replace("\"size\": 16000", "\"size\": 16001");
    else
        bytes.replace("trusted comment: timestamp:", "trusted comment: timestamp:1");
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
    // Closing flushes the buffered bytes; otherwise the checks could read a truncated file and
    // refuse it for the wrong reason.
    f.close();
    QVERIFY(!RecordingSeal::verify(IntegrityFixture::readAll(manifest),
                                   IntegrityFixture::readAll(manifest + ".minisig"), IntegrityFixture::readAll(pub))
                 .isEmpty());
    if (minisign().isEmpty())
        QSKIP("minisign is not installed (Debian package minisign)");
    QProcess p;
    p.start(minisign(), { QStringLiteral("-Vm"), manifest, QStringLiteral("-p"), pub });
    // Also false when the program could not be started, so a failed launch does not count as a
    // refusal.
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.exitCode() != 0, (p.readAllStandardOutput() + p.readAllStandardError()).constData());
}

QTEST_GUILESS_MAIN(tst_RecordingSeal)
#include "tst_RecordingSeal.moc"
