#pragma once

#include "QSettingsSection.h"
#include "alarms/QRecordingOffAlarm.h"

class QSpinBox;

// Settings of the alarms: how long cleared alarms stay in the list, greyed ("alarms/clearedKeepMinutes"), and
// after how long recording switched off is an alarm ("recording/offAlarmMinutes", 0: never).
class QAlarmSettingsSection : public QSettingsSection
{
    Q_OBJECT
public:
    static constexpr const char *RecordingOffAlarmKey = QRecordingOffAlarm::SettingKey;
    static constexpr int MaxRecordingOffAlarmMinutes = QRecordingOffAlarm::MaxMinutes;

    explicit QAlarmSettingsSection(QWidget *parent = nullptr);

    QString title() const override;
    void load(SettingsStore &store) override;
    void apply(SettingsStore &store) override;

private:
    QSpinBox *m_clearedKeep;
    QSpinBox *m_recordingOff;
};
