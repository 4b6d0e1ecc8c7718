#pragma once

#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QFile;
class QIODevice;

// Where the player pushes its blocks: an audio output in push mode. Production uses QAudioOutput;
// tests hand in a sink of their own.
class VELHALAPI_EXPORT QPcmOutput
{
public:
    virtual ~QPcmOutput();
    // The push-mode device blocks are written into; null when the output could not start.
    virtual QIODevice *device() = 0;
    // Bytes the output can take now.
    virtual int bytesFree() const = 0;
    // The output stopped taking sound for good after it started (the device went away); a running output
    // that is only starved is not failed.
    virtual bool failed() const;
    // The system's default audio output in push mode (its device is null when it did not start).
    static QPcmOutput *createDefault();
};

// Plays one headerless PCM file (16 kHz, 16-bit signed little-endian, mono) in 20 ms blocks of 640 bytes
// fed by a 10 ms timer, and reports the position in ms.
class VELHALAPI_EXPORT QPcmPlayer : public QObject
{
    Q_OBJECT
public:
    // The path as NUL-terminated UTF-8; null stands for an empty path.
    explicit QPcmPlayer(const char *path);
    explicit QPcmPlayer(QString path);
    // Plays into the given output (owned; freed at once when the file does not open).
    QPcmPlayer(const QString &path, QPcmOutput *output);
    ~QPcmPlayer() override;

    void start();
    void stop();
    void pause();
    void reset();
    void setCurrentPlayPos(unsigned int mills);

    unsigned int getTotalMills() const { return totalMills; }
    unsigned int getCurMills() const { return curMills; }
    int getStatus() const { return status; }

    // Whether the file opened, and whether it and the audio output did: without both nothing can be heard.
    bool hasFile() const { return bool(file); }
    bool canSound() const { return file && outputDevice; }

    // True while the 10 ms feed timer runs (only while playing).
    bool isFeeding() const { return playTimer.isActive(); }

    static unsigned int transformTimetoFilePos(unsigned int time);
    static unsigned int transformFilePostoTime(unsigned int pos);

    static constexpr int BlockBytes = VoiceFrameBytes;
    static constexpr int BlockMs = VoiceFrameMs;
    static constexpr int FeedMs = 10;

signals:
    void currentPlayPos(unsigned int mills);

public slots:
    void on_playTimerTimeout();

private:
    void init(const QString &path, QPcmOutput *output);

    unsigned int totalMills = 0;
    unsigned int curMills = 0;
    // 1 ready, 2 playing, 3 stopped or paused; a player whose file did not open reports 3.
    int status = 3;
    std::unique_ptr<QFile> file;
    std::unique_ptr<QPcmOutput> output;
    QIODevice *outputDevice = nullptr;
    QTimer playTimer;
    char m_block[BlockBytes];
};
