/*
 * Writes synthetic 16-bit recordings, exports them through RecordingExport and compares the
 * outcome and the files on disk with what went in. Each test takes its sources from rawFile() and
 * item(), exports into m_out and, where the content matters, has soxRead() decode the result for a
 * byte-by-byte comparison. init() gives every run fresh directories, so a listing of m_out shows
 * just what that run left behind. The full and the read-only volume are small tmpfs mounts over
 * m_out, which need the private mount namespace that initTestCase() tries to enter.
 */
#include "support/MountNs.h"
#include "voice/RecordingExport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>

// Export of raw recordings into audio files, checked by an independent reader (sox): rate, channels,
// length and, for the lossless formats, every sample.
class tst_RecordingExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void separateFilesCarryTheRawSamples_data();
    void separateFilesCarryTheRawSamples();
    void mergedFileIsInTimeOrderWithoutGaps();
    void existingNamesAreNotOverwritten();
    void deviceNamesCannotLeaveTheDirectory();
    void cancelLeavesNothing_data();
    void cancelLeavesNothing();
    void fullVolumeLeavesNothingAndSaysSo_data();
    void fullVolumeLeavesNothingAndSaysSo();
    void readOnlyTargetIsReported();

private:
    QString rawFile(const QString &name, int samples, int salt);
    // sox's reading of a file: rate, channels, samples, and the samples decoded to raw 16-bit.
    bool soxRead(const QString &file, int *rate, int *channels, qint64 *samples, QByteArray *raw);
    RecordingExport::Item item(const QString &source, const QString &name, const QString &start);

    // Holds the directories of all runs and removes them when the test object is destroyed.
    QTemporaryDir m_tmp;
    // Source and target directory of the current run, both replaced by init().
    QString m_in;
    QString m_out;
    // Set once in initTestCase(); while false, the tests that mount skip those parts instead of
    // failing.
    bool m_mounts = false;
};

void tst_RecordingExport::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // A failure here ends the whole run, since no test function starts after a failed
    // initTestCase().
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty(), "sox is needed (scripts/common.sh)");
    QString err;
    m_mounts = MountNs::enterPrivate(&err);
    if (!m_mounts)
        qWarning("no private mount namespace (%s): the full-volume cases are skipped", qPrintable(err));
}

// Qt Test calls this before each test function and again before each data row. The static counter
// yields in1/out1, in2/out2 and so on, so files of an earlier row cannot disturb the directory
// listings or the numbering of names.
void tst_RecordingExport::init()
{
    static int n = 0;
    ++n;
    m_in = m_tmp.filePath(QStringLiteral("in%1").arg(n));
    m_out = m_tmp.filePath(QStringLiteral("out%1").arg(n));
    QVERIFY(QDir().mkpath(m_in) && QDir().mkpath(m_out));
}

// Fills a file with a sawtooth between -10000 and 9999 and returns its path. The salt shifts the
// starting point: salt 1 begins at 1009 - 10000 = -8991, salt 2 at -7982. Recordings with
// different salts therefore differ from their first sample, and a swapped or repeated one shows up
// in the comparison.
QString tst_RecordingExport::rawFile(const QString &name, int samples, int salt)
{
    // Two bytes per sample; the values are stored in the byte order of the machine.
    QByteArray data(samples * 2, '\0');
    auto *s = reinterpret_cast<qint16 *>(data.data());
    for (int i = 0; i < samples; ++i)
        s[i] = qint16((i * 37 + salt * 1009) % 20000 - 10000);
    const QString path = QDir(m_in).filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
    return path;
}

