#pragma once

#include <QString>
#include <QWidget>

class SettingsStore;

// One section of the 系统设置 dialog. Each feature writes its own section (a widget in its own folder) and
// the dialog lists them; adding a section is a class and one registration line in MainWindow.
// load() fills the widgets from the store; validate() returns an empty text or the problem, naming the field
// (the dialog then shows it and applies nothing); apply() writes the values.
class QSettingsSection : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~QSettingsSection() override = default;

    virtual QString title() const = 0;
    virtual void load(SettingsStore &store) = 0;
    virtual QString validate() const { return QString(); }
    virtual void apply(SettingsStore &store) = 0;
};
