#pragma once

#include <QWidget>

// Placeholder page until the page is built.
class QVoiceManagerDlg : public QWidget
{
    Q_OBJECT
public:
    explicit QVoiceManagerDlg(QWidget *parent = nullptr);
};
