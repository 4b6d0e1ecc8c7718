#include "QRecordIndicator.h"

#include "VelHalApi.h"
#include "voice/RecordTimeText.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
constexpr int TickMs = 500;
constexpr int DotSize = 12;
} // namespace

QRecordIndicator::QRecordIndicator(VelHalApi *api, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_dot(new QLabel(this))
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("recordIndicator"));
    m_dot->setObjectName(QStringLiteral("labRecordDot"));
    m_dot->setFixedSize(DotSize, DotSize);
    m_text->setObjectName(QStringLiteral("labRecordIndicator"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(6);
    layout->addWidget(m_dot);
    layout->addWidget(m_text);
    m_tick.setInterval(TickMs);
    connect(&m_tick, &QTimer::timeout, this, &QRecordIndicator::showState);
    connect(m_api, &VelHalApi::recordingSwitched, this, &QRecordIndicator::switched);
    switched(m_api->getReocrdStatus() != 0);
}

void QRecordIndicator::setClock(const Clock *clock)
{
    m_clock = clock;
    if (m_on)
        m_since = m_clock->localNow();
    showState();
}

QString QRecordIndicator::text() const
{
    return m_text->text();
}

void QRecordIndicator::switched(bool on)
{
    // A repeated "on" keeps the time already running.
    if (on && !m_on)
        m_since = m_clock->localNow();
    m_on = on;
    // Off, the text stands still.
    if (on)
        m_tick.start();
    else
        m_tick.stop();
    showState();
}

void QRecordIndicator::showState()
{
    const QString dot = QStringLiteral("QLabel#labRecordDot { background: %1; border-radius: %2px; }")
                            .arg(m_on ? QStringLiteral("rgb(210, 30, 30)") : QStringLiteral("rgb(160, 160, 160)"))
                            .arg(DotSize / 2);
    if (m_dot->styleSheet() != dot)
        m_dot->setStyleSheet(dot);
    const QString textStyle = m_on ? QStringLiteral("color: rgb(192, 32, 32); font-weight: bold;")
                                   : QStringLiteral("color: rgb(120, 120, 120);");
    if (m_text->styleSheet() != textStyle)
        m_text->setStyleSheet(textStyle);
    if (m_on) {
        m_text->setText(tr("录音中 %1").arg(RecordTimeText::elapsedClockText(m_since.secsTo(m_clock->localNow()))));
        setToolTip(tr("正在录音；在“语音管理”中停止录音"));
    } else {
        m_text->setText(tr("未录音"));
        setToolTip(tr("录音已关闭；在“语音管理”中开始录音"));
    }
}
