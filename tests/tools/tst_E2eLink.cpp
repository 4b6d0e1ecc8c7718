/*
 * Runs the VelHalApi facade against simulated devices and judges it from three sides: the lines
 * the simulator prints, the signals and cached state of the facade, and the recordings and
 * database rows left on disk. init() builds a new directory, network, facade and simulator object
 * before each test, and each test then starts the simulator with its own device list through
 * startSim(). Reports from the facade collect in m_reports, which the tests wait on and count.
 * Tests that look for a reaction note the current number of simulator lines first and search from
 * there, so that older output cannot satisfy the check.
 */
#include "support/NetNsTestMain.h"
#include "velsim/SimConfigText.h"
#include "support/SimProcess.h"
#include "velsim/SimWire.h"
#include "support/TestAppDir.h"
#include "VelHalApi.h"
#include "link/WxConfigCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <memory>

// The library end to end against the device simulator: the library in this process on 10.77.0.1, the
// simulated devices in a peer namespace on 10.77.0.2, joined by a veth pair. Real sockets, real files,
// real database.
class tst_E2eLink : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void discoveryReportsEveryDeviceOnce_data();
    void discoveryReportsEveryDeviceOnce();
    void configurationSetReachesTheDeviceAndComesBack();
    void voiceOfTwoTalkPathsBecomesTwoRecordings();
    void pauseOfMoreThanTenSecondsStartsANewFile();
    void silentDeviceGoesOfflineAfterTenSeconds();
    void callControlRecordsReachTheDevicesEverySecond();

private:
    // One reportBsConfigToUi signal, held as copies of the serial and the record so that later
    // checks do not depend on the pointers the signal carried.
    struct Report
    {
        QByteArray serial;
        BS_CONFIG cfg;
    };
    // What the simulator says a device holds, parsed from its own output. This is the expected
    // side of the comparisons and owes nothing to the library's decoder.
    struct SimDeviceInfo
    {
        QByteArray serial;
        // Stays -1 when the configuration text has no DevType line.
        int type = -1;
        // The configuration keys other than Serial, DevType and Version: setText() takes serial
        // and type as separate arguments, and the version is compared on its own.
        SimConfigText::Values values;
        int version = 0;
    };

    bool startSim(const QStringList &args);
    QMap<QByteArray, SimDeviceInfo> simDevices() const;
    static QByteArray libraryText(int type, const QByteArray &serial, const BS_CONFIG &cfg);
    static QByteArray voiceSource(int frames, int salt);
    static QList<QByteArray> voiceFrames(const QByteArray &recording, int *silentFrames);

    // init() fills these anew for each test function and each data row; cleanup() releases them in
    // the order simulator, library, namespace, directory.
    std::unique_ptr<TestAppDir> m_appDir;
    std::unique_ptr<NetNs> m_ns;
    std::unique_ptr<VelHalApi> m_api;
    std::unique_ptr<SimProcess> m_sim;
    QList<Report> m_reports;
};

static const char LibAddr[] = "10.77.0.1";
static const char SimAddr[] = "10.77.0.2";

void tst_E2eLink::init()
{
    // The test object outlives the single test, so reports of the previous one would otherwise be
    // counted here.
    m_reports.clear();
    m_appDir.reset(new TestAppDir);
    QVERIFY(m_appDir->isValid());
    m_ns.reset(new NetNs);
    QString err;
    QVERIFY2(m_ns->addPeer(LibAddr, SimAddr, &err), qPrintable(err));
    m_api.reset(new VelHalApi);
    QCOMPARE(m_api->VelHalInitial(), 0);
    // Connected before any simulated device runs, so no report can be missed. The record is copied
    // inside the slot.
    connect(m_api.get(), &VelHalApi::reportBsConfigToUi, this, [this](char *serial, PBS_CONFIG cfg) {
        m_reports.append({ QByteArray(serial), *cfg });
    });
    // Only created here; the process starts in startSim(), because each test needs different
    // devices.
    m_sim.reset(new SimProcess);
}

