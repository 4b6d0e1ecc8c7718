#pragma once

#include "WaveformPeaks.h"

#include <QDialog>

#include <atomic>

namespace Ui {
class QPlayerDlg;
}

class QLabel;
class QPcmOutput;
class QPcmPlayer;
class QThread;
class QWaveformView;

// Small frameless dialog that plays one recording file: play/stop, progress slider with seeking, the
// position/total time label, and the file's waveform (click to seek).
class QPlayerDlg : public QDialog
{
    Q_OBJECT
public:
    explicit QPlayerDlg(QString path, QWidget *parent = nullptr);
    // Plays into the given output (owned by the player) instead of the default audio output.
    QPlayerDlg(QString path, QPcmOutput *output, QWidget *parent = nullptr);
    ~QPlayerDlg() override;

public slots:
    void on_btnOpen_clicked();
    void on_btnClose_clicked();
    void on_sliderPlayProgress_sliderPressed();
    void on_sliderPlayProgress_sliderReleased();
    void on_currentPlayPos(unsigned int mills);

public:
    // What the title bar says (and the window's own title): by default the file's name.
    void setTitle(const QString &title);
    // Whether the waveform is there (computed on a worker thread for long files).
    bool hasWaveform() const;
    // Whether the player is feeding the sound output (its feed timer runs); nothing reaches the output otherwise.
    bool isFeeding() const;
    // Files up to this size are outlined at once; longer ones on a worker thread.
    static constexpr qint64 SyncWaveformBytes = 2 * 1024 * 1024;
    static constexpr int WaveformBuckets = 2000;

private:
    void init(const QString &path);
    void showPlaying(bool playing);

    Ui::QPlayerDlg *ui;
    QPcmPlayer *player;
    unsigned int totalMills = 0;
    bool dragging = false;
    QWaveformView *m_waveform = nullptr;
    // Why nothing plays (no sound output, the file did not open); hidden while there is nothing to say.
    QLabel *m_status = nullptr;
    QThread *m_peakThread = nullptr;
    std::atomic<bool> m_peakCancel { false };
    QVector<WaveformPeaks::Peak> m_peaks;
    void startWaveform(const QString &path);
    void seekTo(unsigned int mills);
};
