#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace Ui {
class QWRecordCtrlDlg;
}

// Recording control: one large button switches the library's voice recording on and off; while it is
// on, a label shows how long it has been on.
class QWRecordCtrlDlg : public QWidget
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit QWRecordCtrlDlg(QWidget *parent = nullptr);
    ~QWRecordCtrlDlg() override;

    // The local time source of the elapsed display; current local time unless replaced.
    void setClock(Clock clock);

public slots:
    void on_btnVoiceRecordCtrl_clicked();
    void on_recordTimerout();

private:
    void showRecording(bool on);

    Ui::QWRecordCtrlDlg *ui;
    QDateTime startTime;
    QTimer recordTimer;
    Clock m_clock;
};
