#pragma once

#include "common/QSettingsSection.h"

class QCheckBox;
class QSpinBox;
class QTimeEdit;

// Settings of the site history ("history/...") and the scheduled backups ("backup/...").
class QHistorySettingsSection : public QSettingsSection
{
    Q_OBJECT
public:
    explicit QHistorySettingsSection(QWidget *parent = nullptr);

    QString title() const override;
    void load(SettingsStore &store) override;
    void apply(SettingsStore &store) override;

private:
    QSpinBox *m_retentionDays;
    QSpinBox *m_maxRows;
    QCheckBox *m_backupEnabled;
    QTimeEdit *m_backupTime;
    QSpinBox *m_keepDays;
};
