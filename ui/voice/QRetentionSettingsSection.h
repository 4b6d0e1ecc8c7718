#pragma once

#include "common/QSettingsSection.h"

class QLabel;
class QPushButton;
class QSpinBox;
class VelHalApi;

// The recordings' retention in the 系统设置 dialog: keep at most so many days and at most so many GiB in
// all (0: no limit, the default), and how long a shortened retention waits before it deletes anything. The
// storage watchdog reads them at every check. With the facade, a shortened retention that is waiting is
// shown with what it would delete, and can be cancelled here.
class QRetentionSettingsSection : public QSettingsSection
{
    Q_OBJECT
public:
    // api: where a waiting retention is read and cancelled; null shows none.
    explicit QRetentionSettingsSection(VelHalApi *api = nullptr, QWidget *parent = nullptr);

    QString title() const override;
    void load(SettingsStore &store) override;
    QString validate() const override;
    void apply(SettingsStore &store) override;

private:
    void showPending();

    VelHalApi *m_api;
    QSpinBox *m_days;
    QSpinBox *m_gib;
    QSpinBox *m_grace;
    QLabel *m_pending;
    QPushButton *m_cancel;
};
