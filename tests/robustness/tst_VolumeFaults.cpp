#include "QAppDir.h"
#include "VelHalApi.h"
#include "VelHalDef.h"
#include "alarms/QAlarmModel.h"
#include "recording/QRecordPath.h"
#include "settings/SettingsStore.h"
#include "support/MountNs.h"
#include "support/NetNsTestMain.h"
#include "support/StorageFixture.h"
#include "support/TestAppDir.h"
#include "support/TestFrames.h"
#include "voice/QWRecordCtrlDlg.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// A recordings volume that fails under the running program as a real disk does: an ext4 image on a loop
// device, mounted with errors=remount-ro, pushed into its emergency read-only state by the kernel's own error
// trigger. Voice keeps arriving over real UDP; the test checks what the operator is told and that recording
// comes back by itself on a writable volume mounted in the failed one's place.
namespace {
const char kSerial[] = "5A5A00000000000000C0FFEE";
constexpr quint16 kZone = 1234;
constexpr quint8 kGroup = 5;

bool run(const QString &program, const QStringList &args, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return ok;
}

// A fresh ext4 image of 32 MiB at `image`, loop-mounted on `dir`; the loop device's name ("loop3") in `device`.
bool mountExt4(const QString &image, const QString &dir, QString *device, QString *why)
{
    QFile f(image);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(32 * 1024 * 1024)) {
        *why = f.errorString();
        return false;
    }
    f.close();
    if (!run(QStringLiteral("mke2fs"), { "-q", "-t", "ext4", "-F", image }, why))
        return false;
    if (!run(QStringLiteral("mount"), { "-o", "loop,errors=remount-ro", image, dir }, why))
        return false;
    QString source;
    if (!run(QStringLiteral("findmnt"), { "-n", "-o", "SOURCE", "--mountpoint", dir }, &source)) {
        *why = source;
        return false;
    }
    *device = QFileInfo(source.split(QLatin1Char('\n')).last()).fileName();
    return true;
}

QString errorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// A fresh ext4 image loop-mounted on `dir` that the test can make fail as a disk does, through the kernel's error
// trigger for it. Where this machine cannot (no loop devices, a kernel without the trigger) `skip` says why and
// nothing stays mounted; any other failure is in `failure`.
struct FailableVolume
{
    QString trigger;
    QString skip;
    QString failure;
};

FailableVolume mountFailableExt4(const QString &image, const QString &dir)
{
    FailableVolume volume;
    QString device, why;
    if (!mountExt4(image, dir, &device, &why)) {
        if (!QFile::exists("/dev/loop-control"))
            volume.skip = QStringLiteral("no loop devices here");
        volume.failure = why.isEmpty() ? QStringLiteral("cannot mount %1 on %2").arg(image, dir) : why;
        return volume;
    }
    volume.trigger = QStringLiteral("/sys/fs/ext4/%1/trigger_fs_error").arg(device);
    if (!QFile::exists(volume.trigger)) {
        MountNs::unmount(dir);
        volume.skip = QStringLiteral("this kernel has no ext4 error trigger");
    }
    return volume;
}

// The disk fails: ext4 aborts its journal and remounts itself read-only under the open files.
bool failVolume(const FailableVolume &volume, QString *why)
{
    QFile t(volume.trigger);
    const bool ok = t.open(QIODevice::WriteOnly) && t.write("1\n") == 2;
    *why = t.errorString();
    return ok;
}

unsigned int stationDevID()
{
    char serial[SERIAL_BUFFER_SIZE] = {};
    qstrncpy(serial, kSerial, sizeof serial);
    return calcDevID(serial, SERIAL_BUFFER_SIZE, DEV_ID_BITS);
}

// Every voice frame (silence left out) in the station's files, oldest file first.
QByteArray recordedVoice()
{
    QDir dir(QRecordPath::stationDir(int(stationDevID())));
    const QByteArray silence(VoiceFrameBytes, '\0');
    QByteArray voice;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        const QByteArray all = StorageFixture::readFile(dir.filePath(name));
        for (int at = 0; at + VoiceFrameBytes <= all.size(); at += VoiceFrameBytes)
            if (all.mid(at, VoiceFrameBytes) != silence)
                voice += all.mid(at, VoiceFrameBytes);
    }
    return voice;
}
VelAlarm activeOfKind(const QAlarmModel *alarms, VelAlarmKind kind)
{
    for (const VelAlarm &a : alarms->active())
        if (a.kind == kind)
            return a;
    return VelAlarm();
}
} // namespace

class tst_VolumeFaults : public QObject
{
    Q_OBJECT
private slots:
    void recordingVolumeTurnsReadOnlyAndIsReplaced();
    void logAndSettingsOnAFailedVolumeAreAlarms();
};

