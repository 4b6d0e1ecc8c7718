#include "audio/QPcmPlayer.h"

#include <QDir>
#include <QLibraryInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A real file through a real QAudioOutput, with no sound hardware: the ALSA default device of this process
// is a file plugin in front of the null device, so every byte the output consumed lands in a file.
class tst_QPcmPlayerAlsa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void playsRealFileThroughAudioOutput();

private:
    QTemporaryDir m_dir;
};

void tst_QPcmPlayerAlsa::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString alsaPlugin
        = QLibraryInfo::location(QLibraryInfo::PluginsPath) + QStringLiteral("/audio/libqtaudio_alsa.so");
    QVERIFY2(QFile::exists(alsaPlugin), qPrintable(alsaPlugin + " missing (libqt5multimedia5-plugins)"));
    // Only the ALSA audio plugin: a sound server of the machine, if any, is never reached.
    QVERIFY(QDir().mkpath(m_dir.filePath("plugins/audio")));
    QVERIFY(QFile::link(alsaPlugin, m_dir.filePath("plugins/audio/libqtaudio_alsa.so")));
    QCoreApplication::setLibraryPaths({ m_dir.filePath("plugins") });

    QFile conf(m_dir.filePath("asound.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("pcm.!default { type file slave.pcm \"null\" file \"%1\" format \"raw\" "
                              "hint { show on description \"capture\" } }\npcm.null { type null }\n")
                   .arg(m_dir.filePath("captured.raw"))
                   .toUtf8());
    conf.close();
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(conf.fileName()));
}

void tst_QPcmPlayerAlsa::playsRealFileThroughAudioOutput()
{
    QByteArray data(640 * 50 + 100, '\0'); // 1 s and a short block
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 7 + i / 640) & 0xff);
    const QString path = m_dir.filePath("bell.snd");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(data), qint64(data.size()));
    }
    {
        QPcmPlayer player(path);
        QCOMPARE(player.getTotalMills(), 1000u);
        QSignalSpy pos(&player, &QPcmPlayer::currentPlayPos);
        player.start();
        QTRY_COMPARE_WITH_TIMEOUT(pos.size(), 51, 10000);
        QCOMPARE(pos.last()[0].toUInt(), 1000u);
    }
    QFile captured(m_dir.filePath("captured.raw"));
    QVERIFY(captured.open(QIODevice::ReadOnly));
    QCOMPARE(captured.readAll(), data + QByteArray(540, '\0'));
}

QTEST_GUILESS_MAIN(tst_QPcmPlayerAlsa)
#include "tst_QPcmPlayerAlsa.moc"
