#pragma once

#include <QWidget>

class VelHalApi;
namespace Ui {
class QVoiceManagerDlg;
}

class QWRecordCtrlDlg;
class QWRecordManagerDlg;
class QWLiveListenDlg;

// Voice management page: recording control, the recording manager and live listening, switched with tool
// buttons.
class QVoiceManagerDlg : public QWidget
{
    Q_OBJECT
public:
    explicit QVoiceManagerDlg(VelHalApi *api, QWidget *parent = nullptr);
    ~QVoiceManagerDlg() override;

public slots:
    void on_btnRecordCtrl_clicked(bool checked);
    void on_btnRecordManager_clicked(bool checked);
    void on_btnLiveListen_clicked(bool checked);

private:
    Ui::QVoiceManagerDlg *ui;
    // Owned through the tab widget.
    QWRecordCtrlDlg *m_recordCtrlPage;
    QWRecordManagerDlg *m_recordManagerPage;
    QWLiveListenDlg *m_liveListenPage;

    void showPage(int index);
};
