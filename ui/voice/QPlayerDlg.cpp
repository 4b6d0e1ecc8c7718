#include "QPlayerDlg.h"
#include "ui_QPlayerDlg.h"

#include "audio/QPcmPlayer.h"
#include "RecordTimeText.h"

#include <QDir>

namespace {
constexpr int kStatusPlaying = 2;
constexpr unsigned int kEndPercent = 100;
const char kPlayStyle[] = "QPushButton#btnOpen {background-image: url(:/images/images/btnPlay.png);border: none; }";
const char kStopStyle[] = "QPushButton#btnOpen {background-image: url(:/images/images/btnStop.png);border: none; }";
} // namespace

QPlayerDlg::QPlayerDlg(QString path, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QPlayerDlg)
    , player(new QPcmPlayer(path))
{
    init(path);
}

QPlayerDlg::QPlayerDlg(QString path, QPcmOutput *output, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QPlayerDlg)
    , player(new QPcmPlayer(path, output))
{
    init(path);
}

void QPlayerDlg::init(const QString &path)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    totalMills = player->getTotalMills();
    connect(player, &QPcmPlayer::currentPlayPos, this, &QPlayerDlg::on_currentPlayPos);
    showPlaying(false);
    ui->labTitle->setText(QDir::fromNativeSeparators(path).split(QLatin1Char('/')).last());
    // The time text is narrower before the first report than while playing: reserve the playing width so
    // the slider does not shrink under the operator's hand when playback starts.
    const QString zeroText = RecordTimeText::playTimeText(0) + QLatin1Char('/') + RecordTimeText::playTimeText(0);
    ui->labTime->setMinimumWidth(ui->labTime->fontMetrics().horizontalAdvance(zeroText));
    // A file shorter than one block never reports a position worth waiting for: show its zero length now.
    if (totalMills == 0)
        ui->labTime->setText(zeroText);
}

QPlayerDlg::~QPlayerDlg()
{
    // The player goes first: that stops the sound.
    delete player;
    delete ui;
}

void QPlayerDlg::showPlaying(bool playing)
{
    ui->btnOpen->setStyleSheet(QLatin1String(playing ? kStopStyle : kPlayStyle));
}

void QPlayerDlg::on_btnOpen_clicked()
{
    if (player->getStatus() == kStatusPlaying) {
        showPlaying(false);
        player->pause();
    } else {
        showPlaying(true);
        player->start();
    }
}

void QPlayerDlg::on_btnClose_clicked()
{
    close();
}

void QPlayerDlg::on_sliderPlayProgress_sliderPressed()
{
    dragging = true;
}

void QPlayerDlg::on_sliderPlayProgress_sliderReleased()
{
    // The report this seek emits arrives while dragging is still set and is ignored; the next block
    // played brings the label up to date.
    player->setCurrentPlayPos(RecordTimeText::sliderMills(ui->sliderPlayProgress->value(), totalMills));
    dragging = false;
}

void QPlayerDlg::on_currentPlayPos(unsigned int mills)
{
    if (dragging)
        return;
    const unsigned int percent = RecordTimeText::playPercent(mills, totalMills);
    if (int(percent) != ui->sliderPlayProgress->value())
        ui->sliderPlayProgress->setValue(int(percent));
    ui->labTime->setText(RecordTimeText::playTimeText(mills) + QLatin1Char('/')
                         + RecordTimeText::playTimeText(totalMills));
    // A zero-length file stands at 0 % for ever; rewinding it would report 0 again and loop.
    if (totalMills != 0 && percent >= kEndPercent) {
        showPlaying(false);
        player->pause();
        player->setCurrentPlayPos(0);
        ui->sliderPlayProgress->setValue(0);
    }
}
