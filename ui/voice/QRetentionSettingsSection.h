#pragma once

#include "common/QSettingsSection.h"

class QSpinBox;

// The recordings' retention in the 系统设置 dialog: keep at most so many days and at most so many GiB in
// all (0: no limit, the default). The storage watchdog reads both at every check.
class QRetentionSettingsSection : public QSettingsSection
{
    Q_OBJECT
public:
    explicit QRetentionSettingsSection(QWidget *parent = nullptr);

    QString title() const override;
    void load(SettingsStore &store) override;
    QString validate() const override;
    void apply(SettingsStore &store) override;

private:
    QSpinBox *m_days;
    QSpinBox *m_gib;
};
