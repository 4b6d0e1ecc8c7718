#include "QPlayerDlg.h"
#include "ui_QPlayerDlg.h"

#include "QPlaybackArbiter.h"
#include "RecordTimeText.h"
#include "audio/QPcmPlayer.h"

#include "QWaveformView.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QThread>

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
    connect(&QPlaybackArbiter::instance(), &QPlaybackArbiter::claimed, this, [this](QObject *owner) {
        if (owner != this && player->getStatus() == kStatusPlaying) {
            showPlaying(false);
            player->pause();
        }
    });
    showPlaying(false);
    setTitle(QDir::fromNativeSeparators(path).split(QLatin1Char('/')).last());
    // The time text is narrower before the first report than while playing: reserve the playing width so
    // the slider does not shrink under the operator's hand when playback starts.
    const QString zeroText = RecordTimeText::playTimeText(0) + QLatin1Char('/') + RecordTimeText::playTimeText(0);
    ui->labTime->setMinimumWidth(ui->labTime->fontMetrics().horizontalAdvance(zeroText));
    // The length is known before playing: shown at once (a file shorter than one block shows its zero).
    ui->labTime->setText(RecordTimeText::playTimeText(0) + QLatin1Char('/') + RecordTimeText::playTimeText(totalMills));

    m_waveform = new QWaveformView(this);
    m_waveform->setObjectName(QStringLiteral("waveform"));
    auto *waveRow = new QHBoxLayout;
    waveRow->setContentsMargins(9, 0, 9, 9);
    waveRow->addWidget(m_waveform);
    ui->gridLayout->addLayout(waveRow, 2, 0);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("labPlayStatus"));
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color: #c02020;"));
    m_status->hide();
    auto *statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(9, 0, 9, 9);
    statusRow->addWidget(m_status);
    ui->gridLayout->addLayout(statusRow, 3, 0);
    connect(m_waveform, &QWaveformView::seekRequested, this, &QPlayerDlg::seekTo);
    if (totalMills > 0)
        startWaveform(path);
}

void QPlayerDlg::setTitle(const QString &title)
{
    ui->labTitle->setText(title);
    setWindowTitle(title);
}

bool QPlayerDlg::isFeeding() const
{
    return player->isFeeding();
}

bool QPlayerDlg::hasWaveform() const
{
    return m_waveform && m_waveform->hasPeaks();
}

void QPlayerDlg::startWaveform(const QString &path)
{
    if (QFileInfo(path).size() <= SyncWaveformBytes) {
        m_waveform->setPeaks(WaveformPeaks::compute(path, WaveformBuckets), totalMills);
        return;
    }
    // A long file takes a while to read: the GUI thread carries the link and must not wait for it.
    m_peakThread
        = QThread::create([this, path] { m_peaks = WaveformPeaks::compute(path, WaveformBuckets, &m_peakCancel); });
    connect(m_peakThread, &QThread::finished, this, [this] {
        if (!m_peakCancel.load())
            m_waveform->setPeaks(m_peaks, totalMills);
    });
    m_peakThread->start();
}

void QPlayerDlg::seekTo(unsigned int mills)
{
    player->setCurrentPlayPos(mills);
    m_waveform->setPosition(mills);
    ui->sliderPlayProgress->setValue(int(RecordTimeText::playPercent(mills, totalMills)));
    ui->labTime->setText(RecordTimeText::playTimeText(mills / 20 * 20) + QLatin1Char('/')
                         + RecordTimeText::playTimeText(totalMills));
}

QPlayerDlg::~QPlayerDlg()
{
    if (m_peakThread) {
        m_peakCancel.store(true);
        m_peakThread->wait();
        delete m_peakThread;
    }
    // The player goes first: that stops the sound.
    delete player;
    delete ui;
}

void QPlayerDlg::showPlaying(bool playing)
{
    ui->btnOpen->setStyleSheet(QLatin1String(playing ? kStopStyle : kPlayStyle));
    ui->btnOpen->setToolTip(playing ? tr("暂停") : tr("播放"));
}

void QPlayerDlg::on_btnOpen_clicked()
{
    if (player->getStatus() == kStatusPlaying) {
        showPlaying(false);
        player->pause();
    } else if (!player->hasFile() || !player->canSound()) {
        // Nothing would be heard: said here rather than a slider that runs in silence.
        m_status->setText(!player->hasFile() ? tr("录音文件无法打开，无法播放")
                                             : tr("没有声音输出（没有可用的音频输出设备），无法播放"));
        m_status->show();
    } else {
        QPlaybackArbiter::instance().claim(this);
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
    m_waveform->setPosition(mills);
    // A zero-length file stands at 0 % for ever; rewinding it would report 0 again and loop.
    if (totalMills != 0 && percent >= kEndPercent) {
        showPlaying(false);
        player->pause();
        player->setCurrentPlayPos(0);
        ui->sliderPlayProgress->setValue(0);
    }
}
