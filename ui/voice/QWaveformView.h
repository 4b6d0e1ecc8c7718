#pragma once

#include "WaveformPeaks.h"

#include <QPixmap>
#include <QWidget>

// A recording's outline with a position marker; a click asks to seek there. The outline is drawn once per
// size into a pixmap, so moving the marker costs one blit.
class QWaveformView : public QWidget
{
    Q_OBJECT
public:
    explicit QWaveformView(QWidget *parent = nullptr);

    void setPeaks(const QVector<WaveformPeaks::Peak> &peaks, unsigned int totalMills);
    bool hasPeaks() const { return !m_peaks.isEmpty(); }
    void setPosition(unsigned int mills);
    unsigned int position() const { return m_position; }
    // The position a click at x stands for.
    unsigned int millsAt(int x) const;

    QSize sizeHint() const override { return QSize(360, 64); }

signals:
    void seekRequested(unsigned int mills);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void renderOutline();

    QVector<WaveformPeaks::Peak> m_peaks;
    unsigned int m_total = 0;
    unsigned int m_position = 0;
    QPixmap m_outline;
};
