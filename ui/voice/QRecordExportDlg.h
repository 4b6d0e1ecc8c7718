#pragma once

#include "RecordingExport.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;

// Asks how to export the selected recordings: format, one file each or merged, and where to.
class QRecordExportDlg : public QDialog
{
    Q_OBJECT
public:
    explicit QRecordExportDlg(int count, QWidget *parent = nullptr);

    RecordingExport::Format format() const;
    bool merged() const;
    // A directory for separate files, a file for a merged export.
    QString target() const;

private:
    void browse();
    void check();

    QComboBox *m_format;
    QRadioButton *m_separate;
    QRadioButton *m_merged;
    QLineEdit *m_target;
};