void tst_E2eLink::cleanup()
{
    // Still null when init() returned early at a failed check.
    if (m_sim)
        m_sim->stop();
    // The devices go first and the namespace goes after the library, so neither end loses the
    // network while it is still running.
    m_sim.reset();
    m_api.reset();
    m_ns.reset();
    m_appDir.reset();
}

// Puts the simulator's address in front of the test's own arguments. Needs the namespace and the
// simulator object from init().
bool tst_E2eLink::startSim(const QStringList &args)
{
    return m_sim->start(*m_ns, QStringList { "--ip", SimAddr } + args);
}

// Rebuilds the devices from the "config" lines printed so far; it does not wait for more. If a
// serial was printed more than once, the last line wins. The map is sorted by serial, so its key
// order does not depend on the order of printing.
QMap<QByteArray, tst_E2eLink::SimDeviceInfo> tst_E2eLink::simDevices() const
{
    QMap<QByteArray, SimDeviceInfo> out;
    // The greedy group together with the end anchor runs to the last quote of the line, so a quote
    // inside the text does not cut it short.
    const QRegularExpression re(QStringLiteral("config serial=(\\w+) text=\"(.*)\"$"));
    for (const QRegularExpressionMatch &m : m_sim->matches(re)) {
        SimDeviceInfo d;
        d.serial = m.captured(1).toLatin1();
        const QByteArray text = SimConfigText::unescape(m.captured(2).toLatin1());
        for (const QByteArray &line : text.split('\n')) {
            // Splits at the first colon only, so a value may contain colons itself. Lines without
            // a colon, or with nothing before it, are skipped.
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray key = line.left(colon);
            const QByteArray value = line.mid(colon + 1);
            if (key == "DevType")
                d.type = value.toInt();
            else if (key == "Version")
                d.version = value.toInt();
            else if (key != "Serial")
                d.values[key] = value;
        }
        out[d.serial] = d;
    }
    return out;
}

// The text the library's encoder makes of a record: the simulator's own text must match it key for key.
QByteArray tst_E2eLink::libraryText(int type, const QByteArray &serial, const BS_CONFIG &cfg)
{
    // An encoder result of zero or less becomes an empty array, which then fails the comparison in
    // the caller. The length is expected to include one terminating NUL, which is why callers
    // append '\0' to the simulator's text before comparing.
    char buf[1024];
    const int n = WxConfigCodec::encodeConfig(type, serial.constData(), cfg, buf, sizeof buf);
    return n > 0 ? QByteArray(buf, n) : QByteArray();
}

// Frames whose samples all carry voice (well above the recorder's silence threshold), each distinct.
QByteArray tst_E2eLink::voiceSource(int frames, int salt)
{
    // The index f * 320 below relies on a voice block being 320 samples of 16 bits. One block
    // stands for 20 ms of sound.
    QByteArray out(frames * SimWire::VoiceBlockSize, '\0');
    auto *s = reinterpret_cast<qint16 *>(out.data());
    for (int f = 0; f < frames; ++f) {
        // The amplitude lies between 100 and 3099 and the sign alternates, so no sample is ever
        // zero and a voice frame cannot be mistaken for silent fill. With salt 3, frame 1, sample
        // 2 gives 100 + (37 + 6) % 3000 = 143, negative because the index is even. Another salt
        // gives another pattern, which shows up any mixing of two talks.
        for (int i = 0; i < 320; ++i)
            s[f * 320 + i] = qint16((i % 2 ? 1 : -1) * (100 + (f * 37 + i * salt) % 3000));
    }
    return out;
}

// Splits a recording into its voice frames (in order) and counts the silent fill frames.
QList<QByteArray> tst_E2eLink::voiceFrames(const QByteArray &recording, int *silentFrames)
{
    QList<QByteArray> out;
    *silentFrames = 0;
    // Only a block of all zero bytes counts as fill; a single sample other than zero makes it
    // voice. This fits voiceSource(), which never writes a zero.
    const QByteArray silence(SimWire::VoiceBlockSize, '\0');
    // An incomplete block at the end is left out, so a caller that cares about it has to check the
    // file size itself.
    for (int off = 0; off + SimWire::VoiceBlockSize <= recording.size(); off += SimWire::VoiceBlockSize) {
        const QByteArray f = recording.mid(off, SimWire::VoiceBlockSize);
        if (f == silence)
            ++*silentFrames;
        else
            out << f;
    }
    return out;
}