RecordingExport::Item tst_RecordingExport::item(const QString &source, const QString &name, const QString &start)
{
    RecordingExport::Item i;
    i.source = source;
    i.deviceName = name;
    // The tests with an empty or unusable device name expect this number in the file name instead.
    i.devID = 4242;
    i.start = QDateTime::fromString(start, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return i;
}

// Calls sox twice: "--i" prints the header, from which rate, channels and length are parsed, then
// a second call decodes the audio to headerless samples. Returns false if sox fails or the decoded
// file cannot be opened; the out parameters may be partly filled by then.
bool tst_RecordingExport::soxRead(const QString &file, int *rate, int *channels, qint64 *samples, QByteArray *raw)
{
    auto run = [](const QStringList &args, QByteArray *out) {
        QProcess p;
        p.start(QStringLiteral("sox"), args);
        // Covers a sox that does not start, one that takes longer than 30 seconds and one that
        // reports an error.
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            qWarning() << "sox" << args << p.readAllStandardError();
            return false;
        }
        *out = p.readAllStandardOutput();
        return true;
    };
    QByteArray text;
    if (!run({ QStringLiteral("--i"), file }, &text))
        return false;
    // Takes the first word after "name :" in the printed header. A missing field gives an empty
    // string, which toInt() turns into 0, so the caller's comparison fails.
    const auto field = [&](const char *name) {
        const QRegularExpression re(QStringLiteral("%1\\s*:\\s*(\\S+)").arg(QLatin1String(name)));
        return re.match(QString::fromLatin1(text)).captured(1);
    };
    *rate = field("Sample Rate").toInt();
    *channels = field("Channels").toInt();
    // The length stands in the duration line as a sample count, such as "= 48320 samples" for 3.02
    // s at 16000 Hz.
    const QRegularExpression dur(QStringLiteral("= (\\d+) samples"));
    *samples = dur.match(QString::fromLatin1(text)).captured(1).toLongLong();
    const QString decoded = file + QStringLiteral(".decoded.raw");
    QByteArray ignored;
    // Signed 16-bit output matches the source's sample format, so a lossless export must come back
    // byte for byte.
    if (!run({ file, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"), QStringLiteral("signed"),
               QStringLiteral("-b"), QStringLiteral("16"), decoded },
             &ignored))
        return false;
    QFile f(decoded);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *raw = f.readAll();
    f.close();
    // The decoded copy lies beside the export; left there, it would count in later listings of
    // m_out, as in the merged test.
    QFile::remove(decoded);
    return true;
}

void tst_RecordingExport::separateFilesCarryTheRawSamples_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("wav") << int(RecordingExport::Wav) << "wav";
    QTest::newRow("flac") << int(RecordingExport::Flac) << "flac";
}

void tst_RecordingExport::separateFilesCarryTheRawSamples()
{
    QFETCH(int, format);
    QFETCH(QString, suffix);
    const QString a = rawFile(QStringLiteral("a.snd"), 16000 * 3 + 320, 1); // 3.02 s
    const QString b = rawFile(QStringLiteral("b.snd"), 320, 2);             // one frame
    // The second item has no device name, so its file is expected under the device number 4242.
    const auto outcome = RecordingExport::exportSeparate(
        { item(a, QStringLiteral("一号基站"), QStringLiteral("2025-03-04 09:15:02")),
          item(b, QString(), QStringLiteral("2025-03-04 10:00:00")) },
        RecordingExport::Format(format), m_out);
    QCOMPARE(int(outcome.result), int(RecordingExport::Ok));
    // The colons of the start time become hyphens in the file name, and the written list follows
    // the order of the items.
    const QStringList expected { QDir(m_out).filePath(QStringLiteral("一号基站 2025-03-04 09-15-02.") + suffix),
                                 QDir(m_out).filePath(QStringLiteral("4242 2025-03-04 10-00-00.") + suffix) };
    QCOMPARE(outcome.written, expected);
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), 2);
    for (int i = 0; i < 2; ++i) {
        int rate = 0, channels = 0;
        qint64 samples = 0;
        QByteArray decoded;
        QVERIFY(soxRead(expected.at(i), &rate, &channels, &samples, &decoded));
        QFile raw(i == 0 ? a : b);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray source = raw.readAll();
        QCOMPARE(rate, 16000);
        QCOMPARE(channels, 1);
        // The source has no header, so half its byte count is its number of samples.
        QCOMPARE(samples, qint64(source.size() / 2));
        QVERIFY2(decoded == source, "decoded samples differ from the raw recording");
    }
}

