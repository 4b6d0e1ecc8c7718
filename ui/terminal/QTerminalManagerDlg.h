#pragma once

#include <QWidget>

class VelHalApi;
namespace Ui {
class QTerminalManagerDlg;
}

class QTerminalCallCtrl;

// Terminal control page: holds the call-control panel.
class QTerminalManagerDlg : public QWidget
{
    Q_OBJECT
public:
    explicit QTerminalManagerDlg(VelHalApi *api, QWidget *parent = nullptr);
    ~QTerminalManagerDlg() override;

public slots:
    void on_tbtnCallCtrl_clicked(bool checked);

private:
    Ui::QTerminalManagerDlg *ui;
    VelHalApi *m_api;
    QTerminalCallCtrl *m_callCtrlPage;
};