void tst_E2eLink::discoveryReportsEveryDeviceOnce_data()
{
    // Devices answer to the group or straight to the management PC's address; both must arrive.
    QTest::addColumn<QString>("target");
    // Each row runs with its own init() and cleanup(), so the second target starts with an empty
    // cache and no earlier reports.
    QTest::newRow("to the group") << "224.0.0.100";
    QTest::newRow("to the library's address") << LibAddr;
}

void tst_E2eLink::discoveryReportsEveryDeviceOnce()
{
    QFETCH(QString, target);
    // Heartbeat 0, because the exact count below allows no reports besides the answers to the one
    // discovery.
    QVERIFY(startSim({ "--devices", "0,1,4,5,6", "--heartbeat", "0", "--seed", "5", "--target", target }));
    const QMap<QByteArray, SimDeviceInfo> devices = simDevices();
    QCOMPARE(devices.size(), 5);
    QCOMPARE(m_api->sendAutoDiscovery(), 0);
    QVERIFY(m_sim->waitFor(QRegularExpression("rx discovery from=10.77.0.1 seq=\\d+ form=ok"), 3000) >= 0);
    // Returns as soon as the fifth report is in, so it cannot notice a sixth; that is what the
    // pause and the second comparison are for.
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 5, 5000);
    QTest::qWait(300); // a second copy would arrive by now
    QCOMPARE(m_reports.size(), 5);
    QSet<QByteArray> seen;
    for (const Report &r : m_reports) {
        QVERIFY2(devices.contains(r.serial), r.serial.constData());
        QVERIFY2(!seen.contains(r.serial), "reported twice");
        seen.insert(r.serial);
        const SimDeviceInfo &d = devices[r.serial];
        QCOMPARE(r.cfg.DevType, d.type);
        QCOMPARE(r.cfg.Version, d.version);
        // The expected identifiers are calculated from the serial by the simulator's code, not
        // taken from the library.
        QCOMPARE(r.cfg.DevID, SimWire::devIdOf(r.serial));
        QCOMPARE(r.cfg.DevIDSum, SimWire::devIdSumOf(r.serial));
        // Encoding the decoded record again compares all transmitted keys at once, so a field lost
        // or altered in decoding shows up as a difference in the text.
        QCOMPARE(libraryText(d.type, r.serial, r.cfg), SimConfigText::setText(d.type, r.serial, d.values) + '\0');
        // The facade takes a non-const char pointer, hence the writable copy.
        QByteArray serial = r.serial;
        QCOMPARE(m_api->getBsStatus(serial.data()), 1);
    }
}

