#pragma once

#include <QWidget>

namespace Ui {
class QVoiceManagerDlg;
}

class QWRecordCtrlDlg;
class QWRecordManagerDlg;

// Voice management page: recording control and the recording manager, switched with two tool buttons.
class QVoiceManagerDlg : public QWidget
{
    Q_OBJECT
public:
    explicit QVoiceManagerDlg(QWidget *parent = nullptr);
    ~QVoiceManagerDlg() override;

public slots:
    void on_btnRecordCtrl_clicked(bool checked);
    void on_btnRecordManager_clicked(bool checked);

private:
    Ui::QVoiceManagerDlg *ui;
    // Owned through the tab widget.
    QWRecordCtrlDlg *recordCtrlPage;
    QWRecordManagerDlg *recordManagerPage;
};
