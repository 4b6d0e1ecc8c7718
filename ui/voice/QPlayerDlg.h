#pragma once

#include <QDialog>

namespace Ui {
class QPlayerDlg;
}

class QPcmOutput;
class QPcmPlayer;

// Small frameless dialog that plays one recording file: play/stop, progress slider with seeking, and
// the position/total time label.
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

private:
    void init(const QString &path);
    void showPlaying(bool playing);

    Ui::QPlayerDlg *ui;
    QPcmPlayer *player;
    unsigned int totalMills = 0;
    bool dragging = false;
};