void tst_E2eLink::configurationSetReachesTheDeviceAndComesBack()
{
    // One device of each type, as each type has its own set of keys. Without heartbeats, the one
    // report expected after each set is the device's reaction to it.
    QVERIFY(startSim({ "--devices", "0,1,4,5,6", "--heartbeat", "0", "--seed", "9" }));
    const QMap<QByteArray, SimDeviceInfo> devices = simDevices();
    m_api->sendAutoDiscovery();
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 5, 5000);

    for (const SimDeviceInfo &d : devices) {
        QByteArray serial = d.serial;
        const PBS_CONFIG cached = m_api->getBsConfig(serial.data());
        QVERIFY(cached);
        // Edits a copy, so that the library's cached record is not changed by the test itself. The
        // same change goes into the simulator's values, which gives the expected text without
        // using the library.
        BS_CONFIG edited = *cached;
        SimConfigText::Values expected = d.values;
        edited.ZoneMagic += 11;
        expected["ZoneMagic"] = QByteArray::number(edited.ZoneMagic);
        switch (d.type) {
        case 0:
        case 1:
            // Steps to the next channel and wraps within 1 to 16: 3 becomes 4 and 16 becomes 1.
            // The value differs from the old one in either case.
            edited.Channel = edited.Channel % 16 + 1;
            expected["Channel"] = QByteArray::number(edited.Channel);
            break;
        case 4:
            edited.NwTallyEnable = !edited.NwTallyEnable;
            expected["NwTallyEnable"] = QByteArray::number(edited.NwTallyEnable);
            break;
        case 5:
            edited.GroupId = 7;
            edited.LocalId = 9;
            expected["GroupId"] = "7";
            expected["LocalId"] = "9";
            break;
        case 6:
            edited.AtemPort = 9990;
            expected["AtemPort"] = "9990";
            break;
        }
        const int from = m_sim->lines().size();
        // Cleared before the set is sent, since the device's answer may arrive while the test is
        // still waiting for the simulator's line.
        m_reports.clear();
        QCOMPARE(m_api->setBsConfig(serial.data(), &edited), 0);

        const QRegularExpression rx(
            QStringLiteral("rx config-set serial=%1 .*form=(\\w+).* text=\"(.*)\"$").arg(QString::fromLatin1(serial)));
        const int at = m_sim->waitFor(rx, 3000, from);
        QVERIFY2(at >= 0, "the device received no configuration set");
        const QRegularExpressionMatch m = rx.match(m_sim->lines().at(at));
        QVERIFY2(m.captured(1) == "ok", qPrintable(m_sim->lines().at(at)));
        // The whole text is compared, so the set must carry the untouched keys with their old
        // values as well as the edited ones.
        QCOMPARE(SimConfigText::unescape(m.captured(2).toLatin1()),
                 SimConfigText::setText(d.type, serial, expected) + '\0');

        // The device's next report brings the new values back to the program.
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 1, 3000);
        QCOMPARE(m_reports.first().serial, serial);
        QCOMPARE(m_reports.first().cfg.ZoneMagic, edited.ZoneMagic);
        // Both sides pass through the same encoder, which limits the comparison to the fields sent
        // for this type.
        QCOMPARE(libraryText(d.type, serial, m_reports.first().cfg), libraryText(d.type, serial, edited));
        QCOMPARE(m_api->getBsConfig(serial.data())->ZoneMagic, edited.ZoneMagic);
    }
}

