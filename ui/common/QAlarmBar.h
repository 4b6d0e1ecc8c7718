#pragma once

#include "alarms/QAlarmModel.h"

#include <QWidget>

#include <functional>

class QPushButton;

// The strip under the title bar, on every page: how many alarms are active and the newest one's station (or
// kind) and time. Red while any alarm is unacknowledged, amber while all are acknowledged, plain without any.
// A click asks for the alarm list (the shell opens it).
class QAlarmBar : public QWidget
{
    Q_OBJECT
public:
    // The name people know a station by (its serial given); empty when it has none.
    using NameLookup = std::function<QString(const QString &serial)>;
    enum Level { Quiet, Acknowledged, Unacknowledged };

    // alarms: the library's list (not owned, never null); names: never empty.
    QAlarmBar(QAlarmModel *alarms, NameLookup names, QWidget *parent = nullptr);

    QString text() const;
    Level level() const { return m_level; }
    // How an alarm is named to people: a station by its name and serial, a file fault by its path, anything else
    // by its text.
    static QString subjectText(const VelAlarm &alarm, const NameLookup &names);

signals:
    void alarmListRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showAlarms();
    // Shows the text whole, or as much of it as the bar's width holds.
    void fitText();

    QAlarmModel *m_alarms;
    NameLookup m_names;
    QPushButton *m_button;
    QString m_text;
    Level m_level = Quiet;
};