void tst_VolumeFaults::recordingVolumeTurnsReadOnlyAndIsReplaced()
{
    if (geteuid() != 0)
        QSKIP("loop mounts need root");
    TestAppDir app;
    QVERIFY(app.isValid());
    QTemporaryDir images;
    QVERIFY(images.isValid());
    const QString voiceDir = QRecordPath::voiceDir();
    QVERIFY(QDir().mkpath(voiceDir));
    const FailableVolume volume = mountFailableExt4(images.filePath("first.img"), voiceDir);
    if (!volume.skip.isEmpty())
        QSKIP(qPrintable(volume.skip));
    QVERIFY2(volume.failure.isEmpty(), qPrintable(volume.failure));
    QString why;

    VelHalApi api;
    QCOMPARE(api.VelHalInitial(), 0);
    QWRecordCtrlDlg page(&api);
    auto *stateLabel = page.findChild<QLabel *>(QStringLiteral("labRecordState"));
    QVERIFY(stateLabel);
    QUdpSocket station;
    QVERIFY(station.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    auto send = [&station](const QByteArray &datagram) {
        QCOMPARE(station.writeDatagram(datagram, QHostAddress(QStringLiteral("224.0.0.100")), TestFrames::Port),
                 qint64(datagram.size()));
    };
    send(TestFrames::report(QByteArray("Serial:") + kSerial + "\nDevType:0\nChannel:3\nZoneMagic:1234\n"));
    QTRY_VERIFY(api.getBsConfig(const_cast<char *>(kSerial)) != nullptr);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnVoiceRecordCtrl")), Qt::LeftButton);
    QCOMPARE(api.getReocrdStatus(), 1);
    QCOMPARE(stateLabel->text(), QStringLiteral("录音中"));

    // The talk: a frame every 20 ms, each with its own marker, for the whole test.
    QByteArray sent;
    int marker = 1;
    QTimer talk;
    talk.setInterval(VoiceFrameMs);
    QObject::connect(&talk, &QTimer::timeout, [&] {
        const QByteArray pcm = StorageFixture::voiceFrame(marker++);
        sent += pcm;
        send(TestFrames::voiceFrame(TestFrames::CmdRelayVoice, DEV_TYPE_BS, stationDevID(), kGroup, kZone, pcm));
    });
    talk.start();
    QTRY_VERIFY_WITH_TIMEOUT(recordedVoice().size() >= 25 * VoiceFrameBytes, 5000);
    QCOMPARE(api.alarms()->activeCount(), 0);

    // The disk fails under the open files.
    QVERIFY2(failVolume(volume, &why), qPrintable(why));
    QTRY_VERIFY_WITH_TIMEOUT(api.alarms()->isActive(VelAlarmKind::RecordingFileFailed, voiceDir), 5000);
    const VelAlarm alarm = api.alarms()->activeAlarm(VelAlarmKind::RecordingFileFailed, voiceDir);
    QVERIFY2(alarm.text.contains(QRecordPath::stationDir(int(stationDevID()))), qPrintable(alarm.text));
    const QStringList reasons = { errorText(EIO), errorText(EROFS) };
    QVERIFY2(reasons.contains(alarm.reason), qPrintable(alarm.reason));
    QCOMPARE(api.recordingFault().isEmpty(), false);
    QVERIFY(api.recordingFaultPath().startsWith(voiceDir));
    // Still switched on, and the page says that nothing is written instead of running its timer.
    QCOMPARE(api.getReocrdStatus(), 1);
    QCOMPARE(stateLabel->text(), QStringLiteral("已请求录音，但没有写入"));
    QVERIFY(!page.writeAlarm()->isHidden());
    QVERIFY2(page.writeAlarm()->text().contains(api.recordingFault()), qPrintable(page.writeAlarm()->text()));
    QVERIFY(!page.isRecordTimerActive());

    // The retries, once a second, raise nothing new while the volume stays read-only.
    QTest::qWait(2500);
    QCOMPARE(api.alarms()->activeCount(), 1);
    QCOMPARE(api.alarms()->active().first().id, alarm.id);
    QVERIFY(api.alarms()->cleared().isEmpty());

    // The operator puts a writable volume in its place; recording resumes without anyone pressing a button.
    QVERIFY2(MountNs::unmount(voiceDir), qPrintable(StorageFixture::errnoText()));
    QString second;
    QVERIFY2(mountExt4(images.filePath("second.img"), voiceDir, &second, &why), qPrintable(why));
    const int sentAtReplace = sent.size();
    QTRY_VERIFY_WITH_TIMEOUT(!api.alarms()->isActive(VelAlarmKind::RecordingFileFailed, voiceDir), 8000);
    QCOMPARE(api.alarms()->alarm(alarm.id).state(), VelAlarm::Cleared);
    QCOMPARE(api.recordingFault(), QString());
    QCOMPARE(stateLabel->text(), QStringLiteral("录音中"));
    QVERIFY(page.writeAlarm()->isHidden());
    QVERIFY(page.isRecordTimerActive());
    QTest::qWait(1500);
    talk.stop();
    QSignalSpy closed(&api, &VelHalApi::recordingFileClosed);
    api.closeRecord();
    QTRY_VERIFY(closed.size() >= 1);

    // The new volume holds the talk from within about two seconds of its mounting (one retry, one gathering)
    // to its end, frame for frame and without gaps.
    const QByteArray kept = recordedVoice();
    QVERIFY2(kept.size() % VoiceFrameBytes == 0, qPrintable(QString::number(kept.size())));
    QVERIFY2(sent.endsWith(kept), "the new volume's frames are not the talk's last frames in order");
    const int lostAfterReplace = (sentAtReplace - (sent.size() - kept.size())) / VoiceFrameBytes;
    QVERIFY2(lostAfterReplace <= 2000 / VoiceFrameMs,
             qPrintable(QStringLiteral("%1 frames lost after the new volume was mounted").arg(lostAfterReplace)));
    MountNs::unmount(voiceDir);
}

// The log and the settings file on a volume that fails: each failed write is an alarm naming the file and the
// system's reason; the settings alarm clears with the first write that works on a volume put in its place.
void tst_VolumeFaults::logAndSettingsOnAFailedVolumeAreAlarms()
{
    if (geteuid() != 0)
        QSKIP("loop mounts need root");
    TestAppDir app;
    QVERIFY(app.isValid());
    QTemporaryDir images;
    QVERIFY(images.isValid());
    const QString logDir = QAppDir::filePath("\\log");
    QVERIFY(QDir().mkpath(logDir));
    const FailableVolume volume = mountFailableExt4(images.filePath("first.img"), logDir);
    if (!volume.skip.isEmpty())
        QSKIP(qPrintable(volume.skip));
    QVERIFY2(volume.failure.isEmpty(), qPrintable(volume.failure));
    QString why;
    const QString ini = logDir + QStringLiteral("/VelMs.ini");
    {
        SettingsStore settings(ini);
        SettingsStore::setShared(&settings);
        VelHalApi api;
        QList<VelAlarm> told;
        api.alarms()->setFaultOutput([&told](const VelAlarm &a) { told << a; });
        QCOMPARE(api.VelHalInitial(), 0);
        api.log(LOG_LEVEL_INFO, QStringLiteral("before\n"));
        QVERIFY(settings.setValue(QStringLiteral("link/receiveRestMs"), 4));
        QCOMPARE(api.alarms()->activeCount(), 0);

        QVERIFY2(failVolume(volume, &why), qPrintable(why));
        api.log(LOG_LEVEL_INFO, QStringLiteral("after\n"));
        // The log writes on a thread of its own: its alarm follows the failed write.
        QTRY_VERIFY(activeOfKind(api.alarms(), VelAlarmKind::LogFileFailed).isValid());
        QVERIFY(!settings.setValue(QStringLiteral("link/receiveRestMs"), 3));
        const VelAlarm log = activeOfKind(api.alarms(), VelAlarmKind::LogFileFailed);
        QVERIFY2(log.isValid() && log.subject.startsWith(logDir), "no alarm for the log file");
        QVERIFY2(!log.reason.isEmpty(), "the log alarm gives no reason");
        const VelAlarm set = api.alarms()->activeAlarm(VelAlarmKind::SettingsFileFailed, ini);
        QVERIFY2(set.isValid(), "no alarm for the settings file");
        QCOMPARE(set.reason, errorText(EROFS));
        // Both also went to the fault output (stderr, the journal), once each.
        QCOMPARE(told.size(), 2);
        QCOMPARE(api.alarms()->activeCount(), 2);

        QVERIFY2(MountNs::unmount(logDir), qPrintable(StorageFixture::errnoText()));
        QString second;
        QVERIFY2(mountExt4(images.filePath("second.img"), logDir, &second, &why), qPrintable(why));
        QVERIFY(settings.setValue(QStringLiteral("link/receiveRestMs"), 3));
        QVERIFY(!api.alarms()->isActive(VelAlarmKind::SettingsFileFailed, ini));
        SettingsStore::setShared(nullptr);
    }
    MountNs::unmount(logDir);
}

// The mounts live in a mount namespace of this process alone (entered before any thread starts, so the
// recorder's writer thread sees them too); the facade opens sockets, so a network namespace as well.
VELMS_NETNS_MOUNTNS_TEST_MAIN(tst_VolumeFaults)

#include "tst_VolumeFaults.moc"
