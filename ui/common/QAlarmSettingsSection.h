#pragma once

#include "QSettingsSection.h"

class QSpinBox;

// Settings of the alarm list ("alarms/..."): how long cleared alarms stay in it, greyed.
class QAlarmSettingsSection : public QSettingsSection
{
    Q_OBJECT
public:
    explicit QAlarmSettingsSection(QWidget *parent = nullptr);

    QString title() const override;
    void load(SettingsStore &store) override;
    void apply(SettingsStore &store) override;

private:
    QSpinBox *m_clearedKeep;
};
