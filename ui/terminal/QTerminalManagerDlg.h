#pragma once

#include <QWidget>

// Placeholder page until the page is built.
class QTerminalManagerDlg : public QWidget
{
    Q_OBJECT
public:
    explicit QTerminalManagerDlg(QWidget *parent = nullptr);
};
