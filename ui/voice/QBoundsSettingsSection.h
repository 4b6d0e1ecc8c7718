#pragma once

#include "common/QSettingsSection.h"

class QSpinBox;

// The bounds that keep one LAN host from exhausting the recorder and the registry, in the 系统设置 dialog:
// talk paths per station and in all, the free-space floor, the number of unknown stations registered, and
// how long each talk path gathers voice before a write.
// The library reads them at start.
class QBoundsSettingsSection : public QSettingsSection
{
    Q_OBJECT
public:
    explicit QBoundsSettingsSection(QWidget *parent = nullptr);

    QString title() const override;
    void load(SettingsStore &store) override;
    QString validate() const override;
    void apply(SettingsStore &store) override;

private:
    QSpinBox *m_perStation;
    QSpinBox *m_total;
    QSpinBox *m_floorMiB;
    QSpinBox *m_stations;
    QSpinBox *m_gatherMs;
};
