/*
 * Draws a waveform with a position marker and turns left clicks into seek requests in
 * milliseconds. The outline is rendered into a pixmap when the peaks or the widget size change, so
 * a moving position costs one pixmap copy and one line. A click does not move the marker itself;
 * that takes a call to setPosition.
 */
#include "QWaveformView.h"

#include <QMouseEvent>
#include <QPainter>

QWaveformView::QWaveformView(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(48);
    setCursor(Qt::PointingHandCursor);
}

void QWaveformView::setPeaks(const QVector<WaveformPeaks::Peak> &peaks, unsigned int totalMills)
{
    m_peaks = peaks;
    m_total = totalMills;
    renderOutline();
    update();
}

void QWaveformView::setPosition(unsigned int mills)
{
    if (mills == m_position)
        return;
    m_position = mills;
    update();
}

unsigned int QWaveformView::millsAt(int x) const
{
    if (width() <= 0 || m_total == 0)
        return 0;
    const int clamped = qBound(0, x, width());
    // The product is formed in 64 bits so long recordings don't overflow: x 100 of width 400 with
    // 60000 ms gives 15000.
    return unsigned(quint64(clamped) * m_total / unsigned(width()));
}

void QWaveformView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    renderOutline();
}

void QWaveformView::renderOutline()
{
    // Allocated in device pixels for sharpness; the ratio set next lets the drawing below use
    // logical coordinates.
    m_outline = QPixmap(size() * devicePixelRatioF());
    m_outline.setDevicePixelRatio(devicePixelRatioF());
    m_outline.fill(QColor(0xF1, 0xF5, 0xFA));
    if (m_peaks.isEmpty() || width() <= 0)
        return;
    QPainter p(&m_outline);
    p.setPen(QColor(0x3A, 0x7B, 0xD5));
    const double mid = height() / 2.0;
    const double scale = (height() / 2.0 - 2) / 32768.0;
    // One vertical line per pixel column over the peaks that fall into it.
    const int w = width();
    for (int x = 0; x < w; ++x) {
        const int from = int(qint64(x) * m_peaks.size() / w);
        // With fewer peaks than columns, each column still gets one: 100 peaks over 400 columns
        // draw peak 0 in columns 0 to 3.
        const int to = qMax(from + 1, int(qint64(x + 1) * m_peaks.size() / w));
        // Starting from 0 makes every line touch the middle, even when all its peaks share one
        // sign.
        short low = 0, high = 0;
        for (int i = from; i < to && i < m_peaks.size(); ++i) {
            low = qMin(low, m_peaks.at(i).low);
            high = qMax(high, m_peaks.at(i).high);
        }
        p.drawLine(QPointF(x + 0.5, mid - high * scale), QPointF(x + 0.5, mid - low * scale));
    }
    p.setPen(QColor(0xDD, 0xE5, 0xF0));
    p.drawLine(QPointF(0, mid), QPointF(w, mid));
}

void QWaveformView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_outline);
    if (m_total == 0)
        return;
    const int x = int(quint64(m_position) * unsigned(width()) / m_total);
    p.setPen(QPen(QColor(0xE0, 0x40, 0x30), 2));
    p.drawLine(x, 0, x, height());
}

void QWaveformView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_total > 0)
        emit seekRequested(millsAt(event->pos().x()));
}
