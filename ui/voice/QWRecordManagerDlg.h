#pragma once

#include <QWidget>

namespace Ui {
class QWRecordManagerDlg;
}

class QNameTable;
class QPoint;
class QRecordDb;

// Recording manager: searches the recording index by time and lists one row per recording with the
// station's name; the context menu plays, opens the folder of, or deletes the selected recordings.
class QWRecordManagerDlg : public QWidget
{
    Q_OBJECT
public:
    explicit QWRecordManagerDlg(QWidget *parent = nullptr);
    ~QWRecordManagerDlg() override;

public slots:
    void on_btnSearch_clicked();
    void on_tableWidget_customContextMenuRequested(QPoint pos);
    void on_actPlay_triggered();
    void on_actOpen_triggered();
    void on_actDelte_triggered();

private:
    // Path of the recording a row shows; empty for a row below 0 or one whose values are not in the
    // exact form of the index (such a row names no file).
    QString recordingPath(int row) const;
    // Removes the row's index entry and its file.
    void deleteRecording(int row);
    QList<int> selectedRows() const;

    Ui::QWRecordManagerDlg *ui;
    QRecordDb *index;
    QNameTable *nameTable;
};
