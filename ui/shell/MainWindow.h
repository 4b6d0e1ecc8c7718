#pragma once

#include <QMainWindow>

#include <memory>

namespace Ui {
class MainWindow;
}
class QApiService;
class QDevCfgLink;
class VelHalApi;
class QBsListDlg;
class QNetManagerDlg;
class QVoiceManagerDlg;
class QTerminalManagerDlg;
class QSystemSettingsDlg;

// The program's only top-level window: frameless with its own title bar and drop shadow, a navigation
// column of four buttons and the four pages in a tab widget without tab bar. It hands each page the facade
// (not owned, never null, initialised), or the narrow part of it the page needs.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(VelHalApi *api, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens the 系统设置 dialog (not modal to the event loop: the link keeps running) with every section
    // registered here, and returns it; it deletes itself when closed.
    QSystemSettingsDlg *openSystemSettings();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void on_btnVoiceManager_clicked(bool checked);
    void on_btnNetCtrl_clicked(bool checked);
    void on_btnBsManager_clicked(bool checked);
    void on_tbtnTerminalManager_clicked(bool checked);

private:
    // Leaves exactly the page's button checked and shows the page.
    void showPage(int index);
    // Ctrl+1 to Ctrl+4 show the pages in the order of their buttons, named in the buttons' tooltips.
    void addPageShortcuts();

    Ui::MainWindow *ui;
    VelHalApi *m_api;
    // The device pages' way to the facade.
    std::unique_ptr<QDevCfgLink> m_devCfgLink;
    QBsListDlg *bsListPage = nullptr;
    QNetManagerDlg *netManagerPage = nullptr;
    QVoiceManagerDlg *voiceManagerPage = nullptr;
    QTerminalManagerDlg *terminalManagerPage = nullptr;
    // The control API and its alarm sinks.
    QApiService *m_apiService = nullptr;
};