void tst_E2eLink::voiceOfTwoTalkPathsBecomesTwoRecordings()
{
    const QByteArray serial = "0A1B2C3D4E5F60718293A4B5";
    const uint devId = SimWire::devIdOf(serial);
    QVERIFY(startSim({ "--devices", "0=" + serial, "--heartbeat", "1" }));
    m_api->openRecord();
    m_api->sendAutoDiscovery();
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 1, 3000);

    // 200 frames are 4 s of sound, more than either talk sends, so the source is not used up and
    // the recording can be compared with its beginning.
    const QByteArray sourceA = voiceSource(200, 3);
    const QByteArray sourceB = voiceSource(200, 5);
    const QString fileA = m_appDir->filePath("\\a.raw");
    const QString fileB = m_appDir->filePath("\\b.raw");
    for (const auto &[name, data] : { std::make_pair(fileA, sourceA), std::make_pair(fileB, sourceB) }) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    const int from = m_sim->lines().size();
    // Started before the first talk command and read after recording was closed, so the elapsed
    // time is an upper limit for the length of both files.
    QElapsedTimer sinceTalk;
    sinceTalk.start();
    // Path A: relayed, zone 1234 group 5, spurts of 1 s with a 600 ms pause; path B: proxied, group 6, continuous.
    m_sim->command("talk " + serial + " 1234 5 3 spurt 1000 pause 600 file " + fileA.toLocal8Bit());
    m_sim->command("talk " + serial + " 1234 6 2 proxy file " + fileB.toLocal8Bit());
    const QRegularExpression endA("talk-end serial=\\w+ zone=1234 group=5 kind=relay frames=(\\d+)");
    const QRegularExpression endB("talk-end serial=\\w+ zone=1234 group=6 kind=proxy frames=(\\d+)");
    const int atA = m_sim->waitFor(endA, 8000, from);
    const int atB = m_sim->waitFor(endB, 8000, from);
    QVERIFY(atA >= 0 && atB >= 0);
    const int sentA = endA.match(m_sim->lines().at(atA)).captured(1).toInt();
    const int sentB = endB.match(m_sim->lines().at(atB)).captured(1).toInt();
    // Path A lasts 3 s: voice from 0 to 1000 ms, pause to 1600, voice to 2600, pause to the end.
    // That is 2000 ms of voice, or 100 frames of 20 ms. Path B talks for 2 s without a break and
    // also sends 100.
    QCOMPARE(sentA, 100);
    QCOMPARE(sentB, 100);
    // Gives the last frames time to reach the recorder before it is closed.
    QTest::qWait(300);
    m_api->closeRecord();
    const qint64 realTimeFrames = sinceTalk.elapsed() / 20;

    QDir dir(m_appDir->filePath(QStringLiteral("\\voice\\%1").arg(devId)));
    const QStringList files = dir.entryList({ "*.snd" }, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    const QString stamp = QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d) ");
    // After the time come device, kind of path, zone and group. The second number is 0 for the
    // relayed talk and 1 for the proxied one.
    const QRegularExpression nameA(stamp + QStringLiteral("%1 0 1234 5\\.snd$").arg(devId));
    const QRegularExpression nameB(stamp + QStringLiteral("%1 1 1234 6\\.snd$").arg(devId));
    QString pathA, pathB;
    for (const QString &f : files) {
        if (nameA.match(f).hasMatch())
            pathA = dir.filePath(f);
        if (nameB.match(f).hasMatch())
            pathB = dir.filePath(f);
    }
    QVERIFY2(!pathA.isEmpty() && !pathB.isEmpty(), qPrintable(files.join(" | ")));

    for (const auto &[path, source, sent, pauses] :
         { std::make_tuple(pathA, sourceA, sentA, true), std::make_tuple(pathB, sourceB, sentB, false) }) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray rec = f.readAll();
        QCOMPARE(rec.size() % SimWire::VoiceBlockSize, 0);
        int silent = 0;
        const QList<QByteArray> voice = voiceFrames(rec, &silent);
        // Fill frames are taken out first, so the voice must be complete and in order wherever the
        // recorder put the silence.
        QCOMPARE(voice.size(), sent);
        QVERIFY2(voice.join() == source.left(sent * SimWire::VoiceBlockSize),
                 "recorded voice differs from what was sent");
        // The pause is worth 600 / 20 = 30 frames. The check asks for only 5, which leaves room
        // for timing but still fails if nothing was filled in.
        if (pauses) {
            // 600 ms without voice inside the talk: filled with silence so that the file stays in real time.
            QVERIFY2(silent >= 5, qPrintable(QStringLiteral("%1 silent frames").arg(silent)));
        }
        // Never ahead of real time: at most the time from the start of the talk until recording stopped.
        QVERIFY2(rec.size() / SimWire::VoiceBlockSize <= realTimeFrames + 2,
                 qPrintable(QStringLiteral("%1 frames in %2 frames of time")
                                .arg(rec.size() / SimWire::VoiceBlockSize)
                                .arg(realTimeFrames)));
    }

    // A separate named connection, which leaves the default connection and any others alone.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "e2e-voice-check");
    db.setDatabaseName(m_appDir->filePath("\\VelMs.db"));
    QVERIFY(db.open());
    {
        // The query must be destroyed before the connection is removed, hence the inner block. For
        // the same reason db is overwritten with an empty object before removeDatabase(): Qt
        // complains about a connection that is still in use.
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT DevID, Type, ZoneMagic, GroupID, Time FROM VoiceRecord ORDER BY GroupID"));
        QStringList rows;
        while (q.next()) {
            // Builds the file name from the database row; colons in the time become dashes, so
            // 12:30:05 reads 12-30-05. Ordering by group puts path A, group 5, before path B,
            // group 6.
            rows << QStringLiteral("%1 %2 %3 %4 %5.snd")
                        .arg(q.value(4).toString().replace(':', '-'))
                        .arg(q.value(0).toUInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toInt())
                        .arg(q.value(3).toInt());
        }
        QCOMPARE(rows, QStringList({ QFileInfo(pathA).fileName(), QFileInfo(pathB).fileName() }));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("e2e-voice-check");
}