void tst_RecordingExport::mergedFileIsInTimeOrderWithoutGaps()
{
    // Given out of order; an hour lies between the talks, none of it may appear in the file.
    const QString late = rawFile(QStringLiteral("late.snd"), 8000, 3);
    // The three lengths differ and add up to 8000 + 16000 + 4000 = 28000 samples. One hour of
    // silence at 16000 Hz would add 57600000, so a filled gap cannot go unnoticed.
    const QString early = rawFile(QStringLiteral("early.snd"), 16000, 4);
    const QString middle = rawFile(QStringLiteral("middle.snd"), 4000, 5);
    const QString target = QDir(m_out).filePath(QStringLiteral("all.wav"));
    const auto outcome = RecordingExport::exportMerged(
        { item(late, "x", "2025-03-04 11:00:00"), item(early, "x", "2025-03-04 09:00:00"),
          item(middle, "y", "2025-03-04 10:00:00") },
        RecordingExport::Wav, target);
    QCOMPARE(int(outcome.result), int(RecordingExport::Ok));
    int rate = 0, channels = 0;
    qint64 samples = 0;
    QByteArray decoded;
    QVERIFY(soxRead(target, &rate, &channels, &samples, &decoded));
    QByteArray expected;
    // The expected bytes follow the start times, not the order in which the items were passed.
    for (const QString &p : { early, middle, late }) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadOnly));
        expected += f.readAll();
    }
    QCOMPARE(samples, qint64(28000));
    QVERIFY2(decoded == expected, "merged samples are not the talks back to back in time order");
    QCOMPARE(QDir(m_out).entryList(QDir::Files), QStringList { "all.wav" });

    // Ogg/Opus: lossy, so only its frame of reference is checked.
    const QString opus = QDir(m_out).filePath(QStringLiteral("all.opus"));
    QCOMPARE(int(RecordingExport::exportMerged({ item(early, "x", "2025-03-04 09:00:00") }, RecordingExport::OggOpus,
                                               opus)
                     .result),
             int(RecordingExport::Ok));
    QFile head(opus);
    QVERIFY(head.open(QIODevice::ReadOnly));
    // 64 bytes are enough: the first Ogg page header takes 27 bytes and one lacing byte, so
    // "OpusHead" begins at byte 28.
    const QByteArray start = head.read(64);
    QVERIFY2(start.startsWith("OggS") && start.contains("OpusHead"), "not an Ogg/Opus stream");
}

