#include "QAlarmBar.h"

#include "AlarmTexts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>

QAlarmBar::QAlarmBar(QAlarmModel *alarms, NameLookup names, QWidget *parent)
    : QWidget(parent)
    , m_alarms(alarms)
    , m_names(std::move(names))
    , m_button(new QPushButton(this))
{
    setObjectName(QStringLiteral("alarmBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button->setObjectName(QStringLiteral("btnAlarmBar"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setMinimumHeight(26);
    // As wide as the window, however narrow: a text longer than that is cut short with an ellipsis.
    m_button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_button->setToolTip(tr("打开告警列表"));
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &QAlarmBar::alarmListRequested);
    // Every change of the lists, whoever made it (the library, the API, the alarm list).
    connect(m_alarms, &QAlarmModel::alarmsChanged, this, &QAlarmBar::showAlarms);
    showAlarms();
}

QString QAlarmBar::text() const
{
    return m_text;
}

void QAlarmBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitText();
}

void QAlarmBar::fitText()
{
    // The style's 12-pixel padding on each side, and a little room for the bold face's rounding.
    const int room = qMax(0, m_button->width() - 2 * 12 - 4);
    m_button->setText(m_button->fontMetrics().elidedText(m_text, Qt::ElideRight, room));
}

QString QAlarmBar::subjectText(const VelAlarm &alarm, const NameLookup &names)
{
    // A file fault by its path; other raisers' subjects are keys of their own, their text says more.
    if (!AlarmTexts::isStationAlarm(alarm))
        return alarm.kind == VelAlarmKind::Generic || alarm.subject.isEmpty() ? alarm.text : alarm.subject;
    const QString name = names(alarm.subject);
    return name.isEmpty() ? alarm.subject : QStringLiteral("%1 (%2)").arg(name, alarm.subject);
}

void QAlarmBar::showAlarms()
{
    const QVector<VelAlarm> active = m_alarms->active();
    const int unacknowledged = m_alarms->unacknowledgedCount();
    m_level = active.isEmpty() ? Quiet : unacknowledged > 0 ? Unacknowledged : Acknowledged;
    if (active.isEmpty()) {
        m_text = tr("无告警");
    } else {
        // Newest by the time raised; ids rise with it, so the last raised wins a tie.
        const VelAlarm *newest = &active.first();
        for (const VelAlarm &a : active) {
            if (a.raised >= newest->raised)
                newest = &a;
        }
        const QString count = unacknowledged > 0
            ? tr("告警 %1 条（%2 条未确认）").arg(active.size()).arg(unacknowledged)
            : tr("告警 %1 条（均已确认）").arg(active.size());
        m_text = tr("%1    最新：%2  %3  %4")
                     .arg(count, subjectText(*newest, m_names), AlarmTexts::kindText(newest->kind),
                          AlarmTexts::sinceText(*newest));
    }
    static const char *const styles[] = {
        "QPushButton#btnAlarmBar { border: none; background: rgb(236, 240, 236); color: rgb(40, 100, 40); "
        "text-align: left; padding: 0 12px; }",
        "QPushButton#btnAlarmBar { border: none; background: rgb(245, 176, 65); color: black; "
        "text-align: left; padding: 0 12px; font-weight: bold; }",
        "QPushButton#btnAlarmBar { border: none; background: rgb(192, 32, 32); color: white; "
        "text-align: left; padding: 0 12px; font-weight: bold; }",
    };
    m_button->setStyleSheet(QLatin1String(styles[m_level]));
    fitText();
}
