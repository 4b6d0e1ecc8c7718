/*
 * Streams a raw PCM file to an audio output from a timer. Each tick moves at most one block from
 * the file through m_block into the output's device, and only while the status is 2 and the output
 * has room. Position and file offset are converted into each other in whole blocks, so seeking and
 * reporting share one 20 ms grid. A missing file or a null device leaves the player usable but
 * silent.
 */
#include "QPcmPlayer.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QFile>
#include <QLoggingCategory>
#include <cstring>

Q_LOGGING_CATEGORY(lcPlayer, "velms.audio")

namespace {
QAudioFormat pcmFormat()
{
    QAudioFormat format;
    format.setSampleRate(VoiceSampleRate);
    format.setSampleSize(16);
    format.setChannelCount(1);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setCodec(QStringLiteral("audio/pcm"));
    return format;
}

// The system's default audio output, started in push mode.
class QAudioPcmOutput : public QPcmOutput
{
public:
    QAudioPcmOutput()
        : m_output(QAudioDeviceInfo::defaultOutputDevice(), pcmFormat())
    {
        m_device = m_output.start();
        // start() hands out a device even when there is no sink; such a device takes nothing.
        if (m_output.error() != QAudio::NoError || m_output.state() == QAudio::StoppedState) {
            // A null device is how the player learns of this failure: canSound() turns false and
            // the feed tick returns early.
            qCWarning(lcPlayer) << "audio output did not start, error" << m_output.error();
            m_device = nullptr;
        }
    }
    ~QAudioPcmOutput() override { m_output.stop(); }
    QIODevice *device() override { return m_device; }
    int bytesFree() const override { return m_output.bytesFree(); }
    // Underrun is the normal state of a push-mode output between two blocks.
    bool failed() const override
    {
        // An output that never started is not reported here; its null device already tells that.
        return m_device
            && (m_output.error() == QAudio::OpenError || m_output.error() == QAudio::IOError
                || m_output.error() == QAudio::FatalError);
    }

private:
    QAudioOutput m_output;
    QIODevice *m_device = nullptr;
};
}

QPcmOutput::~QPcmOutput() = default;

bool QPcmOutput::failed() const
{
    return false;
}

QPcmOutput *QPcmOutput::createDefault()
{
    return new QAudioPcmOutput;
}

QPcmPlayer::QPcmPlayer(const char *path)
{
    init(QString::fromUtf8(path ? path : ""), nullptr);
}

QPcmPlayer::QPcmPlayer(QString path)
{
    init(path, nullptr);
}

QPcmPlayer::QPcmPlayer(const QString &path, QPcmOutput *out)
{
    init(path, out);
}

void QPcmPlayer::init(const QString &path, QPcmOutput *out)
{
    std::memset(m_block, 0, sizeof m_block);
    auto f = std::make_unique<QFile>(path);
    // The player already owns the given output, so this path must free it. The file pointer stays
    // null, which start(), seeking and the tick all test.
    if (path.isEmpty() || !f->open(QIODevice::ReadOnly)) {
        delete out;
        status = 3;
        return;
    }
    file = std::move(f);
    output.reset(out ? out : new QAudioPcmOutput);
    // Borrowed from the output, so it must not be used once the output is gone.
    outputDevice = output->device();
    // The feed timer runs only while playing: a player kept for its whole life (the monitor's bell) costs
    // nothing while it is quiet.
    playTimer.setInterval(FeedMs);
    connect(&playTimer, &QTimer::timeout, this, &QPcmPlayer::on_playTimerTimeout);
    curMills = 0;
    status = 1;
    // Only whole blocks count: a 1000-byte file gives 1000 / 640 = 1 block, so 20 ms.
    totalMills = transformFilePostoTime(unsigned(file->size()));
}

QPcmPlayer::~QPcmPlayer()
{
    if (file)
        file->close();
    output.reset();
    outputDevice = nullptr;
    playTimer.stop();
}

void QPcmPlayer::start()
{
    // The status becomes 2 even without a file; only the timer depends on one.
    status = 2;
    if (file)
        playTimer.start();
}

void QPcmPlayer::stop()
{
    status = 3;
    playTimer.stop();
}

void QPcmPlayer::pause()
{
    stop();
}

void QPcmPlayer::reset()
{
    stop();
    setCurrentPlayPos(0);
}

void QPcmPlayer::setCurrentPlayPos(unsigned int mills)
{
    // Rounds down to a block start: 50 becomes 40 ms, and the file seeks to byte 1280.
    curMills = mills / BlockMs * BlockMs;
    if (file)
        file->seek(qint64(transformTimetoFilePos(mills)));
    emit currentPlayPos(curMills);
}

unsigned int QPcmPlayer::transformTimetoFilePos(unsigned int time)
{
    // Dividing first keeps the offset on a block boundary, and so on a whole sample.
    return time / BlockMs * BlockBytes;
}

unsigned int QPcmPlayer::transformFilePostoTime(unsigned int pos)
{
    return pos / BlockBytes * BlockMs;
}

void QPcmPlayer::on_playTimerTimeout()
{
    std::memset(m_block, 0, sizeof m_block);
    // Asks for more than one block of room, so the write below fits whole.
    if (!file || !output || !outputDevice || status != 2 || output->bytesFree() <= BlockBytes)
        return;
    // At the end of the file nothing is written and the position stays at the last one reported.
    if (file->read(m_block, BlockBytes) <= 0)
        return;
    // A short last block goes out padded with silence.
    outputDevice->write(m_block, BlockBytes);
    curMills = transformFilePostoTime(unsigned(file->pos()));
    emit currentPlayPos(curMills);
}
