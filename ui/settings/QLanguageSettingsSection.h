#pragma once

#include "common/QSettingsSection.h"

class QComboBox;
class QLabel;

// 语言: the interface language ("ui/language": zh, en or auto, which follows the system's locale). The choice
// takes effect at the next start: much of the interface is built in code from the texts of the moment it was
// opened (tables, tiles, menus, tooltips), and re-reading every one of them while the program runs would leave
// windows half in one language and half in the other. The section says so.
class QLanguageSettingsSection : public QSettingsSection
{
    Q_OBJECT
public:
    explicit QLanguageSettingsSection(QWidget *parent = nullptr);

    QString title() const override;
    void load(SettingsStore &store) override;
    void apply(SettingsStore &store) override;

private:
    void updateNote();

    QComboBox *m_language = nullptr;
    QLabel *m_note = nullptr;
};
