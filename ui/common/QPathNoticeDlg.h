#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Tells the operator where something is when the program cannot show it itself (no file manager on the
// machine): the message, the path in a selectable field and a button that copies it to the clipboard.
class QPathNoticeDlg : public QDialog
{
    Q_OBJECT
public:
    QPathNoticeDlg(const QString &message, const QString &path, QWidget *parent = nullptr);

    QString path() const;

private:
    void copyPath();

    QLineEdit *m_path;
    QPushButton *m_copy;
};
