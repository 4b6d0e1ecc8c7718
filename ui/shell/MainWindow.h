#pragma once

#include "common/Confirm.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace Ui {
class MainWindow;
}
class FrameShadow;
class QApiService;
class QDevCfgLink;
class VelHalApi;
class QBsListDlg;
class QNetManagerDlg;
class QVoiceManagerDlg;
class QTerminalManagerDlg;
class QSystemSettingsDlg;
class QAlarmBar;
class QAlarmListDlg;
class QRecordIndicator;

// The program's only top-level window: frameless with its own title bar and drop shadow, a navigation
// column of four buttons and the four pages in a tab widget without tab bar. It hands each page the facade
// (not owned, never null, initialised), or the narrow part of it the page needs. Under the title bar, on every
// page, the alarm bar; in the title bar the recording state.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(VelHalApi *api, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens the 系统设置 dialog (not modal to the event loop: the link keeps running) with every section
    // registered here, and returns it; it deletes itself when closed.
    QSystemSettingsDlg *openSystemSettings();
    // The names of the devices the library knows (serial in upper case → name), for the views that show
    // serials: a device is found by its name beside the serial.
    static QHash<QString, QString> knownDeviceNames(VelHalApi *api);
    // Opens (or brings up) the alarm list, not modal; it deletes itself when closed.
    QAlarmListDlg *openAlarmList();
    QAlarmBar *alarmBar() const { return m_alarmBar; }
    QRecordIndicator *recordIndicator() const { return m_recordIndicator; }

    // What closing the program would stop (recording, the watch over active alarms), for the question asked
    // before; empty when nothing would.
    QString closeQuestion() const;
    // The title bar's close button and the window manager's close: asks first when closeQuestion() says
    // something, and closes on Yes. A close() from the program itself (the session's end) does not ask.
    void requestClose();
    // Leaves exactly the page's button checked and shows the page (0 devices, 1 map, 2 recordings, 3 terminals).
    void showPage(int index);
    // Maximised, by the window manager or (without one) by the window itself.
    bool isShownMaximised() const;
    // Maximises, or puts the window back where it was.
    void showMaximisedOrNormal(bool maximised);
    // Asks before closing; Confirm::messageBox() unless replaced (never empty).
    void setCloseConfirm(Confirm::Ask ask);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void on_btnVoiceManager_clicked(bool checked);
    void on_btnNetCtrl_clicked(bool checked);
    void on_btnBsManager_clicked(bool checked);
    void on_tbtnTerminalManager_clicked(bool checked);

private:
    // Ctrl+1 to Ctrl+4 show the pages in the order of their buttons, named in the buttons' tooltips.
    void addPageShortcuts();
    // Without a window manager nothing maximises the window: the window fills the available area itself (and
    // showMaximisedOrNormal() puts it back).
    void fitMaximised();
    // The shadow's room around the content, none while maximised.
    void fitShadowMargin();

    Ui::MainWindow *ui;
    VelHalApi *m_api;
    // The device pages' way to the facade.
    std::unique_ptr<QDevCfgLink> m_devCfgLink;
    // Painted into the margin around the content; blurred once, not at every repaint.
    std::unique_ptr<FrameShadow> m_shadow;
    QBsListDlg *bsListPage = nullptr;
    QNetManagerDlg *netManagerPage = nullptr;
    QVoiceManagerDlg *voiceManagerPage = nullptr;
    QTerminalManagerDlg *terminalManagerPage = nullptr;
    // The control API and its alarm sinks.
    QApiService *m_apiService = nullptr;
    QAlarmBar *m_alarmBar = nullptr;
    QRecordIndicator *m_recordIndicator = nullptr;
    QPointer<QAlarmListDlg> m_alarmList;
    Confirm::Ask m_closeConfirm = Confirm::messageBox();
    bool m_closeAsking = false;
    // The operator said Yes: the close that follows goes through.
    bool m_closeConfirmed = false;
    // The normal geometry while the window maximised itself (invalid: it did not).
    QRect m_normalBeforeFit;
};
