#pragma once

#include <QWidget>

namespace Ui {
class QWTitle;
}
class MainWindow;

// The title bar of the frameless main window: logo, title, minimise, maximise/restore and close, and
// dragging the window by the bar.
class QWTitle : public QWidget
{
    Q_OBJECT
public:
    explicit QWTitle(QWidget *parent = nullptr);
    ~QWTitle() override;

    // Until a window is set, the buttons, the double click and the drag do nothing.
    void setMainWindow(MainWindow *window);
    void setTitleText(QString text);
    // Puts a status widget (the recording state) into the bar, left of the site history buttons.
    void addStatusWidget(QWidget *widget);

signals:
    // The site history buttons: 操作记录, 导出站点配置, 导入站点配置.
    void historyRequested();
    void exportRequested();
    void importRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The 系统设置 button was clicked; the main window opens the dialog.
    void settingsRequested();

private slots:
    void on_btnSettings_clicked();
    void on_btnMin_clicked();
    void on_btnMax_clicked();
    void on_btnClose_clicked();

private:
    void toggleMaximised();

    Ui::QWTitle *ui;
    bool dragging = false;
    int m_lastGlobalX = 0;
    int m_lastGlobalY = 0;
    MainWindow *m_mainWindow = nullptr;
    class QHBoxLayout *m_row = nullptr;
};