void tst_RecordingExport::existingNamesAreNotOverwritten()
{
    const QString a = rawFile(QStringLiteral("a.snd"), 320, 1);
    // This is the name the export would choose first for both items. With it taken, they have to
    // move on to (2) and (3), which also shows that two items of one call do not overwrite each
    // other.
    QFile old(QDir(m_out).filePath(QStringLiteral("x 2025-03-04 09-00-00.wav")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("keep");
    old.close();
    const auto outcome = RecordingExport::exportSeparate(
        { item(a, "x", "2025-03-04 09:00:00"), item(a, "x", "2025-03-04 09:00:00") }, RecordingExport::Wav, m_out);
    QCOMPARE(int(outcome.result), int(RecordingExport::Ok));
    QCOMPARE(outcome.written,
             (QStringList { QDir(m_out).filePath("x 2025-03-04 09-00-00 (2).wav"),
                            QDir(m_out).filePath("x 2025-03-04 09-00-00 (3).wav") }));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("keep"));
}

void tst_RecordingExport::deviceNamesCannotLeaveTheDirectory()
{
    // Path separators and the colon turn into underscores, so the name stays a single path
    // component. Only the name is built here; no file is touched, hence the empty source.
    RecordingExport::Item i = item(QString(), QStringLiteral("../../etc/a:b"), QStringLiteral("2025-03-04 09:00:00"));
    QCOMPARE(RecordingExport::fileNameFor(i, RecordingExport::Flac), QStringLiteral(".._.._etc_a_b 2025-03-04 09-00-00.flac"));
    // ".." has no character to replace but still means the parent directory, so the device number
    // takes its place.
    i.deviceName = QStringLiteral("..");
    QCOMPARE(RecordingExport::fileNameFor(i, RecordingExport::Wav), QStringLiteral("4242 2025-03-04 09-00-00.wav"));
}

void tst_RecordingExport::cancelLeavesNothing_data()
{
    QTest::addColumn<bool>("merged");
    QTest::newRow("separate") << false;
    QTest::newRow("merged") << true;
}

void tst_RecordingExport::cancelLeavesNothing()
{
    QFETCH(bool, merged);
    const QString a = rawFile(QStringLiteral("a.snd"), 16000 * 4, 1);
    const QString b = rawFile(QStringLiteral("b.snd"), 16000 * 4, 2);
    std::atomic<bool> cancel { false };
    // Cancelled halfway through the second recording, as the progress dialog's button would.
    const auto progress = [&](qint64 done, qint64 total) {
        // Both recordings have the same length, so three quarters of the total lies in the middle
        // of the second, whatever unit the progress uses. In the separate case the first file is
        // already complete by then.
        if (done * 4 >= total * 3)
            cancel.store(true);
    };
    const QList<RecordingExport::Item> items { item(a, "x", "2025-03-04 09:00:00"), item(b, "y", "2025-03-04 09:01:00") };
    const auto outcome = merged ? RecordingExport::exportMerged(items, RecordingExport::Flac,
                                                                QDir(m_out).filePath("m.flac"), &cancel, progress)
                                : RecordingExport::exportSeparate(items, RecordingExport::Flac, m_out, &cancel, progress);
    QCOMPARE(int(outcome.result), int(RecordingExport::Cancelled));
    // Hidden files count too, so a leftover temporary file fails the test. For separate files this
    // also demands that the finished first export is removed.
    QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void tst_RecordingExport::fullVolumeLeavesNothingAndSaysSo_data()
{
    QTest::addColumn<bool>("merged");
    QTest::newRow("separate") << false;
    QTest::newRow("merged") << true;
}

void tst_RecordingExport::fullVolumeLeavesNothingAndSaysSo()
{
    QFETCH(bool, merged);
    if (!m_mounts)
        QSKIP("needs a private mount namespace");
    // Covers m_out with a volume of 256 KiB. The sources stay in m_in on the ordinary file system
    // and take none of that space.
    QVERIFY2(MountNs::mountTmpfs(m_out, "size=256k"), strerror(errno));
    // 2 x 200 KiB of samples: the first fits, the second does not.
    const QString a = rawFile(QStringLiteral("a.snd"), 100 * 1024, 1);
    const QString b = rawFile(QStringLiteral("b.snd"), 100 * 1024, 2);
    const QList<RecordingExport::Item> items { item(a, "x", "2025-03-04 09:00:00"), item(b, "y", "2025-03-04 09:01:00") };
    const auto outcome = merged ? RecordingExport::exportMerged(items, RecordingExport::Wav, QDir(m_out).filePath("m.wav"))
                                : RecordingExport::exportSeparate(items, RecordingExport::Wav, m_out);
    QCOMPARE(int(outcome.result), int(RecordingExport::DiskFull));
    QVERIFY(!outcome.detail.isEmpty());
    // The listing has to come before umount(): afterwards m_out is the empty directory underneath,
    // and the check would pass whatever the export left.
    QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden), QStringList());
    umount(QFile::encodeName(m_out).constData());
}

void tst_RecordingExport::readOnlyTargetIsReported()
{
    const QString a = rawFile(QStringLiteral("a.snd"), 320, 1);
    // This part needs no mount and comes before the skip, so it runs everywhere. The export is
    // expected to report the missing directory, not to create it.
    const auto missing = RecordingExport::exportSeparate({ item(a, "x", "2025-03-04 09:00:00") }, RecordingExport::Wav,
                                                         m_tmp.filePath(QStringLiteral("no such dir")));
    QCOMPARE(int(missing.result), int(RecordingExport::NotWritable));
    if (!m_mounts)
        QSKIP("needs a private mount namespace");
    // A read-only mount refuses writes even to root, who could write past a directory's permission
    // bits.
    QVERIFY2(MountNs::mountTmpfs(m_out, "size=1m", MS_RDONLY), strerror(errno));
    const auto merged
        = RecordingExport::exportMerged({ item(a, "x", "2025-03-04 09:00:00") }, RecordingExport::Wav,
                                        QDir(m_out).filePath("m.wav"));
    QCOMPARE(int(merged.result), int(RecordingExport::NotWritable));
    const auto separate = RecordingExport::exportSeparate({ item(a, "x", "2025-03-04 09:00:00") }, RecordingExport::Wav, m_out);
    QCOMPARE(int(separate.result), int(RecordingExport::NotWritable));
    umount(QFile::encodeName(m_out).constData());
}

// Creates a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(tst_RecordingExport)
#include "tst_RecordingExport.moc"
