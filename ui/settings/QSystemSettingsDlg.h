#pragma once

#include "common/FramelessPanel.h"

#include <QDialog>
#include <QList>

class QLabel;
class QListWidget;
class QPushButton;
class QSettingsSection;
class QStackedWidget;
class SettingsStore;

// The 系统设置 dialog: a list of section titles on the left, the chosen section on the right, 确定 and 取消.
// 确定 validates every section first; the first problem is shown (naming the section and the field), that
// section is brought forward and nothing is written. Only when every section is valid are all applied.
// Frameless like the program's other dialogs, dragged by pressing anywhere.
class QSystemSettingsDlg : public QDialog
{
    Q_OBJECT
public:
    // The store is the one every section loads from and applies to; it must outlive the dialog.
    explicit QSystemSettingsDlg(SettingsStore &store, QWidget *parent = nullptr);
    ~QSystemSettingsDlg() override;

    // Takes the section (it becomes a child of the dialog), loads it from the store and lists it last.
    void addSection(QSettingsSection *section);
    QList<QSettingsSection *> sections() const { return m_sections; }
    int currentSection() const;

    // What 确定 does without closing: true when every section was valid and applied; false with problem() set
    // and nothing applied.
    bool applyAll();
    // The problem shown by the last applyAll(); empty after a successful one.
    QString problem() const;

public slots:
    // 确定: applyAll(), then closes only when it succeeded.
    void accept() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showProblem(int sectionIndex, const QString &text);

    SettingsStore &m_store;
    QList<QSettingsSection *> m_sections;
    QListWidget *m_list = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;
    FramelessDrag m_drag;
};