void tst_E2eLink::pauseOfMoreThanTenSecondsStartsANewFile()
{
    const QByteArray serial = "00000000000000000000A1B2";
    const uint devId = SimWire::devIdOf(serial);
    QVERIFY(startSim({ "--devices", "0=" + serial, "--heartbeat", "1" }));
    m_api->openRecord();
    m_api->sendAutoDiscovery();
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 1, 3000);

    const QRegularExpression end("talk-end .* frames=(\\d+)");
    // Set up before the talk starts, so that the closing signal cannot slip by unseen.
    QSignalSpy closed(m_api.get(), &VelHalApi::recordingFileClosed);
    m_sim->command("talk " + serial + " 77 2 0.4 tone 500");
    const int first = m_sim->waitFor(end, 3000);
    QVERIFY(first >= 0);
    // The recorder closes a file once more than 10 s passed without voice (checked on its 200 ms tick).
    QVERIFY(closed.wait(15000));
    QCOMPARE(closed.size(), 1);
    m_sim->command("talk " + serial + " 77 2 0.4 tone 500");
    // The search starts one line after the first talk's end; from the beginning it would find that
    // line again and return at once.
    QVERIFY(m_sim->waitFor(end, 3000, first + 1) >= 0);
    QTest::qWait(200);
    m_api->closeRecord();

    QDir dir(m_appDir->filePath(QStringLiteral("\\voice\\%1").arg(devId)));
    const QStringList files = dir.entryList({ "*.snd" }, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    for (const QString &f : files)
        QVERIFY2(f.endsWith(QStringLiteral(" %1 0 77 2.snd").arg(devId)), qPrintable(f));
    // The first file stopped growing when it was closed: the talk plus at most the 10 s of silence fill.
    QFile firstFile(dir.filePath(files.first()));
    // A talk of 0.4 s is 20 frames. The upper limit adds 500 frames for 10 s of fill and 30
    // frames, or 600 ms, of tolerance. Names begin with a time of fixed width, so sorting by name
    // puts the older file first.
    QVERIFY(firstFile.size() >= 20 * SimWire::VoiceBlockSize);
    QVERIFY(firstFile.size() <= (20 + 500 + 30) * SimWire::VoiceBlockSize);

    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "e2e-pause-check");
    db.setDatabaseName(m_appDir->filePath("\\VelMs.db"));
    QVERIFY(db.open());
    {
        QSqlQuery q(db);
        // Each of the two files must have its own row, including the one the recorder closed by
        // itself.
        QVERIFY(q.exec("SELECT count(*) FROM VoiceRecord WHERE GroupID = 2 AND ZoneMagic = 77"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("e2e-pause-check");
}

void tst_E2eLink::silentDeviceGoesOfflineAfterTenSeconds()
{
    // Two devices of type 0 with a heartbeat: one is silenced, the other shows that a device still
    // reporting is left online.
    QVERIFY(startSim({ "--devices", "0:2", "--heartbeat", "1", "--seed", "3" }));
    const QList<QByteArray> serials = simDevices().keys();
    QCOMPARE(serials.size(), 2);
    QByteArray quiet = serials.at(0);
    QByteArray talking = serials.at(1);
    m_api->sendAutoDiscovery();
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 2, 3000);
    QCOMPARE(m_api->getBsStatus(quiet.data()), 1);

    const int from = m_sim->lines().size();
    m_sim->command("silence " + quiet);
    // The clock below may only start once the simulator has confirmed the silence.
    QVERIFY(m_sim->waitFor(QRegularExpression("silence serial=" + QString::fromLatin1(quiet)), 2000, from) >= 0);
    QSignalSpy offline(m_api.get(), &VelHalApi::stationOffline);
    QElapsedTimer t;
    t.start();
    // Offline after the 10 s, not before: its last report came at most one heartbeat before it went silent.
    QVERIFY(offline.wait(13000));
    // The last report may be up to 1 s old when the silence begins, so the earliest moment is
    // about 9000 ms from here; another 100 ms are allowed for inaccuracy.
    QVERIFY2(t.elapsed() >= 8900, qPrintable(QStringLiteral("offline after %1 ms").arg(t.elapsed())));
    QCOMPARE(offline.size(), 1);
    QCOMPARE(offline.at(0).at(0).toString(), QString::fromLatin1(quiet));
    QCOMPARE(m_api->getBsStatus(quiet.data()), 0);
    // The lookup by device number must agree with the lookup by serial.
    QCOMPARE(m_api->getBsStatus(SimWire::devIdOf(quiet)), 0);
    QCOMPARE(m_api->getBsStatus(talking.data()), 1);

    m_sim->command("resume " + quiet);
    // No new discovery is sent: the device's own heartbeat has to bring it back online.
    QTRY_COMPARE_WITH_TIMEOUT(m_api->getBsStatus(quiet.data()), 1, 3000);
}

void tst_E2eLink::callControlRecordsReachTheDevicesEverySecond()
{
    QVERIFY(startSim({ "--devices", "0", "--heartbeat", "0" }));
    const QList<QPair<unsigned, TERMINAL_CALL_STATUS>> terminals = {
        { 5, TERMINAL_CALL_SEND },       { 7, TERMINAL_CALL_SEND },        { 9, TERMINAL_CALL_RECV },
        { 11, TERMINAL_CALL_SEND_RECV }, { 300, TERMINAL_CALL_SEND_RECV },
    };
    for (const auto &[id, status] : terminals) {
        m_api->addTerminalToManager(id);
        m_api->setTerminalStatusByID(id, status);
    }
    // The library's own broadcast: no page, no widget in this process.
    const int from = m_sim->lines().size();
    m_api->startCallControlBroadcast();
    const QRegularExpression rx("rx callctrl zone=(\\d+) status=(\\d+) count=(\\d+) ids=([\\d,]*) form=(\\w+)");
    // Status 4 is the last record of a broadcast, so three of them mean three complete rounds,
    // which are the 9 records required below.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->matches(QRegularExpression("rx callctrl .*status=4"), from).size() >= 3, 6000);

    QStringList records;
    for (const QRegularExpressionMatch &m : m_sim->matches(rx, from)) {
        QCOMPARE(m.captured(5), QStringLiteral("ok"));
        records << m.captured(2) + ':' + m.captured(4);
    }
    // Per broadcast the passes run for statuses 1, 3, 2, 4; a status without terminals sends nothing, and
    // terminal 300 is not registered at all: the one byte per terminal would carry it as 44.
    QCOMPARE(m_api->getTerminalStatusByID(300), 0);
    // Each entry is the status, a colon and the terminals in that status. No terminal has status
    // 1, so a round has three records instead of four.
    const QStringList round = { "3:9", "2:5,7", "4:11" };
    QVERIFY2(records.size() >= 9, qPrintable(records.join(' ')));
    // The modulo accepts any number of rounds, and also a last one that was only partly received
    // when the wait ended.
    for (int i = 0; i < records.size(); ++i)
        QCOMPARE(records.at(i), round.at(i % 3));

    // One broadcast per second, as the simulator saw them arrive.
    QList<double> times;
    // Status 3 opens each round here, so its arrival marks one broadcast. The space after the
    // digit keeps longer numbers from matching.
    for (int i = from; i < m_sim->lines().size(); ++i) {
        if (m_sim->lines().at(i).contains(QRegularExpression("rx callctrl .*status=3 ")))
            times << m_sim->timeOf(i);
    }
    // The gap may be off by half a second either way, which tolerates a busy machine but still
    // catches a doubled or skipped broadcast.
    for (int i = 1; i < times.size(); ++i) {
        const double gap = times.at(i) - times.at(i - 1);
        QVERIFY2(gap > 0.5 && gap < 1.5, qPrintable(QStringLiteral("%1 s between broadcasts").arg(gap)));
    }
}

VELMS_NETNS_TEST_MAIN(tst_E2eLink)
#include "tst_E2eLink.moc"
